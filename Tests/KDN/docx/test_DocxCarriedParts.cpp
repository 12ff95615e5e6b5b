// Package parts the model does not hold (custom properties, custom XML data, the glossary
// document, the font table, web settings, people, the thumbnail) go through a load and a save
// unchanged, with their relationships and content types; over the corpus, every part of an
// original package is in the saved one unless it is of a kind listed (with the reason) as one that
// may go or that the writer makes again under a name of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocxReadFixture.h"
#include "TestSupport.h"
#include "foundation/KDNZip5.h"
#include "model/KDNDocProps.h"
#include "rtl/DateUtils.h"

using namespace kdn;
using namespace kdn::test;
namespace fs = std::filesystem;

namespace {

// The package's parts by name, with their bytes when asked for.
std::map<std::string, std::string> PartsOf(TStream *APackage, bool ABytes = true) {
  APackage->SetPosition(0);
  TPruvZipArchive zip;
  zip.OpenRead(APackage);
  std::map<std::string, std::string> parts;
  auto intf = CreateZipArchiveIntf(true);
  APackage->SetPosition(0);
  intf->LoadFromStream(APackage);
  for (int i = 0; i < zip.Count(); ++i) {
    const String name = zip.GetItems(i)->GetName();
    std::string bytes;
    if (auto s = ABytes ? intf->OpenStream(name) : nullptr) {
      char buf[65536];
      for (Int64 n; (n = s->Read(buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    }
    parts[StringToUTF8(name)] = bytes;
  }
  return parts;
}

void Save(TKDNLogDocEditor &ADoc, TMemoryStream &AOut) {
  TKDNWriteDOCX(&ADoc).SaveToStream(&AOut);
}

const std::string PR = "http://schemas.openxmlformats.org/package/2006/relationships";

// A document loaded from a package, as a user opens a file.
struct TOpened {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Doc{aldtMain, &Errors, nullptr};
  explicit TOpened(TMemoryStream &APackage) {
    APackage.SetPosition(0);
    TKDNReadDOCX(&Doc).LoadFromStream(&APackage);
  }
};

}  // namespace

TEST(DocxCarriedParts, PartsTheModelDoesNotHoldGoThroughASave) {
  const std::string customXml = "<root xmlns=\"urn:x\"><v>data bound to a content control</v></root>";
  const std::string itemProps =
      "<ds:datastoreItem ds:itemID=\"{11111111-2222-3333-4444-555555555555}\" "
      "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"/>";
  const std::string custom =
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\"/>";
  const std::string glossary = "<w:glossaryDocument " + NS + "><w:docParts/></w:glossaryDocument>";
  const std::string fonts = "<w:fonts " + NS + "><w:font w:name=\"Calibri\"/></w:fonts>";
  const std::string thumbnail = "\xFF\xD8\xFF\xE0 not much of a picture";
  Parts parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"jpeg\" "
       "ContentType=\"image/jpeg\"/><Override PartName=\"/docProps/custom.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/><Override "
       "PartName=\"/word/glossary/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml\"/>"
       "</Types>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml") + "<Relationship Id=\"rId2\" Type=\"" +
                           R + "custom-properties\" Target=\"docProps/custom.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                           PR + "/metadata/thumbnail\" Target=\"docProps/thumbnail.jpeg\"/>")},
      {"word/document.xml", "<w:document " + NS + "><w:body>" + P(R_("text")) + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       Rels(Rel("rId1", "customXml", "../customXml/item1.xml") +
            Rel("rId2", "glossaryDocument", "glossary/document.xml") + Rel("rId3", "fontTable", "fontTable.xml"))},
      {"customXml/item1.xml", customXml},
      {"customXml/_rels/item1.xml.rels", Rels(Rel("rId7", "customXmlProps", "itemProps1.xml"))},
      {"customXml/itemProps1.xml", itemProps},
      {"docProps/custom.xml", custom},
      {"docProps/thumbnail.jpeg", thumbnail},
      {"word/glossary/document.xml", glossary},
      {"word/glossary/_rels/document.xml.rels", Rels(Rel("rId1", "fontTable", "fontTable.xml"))},
      {"word/glossary/fontTable.xml", fonts},
      {"word/fontTable.xml", fonts},
  };
  TMemoryStream pkg;
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&pkg);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  TOpened opened(pkg);
  TMemoryStream saved;
  Save(opened.Doc, saved);
  auto out = PartsOf(&saved);
  for (const char *name :
       {"customXml/item1.xml", "customXml/itemProps1.xml", "docProps/custom.xml", "docProps/thumbnail.jpeg",
        "word/glossary/document.xml", "word/glossary/fontTable.xml", "word/fontTable.xml"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(out.count(name));
    for (const auto &[n, data] : parts) {
      if (n == name) {
        EXPECT_EQ(out[name], data);
      }
    }
  }
  // Their relationships: from the package, from the main document, and their own.
  EXPECT_NE(out["_rels/.rels"].find("Target=\"/docProps/custom.xml\""), std::string::npos) << out["_rels/.rels"];
  EXPECT_NE(out["_rels/.rels"].find(PR + "/metadata/thumbnail"), std::string::npos);
  const std::string docRels = out["word/_rels/document.xml.rels"];
  for (const char *type : {"/customXml\"", "/glossaryDocument\"", "/fontTable\""})
    EXPECT_NE(docRels.find(type), std::string::npos) << type << docRels;
  EXPECT_NE(out["customXml/_rels/item1.xml.rels"].find("Id=\"rId7\""), std::string::npos);
  EXPECT_NE(out["word/glossary/_rels/document.xml.rels"].find("Target=\"fontTable.xml\""), std::string::npos);
  // Their content types.
  const std::string types = out["[Content_Types].xml"];
  EXPECT_NE(types.find("custom-properties+xml"), std::string::npos) << types;
  EXPECT_NE(types.find("document.glossary+xml"), std::string::npos) << types;
  EXPECT_NE(types.find("image/jpeg"), std::string::npos) << types;
  // And once more: a saved file saves as it was read.
  TOpened again(saved);
  TMemoryStream second;
  Save(again.Doc, second);
  auto out2 = PartsOf(&second);
  EXPECT_EQ(out2["customXml/itemProps1.xml"], itemProps);
  EXPECT_EQ(out2["word/glossary/fontTable.xml"], fonts);
}

