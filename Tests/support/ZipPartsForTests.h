/*
 * Finds the end record at the tail of the zip bytes, walks the central directory it points to, and
 * unpacks each entry whose name the caller's filter accepts. Parts come back in directory order,
 * duplicates kept. Without an end record the list is empty. The two name predicates below fit that
 * filter.
 */
#pragma once
// Reads the parts of a zip package for tests and benchmarks of the XML layer, which come before
// the library's own zip container. Stored and deflated entries only; a damaged entry is skipped.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kdn::test {

struct TZipPart {
  std::string name;
  std::string data;
};

inline std::vector<TZipPart> ReadZipParts(const std::string &zip, bool (*wanted)(const std::string &name)) {
  std::vector<TZipPart> parts;
  // An offset past the end reads as 0, so the signature checks fail there instead of reading
  // outside the string.
  auto u16 = [&](size_t p) -> uint32_t {
    return p + 2 <= zip.size() ? static_cast<uint8_t>(zip[p]) | (static_cast<uint8_t>(zip[p + 1]) << 8) : 0;
  };
  auto u32 = [&](size_t p) -> uint32_t { return u16(p) | (u16(p + 2) << 16); };
  if (zip.size() < 22) return parts;
  size_t eocd = std::string::npos;
  for (size_t p = zip.size() - 22;; --p) {
    if (u32(p) == 0x06054b50) {
      eocd = p;
      break;
    }
    // The end record is 22 bytes plus a comment of at most 65535, together 65557.
    if (p == 0 || zip.size() - p > 65557) break;
  }
  if (eocd == std::string::npos) return parts;
  size_t count = u16(eocd + 10);
  size_t p = u32(eocd + 16);
  for (size_t i = 0; i < count && p + 46 <= zip.size() && u32(p) == 0x02014b50; ++i) {
    uint32_t method = u16(p + 10), crc = u32(p + 16), csize = u32(p + 20), usize = u32(p + 24);
    size_t nlen = u16(p + 28), elen = u16(p + 30), clen = u16(p + 32), local = u32(p + 42);
    if (p + 46 + nlen > zip.size()) break;
    std::string name = zip.substr(p + 46, nlen);
    // Advances before any check can skip the entry, so the walk goes on.
    p += 46 + nlen + elen + clen;
    if (!wanted(name) || local + 30 > zip.size() || u32(local) != 0x04034b50) continue;
    // The local header's own name and extra lengths count here, since its extra field may differ
    // from the directory's.
    size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    if (data > zip.size() || csize > zip.size() - data || usize > (64u << 20)) continue;
    TZipPart part{name, std::string()};
    if (method == 0) {
      part.data = zip.substr(data, csize);
    } else if (method == 8) {
      part.data.resize(usize);
      z_stream z{};
      // Negative window bits mean raw deflate, as zip entries carry no zlib header.
      if (inflateInit2(&z, -15) != Z_OK) continue;
      z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.data() + data));
      z.avail_in = csize;
      z.next_out = reinterpret_cast<Bytef *>(part.data.data());
      z.avail_out = usize;
      int rc = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (rc != Z_STREAM_END || z.total_out != usize) continue;
    } else {
      continue;
    }
    if (crc32(0, reinterpret_cast<const Bytef *>(part.data.data()), static_cast<uInt>(part.data.size())) != crc)
      continue;
    parts.push_back(std::move(part));
  }
  return parts;
}

// Matches the name's end, case-sensitively: "a.XML" fails.
inline bool IsXmlPartName(const std::string &name) {
  auto ends = [&](const char *s) {
    size_t n = std::strlen(s);
    return name.size() >= n && name.compare(name.size() - n, n, s) == 0;
  };
  return ends(".xml") || ends(".rels");
}

inline bool IsDocumentPartName(const std::string &name) {
  return name == "word/document.xml";
}

}  // namespace kdn::test
