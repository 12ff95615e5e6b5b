// The document core: the table of format routes, types with no reader or writer, and the safe
// save's treatment of file modes and symbolic links.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CompoundFileBuilder.h"
#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "foundation/KDNSafeFile.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

struct CoreTest : ::testing::Test {
  fs::path Dir;
  void SetUp() override { Dir = test::FreshTestFolder("quorvel-core-"); }
  void TearDown() override { fs::remove_all(Dir); }
  String Name(const std::string &AFile) const { return UTF8ToString((Dir / AFile).string()); }
  void Write(const std::string &AFile, const std::string &ABytes) const {
    std::ofstream(Dir / AFile, std::ios::binary) << ABytes;
  }
  std::string Read(const std::string &AFile) const { return test::ReadFileBytes(Dir / AFile); }
  mode_t Mode(const std::string &AFile) const {
    struct stat st {};
    EXPECT_EQ(::stat((Dir / AFile).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  void Save(const std::string &AFile, const std::string &ABytes) const {
    TKDNSafeFile file(UTF8ToString((Dir / AFile).string()));
    std::ofstream(file.Name(), std::ios::binary) << ABytes;
    file.Commit();
  }
};

// The core's constructor enters the DOCX routes itself: a program that links only the core
// reads and writes DOCX without any registration of its own.
TEST(QuorvelRoutes, TheCoreStartsItsFormats) {
  TQuorvelCore core;
  EXPECT_NE(KDNFindReadRoute(aftDOCX), nullptr);
  EXPECT_NE(KDNFindWriteRoute(aftDOCX), nullptr);
  EXPECT_EQ(KDNFindReadRoute(aftPDF), nullptr);
  core.Editor()->SetPlainText(u"round trip");
  TMemoryStream m;
  core.SaveToStream(&m, aftDOCX);
  m.SetPosition(0);
  TQuorvelCore again;
  again.LoadFromStream(&m, aftDOCX);
  EXPECT_EQ(again.Editor()->GetPlainText(), u"round trip");
}

// A load or save without a stream is refused with the core's message, the document kept.
TEST(QuorvelCoreStreams, NoStreamIsRefused) {
  TQuorvelCore core;
  core.Editor()->SetPlainText(u"kept");
  EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(nullptr, aftDOCX); }), "Stream is missing");
  for (TKDNFileType type : {aftDOCX, aftRTF, aftTXT})
    EXPECT_EQ(test::ThrownMessage([&] { core.SaveToStream(nullptr, type); }), "Stream is missing") << type;
  EXPECT_EQ(core.Editor()->GetPlainText(), u"kept");
}

// A type that cannot be read raises before the document is touched: text, page size and
// orientation stay as they were.
TEST_F(CoreTest, AnUnreadableTypeLeavesTheDocumentAlone) {
  TQuorvelCore core;
  core.Editor()->SetPlainText(u"kept");
  const double width = core.Editor()->SEP()->GetPageWidth(), left = core.Editor()->SEP()->GetMargLeft();
  struct Case {
    TKDNFileType Type;
    const char *Message;  // empty: raised as "not available"
  } cases[] = {{aftPDF, "Do not know how to read this file."}, {aftUnknown, "Do not know how to read this file."}};
  TMemoryStream m;
  for (const Case &c : cases)
    EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(&m, c.Type); }), c.Message) << int(c.Type);
  for (TKDNFileType t : {aftDOC, aftRTF, aftHTML, aftODT}) {
    if (KDNFindReadRoute(t)) continue;  // a reader of this type is in the build
    EXPECT_THROW(core.LoadFromStream(&m, t), EQuorvelNotAvailable) << int(t);
  }
  EXPECT_EQ(core.Editor()->GetPlainText(), u"kept");
  EXPECT_EQ(core.Editor()->SEP()->GetPageWidth(), width);
  EXPECT_EQ(core.Editor()->SEP()->GetMargLeft(), left);
  // The name of a file that could not be read is not taken.
  Write("a.pdf", "%PDF-1.4");
  EXPECT_THROW(core.LoadFromFile(Name("a.pdf")), Exception);
  EXPECT_TRUE(core.Filename().empty());
}