namespace {

// The parts of an original package that a save may leave out, by name, and why.
struct TMayGo {
  const char *Pattern;
  const char *Reason;
};
const TMayGo kMayGo[] = {
    {".*/", "a folder entry of the archive, not a part"},
    {"word/document[0-9]+\\.xml|word/_rels/document[0-9]+\\.xml\\.rels",
     "the main document is written as word/document.xml"},
    {"word/(header|footer)[0-9]+\\.xml|word/_rels/(header|footer)[0-9]+\\.xml\\.rels",
     "headers and footers are written again under the writer's own numbering"},
    {"word/media/.*",
     "pictures are written again from the picture store under the writer's own names; those of "
     "objects the model does not keep go with them"},
    {"word/activeX/.*", "parts of controls (w:control), which the model does not keep"},
    {"word/stylesWithEffects\\.xml", "an older version's copy of the styles; the model's styles are written"},
    {"word/commentsIds\\.xml|word/commentsExtensible\\.xml",
     "keyed to lasting ids of the comments, which a save does not keep"},
    {"word/intelligence[0-9]*\\.xml", "an editor's notes on the text as it was, which a save changes"},
    {"word/_rels/(footnotes|endnotes|comments|numbering|settings)\\.xml\\.rels",
     "the relationships of parts the writer makes again (their pictures, an attached template or data source)"},
};

// Note and comment parts go only when the document holds no note or comment (a part with only
// the separator notes, or no comment).
bool NotesOrCommentsGone(const std::string &AName, TKDNLogDocEditor &ADoc) {
  if (AName == "word/footnotes.xml") return !ADoc.FootnotesList() || ADoc.FootnotesList()->Count() == 0;
  if (AName == "word/endnotes.xml") return !ADoc.EndnotesList() || ADoc.EndnotesList()->Count() == 0;
  if (AName == "word/comments.xml" || AName == "word/commentsExtended.xml")
    return !ADoc.Comments() || ADoc.Comments()->Count() == 0;
  return false;
}

}  // namespace

TEST(DocxCarriedParts, CorpusSavesKeepThePackagesParts) {
  KDN_REQUIRE_CORPUS();
  int before = 0, kept = 0;
  std::string unexplained;
  std::map<std::string, int> gone;  // by reason
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream original;
    original.LoadFromFile(file.string());
    try {
      TKDNReadDOCX(&doc).LoadFromStream(&original);
    } catch (const Exception &) {
      continue;  // the packages refused on purpose are listed, with their reasons, by the reader's tests
    }
    TMemoryStream saved;
    Save(doc, saved);
    auto was = PartsOf(&original, false), is = PartsOf(&saved, false);
    for (const auto &[name, data] : was) {
      ++before;
      if (is.count(name)) {
        ++kept;
        continue;
      }
      const char *reason = nullptr;
      for (const TMayGo &rule : kMayGo)
        if (std::regex_match(name, std::regex(rule.Pattern))) reason = rule.Reason;
      if (!reason && NotesOrCommentsGone(name, doc)) reason = "the document holds no note or comment";
      if (reason)
        ++gone[reason];
      else
        unexplained += file.filename().string() + ": " + name + "\n";
    }
  }
  const double share = before ? static_cast<double>(kept) / before : 0;
  RecordProperty("parts_kept_share", std::to_string(share));
  std::printf("package parts kept by name: %d of %d (%.1f %%)\n", kept, before, share * 100);
  for (const auto &[reason, n] : gone) std::printf("%5d gone: %s\n", n, reason.c_str());
  EXPECT_TRUE(unexplained.empty()) << unexplained;
  // 1458 of 1750 when last measured (0.833).
  EXPECT_GE(share, 0.83);
}

