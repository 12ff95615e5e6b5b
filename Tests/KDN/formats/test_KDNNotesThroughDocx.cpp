// Notes through a DOCX save: our save of an RTF with two footnotes and two endnotes holds each
// note's own text under the id its reference names, after the two separators; LibreOffice reads
// those packages whole. It does not where a comment stands between two references of a kind: its
// DOCX reading gives the later note the earlier one's text, in the least package the fixture script
// makes as in ours (the losses of endnotes the saved-structure test lists for LibreOffice's reading
// of our DOCX saves). The fixtures and what each note says are made by
// Tests/data/rtf/notes/make_notes.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "ZipPartsForTests.h"
#include "docx/KDNWriteDOCX.h"
#include "foundation/KDNErrors.h"
#include "model/KDNDocData.h"
#include "formats/KDNReadRTF.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  return test::DataFile("rtf/notes");
}

// Each fixture's notes' texts in the order of their references, as the script gives them.
std::map<std::string, std::vector<std::string>> Expected() {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(test::ReadFileBytes(Folder() / "notes.txt"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (std::string w; words >> w;) out[name].push_back(w);
  }
  return out;
}

std::map<std::string, std::string> Parts(const std::string &AZip) {
  std::map<std::string, std::string> out;
  for (const test::TZipPart &part : test::ReadZipParts(AZip, test::IsXmlPartName)) out[part.name] = part.data;
  return out;
}

// The words of the notes of kind AKind ("footnote") in the order the body refers to them: each
// reference's note's text, "(none)" for a reference to no note, "(separator)" for one to a
// separator. A note of the kind to which no reference leads is added as "(unreferenced)".
std::vector<std::string> NotesByReference(const std::map<std::string, std::string> &AParts, const std::string &AKind) {
  const auto part = AParts.find("word/" + AKind + "s.xml");
  const auto body = AParts.find("word/document.xml");
  std::vector<std::string> out;
  if (part == AParts.end() || body == AParts.end()) return out;
  std::map<std::string, std::string> notes;  // id -> text
  const std::regex note("<w:" + AKind + "\\b([^>]*)>([\\s\\S]*?)</w:" + AKind + ">");
  for (auto it = std::sregex_iterator(part->second.begin(), part->second.end(), note); it != std::sregex_iterator();
       ++it) {
    std::smatch id;
    const std::string attributes = (*it)[1].str(), inner = (*it)[2].str();
    if (!std::regex_search(attributes, id, std::regex("w:id=\"(-?[0-9]+)\""))) continue;
    std::string text;
    const std::regex t("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    for (auto w = std::sregex_iterator(inner.begin(), inner.end(), t); w != std::sregex_iterator(); ++w)
      text += (*w)[1].str();
    text = std::regex_replace(text, std::regex("^ +| +$"), "");
    notes[id[1].str()] = std::regex_search(attributes, std::regex("w:type=\"(separator|continuationSeparator)\""))
                             ? "(separator)"
                             : text;
  }
  std::map<std::string, bool> referenced;
  const std::regex ref("<w:" + AKind + "Reference\\b[^>]*w:id=\"(-?[0-9]+)\"");
  for (auto it = std::sregex_iterator(body->second.begin(), body->second.end(), ref); it != std::sregex_iterator();
       ++it) {
    const auto found = notes.find((*it)[1].str());
    out.push_back(found == notes.end() ? "(none)" : found->second);
    referenced[(*it)[1].str()] = true;
  }
  for (const auto &[id, text] : notes)
    if (!referenced.count(id) && text != "(separator)") out.push_back("(unreferenced)");
  return out;
}

// Footnotes' texts, then endnotes', in the order of their references.
std::vector<std::string> AllNotes(const std::map<std::string, std::string> &AParts) {
  std::vector<std::string> out = NotesByReference(AParts, "footnote");
  for (const std::string &n : NotesByReference(AParts, "endnote")) out.push_back(n);
  return out;
}

// The fixture's notes, footnotes first, as AllNotes gives them: the RTF fixtures name them Foot...
// and End..., the packages hold notes of one kind.
std::vector<std::string> Want(const std::vector<std::string> &ATexts) {
  std::vector<std::string> feet, ends;
  for (const std::string &t : ATexts) (t.rfind("End", 0) == 0 ? ends : feet).push_back(t);
  feet.insert(feet.end(), ends.begin(), ends.end());
  return feet;
}

std::string OurDocx(const fs::path &ARtf) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadRTF(&doc).LoadFromFile(UTF8ToString(ARtf.string()));
  TMemoryStream docx;
  TKDNWriteDOCX(&doc).SaveToStream(&docx);
  return std::string(reinterpret_cast<const char *>(docx.Memory()), static_cast<size_t>(docx.Size()));
}

const char *const kRtfFixtures[] = {"notes.rtf", "notes-comment.rtf"};

TEST(NotesThroughDocx, OurSaveHoldsEachNoteUnderItsReferenceAfterTheSeparators) {
  const auto expected = Expected();
  for (const char *name : kRtfFixtures) {
    SCOPED_TRACE(name);
    const std::map<std::string, std::string> parts = Parts(OurDocx(Folder() / name));
    EXPECT_EQ(AllNotes(parts), Want(expected.at(name)));
    for (const char *kind : {"footnote", "endnote"}) {
      const std::string &part = parts.at(std::string("word/") + kind + "s.xml");
      EXPECT_TRUE(std::regex_search(
          part, std::regex(std::string("<w:") + kind + "\\b[^>]*w:type=\"separator\"[^>]*w:id=\"-1\"")))
          << part;
      EXPECT_TRUE(std::regex_search(
          part, std::regex(std::string("<w:") + kind + "\\b[^>]*w:type=\"continuationSeparator\"[^>]*w:id=\"0\"")))
          << part;
    }
  }
}

// LibreOffice reads the notes of our saves and of the least packages whole; a comment between two
// references makes it give the later note the earlier one's text, in the least package as in ours
// (when this part fails, LibreOffice reads them whole: the endnote losses the saved-structure test
// lists for it then come back kept).
TEST(NotesThroughDocx, LibreOfficeReadsTheNotesWholeUnlessACommentStandsBetween) {
  KDN_REQUIRE_TOOL(test::HaveCommand("soffice"), "LibreOffice");
  const auto expected = Expected();
  const fs::path dir = test::FreshTestFolder("quorvel-notes-through-docx");
  std::vector<std::string> names;
  for (const auto &[name, texts] : expected) {
    const std::string stem = fs::path(name).stem().string();
    if (fs::path(name).extension() == ".rtf")
      std::ofstream(dir / ("ours-" + stem + ".docx"), std::ios::binary) << OurDocx(Folder() / name);
    else
      fs::copy_file(Folder() / name, dir / ("least-" + stem + ".docx"));
  }
  test::CommandOutput("cd '" + dir.string() + "' && timeout 600 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() +
                      " --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo *.docx >/dev/null 2>&1");
  for (const auto &[name, texts] : expected) {
    SCOPED_TRACE(name);
    const std::string stem = fs::path(name).stem().string();
    const std::string file = (fs::path(name).extension() == ".rtf" ? "ours-" : "least-") + stem + ".docx";
    const std::vector<std::string> got = AllNotes(Parts(test::ReadFileBytes(dir / "lo" / file)));
    const std::vector<std::string> want = Want(texts);
    if (stem.find("comment") == std::string::npos) {
      EXPECT_EQ(got, want);
      continue;
    }
    // The last note (an endnote of the RTF fixture, the second note of a least package) reads as
    // the one before it.
    std::vector<std::string> misread = want;
    misread.back() = misread[misread.size() - 2];
    EXPECT_EQ(got, misread);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