// A new file gets the mode the umask gives (not the temporary file's owner-only mode), an
// existing file keeps its own, and a symbolic link keeps pointing at the file it named, which
// gets the new content.
TEST_F(CoreTest, SafeSaveKeepsModesAndLinks) {
  const mode_t old = ::umask(022);
  Save("new.txt", "new");
  EXPECT_EQ(Mode("new.txt"), 0644u);
  ::umask(077);
  Save("new2.txt", "new");
  EXPECT_EQ(Mode("new2.txt"), 0600u);
  ::umask(022);

  Write("exec.sh", "old");
  fs::permissions(Dir / "exec.sh", fs::perms(0751));
  Save("exec.sh", "new");
  EXPECT_EQ(Mode("exec.sh"), 0751u);
  EXPECT_EQ(Read("exec.sh"), "new");

  fs::create_directories(Dir / "real");
  Write("real/target.txt", "old");
  fs::create_symlink("real/target.txt", Dir / "link.txt");
  Save("link.txt", "through the link");
  EXPECT_TRUE(fs::is_symlink(Dir / "link.txt"));
  EXPECT_EQ(fs::read_symlink(Dir / "link.txt"), fs::path("real/target.txt"));
  EXPECT_EQ(Read("real/target.txt"), "through the link");
  // No temporary file is left in either folder.
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::recursive_directory_iterator(Dir)) ++files;
  EXPECT_EQ(files, 6u);  // new, new2, exec, real/, real/target, link
  ::umask(old);
}

// A save written in one piece, then written again (a writer that starts over) holds the second
// content alone, whether the second is shorter or longer; without Commit nothing is left.
TEST_F(CoreTest, SafeSaveWrittenTwiceHoldsTheLastContent) {
  for (const std::string &second : {std::string("short"), std::string(5000, 'y')}) {
    Write("twice.txt", "old");
    TKDNSafeFile file(Name("twice.txt"));
    const std::string first(3000, 'x');
    file.Write(first.data(), static_cast<int64_t>(first.size()));
    file.Write(second.data(), static_cast<int64_t>(second.size()));
    file.Commit();
    EXPECT_EQ(Read("twice.txt"), second);
  }
  {
    // Through a stream first, then in one piece.
    TKDNSafeFile file(Name("twice.txt"));
    file.Write([](TStream *AStream) { AStream->WriteBuffer("streamed and longer", 19); });
    file.Write("piece", 5);
    file.Commit();
    EXPECT_EQ(Read("twice.txt"), "piece");
  }
  Write("twice.txt", std::string(5000, 'y'));
  {
    TKDNSafeFile file(Name("twice.txt"));
    file.Write("lost", 4);
  }
  EXPECT_EQ(Read("twice.txt"), std::string(5000, 'y'));
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(Dir)) ++files;
  EXPECT_EQ(files, 1u);
}