namespace {

// The stored (deflated) bytes of a package's entry, empty when it is not deflated.
std::string StoredBytes(TMemoryStream &APackage, const std::string &AName) {
  APackage.SetPosition(0);
  TPruvZipArchive zip;
  zip.OpenRead(&APackage);
  std::string bytes;
  const int at = zip.Find(UTF8ToString(AName));
  if (at >= 0) zip.Items(at)->ReadDeflated(bytes);
  return bytes;
}

// A package whose parts are deflated at the best level (not the level a save uses), with a font
// table large enough that another level packs it otherwise.
void MakeBestPacked(TMemoryStream &AOut, const std::string &AFonts) {
  const Parts parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml"))},
      {"word/document.xml", "<w:document " + NS + "><w:body>" + P(R_("text")) + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels", Rels(Rel("rId3", "fontTable", "fontTable.xml"))},
      {"word/fontTable.xml", AFonts}};
  TPruvZipArchive zip;
  zip.OpenWrite(&AOut);
  zip.FWriteCompression = ctMaximum;
  for (const auto &[name, data] : parts) zip.AddStream(UTF8ToString(name), Mem(data).get());
  zip.Close();
  AOut.SetPosition(0);
}

}  // namespace

// A carried part goes into the saved package as the original package stored it, without being
// deflated again; one changed in the model, or one whose data did not match their CRC-32 when
// read, is deflated anew, so that the saved entry always holds the part's bytes.
TEST(DocxCarriedParts, AnUnchangedPartKeepsItsStoredBytes) {
  std::string fonts = "<w:fonts " + NS + ">";
  for (int i = 0; i < 300; ++i)
    fonts += "<w:font w:name=\"Font " + std::to_string(i * 7919 % 1000) + "\"><w:charset w:val=\"" +
             std::to_string(i % 7) + "\"/></w:font>";
  fonts += "</w:fonts>";
  TMemoryStream pkg;
  MakeBestPacked(pkg, fonts);
  const std::string original = StoredBytes(pkg, "word/fontTable.xml");
  ASSERT_FALSE(original.empty());

  TOpened opened(pkg);
  TMemoryStream saved;
  Save(opened.Doc, saved);
  EXPECT_EQ(StoredBytes(saved, "word/fontTable.xml"), original);
  EXPECT_EQ(PartsOf(&saved)["word/fontTable.xml"], fonts);

  // Changed in the model: the new bytes are packed.
  std::vector<TKDNPackagePart> &carried = opened.Doc.DocumentProps()->FPackageParts;
  auto table = std::find_if(carried.begin(), carried.end(),
                            [](const TKDNPackagePart &p) { return p.Name == u"word/fontTable.xml"; });
  ASSERT_NE(table, carried.end());
  const std::string changed = fonts.substr(0, fonts.size() - 10) + "<!--x--></w:fonts>";
  table->Data = changed;
  TMemoryStream resaved;
  Save(opened.Doc, resaved);
  EXPECT_NE(StoredBytes(resaved, "word/fontTable.xml"), original);
  EXPECT_EQ(PartsOf(&resaved)["word/fontTable.xml"], changed);

  // The stored CRC-32 made wrong in both headers: the part is read as damaged and packed anew
  // with the CRC-32 of what was read, which a reader without a damage handler accepts.
  std::string bytes(reinterpret_cast<const char *>(pkg.Memory()), static_cast<size_t>(pkg.Size()));
  int headers = 0;
  for (size_t at = bytes.find("word/fontTable.xml"); at != std::string::npos;
       at = bytes.find("word/fontTable.xml", at + 1)) {
    const size_t crc = bytes.compare(at - 46, 4, "PK\x01\x02") == 0 ? at - 46 + 16 : at - 30 + 14;
    bytes[crc] = static_cast<char>(bytes[crc] ^ 0x5A);
    ++headers;
  }
  ASSERT_EQ(headers, 2);
  TMemoryStream damaged;
  damaged.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  TOpened again(damaged);
  TMemoryStream fixed;
  Save(again.Doc, fixed);
  EXPECT_EQ(PartsOf(&fixed)["word/fontTable.xml"], fonts);
}

