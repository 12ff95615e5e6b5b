#pragma once
// What the reader tests ask of a DOCX save: the package's bytes, a part of it, and its runs
// raised or lowered as the fixture scripts list them in LibreOffice's DOCX of the same file.
#include <map>
#include <regex>
#include <string>

#include "ZipPartsForTests.h"
#include "docx/KDNWriteDOCX.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"

namespace kdn::test {

// The bytes of ADoc's DOCX save.
inline std::string DocxSaveBytes(TKDNLogDocEditor &ADoc) {
  TMemoryStream saved;
  TKDNWriteDOCX(&ADoc).SaveToStream(&saved);
  return std::string(reinterpret_cast<const char *>(saved.Memory()), static_cast<size_t>(saved.Size()));
}

// The parts of a package's bytes by name.
inline std::map<std::string, std::string> PackageParts(const std::string &AZip) {
  std::map<std::string, std::string> parts;
  for (const TZipPart &p : ReadZipParts(AZip, [](const std::string &) { return true; })) parts[p.name] = p.data;
  return parts;
}

// The text of the part AName of a package's bytes; empty when there is none.
inline std::string PackagePart(const std::string &AZip, const std::string &AName) {
  for (const TZipPart &p : ReadZipParts(AZip, [](const std::string &) { return true; }))
    if (p.name == AName) return p.data;
  return {};
}

// The runs of a document part raised or lowered, "vertAlign WORDS: superscript" (or subscript)
// a line each, in their order.
inline std::string RaisedRunsListing(const std::string &ADocumentXml) {
  std::string out;
  const std::regex run("<w:r[ >][\\s\\S]*?</w:r>"), text("<w:t(?: [^>]*)?>([^<]*)</w:t>"),
      vert("<w:vertAlign w:val=\"(superscript|subscript)\"");
  std::smatch m;
  for (std::sregex_iterator r(ADocumentXml.begin(), ADocumentXml.end(), run), end; r != end; ++r) {
    const std::string xml = r->str();
    if (!std::regex_search(xml, m, vert)) continue;
    std::string words;
    for (std::sregex_iterator t(xml.begin(), xml.end(), text); t != end; ++t) words += (*t)[1].str();
    out += "vertAlign " + words + ": " + m[1].str() + "\n";
  }
  return out;
}

}  // namespace kdn::test