// A folder that does not exist: the error names the file and gives the system's reason.
TEST_F(CoreTest, SafeSaveNamesTheFileAndTheReason) {
  std::string message = test::ThrownMessage([&] { TKDNSafeFile file(Name("no-such-folder/a.txt")); });
  EXPECT_NE(message.find("no-such-folder/a.txt"), std::string::npos) << message;
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  // A folder the user may not write in. Permission bits do not stop the superuser: the save is
  // then tried by a child process that gives up those rights first.
  fs::create_directories(Dir / "locked");
  fs::permissions(Dir / "locked", fs::perms(0555));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string said = test::ThrownMessage([&] { TKDNSafeFile file(Name("locked/a.txt")); });
    ::_exit(said == "Cannot create file \"" + StringToUTF8(Name("locked/a.txt")) + "\". Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 2: the rights could not be given up";
  fs::permissions(Dir / "locked", fs::perms(0755));
}

// A write the system refuses half-way (here the limit on a file's size, as a full disk or a quota
// refuses one) names the file the user saves, not the temporary file, with the system's reason;
// the old file stays as it was and nothing else is left behind.
TEST_F(CoreTest, ARefusedWriteNamesTheTargetAndTheReason) {
  Write("a.txt", "old");
  TQuorvelCore core;
  core.Editor()->SetPlainText(String(200000, u'x'));
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = test::ThrownMessage([&] { core.SaveToFile(Name("a.txt")); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(message, "Cannot write to file \"" + StringToUTF8(Name("a.txt")) + "\". File too large");
  EXPECT_EQ(Read("a.txt"), "old");
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(Dir)) ++files;
  EXPECT_EQ(files, 1u);
}

// A file named as a DOCX package is taken for what its bytes are: a compound file is a Word
// 97-2003 document (or a package encrypted with a password), a picture or a PDF file is no
// document, and anything else but a zip archive is refused as no package, without touching the
// document; templates and macro documents are packages.
TEST_F(CoreTest, DocxFilesAreTakenForWhatTheirBytesAre) {
  EXPECT_EQ(TQuorvelCore::GetFiletype(u"a.DOTX"), aftDOCX);
  EXPECT_EQ(TQuorvelCore::GetFiletype(u"a.docm"), aftDOCX);
  EXPECT_EQ(TQuorvelCore::GetFiletype(u"a.dotm"), aftDOCX);
  TQuorvelCore core;
  core.Editor()->SetPlainText(u"kept");
  const struct {
    const char *Bytes, *Message;
  } refused[] = {{"", "The file is not a DOCX package (no zip archive)."},
                 {"<html>", "The file is not a DOCX package (no zip archive)."},
                 {"%PDF-1.4", "Do not know how to read this file."},
                 {"\x89PNG\r\n\x1a\n", "Do not know how to read this file."}};
  for (const auto &r : refused) {
    TMemoryStream m;
    m.WriteBuffer(r.Bytes, static_cast<Int64>(std::char_traits<char>::length(r.Bytes)));
    m.SetPosition(0);
    EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(&m, aftDOCX); }), r.Message) << r.Bytes;
  }
  EXPECT_EQ(core.Editor()->GetPlainText(), u"kept");
  // A compound file: its header alone is damage for the Word 97-2003 route, or says that route is
  // missing where this program has none.
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  TMemoryStream cf;
  cf.WriteBuffer(signature, 8);
  cf.SetPosition(0);
  std::string message = test::ThrownMessage([&] { core.LoadFromStream(&cf, aftDOCX); });
  EXPECT_EQ(message.find("ZIP"), std::string::npos) << message;
  EXPECT_NE(message, "The file is not a DOCX package (no zip archive).");
  // A package encrypted with a password is a compound file holding the encryption's description
  // beside the encrypted package (before: "File is not a valid ZIP file").
  test::TCompoundFileBuilder encrypted;
  encrypted.Add("EncryptionInfo", std::vector<uint8_t>(248, 4));
  encrypted.Add("EncryptedPackage", std::vector<uint8_t>(5000, 7));
  encrypted.Build();
  const std::vector<uint8_t> bytes = encrypted.Bytes();
  TMemoryStream e;
  e.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  e.SetPosition(0);
  EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(&e, aftDOCX); }),
            "The document is encrypted with a password.");
  EXPECT_EQ(core.Editor()->GetPlainText(), u"kept");
}

}  // namespace
}  // namespace kdn

