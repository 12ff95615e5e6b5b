/*
 * Builds small DOCX packages in memory from snippets of markup and runs them through the reader,
 * so that a test can state a document in a line or two. P and R_ make paragraph and run markup,
 * MakeDocx wraps it in the fixed parts and zips it, and Loaded reads the stream and keeps the
 * editor for the test to look into. SaveAndLoad goes the other way, from an editor through the
 * writer into a second editor. Strings are joined as given, without XML escaping, so callers pass
 * text that is already valid markup.
 */
#pragma once
// Small DOCX packages built in a test, and the document a reader makes of one.
#include <string>
#include <utility>
#include <vector>

#include "DocxPackageCheck.h"
#include "DocxReadText.h"
#include "DocxTestSupport.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// Ends in a slash because Rel appends the bare type name to it.
inline const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline const std::string NS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

inline std::string Rels(const std::string &body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string Rel(const std::string &AId, const std::string &AType, const std::string &ATarget) {
  return "<Relationship Id=\"" + AId + "\" Type=\"" + R + AType + "\" Target=\"" + ATarget + "\"/>";
}

// A package whose main document has the body content ABody; ADocRels are the main document's
// relationships, AParts further parts (a "docProps/core.xml" is related from the package root).
inline void MakeDocx(TMemoryStream &out, const std::string &ABody, const std::string &ADocRels = "",
                     const Parts &AParts = {}) {
  // These ids belong to the package root; ADocRels goes into a part of its own, so it may use rId1
  // again.
  std::string rootRels = Rel("rId1", "officeDocument", "word/document.xml");
  for (const auto &part : AParts)
    if (part.first == "docProps/core.xml")
      rootRels +=
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
          "metadata/core-properties\" Target=\"docProps/core.xml\"/>";
  // Content types a peer needs to open the package as a document.
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  Parts parts = {{"[Content_Types].xml", types},
                 {"_rels/.rels", Rels(rootRels)},
                 {"word/document.xml", "<w:document " + NS + "><w:body>" + ABody + "</w:body></w:document>"},
                 {"word/_rels/document.xml.rels", Rels(ADocRels)}};
  // A part named like one of the four above becomes a further entry in the list, not a
  // replacement.
  parts.insert(parts.end(), AParts.begin(), AParts.end());
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  // Close comes before the rewind, as a ZIP archive's directory stands at its end.
  zip->Close();
  out.SetPosition(0);
}

// ADoc saved as DOCX and loaded again into AAgain, as a user saves a file and opens it.
inline void SaveAndLoad(TKDNLogDocEditor &ADoc, TKDNLogDocEditor &AAgain) {
  TMemoryStream saved;
  TKDNWriteDOCX(&ADoc).SaveToStream(&saved);
  // A fault is reported but does not stop the test, so the load below still runs.
  EXPECT_EQ(DocxPackageFaults(saved), "");
  saved.SetPosition(0);
  TKDNReadDOCX(&AAgain).LoadFromStream(&saved);
}

struct Loaded {
  TKDNErrorManager Errors;
  // Declared after Errors, whose address it takes, so it is also destroyed first.
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};

  explicit Loaded(const std::string &ABody, const std::string &ADocRels = "", const Parts &AParts = {}) {
    TMemoryStream s;
    MakeDocx(s, ABody, ADocRels, AParts);
    TKDNReadDOCX reader(&Doc);
    reader.LoadFromStream(&s);
  }
  std::string Text() const { return kdn::test::DocText(Doc.Paras()); }
  // Null when item i is not a paragraph, such as a table.
  TKDNLogPara *Para(int i) const { return dynamic_cast<TKDNLogPara *>(Doc.Paras()->GetItems(i)); }
};

inline std::string P(const std::string &AInner, const std::string &APPr = "") {
  // Properties go ahead of the content, where WordprocessingML wants them; without any, the
  // element is left out.
  return "<w:p>" + (APPr.empty() ? "" : "<w:pPr>" + APPr + "</w:pPr>") + AInner + "</w:p>";
}
// The space attribute keeps blanks at either end of AText.
inline std::string R_(const std::string &AText, const std::string &ARPr = "") {
  return "<w:r>" + (ARPr.empty() ? "" : "<w:rPr>" + ARPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + AText +
         "</w:t></w:r>";
}

}  // namespace kdn::test