// The document's properties go through a load and a save: each core property as it was read, the
// company and manager of the extended properties; only the time of the change is the save's.
TEST(DocxCarriedParts, DocumentPropertiesGoThroughASave) {
  const std::string core =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>A report &amp; its title</dc:title>"
      "<dc:subject>Sales</dc:subject><dc:creator>Ann Author</dc:creator><cp:keywords>one two</cp:keywords>"
      "<dc:description>What it says</dc:description><cp:lastModifiedBy>Bo Editor</cp:lastModifiedBy>"
      "<cp:revision>12</cp:revision><dcterms:created xsi:type=\"dcterms:W3CDTF\">2019-05-06T07:08:09Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2020-01-01T00:00:00Z</dcterms:modified></cp:coreProperties>";
  const std::string app =
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
      "<Company>Acme Works</Company><Manager>Cy Manager</Manager></Properties>";
  const Parts parts = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "word/document.xml") + "<Relationship Id=\"rId2\" Type=\"" +
                           PR + "/metadata/core-properties\" Target=\"docProps/core.xml\"/>" +
                           Rel("rId3", "extended-properties", "docProps/app.xml"))},
      {"word/document.xml", "<w:document " + NS + "><w:body>" + P(R_("text")) + "</w:body></w:document>"},
      {"docProps/core.xml", core},
      {"docProps/app.xml", app}};
  TMemoryStream pkg;
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&pkg);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
  TOpened opened(pkg);
  SetClock([] { return 0.0; }, [] { return EncodeDateTime(2026, 12, 13, 14, 15, 16, 0); });
  TMemoryStream saved;
  Save(opened.Doc, saved);
  ResetClock();
  const std::string savedCore = PackageEntry(saved, "docProps/core.xml");
  const std::string savedApp = PackageEntry(saved, "docProps/app.xml");
  for (const char *element : {"<dc:title>A report &amp; its title</dc:title>", "<dc:subject>Sales</dc:subject>",
                              "<dc:creator>Ann Author</dc:creator>", "<cp:keywords>one two</cp:keywords>",
                              "<dc:description>What it says</dc:description>",
                              "<cp:lastModifiedBy>Bo Editor</cp:lastModifiedBy>", "<cp:revision>12</cp:revision>",
                              ">2019-05-06T07:08:09Z</dcterms:created>", ">2026-12-13T14:15:16Z</dcterms:modified>"})
    EXPECT_NE(savedCore.find(element), std::string::npos) << element << "\n" << savedCore;
  for (const char *element : {"<Company>Acme Works</Company>", "<Manager>Cy Manager</Manager>"})
    EXPECT_NE(savedApp.find(element), std::string::npos) << element << "\n" << savedApp;
}