namespace kdn {
namespace {

// A file is read as what its first bytes say it is, whatever its name: a package, an
// OpenDocument file or an RTF file under another format's name is read as itself, and a picture
// or a PDF file is refused with a message naming it; never are its bytes read as text.
TEST_F(CoreTest, AFileIsReadAsWhatItHoldsWhateverItsName) {
  std::string docx;
  {
    TQuorvelCore core;
    core.Editor()->SetPlainText(u"signature text");
    TMemoryStream m;
    core.SaveToStream(&m, aftDOCX);
    docx.assign(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  }
  const std::string odt = test::ReadFileBytes(test::DataFile("odt/fixtures/lists.odt"));
  const std::vector<uint8_t> &png = test::WhitePixelPng();
  const struct {
    const char *Kind;
    std::string Bytes;
    const char *Text;  // a document's words, or nullptr for a refusal
    const char *Is;
  } contents[] = {
      {"docx", docx, "signature text", nullptr},
      {"odt", odt, nullptr, nullptr},
      {"rtf", "{\\rtf1\\ansi signature text\\par}", "signature text", nullptr},
      {"png", std::string(png.begin(), png.end()), nullptr, "a PNG picture"},
      {"pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n", nullptr, "a PDF document"},
  };
  for (const auto &c : contents) {
    for (const char *ext : {".rtf", ".html", ".txt", ".docx", ".odt"}) {
      const std::string file = std::string("as-") + c.Kind + ext;
      SCOPED_TRACE(file);
      Write(file, c.Bytes);
      TQuorvelCore core;
      if (c.Is) {
        EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromFile(Name(file)); }),
                  "Do not know how to read this file. \"" + StringToUTF8(Name(file)) + "\" is " + c.Is + ".");
        continue;
      }
      core.LoadFromFile(Name(file));
      const std::string text = StringToUTF8(core.Editor()->Paras()->GetPlainText());
      if (c.Text)
        EXPECT_EQ(text.find(c.Text), 0u) << text;
      else
        EXPECT_TRUE(!text.empty() && text.find("PK") == std::string::npos && text.find("mimetype") == std::string::npos)
            << text.substr(0, 200);
    }
  }
  // Text formats have no signature: an HTML page named .txt is the page's text, tags and all.
  Write("page.txt", "<p>tagged</p>");
  TQuorvelCore core;
  core.LoadFromFile(Name("page.txt"));
  EXPECT_EQ(StringToUTF8(core.Editor()->Paras()->GetPlainText()).find("<p>tagged</p>"), 0u);
}

// An HTML page loaded by a name of another format is read as the page it is (before: an RTF name
// read its markup as the document's text and reported success): after a byte-order mark, blanks,
// an XML declaration and comments, the document type or the html, head or body element says so.
// A .txt name keeps the text, markup and all; a page that only mentions such a word stays what
// its name says.
TEST_F(CoreTest, AnHtmlPageUnderAnotherNameIsReadAsAPage) {
  const std::string body = "<p>Page words</p></body></html>";
  const std::string utf16 = [&] {
    std::string bytes = "\xFF\xFE";
    for (char c : "<HTML><body>" + body) bytes += std::string{c, '\0'};
    return bytes;
  }();
  const std::string utf16be = [&] {
    std::string bytes = "\xFE\xFF";
    for (char c : "\n<html>" + body) bytes += std::string{'\0', c};
    return bytes;
  }();
  const struct {
    const char *Case;
    std::string Bytes;
  } pages[] = {
      {"doctype", "<!DOCTYPE html>\n<html><body>" + body},
      {"upper case after blanks", " \r\n\t<HTML lang=\"en\"><BODY>" + body},
      {"utf-8 mark", "\xEF\xBB\xBF<html><body>" + body},
      {"utf-16 mark", utf16},
      {"utf-16 big-endian mark", utf16be},
      {"declaration and comment", "<?xml version=\"1.0\"?>\n<!-- saved -->\n<html xmlns=\"x\"><body>" + body},
      {"head first", "<head><title>t</title></head><body>" + body},
      {"body first", "<body>" + body},
  };
  for (const auto &page : pages) {
    for (const char *name : {"page.rtf", "page.doc", "page.docx", "page.odt", "page"}) {
      SCOPED_TRACE(std::string(page.Case) + " as " + name);
      Write(name, page.Bytes);
      TQuorvelCore core;
      core.LoadFromFile(Name(name));
      const std::string text = StringToUTF8(core.Editor()->Paras()->GetPlainText());
      EXPECT_EQ(text.find("Page words"), 0u) << text;
      EXPECT_EQ(text.find('<'), std::string::npos) << text;
      EXPECT_EQ(core.Filename(), Name(name));
    }
  }
  // What only looks alike is not taken for a page: a .txt keeps its markup, and an RTF file that
  // mentions html stays RTF.
  const struct {
    const char *Name, *Bytes, *Text;
  } kept[] = {
      {"page.txt", "<!DOCTYPE html><html><body><p>Page words</p></body></html>", "<!DOCTYPE html>"},
      {"note.txt", "<html>", "<html>"},
      {"words.rtf", "{\\rtf1\\ansi <html><body>x\\par}", "<html><body>x"},
  };
  for (const auto &k : kept) {
    SCOPED_TRACE(k.Name);
    Write(k.Name, k.Bytes);
    TQuorvelCore core;
    core.LoadFromFile(Name(k.Name));
    EXPECT_EQ(StringToUTF8(core.Editor()->Paras()->GetPlainText()).find(k.Text), 0u);
  }
  // A stream's type is the caller's word: the bytes of a page read as the text they are.
  TStringStream stream{RawByteString("<html><body>" + body)};
  TQuorvelCore core;
  core.LoadFromStream(&stream, aftTXT);
  EXPECT_EQ(StringToUTF8(core.Editor()->Paras()->GetPlainText()).find("<html>"), 0u);
}

