// The core saves RTF through the RTF writer and the safe-save file, and the editor's copy puts RTF
// on the clipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "component/KDNFormatRoutes.h"
#include "component/QuorvelCore.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNLogEditor.h"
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

}  // namespace
}  // namespace kdn
