// Helpers of the PDF engine tests.
#include "PdfTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "PdfText.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"

// Fontconfig keeps a little of its configuration parse unreachable; not ours to free.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kdn::pdftest {

// Saved documents carry the date and a file identifier, so fixing both makes the expected bytes
// the same in each run. A fixture that overrides this must call it before it creates its document.
void PdfTest::SetUp() {
  TDateTime t = EncodeDateTime(2024, 1, 31, 23, 59, 59, 0);
  SetClock([t] { return t; });
  SetPdfRandomSource([](uint32_t(&v)[4]) {
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    v[3] = 4;
  });
}

void PdfTest::TearDown() {
  ResetClock();
  SetPdfRandomSource(nullptr);
}

std::string Save(TPdfDocument &ADoc, TDateTime AModDate) {
  TMemoryStream m;
  ADoc.SaveToStream(m, AModDate);
  return std::string(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The shell runs the command, so callers quote their paths. The result is -1 when the pipe can't
// be opened or the command didn't exit normally, such as when a signal ended it.
int RunTool(const std::string &ACommand, std::string &AOutput) {
  AOutput.clear();
  FILE *pipe = popen((ACommand + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) AOutput.append(buf, n);
  // The output was read to its end first, so the command can't be stuck on a full pipe while this
  // waits for it.
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// The files of this process, and what the tools made beside them ("<file>.png", ...), go when the
// test program ends: many tests hand a file to a tool and never remove it.
struct TTempFiles {
  ~TTempFiles() {
    std::error_code ec;
    // The closing underscore keeps process 12 from matching the files of process 123.
    const std::string prefix = "kdnpdf_" + std::to_string(getpid()) + "_";
    for (const auto &e : std::filesystem::directory_iterator(::testing::TempDir(), ec))
      if (e.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(e.path(), ec);
  }
};
}  // namespace

std::string TempFile(const std::string &ABytes, const std::string &ASuffix) {
  // Built on the first call, so its destructor runs at program exit and only if a file was asked
  // for.
  static TTempFiles files;
  static int counter = 0;
  std::string path =
      ::testing::TempDir() + "kdnpdf_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ASuffix;
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before a tool
  // gets the path.
  std::ofstream(path, std::ios::binary) << ABytes;
  return path;
}

std::string QpdfProblems(const std::string &ABytes, bool &ASkipped, const std::string &APassword) {
  ASkipped = !test::HaveCommand("qpdf");
  if (ASkipped) return std::string();
  std::string path = TempFile(ABytes);
  std::string out;
  std::string pw = APassword.empty() ? "" : " --password='" + APassword + "'";
  int rc = RunTool("qpdf --check" + pw + " '" + path + "'", out);
  std::remove(path.c_str());
  // Exit 0: clean; 3: warnings only, which are problems too for files we write.
  if (rc == 0 && out.find("WARNING") == std::string::npos) return std::string();
  return "qpdf exit " + std::to_string(rc) + ":\n" + out;
}

void ExpectValidPdf(const std::string &ABytes, const std::string &APassword) {
  bool skipped = false;
  EXPECT_EQ(QpdfProblems(ABytes, skipped, APassword), "");
  std::string path = TempFile(ABytes);
  std::string out;
  // The password is first tried as the user's. If pdfinfo refuses it, the owner form replaces it
  // for both checks below.
  std::string upw = APassword.empty() ? "" : " -upw '" + APassword + "'";
  // poppler takes the owner password only as such.
  if (!APassword.empty() && test::HaveCommand("pdfinfo") && RunTool("pdfinfo" + upw + " '" + path + "'", out) != 0)
    upw = " -opw '" + APassword + "'";
  if (test::HaveCommand("pdfinfo")) {
    EXPECT_EQ(RunTool("pdfinfo" + upw + " '" + path + "'", out), 0) << out;
  }
  if (test::HaveCommand("pdftoppm")) {
    EXPECT_EQ(RunTool("pdftoppm -r 10 -f 1 -l 2" + upw + " '" + path + "' " + path + "_png", out), 0) << out;
    // The exit status alone is not enough: messages on standard error are in the output too, and
    // one with "Error" fails the test.
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // The star stands outside the quotes so that the shell expands it to the page images.
    RunTool("rm -f '" + path + "_png'*", out);
  }
  std::remove(path.c_str());
}

std::string ObjectText(const std::string &AFile, int ANumber) {
  // The leading line break keeps a search for object 1 from stopping at "11 0 obj".
  std::string head = "\n" + std::to_string(ANumber) + " 0 obj\n";
  size_t p = AFile.find(head);
  if (p == std::string::npos) return std::string();
  p += head.size();
  size_t e = AFile.find("\nendobj\n", p);
  return e == std::string::npos ? std::string() : AFile.substr(p, e - p);
}

std::string TakeContents(TPdfCanvas &ACanvas) {
  // Flushes what the writer still buffers; without it the last operators would be missing here and
  // turn up in the next call.
  ACanvas.Contents()->Writer().Save();
  TMemoryStream &m = ACanvas.Contents()->Data();
  std::string s(reinterpret_cast<const char *>(m.Memory()), static_cast<size_t>(m.Size()));
  m.SetSize(0);
  m.SetPosition(0);
  return s;
}

std::string Inflate(const std::string &AData) {
  return test::pdftext::Inflate(AData);
}

std::string StreamData(const std::string &AFile, int ANumber) {
  std::string obj = ObjectText(AFile, ANumber);
  size_t s = obj.find("\nstream\n");
  // Searched from the end, because the data itself may hold this word.
  size_t e = obj.rfind("\nendstream");
  if (s == std::string::npos || e == std::string::npos) return std::string();
  // "\nstream\n" is 8 bytes long: with s = 20 and e = 50 the data is the 22 bytes from 28.
  std::string data = obj.substr(s + 8, e - s - 8);
  // Looks only at the dictionary before the stream, so data bytes can't pass for a filter name.
  if (obj.substr(0, s).find("/FlateDecode") != std::string::npos) return Inflate(data);
  return data;
}

}  // namespace kdn::pdftest
