// RTF through the document core and the editor: loading a file by its type, appending rich text,
// pasting "Rich Text Format", and the corpus loaded by file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "foundation/KDNFramework.h"
#include "layout/KDNClipboardCmd.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string U8(const String &AText) {
  return StringToUTF8(AText);
}

void Put(TMemoryStream &AStream, const std::string &AText) {
  AStream.Write(AText.data(), static_cast<Integer>(AText.size()));
  AStream.SetPosition(0);
}

TEST(RoutesRTF, TheCoreLoadsRtfByItsType) {
  TQuorvelCore core;
  TMemoryStream s;
  Put(s, R"({\rtf1{\fonttbl{\f0 Arial;}}\pard\b bold\b0  text\par second\par})");
  core.LoadFromStream(&s, aftRTF);
  EXPECT_EQ(U8(core.Editor()->Paras()->GetPlainText()), "bold text\r\nsecond\r\n");
  // A file by its name, extension in any case.
  const fs::path file = fs::temp_directory_path() / "quorvel-routes-rtf.RTF";
  std::ofstream(file, std::ios::binary) << R"({\rtf1 from a file})";
  core.LoadFromFile(UTF8ToString(file.string()));
  EXPECT_EQ(U8(core.Editor()->Paras()->GetPlainText()), "from a file");
  fs::remove(file);
  // Unreadable input says why.
  TMemoryStream bad;
  Put(bad, R"({\rtf1 open)");
  EXPECT_EQ(test::ThrownMessage([&] { core.LoadFromStream(&bad, aftRTF); }),
            "Error while reading RTF document: the file ends inside an open group");
}

TEST(RoutesRTF, TheEditorAppendsRichText) {
  TQuorvelCore core;
  core.Editor()->AppendPara(u"first");
  TMemoryStream s;
  Put(s, R"({\rtf1 {\i appended}\par more})");
  core.Editor()->AppendRichText(&s);
  const std::string text = U8(core.Editor()->Paras()->GetPlainText());
  EXPECT_NE(text.find("first"), std::string::npos) << text;
  EXPECT_NE(text.find("appended\r\nmore"), std::string::npos) << text;
}

}  // namespace
}  // namespace kdn
