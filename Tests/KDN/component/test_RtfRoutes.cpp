// The core saves RTF through the RTF writer and the safe-save file, and the editor's copy puts RTF
// on the clipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNLogEditor.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

TEST(RtfRoutes, TheCoreSavesRtfFilesAndCopiesRichText) {
  TQuorvelCore core;
  EXPECT_NE(KDNFindWriteRoute(aftRTF), nullptr);
  EXPECT_TRUE(KDNHasSelectionWriter(aftRTF));
  core.Editor()->SetPlainText(u"saved {text}");
  const fs::path file = fs::temp_directory_path() / ("quorvel-rtf-route-" + std::to_string(getpid()) + ".rtf");
  core.SaveToFile(UTF8ToString(file.string()));
  const std::string rtf = test::ReadFileBytes(file);
  fs::remove(file);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("saved \\{text\\}"), std::string::npos) << rtf;
}

// The RTF route, made to fail after writing its text: as a full disk would.
TKDNWriteRoute GRtfRoute = nullptr;
void FailingRtfRoute(TKDNLogDocEditor *AEditor, TStream *AStream, const TKDNSaveTarget &ATarget) {
  GRtfRoute(AEditor, AStream, ATarget);
  throw Exception(String(u"No space left on device"));
}

TEST(RtfRoutes, AFailedSaveLeavesAnExistingFileAsItWas) {
  TQuorvelCore core;
  core.Editor()->SetPlainText(u"new text");
  const fs::path dir = fs::temp_directory_path() / ("quorvel-rtf-failed-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "kept.rtf";
  const std::string before = "{\\rtf1 the text saved before}";
  std::ofstream(file, std::ios::binary) << before;
  GRtfRoute = KDNFindWriteRoute(aftRTF);
  ASSERT_NE(GRtfRoute, nullptr);
  KDNRegisterWriteRoute(aftRTF, FailingRtfRoute);
  const std::string message = test::ThrownMessage([&] { core.SaveToFile(UTF8ToString(file.string())); });
  KDNRegisterWriteRoute(aftRTF, GRtfRoute);
  EXPECT_EQ(message, "No space left on device");
  EXPECT_EQ(test::ReadFileBytes(file), before);
  // Nothing else is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  // The route restored saves again.
  core.SaveToFile(UTF8ToString(file.string()));
  EXPECT_NE(test::ReadFileBytes(file).find("new text"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kdn
