/*
 * Tests the package container under DOCX files: a tree of relationship items below Root(), the zip
 * it is read from or written to, and the list of content types. MakePackage, Rels and Rel build
 * small packages by hand, and Dump turns a tree into text that can be compared. The tests begin
 * with targets, ids and content types held in memory, go on to a package written and read back,
 * then to packages lacking parts or containing cycles, and end with the corpus. Writing runs in
 * order: OpenWrite, create an item, write its data, Close, which adds the content types and
 * relationship parts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "DocxTestSupport.h"
#include "RequireTool.h"
#include "TestSupport.h"
#include "docx/KDNReadWriteOPC5.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;
using kdn::test::ExpectMessage;
using kdn::test::Mem;
using kdn::test::ReadAll;

namespace {

const String TypeDoc = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const String TypeStyles = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const String TypeImage = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const String TypeLink = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
// A namespace and not a relationship type: the container is given it through SetXmlns before
// writing.
const String RelsNs = u"http://schemas.openxmlformats.org/package/2006/relationships";

// A zip of the given parts, written with the archive interface.
void MakePackage(TMemoryStream &out, const std::vector<std::pair<std::string, std::string>> &parts) {
  // The output stream is set before the first part is written, and Close comes last because a zip
  // ends with its directory. Each Mem temporary lives until its Write call has returned.
  auto zip = CreateZipArchiveIntf(true);
  zip->SaveToStream(&out);
  for (const auto &[name, data] : parts) zip->Write(UTF8ToString(name), Mem(data).get());
  zip->Close();
}

// The body is inserted as it is, so a caller must pass well-formed elements.
std::string Rels(const std::string &body) {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

// The type is made from the id, "t/rId2" for rId2, so relationships with different ids differ in
// type too. Text passed as extra must start with a blank, since it follows a closing quote
// directly.
std::string Rel(const std::string &id, const std::string &target, const std::string &extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"t/" + id + "\" Target=\"" + target + "\"" + extra + "/>";
}

// Content types are required for a package to open at all. This has a single entry, which a test
// below counts on.
const std::string MinimalTypes = "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// Walks the tree depth first, pre-order: "target>absolute" with two blanks a level.
std::string Dump(TOPCItem *item, int depth = 0) {
  // Nothing here guards against endless recursion. It ends because the container gives a part met
  // again no children, as the test on cycles shows. Each line starts with the item's id, before
  // the target.
  std::string s;
  for (int i = 0; i < item->Count(); ++i) {
    TOPCItem *c = item->Items(i);
    s += std::string(static_cast<size_t>(depth) * 2, ' ') + StringToUTF8(c->GetId()) + ":" +
         StringToUTF8(c->GetTarget()) + ">" + StringToUTF8(c->AbsoluteTarget()) + "\n" + Dump(c, depth + 1);
  }
  return s;
}

}  // namespace

TEST(OPC, PartNamesOfTargets) {
  TOPCContainer opc;
  TOPCItem *doc = opc.Root()->AddNew(TypeDoc, u"word/document.xml");
  // The target starts with a slash, so this item's part lies in customXml although its parent lies
  // in word.
  TOPCItem *abs = doc->AddNew(u"t", u"/customXml/item1.xml");
  // A relative target is resolved from the folder of the parent's part: styles.xml below
  // word/document.xml is word/styles.xml, and a/b/../../c.xml folds back to word/c.xml. The
  // relationship part of a part lies in a _rels folder beside it, under the part's name with .rels
  // added.
  struct Case {
    TOPCItem *parent;
    const char16_t *target;
    const char16_t *part;
    const char16_t *rels;
  } cases[] = {
      {doc, u"styles.xml", u"word/styles.xml", u"word/_rels/styles.xml.rels"},
      {doc, u"media/image1.png", u"word/media/image1.png", u"word/media/_rels/image1.png.rels"},
      {doc, u"../customXml/item1.xml", u"customXml/item1.xml", u"customXml/_rels/item1.xml.rels"},
      {doc, u"a/b/../../c.xml", u"word/c.xml", u"word/_rels/c.xml.rels"},
      {doc, u"/word/other.xml", u"word/other.xml", u"word/_rels/other.xml.rels"},
      // A top-level part named absolutely stays at the top level.
      {doc, u"/top.xml", u"top.xml", u"_rels/top.xml.rels"},
      // Below a part named absolutely, the folders above it do not count.
      {abs, u"itemProps1.xml", u"customXml/itemProps1.xml", u"customXml/_rels/itemProps1.xml.rels"},
      {opc.Root(), u"word/document.xml", u"word/document.xml", u"word/_rels/document.xml.rels"},
      {opc.Root(), u"docProps/core.xml", u"docProps/core.xml", u"docProps/_rels/core.xml.rels"},
  };
  for (const Case &c : cases) {
    TOPCItem *item = c.parent->AddNew(u"t", c.target);
    EXPECT_EQ(item->AbsoluteTarget(), c.part) << StringToUTF8(c.target);
    EXPECT_EQ(item->MakeFilename_rels(), c.rels) << StringToUTF8(c.target);
    // Resolving leaves the target as it was given, leading slash and dots included.
    EXPECT_EQ(item->GetTarget(), c.target);
  }
  // The root has no part name, so its relationship part is just the extension inside _rels.
  EXPECT_EQ(opc.Root()->MakeFilename_rels(), u"_rels/.rels");
  // This is the folder of the part and not its full name, hence empty for a part at the top level.
  EXPECT_EQ(doc->AbsolutePath(), u"word");
  EXPECT_EQ(opc.Root()->AddNew(u"t", u"top.xml")->AbsolutePath(), u"");
}

TEST(OPC, IdsAndRepeatedTargets) {
  TOPCContainer opc;
  TOPCItem *doc = opc.Root()->AddNew(TypeDoc, u"word/document.xml");
  TOPCItem *styles = doc->AddNew(TypeStyles, u"styles.xml");
  TOPCItem *img = doc->AddNew(TypeImage, u"media/image1.png");
  EXPECT_EQ(doc->AddNew(TypeImage, u"media/image1.png"), img);  // same target: same item
  // External targets are not merged: the same address added twice makes two items with ids of
  // their own.
  TOPCItem *l1 = doc->AddNewExternal(TypeLink, u"http://example.com/");
  TOPCItem *l2 = doc->AddNewExternal(TypeLink, u"http://example.com/");
  EXPECT_NE(l1, l2);
  std::vector<String> ids;
  for (int i = 0; i < doc->Count(); ++i) ids.push_back(doc->Items(i)->GetId());
  // Five items were asked for, but the repeated image used up no id, so the links follow as rId3
  // and rId4.
  EXPECT_EQ(ids, (std::vector<String>{u"rId1", u"rId2", u"rId3", u"rId4"}));
  // Ids are found whatever their case.
  EXPECT_EQ(doc->Find(u"RID2"), img);
  EXPECT_EQ(doc->FindTarget(u"rId1"), u"styles.xml");
  EXPECT_EQ(doc->FindTarget(u"rId99"), u"");
  EXPECT_EQ(doc->FindByType(TypeStyles), styles);
  EXPECT_EQ(doc->FindByType(u"none"), nullptr);
  // A lookup by type gives one item or null; the two links make it ambiguous, and that is an
  // error.
  ExpectMessage([&] { doc->FindByType(TypeLink); },
                "OPC: only one item of type " + StringToUTF8(TypeLink) + " expected");
  // The last argument says whether the list is emptied first. With false the two links join the
  // styles item already there, making 3; with true the list is empty even though nothing was
  // found.
  TOPCItemList list{styles};
  EXPECT_TRUE(doc->FindByType(TypeLink, list, false));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_FALSE(doc->FindByType(u"none", list, true));
  EXPECT_TRUE(list.empty());
}

TEST(OPC, RepeatedTargetsAreFoundThroughTheirIndex) {
  TOPCContainer opc;
  TOPCItem *doc = opc.Root()->AddNew(TypeDoc, u"word/document.xml");
  std::vector<TOPCItem *> made;
  // Image number i sits at made[i - 1], so image1234.png is made[1233].
  for (int i = 1; i <= 2000; ++i) made.push_back(doc->AddNew(TypeImage, u"media/image" + IntToStr(i) + u".png"));
  EXPECT_EQ(doc->Count(), 2000);
  EXPECT_EQ(doc->AddNew(TypeImage, u"media/image1234.png"), made[1233]);
  EXPECT_EQ(doc->FindByTarget(u"media/image2000.png"), made[1999]);
  // A target set afresh is found under its new text and no longer under its old one; the first
  // child with a target wins.
  made[4]->SetTarget(u"media/renamed.png");
  EXPECT_EQ(doc->FindByTarget(u"media/image5.png"), nullptr);
  EXPECT_EQ(doc->FindByTarget(u"media/renamed.png"), made[4]);
  // made[9] now has the same target as made[2], and the lookup must still give the earlier child.
  made[9]->SetTarget(u"media/image3.png");
  EXPECT_EQ(doc->FindByTarget(u"media/image3.png"), made[2]);
  // The rename above freed the name image5.png, so this adds a new item instead of returning
  // made[4], and its id follows the 2000 given so far.
  EXPECT_EQ(doc->AddNew(TypeImage, u"media/image5.png")->GetId(), u"rId2001");
  // The lookup by target has to be emptied together with the children, or it would still lead to
  // an item removed here.
  doc->Clear();
  EXPECT_EQ(doc->FindByTarget(u"media/image1.png"), nullptr);
}

TEST(OPC, NewIdsAvoidThoseOfARereadTree) {
  TMemoryStream pkg;
  MakePackage(
      pkg, {{"[Content_Types].xml", MinimalTypes}, {"_rels/.rels", Rels(Rel("rId2", "a.xml") + Rel("rId3", "b.xml"))}});
  TOPCContainer opc;
  opc.OpenRead(&pkg, true);
  // New ids go on from the highest one read. The two children hold rId2 and rId3, so counting them
  // and adding one would give rId3 a second time; the free rId1 is not used either.
  EXPECT_EQ(opc.Root()->AddNew(u"t", u"c.xml")->GetId(), u"rId4");
  EXPECT_EQ(opc.Root()->AddNew(u"t", u"d.xml")->GetId(), u"rId5");
}

TEST(OPC, ContentTypeOverridesAreKeptOnce) {
  TOPC_ContentTypes ct;
  // A missing leading slash is added on the way in, so the next call names the same part and its
  // content type is ignored.
  ct.AddOverride(u"word/document.xml", u"a");
  ct.AddOverride(u"/word/document.xml", u"b");
  ct.AddDefault(u"xml", u"x");
  ct.AddDefault(u"xml", u"y");
  ASSERT_EQ(ct.Count(), 2);
  // Overrides and defaults share one list, here the override at 0 and the default at 1. The search
  // adds no slash: it wants the name as stored, and gives -1 for the other form.
  EXPECT_EQ(ct.FindOverride(u"/word/document.xml"), 0);
  EXPECT_EQ(ct.FindOverride(u"word/document.xml"), -1);
  EXPECT_EQ(ct.GetItems(0)->ContentType(), u"a");
  EXPECT_EQ(ct.FindDefault(u"xml"), 1);
  EXPECT_EQ(ct.GetItems(1)->ContentType(), u"x");
  // Ten entries and not eleven: the set has nine defaults, but the one for xml is already in the
  // list.
  ct.SetDefaultDOCX();
  EXPECT_EQ(ct.Count(), 2 + 8);
}

// Many entries: each is found by its key at its place in the list, which keeps the order added
// (the order written); an entry listed again keeps its first content type; a list emptied forgets
// its keys.
TEST(OPC, ContentTypesAreFoundAtTheirPlaceInTheOrderAdded) {
  TOPC_ContentTypes ct;
  for (int i = 0; i < 3000; ++i) {
    ct.AddOverride(u"/word/part" + IntToStr(i) + u".xml", u"type" + IntToStr(i));
    if (i % 100 == 0) ct.AddDefault(u"ext" + IntToStr(i), u"default" + IntToStr(i));
    // i / 2 is at most i, so this part has been added before, at i = 0 by the line just above.
    // None of these calls may lengthen the list.
    ct.AddOverride(u"word/part" + IntToStr(i / 2) + u".xml", u"again");
  }
  ASSERT_EQ(ct.Count(), 3000 + 30);
  // Follows the expected position. An entry for an extension comes right after the override added
  // in the same step: part0 is at 0, ext0 at 1, part1 at 2, part100 at 101 and ext100 at 102.
  int place = 0;
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(ct.FindOverride(u"/word/part" + IntToStr(i) + u".xml"), place) << i;
    EXPECT_EQ(ct.GetItems(place)->ContentType(), u"type" + IntToStr(i)) << i;
    ++place;
    if (i % 100 == 0) {
      EXPECT_EQ(ct.FindDefault(u"ext" + IntToStr(i)), place++) << i;
    }
  }
  EXPECT_EQ(ct.FindOverride(u"word/part1.xml"), -1);
  // The two kinds have separate keys, so the name of a part is not found among the extensions.
  EXPECT_EQ(ct.FindDefault(u"part1.xml"), -1);
  ct.Clear();
  EXPECT_EQ(ct.Count(), 0);
  EXPECT_EQ(ct.FindOverride(u"/word/part0.xml"), -1);
  EXPECT_EQ(ct.FindDefault(u"ext0"), -1);
  // Added in the reverse order this time, so the places must come from the new order and start at
  // 0 again.
  ct.AddDefault(u"ext0", u"d");
  ct.AddOverride(u"/word/part0.xml", u"o");
  EXPECT_EQ(ct.FindDefault(u"ext0"), 0);
  EXPECT_EQ(ct.FindOverride(u"/word/part0.xml"), 1);
}

TEST(OPC, WrittenPackageReadsBack) {
  TMemoryStream out;
  {
    // The block ends the writing container's life before the package is read from the same stream.
    TOPCContainer opc;
    opc.SetXmlns(RelsNs);
    opc.ContentTypes()->SetDefaultDOCX();
    opc.OpenWrite(&out, true);
    TOPCItem *doc = opc.ItemCreate(opc.Root(), TypeDoc, u"main+xml", u"word/document.xml");
    auto s = opc.ItemCreateStream(doc);
    s->WriteBuffer("<doc/>", 6);
    // The stream is handed over with the call, and the item is closed by it.
    opc.ItemCloseStream(doc, std::move(s));
    TOPCItem *styles = opc.ItemCreate(doc, TypeStyles, u"styles+xml", u"styles.xml");
    opc.ItemWrite(styles, Mem("<styles/>").get());
    // With an empty content type the part gets no override, which is checked after reading back.
    TOPCItem *img = opc.ItemCreate(doc, TypeImage, u"", u"media/image1.png");
    opc.ItemWrite(img, Mem("PNG").get());
    // The ampersand has to be escaped in the relationship part and must come back as a plain one.
    opc.ItemCreateExternal(doc, TypeLink, u"http://example.com/?q=1&r=2");
    // Once closed, an item takes no more data, opens no new stream and cannot be closed again.
    opc.ItemClose(styles);
    ExpectMessage([&] { opc.ItemWrite(styles, Mem("x").get()); }, "OPC Item is not opened for writing.");
    ExpectMessage([&] { opc.ItemCreateStream(styles); }, "OPC Item is not opened for writing.");
    ExpectMessage([&] { opc.ItemClose(styles); }, "Close on not open OPC Item.");
    opc.Close();
    EXPECT_EQ(opc.State(), opcsClosed);
  }
  // The parts come first, then the content types and the relationship parts from the root down;
  // parts without relationships get no relationship part.
  TPruvZipArchive zip;
  zip.OpenRead(&out);
  std::vector<String> names;
  for (int i = 0; i < zip.Count(); ++i) names.push_back(zip.Items(i)->Name());
  EXPECT_EQ(names, (std::vector<String>{u"word/document.xml", u"word/styles.xml", u"word/media/image1.png",
                                        u"[Content_Types].xml", u"_rels/.rels", u"word/_rels/document.xml.rels"}));
  zip.Close();

  TOPCContainer back;
  // Ids count separately below each parent, so the document and its styles are both rId1.
  back.OpenRead(&out, true);
  EXPECT_EQ(Dump(back.Root()),
            "rId1:word/document.xml>word/document.xml\n"
            "  rId1:styles.xml>word/styles.xml\n"
            "  rId2:media/image1.png>word/media/image1.png\n"
            "  rId3:http://example.com/?q=1&r=2>http://example.com/?q=1&r=2\n");
  TOPCItem *doc = back.ItemOpenRead(back.Root(), TypeDoc);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->State(), opcsRead);
  EXPECT_EQ(doc->Items(2)->TargetMode(), otmExternal);
  EXPECT_EQ(doc->Items(0)->TargetMode(), otmInternal);
  EXPECT_EQ(ReadAll(*back.ItemOpenStream(doc)), "<doc/>");
  TOPCItem *styles = back.ItemOpenRead(doc, TypeStyles, u"rId1");
  EXPECT_EQ(ReadAll(*back.ItemReadStream(styles)), "<styles/>");
  // An id that exists with another type is an error, whereas an unknown id simply gives null.
  ExpectMessage([&] { back.ItemOpenRead(doc, TypeImage, u"rId1"); },
                "OPC Item is not of expected type \"" + StringToUTF8(TypeImage) + "\"");
  EXPECT_EQ(back.ItemOpenRead(doc, TypeImage, u"rId9"), nullptr);
  // The content types: nine defaults, overrides for the parts created with one.
  TOPC_ContentTypes *ct = back.ContentTypes();
  EXPECT_EQ(ct->Count(), 9 + 2);
  EXPECT_GE(ct->FindOverride(u"/word/document.xml"), 0);
  EXPECT_GE(ct->FindOverride(u"/word/styles.xml"), 0);
  EXPECT_LT(ct->FindOverride(u"/word/media/image1.png"), 0);
  // Other tools agree.
  if (kdn::test::HaveCommand("python3")) {
    // The process id in the name keeps test runs at the same time from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("kdn_opc_" + std::to_string(::getpid()) + ".docx");
    {
      // The inner block closes the file, so it is complete on disk when Python opens it.
      TFileStream f(path.string(), fmCreate);
      f.WriteBuffer(out.Memory(), out.Size());
    }
    // Python checks the stored checksums, parses the XML and relationship parts, and looks at two
    // relationships: the third is the link and must be marked External with its ampersand intact,
    // while the first must have no TargetMode at all.
    std::string py =
        "python3 -c \"import sys,zipfile,xml.dom.minidom as m; z=zipfile.ZipFile(sys.argv[1]); "
        "assert z.testzip() is None; [m.parseString(z.read(n)) for n in z.namelist() if n.endswith(('.xml','.rels'))]; "
        "r=m.parseString(z.read('word/_rels/document.xml.rels')).getElementsByTagName('Relationship'); "
        "assert r[2].getAttribute('TargetMode')=='External' and "
        "r[2].getAttribute('Target')=='http://example.com/?q=1&r=2'; "
        "assert not r[0].hasAttribute('TargetMode')\" '" +
        path.string() + "'";
    EXPECT_EQ(std::system(py.c_str()), 0);
    std::filesystem::remove(path);
  }
}

TEST(OPC, ReadingPackagesWithoutRelationshipParts) {
  TMemoryStream pkg;
  MakePackage(pkg, {{"[Content_Types].xml", MinimalTypes}, {"word/document.xml", "<d/>"}});
  TOPCContainer opc;
  opc.OpenRead(&pkg, true);
  // The tree is built from relationships, so a part that none of them names does not appear in it
  // although it is in the zip.
  EXPECT_EQ(opc.Root()->Count(), 0);
  EXPECT_EQ(opc.ContentTypes()->Count(), 1);
  // Closing a container that was read writes nothing.
  int64_t size = pkg.Size();
  opc.Close();
  EXPECT_EQ(pkg.Size(), size);
  EXPECT_EQ(opc.State(), opcsClosed);
  // It may be opened again once closed, but not while open.
  opc.OpenRead(&pkg, false);
  ExpectMessage([&] { opc.OpenRead(&pkg, true); }, "OPC is allready open");
}

TEST(OPC, APackageWithoutContentTypesFails) {
  TMemoryStream pkg;
  MakePackage(pkg, {{"_rels/.rels", Rels(Rel("rId1", "a.xml"))}});
  TOPCContainer opc;
  ExpectMessage([&] { opc.OpenRead(&pkg, true); }, "Can not find file [Content_Types].xml in ZIP");
  // A failed opening leaves the container closed, not half open.
  EXPECT_EQ(opc.State(), opcsClosed);
}

TEST(OPC, CyclesAreReadOncePerPart) {
  TMemoryStream pkg;
  // The document points to itself and to sub/a.xml, which points back to the document and to
  // itself. The root also names the document twice.
  MakePackage(pkg, {{"[Content_Types].xml", MinimalTypes},
                    {"_rels/.rels", Rels(Rel("rId1", "word/document.xml") + Rel("rId2", "word/document.xml"))},
                    {"word/_rels/document.xml.rels", Rels(Rel("rId1", "document.xml") + Rel("rId2", "sub/a.xml") +
                                                          Rel("rId3", "http://x/", " TargetMode=\"External\""))},
                    {"word/sub/_rels/a.xml.rels", Rels(Rel("rId1", "../document.xml") + Rel("rId2", "a.xml"))}});
  TOPCContainer opc;
  opc.OpenRead(&pkg, true);
  // The relationships of a part are followed where it is first met; a later item for the same part
  // stands without children, like the root's rId2. An external target is kept unchanged as its own
  // absolute target.
  EXPECT_EQ(Dump(opc.Root()),
            "rId1:word/document.xml>word/document.xml\n"
            "  rId1:document.xml>word/document.xml\n"
            "  rId2:sub/a.xml>word/sub/a.xml\n"
            "    rId1:../document.xml>word/document.xml\n"
            "    rId2:a.xml>word/sub/a.xml\n"
            "  rId3:http://x/>http://x/\n"
            "rId2:word/document.xml>word/document.xml\n");
}

TEST(OPC, AutoCheckoutAndUncheckedParts) {
  TMemoryStream pkg;
  MakePackage(pkg,
              {{"[Content_Types].xml", "<Types><Override PartName=\"/word/extra.xml\" ContentType=\"extra\"/></Types>"},
               {"_rels/.rels", Rels(Rel("rId1", "word/document.xml"))},
               {"word/_rels/document.xml.rels", Rels(Rel("rId1", "extra.xml") + Rel("rId2", "missing.xml"))},
               {"word/document.xml", "<d/>"},
               {"word/extra.xml", "<extra/>"}});
  TOPCContainer opc;
  // With this set, opening a part's stream marks the item as checked out. The stream itself is not
  // needed here and is dropped at once.
  opc.SetAutoCheckout(true);
  opc.OpenRead(&pkg, true);
  TOPCItem *doc = opc.Root()->Items(0);
  opc.ItemOpenStream(doc);
  EXPECT_TRUE(doc->CheckedOut());
  TOPCItemList unchecked;
  // Gathers the items not checked out, in the order of their relationships, and loads their data
  // and content type. A relationship whose part is not in the zip is listed too, with null data.
  opc.SaveUnchecked(unchecked);
  ASSERT_EQ(unchecked.size(), 2u);
  EXPECT_EQ(unchecked[0]->Name(), u"extra.xml");
  ASSERT_NE(unchecked[0]->Data(), nullptr);
  EXPECT_EQ(ReadAll(*unchecked[0]->Data()), "<extra/>");
  EXPECT_EQ(unchecked[0]->Content(), u"extra");
  EXPECT_EQ(unchecked[1]->Data(), nullptr);  // no such part
  // Covers the items below the document as well, so nothing is left to collect.
  doc->CheckoutAll();
  unchecked.clear();
  opc.CollectUnchecked(unchecked);
  EXPECT_TRUE(unchecked.empty());
}

// Every DOCX of the corpus that is a zip at all opens as a package with its main document.
// (Reading and re-saving every part is the archive tests' business.)
TEST(OPC, CorpusDocumentsOpen) {
  KDN_REQUIRE_CORPUS();
  auto files = kdn::test::CorpusFiles("docx", {".docx"});
  int opened = 0;
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    // Declared before the container that reads from it, so the stream is destroyed after it.
    TFileStream in(file.string(), fmOpenRead | fmShareDenyWrite);
    TOPCContainer opc;
    try {
      opc.OpenRead(&in, true);
    } catch (const Exception &e) {
      // Only the packages broken on purpose may be refused.
      EXPECT_TRUE(kdn::test::KnownBrokenPackages().count(file.filename().string())) << e.what();
      continue;
    }
    ++opened;
    TOPCItem *doc = opc.Root()->FindByType(TypeDoc);
    ASSERT_NE(doc, nullptr);
    // The relationship alone is not enough: the part it leads to must be in the zip.
    EXPECT_GE(opc.Zip()->Find(doc->AbsoluteTarget()), 0);
  }
  // A lower bound, because a package on the broken list may still open; it also fails if files
  // outside that list were skipped.
  EXPECT_GE(opened, static_cast<int>(files.size() - kdn::test::KnownBrokenPackages().size()));
}
