// Printing through the printing system: a private cupsd (its own configuration, Unix socket and
// spool in a temporary folder, one queue whose backend writes each job into that folder) is the
// default destination; the print component's job arrives there as one PDF with the document's
// pages and text. Skips where cupsd cannot run (fails in CI, which installs it).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "RequireTool.h"
#include "TestSupport.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Unicode.h"
#include "ui/KDNUiPrinter.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the text is flushed and the file closed when the statement ends; a
// cupsd started afterwards reads it whole.
void WriteFile(const fs::path &AFile, const std::string &AText) {
  std::ofstream(AFile) << AText;
}

// A cupsd of its own in a temporary folder, stopped and removed when this goes.
struct TPrivateCups {
  fs::path Dir;
  // -1 stands for no child process. The destructor signals only a Pid above 0, because kill with
  // -1 would reach every process this user may signal.
  pid_t Pid = -1;
  // Returns true once the server's socket exists. Without the CUPS programs it returns before Dir
  // is set, so the destructor has nothing to remove.
  bool Start() {
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon/cups-exec")) return false;
    // The process id keeps test runs at the same time apart; what an earlier process with the same
    // id left there is removed first.
    Dir = fs::temp_directory_path() / ("quorvel-cups-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    for (const char *sub : {"root", "spool", "tmp", "cache", "state", "bin/backend", "bin/filter", "out"})
      fs::create_directories(Dir / sub);
    // The backend runs as another user: it must reach its folders.
    for (const char *sub : {"out", "tmp", "spool"}) chmod((Dir / sub).c_str(), 0777);
    // ServerBin below points at Dir/bin, so that cupsd finds the backend written here; its own
    // helper programs must then be linked in beside it.
    fs::create_directory_symlink("/usr/lib/cups/daemon", Dir / "bin/daemon");
    const std::string d = Dir.string();
    // CUPS runs a backend without arguments to list its devices, and with the job id as $1 for a
    // job. $6 is the file to print, absent when the data comes on standard input. A DEVICE_URI of
    // tofile:/x/out and job 1 give /x/out/job-1.pdf, made readable for the user of the test.
    WriteFile(Dir / "bin/backend/tofile",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct tofile \"Unknown\" \"File\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#tofile:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" > \"$out/job-$1.pdf\"; else cat > \"$out/job-$1.pdf\"; fi\n"
              "chmod 0644 \"$out/job-$1.pdf\"\n");
    chmod((Dir / "bin/backend/tofile").c_str(), 0755);
    WriteFile(Dir / "root/cupsd.conf", "Listen " + d +
                                           "/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    WriteFile(Dir / "root/cups-files.conf",
              "ServerRoot " + d + "/root\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nCacheDir " + d +
                  "/cache\nStateDir " + d + "/state\nServerBin " + d + "/bin\nDataDir /usr/share/cups\nErrorLog " + d +
                  "/error_log\nAccessLog " + d + "/access_log\nPageLog " + d + "/page_log\n");
    WriteFile(Dir / "root/printers.conf", "<DefaultPrinter quorvel>\nDeviceURI tofile:" + d +
                                              "/out\nState Idle\nAccepting Yes\n</DefaultPrinter>\n");
    Pid = fork();
    if (Pid == 0) {
      // With -f cupsd stays in the foreground, so Pid remains the server's own process and can be
      // signalled and waited for.
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d + "/root/cupsd.conf").c_str(), "-s",
            (d + "/root/cups-files.conf").c_str(), nullptr);
      // Reached only if execl fails. _exit skips the exit handlers copied from the parent, whose
      // waitpid then sees the child end.
      _exit(127);
    }
    // Looks 100 times, 50 ms apart: about 5 seconds for the socket to appear.
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(Dir / "cups.sock")) return true;
      // With WNOHANG waitpid gives 0 while the child runs. Once it gives Pid the child is reaped
      // and the number may be used again, so it must not be signalled later.
      if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
        Pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  ~TPrivateCups() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      // Waits for the server to end before the folder goes, as it could still write there.
      waitpid(Pid, nullptr, 0);
    }
    if (!Dir.empty()) fs::remove_all(Dir);
  }
};

TEST(PrintCups, AJobOfTheDocumentReachesTheDefaultDestination) {
  KDN_REQUIRE_TOOL(KDNCupsLibrary().Loaded(), "the printing-system library (libcups2)");
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo") && test::HaveCommand("pdftotext"), "pdfinfo or pdftotext");
  TPrivateCups cups;
  KDN_REQUIRE_TOOL(cups.Start(), "a cupsd that runs here (cups-daemon)");
  // The library asks this server from now on.
  setenv("CUPS_SERVER", (cups.Dir / "cups.sock").c_str(), 1);
  using TSetServer = void (*)(const char *);
  if (auto set = reinterpret_cast<TSetServer>(dlsym(dlopen("libcups.so.2", RTLD_NOW), "cupsSetServer")))
    set((cups.Dir / "cups.sock").c_str());
  const TKDNCupsDestInfo dest = KDNCupsDefaultDest();
  ASSERT_TRUE(dest.Present);
  EXPECT_EQ(dest.Name, "quorvel");
  KDNVclStartup();
  Printer()->SetBackEnd(std::make_unique<TKDNPrinterCups>(dest));
  TQuorvelVcl q;
  TKDNLogParas *paras = q.Editor()->Paras();
  paras->SetPlainText(u"first page");
  // The break at the end of the first paragraph puts the second on a page of its own, which gives
  // the two pages expected below.
  paras->GetParas(0)->Runs()->AddBreak(acrbtPageBreak);
  paras->AppendPara(u"second page");
  TKDNPrintVcl print(nullptr);
  print.SetDocument(q.Editor());
  print.Print();
  auto *printer = static_cast<TKDNPrinterCups *>(Printer()->BackEnd());
  ASSERT_GT(printer->JobId(), 0);
  const fs::path job = cups.Dir / "out" / ("job-" + std::to_string(printer->JobId()) + ".pdf");
  // The job is written by another process after Print returns, so this waits up to about 5
  // seconds. exists comes first because file_size throws for a missing file.
  for (int i = 0; i < 100 && !(fs::exists(job) && fs::file_size(job) > 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(job));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the backend finishes writing
  const std::string info = test::CommandOutput("pdfinfo '" + job.string() + "'");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // "Pages:" has 6 characters; atoi skips the blanks after it and stops at the end of the number.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
  const std::string text = test::CommandOutput("pdftotext '" + job.string() + "' -");
  EXPECT_NE(text.find("first page"), std::string::npos) << text;
  EXPECT_NE(text.find("second page"), std::string::npos) << text;
  // The printer object is shared by the tests of this process, so it gets a file back end again
  // before the private server stops.
  Printer()->SetBackEnd(std::make_unique<TKDNPrinterFile>());
  unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace kdn
