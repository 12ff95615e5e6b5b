/*
 * The archive grows in one string: DeflatedZip compresses each entry, appends its local header and
 * data, and keeps the matching directory records in a second string that is joined on after the
 * last entry. DeflatedDocx and DeflatedOdt wrap the caller's text in fixed XML parts and hand the
 * list to it. That text is pasted in as it stands, so it must already be well-formed XML using the
 * prefixes the wrapper declares. Sizes and offsets go into 32-bit fields, so inputs have to fit
 * them.
 */
#pragma once
// A zip archive of deflated entries, written here as the format describes it (not by the library's
// own zip writer, which the memory tests measure): small files that hold huge documents.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kdn::test {

namespace deflated_zip_detail {
inline void Put16(std::string &AOut, uint32_t AValue) {
  AOut += static_cast<char>(AValue & 0xFF);
  AOut += static_cast<char>((AValue >> 8) & 0xFF);
}
// Low half first, as zip stores its numbers: 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void Put32(std::string &AOut, uint32_t AValue) {
  Put16(AOut, AValue & 0xFFFF);
  Put16(AOut, AValue >> 16);
}
inline std::string RawDeflate(const std::string &AData, int ALevel) {
  z_stream z{};
  // Negative window bits give a raw deflate stream without zlib's header and checksum, which is
  // what a zip entry holds.
  deflateInit2(&z, ALevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the settings just made, so it is asked for after the init; a buffer that
  // large lets one Z_FINISH call take in all the data.
  std::string out(deflateBound(&z, static_cast<uLong>(AData.size())), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.data()));
  z.avail_in = static_cast<uInt>(AData.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cut from the bound to the bytes really written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
}  // namespace deflated_zip_detail

// The archive's bytes: each entry (name, data) deflated at ALevel, in the order given.
inline std::string DeflatedZip(const std::vector<std::pair<std::string, std::string>> &AEntries, int ALevel = 9) {
  using deflated_zip_detail::Put16;
  using deflated_zip_detail::Put32;
  std::string out, central;
  for (const auto &[name, data] : AEntries) {
    const std::string packed = deflated_zip_detail::RawDeflate(data, ALevel);
    // The checksum is of the data before packing, since a reader checks what it has unpacked.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    // Taken before the local header is appended, because the directory record must point at that
    // header; 0 for the first entry.
    const uint32_t at = static_cast<uint32_t>(out.size());
    // Writes both kinds of header from the same values, so the two cannot disagree. The fixed part
    // is 30 bytes in the local form and 46 in the central one, and the name follows at once.
    auto header = [&](std::string &AInto, bool ACentral) {
      Put32(AInto, ACentral ? 0x02014b50 : 0x04034b50);
      if (ACentral) Put16(AInto, 20);
      // Flags of 0 also tell a reader that the checksum and sizes stand in the header itself, not
      // after the data.
      for (uint32_t v : {20u, 0u, 8u, 0u, 0u}) Put16(AInto, v);  // version, flags, deflate, time, date
      Put32(AInto, crc);
      Put32(AInto, static_cast<uint32_t>(packed.size()));
      Put32(AInto, static_cast<uint32_t>(data.size()));
      Put16(AInto, static_cast<uint32_t>(name.size()));
      Put16(AInto, 0);
      if (ACentral) {
        for (int i = 0; i < 3; ++i) Put16(AInto, 0);  // comment, disk, internal attributes
        Put32(AInto, 0);
        Put32(AInto, at);
      }
      AInto += name;
    };
    header(out, false);
    out += packed;
    header(central, true);
  }
  const uint32_t dir = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // The count stands twice, for this disk and for the whole archive; with one disk they are equal.
  Put16(out, static_cast<uint32_t>(AEntries.size()));
  Put16(out, static_cast<uint32_t>(AEntries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, dir);
  Put16(out, 0);
  return out;
}

// A word-processing package of the least parts: its document's body is ABody, and its document's
// relationships ALinks (their part written only where there are some).
inline std::string DeflatedDocx(const std::string &ABody, const std::string &ALinks = std::string()) {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
       "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"}};
  if (!ALinks.empty())
    entries.push_back({"word/_rels/document.xml.rels",
                       "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           ALinks + "</Relationships>"});
  entries.push_back({"word/document.xml",
                     "<?xml version=\"1.0\"?><w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
                         ABody + "</w:body></w:document>"});
  return DeflatedZip(entries);
}

// An ODF text document of the least parts whose text is ATextBody, its content part in AEncoding.
inline std::string DeflatedOdt(const std::string &ATextBody, const std::string &AEncoding = "UTF-8") {
  // AEncoding only changes the declaration; ATextBody is not converted, so its bytes must already
  // be in that encoding.
  return DeflatedZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"META-INF/manifest.xml",
                       "<?xml version=\"1.0\"?><manifest:manifest "
                       "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
                       "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                       "</manifest:manifest>"},
                      {"content.xml", "<?xml version=\"1.0\" encoding=\"" + AEncoding +
                                          "\"?><office:document-content "
                                          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                                          "<office:text>" +
                                          ATextBody + "</office:text></office:body></office:document-content>"}});
}

}  // namespace kdn::test