// A load or save by name that fails names the file, after the message (before: the DOCX, RTF and
// unknown-type messages named none, and a library caller could not tell which file); a stream's
// messages stay as they were.
TEST_F(CoreTest, FailuresOfALoadOrSaveByNameNameTheFile) {
  test::TCompoundFileBuilder encrypted;
  encrypted.Add("EncryptionInfo", std::vector<uint8_t>(248, 4));
  encrypted.Add("EncryptedPackage", std::vector<uint8_t>(5000, 7));
  encrypted.Build();
  const std::vector<uint8_t> locked = encrypted.Bytes();
  const struct {
    const char *Name;
    std::string Bytes;
    const char *Message;
  } loads[] = {
      {"plain.docx", "not a package", "The file is not a DOCX package (no zip archive): "},
      {"locked.docx", std::string(locked.begin(), locked.end()), "The document is encrypted with a password: "},
      {"bad-hex.rtf", "{\\rtf1 \\'zz}",
       "Error while reading RTF document: a character after \\' is not a hex digit: "},
      {"open.rtf", "{\\rtf1 x", "Error while reading RTF document: the file ends inside an open group: "},
  };
  for (const auto &l : loads) {
    SCOPED_TRACE(l.Name);
    Write(l.Name, l.Bytes);
    TQuorvelCore core;
    EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromFile(Name(l.Name)); }), l.Message + StringToUTF8(Name(l.Name)));
  }
  TQuorvelCore core;
  core.Editor()->SetPlainText(u"new");
  for (const char *name : {"out.doc", "out.odt", "out"}) {
    SCOPED_TRACE(name);
    Write(name, "OLD");
    EXPECT_EQ(test::ThrownMessage([&] { core.SaveToFile(Name(name)); }),
              "Do not know how to write this file. \"" + StringToUTF8(Name(name)) +
                  "\" names a format this library does not write.");
    EXPECT_EQ(Read(name), "OLD");
  }
  TMemoryStream m;
  EXPECT_EQ(test::ThrownMessage([&] { core.SaveToStream(&m, aftDOC); }), "Do not know how to write this file.");
  TStringStream rtf{RawByteString("{\\rtf1 x")};
  EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(&rtf, aftRTF); }),
            "Error while reading RTF document: the file ends inside an open group");
}

}  // namespace
}  // namespace kdn