namespace {

// The text of element AName (the first, under any prefix or none) of an XML part, its references
// decoded; a time to the second. Empty when absent.
std::string ElementText(const std::string &AXml, const std::string &AName) {
  const std::string local = AName.substr(AName.find(':') + 1);
  std::smatch m;
  if (!std::regex_search(AXml, m, std::regex("<([A-Za-z0-9]+:)?" + local + "( [^>]*)?>([^<]*)</"))) return {};
  std::string text = m[3].str();
  static const std::pair<const char *, const char *> kRefs[] = {
      {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto &[ref, ch] : kRefs)
    for (size_t at; (at = text.find(ref)) != std::string::npos;) text.replace(at, std::strlen(ref), ch);
  if (local == "created") text = std::regex_replace(text, std::regex("\\.[0-9]+Z$"), "Z");
  return text;
}

// The drawings of the body, headers and footers: DrawingML drawings, VML pictures and embedded
// objects, one for each alternate content (its fallback is the same drawing again).
int DrawingsOf(const std::map<std::string, std::string> &AParts) {
  int n = 0;
  for (const auto &[name, part] : AParts) {
    if (!std::regex_match(name, std::regex("word/(document|header[0-9]*|footer[0-9]*)\\.xml"))) continue;
    std::string data = part;
    for (size_t at; (at = data.find("<mc:Fallback")) != std::string::npos;) {
      const size_t end = data.find("</mc:Fallback>", at);
      data.erase(at, end == std::string::npos ? std::string::npos : end + 14 - at);
    }
    for (const std::string tag : {"<w:drawing", "<w:pict", "<w:object"})
      for (size_t at = data.find(tag); at != std::string::npos; at = data.find(tag, at + 1))
        n += at + tag.size() < data.size() && (data[at + tag.size()] == '>' || data[at + tag.size()] == ' ');
  }
  return n;
}

}  // namespace

namespace {

// The content type [Content_Types].xml gives part AName (without its leading '/'): its override,
// else the default of its extension; empty when none.
std::string ContentTypeOf(const std::map<std::string, std::string> &AParts, const std::string &AName) {
  auto types = AParts.find("[Content_Types].xml");
  if (types == AParts.end()) return {};
  auto lower = [](std::string AText) {
    for (char &c : AText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return AText;
  };
  const std::string name = lower("/" + AName), ext = lower(AName.substr(AName.rfind('.') + 1));
  std::string byDefault;
  const std::regex entry("<(Override|Default) ([^>]*)>");
  const std::regex key("(PartName|Extension)=\"([^\"]*)\""), type("ContentType=\"([^\"]*)\"");
  for (std::sregex_iterator it(types->second.begin(), types->second.end(), entry), end; it != end; ++it) {
    const std::string attrs = (*it)[2].str();
    std::smatch k, t;
    if (!std::regex_search(attrs, k, key) || !std::regex_search(attrs, t, type)) continue;
    if (k[1] == "PartName" && lower(k[2].str()) == name) return t[1].str();
    if (k[1] == "Extension" && lower(k[2].str()) == ext) byDefault = t[1].str();
  }
  return byDefault;
}

}  // namespace

// Over the corpus, a save keeps every part of a chart, a diagram, ink or an embedded object with
// its bytes and content type, every core property as it was (but the time of the change), and as
// many drawings in the body, headers and footers (a group may come back as its members). The files
// the reader refuses are named with the reason.
TEST(DocxCarriedParts, CorpusSavesKeepChartsPropertiesAndDrawings) {
  KDN_REQUIRE_CORPUS();
  std::string lost;
  int files = 0, kept = 0, drawings = 0;
  for (const fs::path &file : test::CorpusFiles("docx", {".docx"})) {
    TKDNErrorManager errors;
    TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream original;
    original.LoadFromFile(file.string());
    try {
      TKDNReadDOCX(&doc).LoadFromStream(&original);
    } catch (const Exception &e) {
      std::printf("refused: %s: %s\n", file.filename().string().c_str(), e.what());
      continue;
    }
    ++files;
    TMemoryStream saved;
    Save(doc, saved);
    std::map<std::string, std::string> was;
    try {
      was = PartsOf(&original);
    } catch (const Exception &) {
      continue;  // a damaged package's bytes are not all to be had; the reader's tests see to it
    }
    auto is = PartsOf(&saved);
    const std::string name = file.filename().string();
    // A diagram's data name its drawing by a relationship of the main document, which a save
    // numbers anew.
    const std::regex relId(" relId=\"[^\"]*\"");
    for (const auto &[part, data] : was)
      if (std::regex_match(part, std::regex("word/(charts|diagrams|ink|embeddings)/.*"))) {
        ++kept;
        if (!is.count(part) || std::regex_replace(is[part], relId, "") != std::regex_replace(data, relId, ""))
          lost += name + ": " + part + " not kept\n";
        else if (ContentTypeOf(is, part) != ContentTypeOf(was, part))
          lost += name + ": " + part + " of type " + ContentTypeOf(was, part) + " saved as \"" +
                  ContentTypeOf(is, part) + "\"\n";
      }
    for (const char *property : {"dc:title", "dc:subject", "dc:creator", "cp:keywords", "dc:description",
                                 "cp:lastModifiedBy", "cp:revision", "dcterms:created"}) {
      const std::string before = ElementText(was["docProps/core.xml"], property);
      const std::string after = ElementText(is["docProps/core.xml"], property);
      // A revision or a creation time the package does not give is the save's.
      const bool given =
          !before.empty() || (std::string(property) != "cp:revision" && std::string(property) != "dcterms:created");
      if (before != after && given) lost += name + ": " + property + " \"" + before + "\" became \"" + after + "\"\n";
    }
    const int before = DrawingsOf(was), after = DrawingsOf(is);
    drawings += before;
    if (after < before)
      lost += name + ": " + std::to_string(before) + " drawings, saved " + std::to_string(after) + "\n";
  }
  std::printf("%d files, %d chart/diagram/ink/embedded parts, %d drawings compared\n", files, kept, drawings);
  EXPECT_GT(files, 0);
  EXPECT_TRUE(lost.empty()) << lost;
}
