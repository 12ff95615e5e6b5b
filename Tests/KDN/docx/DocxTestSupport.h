#pragma once
// Helpers shared by the package tests: streams from text, whole-stream reads, expected messages.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNGraphics.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

inline std::unique_ptr<TMemoryStream> Mem(const std::string &s) {
  auto m = std::make_unique<TMemoryStream>();
  m->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  m->SetPosition(0);
  return m;
}

// Everything from the stream's position to the end, as long as reads deliver.
inline std::string ReadAll(TStream &s) {
  std::string r;
  char buf[999];
  for (int64_t n; (n = s.Read(buf, sizeof buf)) > 0;) r.append(buf, static_cast<size_t>(n));
  return r;
}

inline void ExpectMessage(const std::function<void()> &f, const std::string &message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Exception &e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// The colour photo of the fixtures (images/rgb.png) as a new picture of ADoc.
inline TKDNPicture *AddPhoto(TKDNLogDocEditor &ADoc) {
  const std::string bytes = ReadFileBytes(DataFile("images/rgb.png"));
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  return ADoc.Pictures()->AddPicture(&s, u"png");
}

// Name and bytes of every entry of a package, in archive order.
inline std::vector<std::pair<std::string, std::string>> PackageEntries(TMemoryStream &pkg) {
  pkg.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&pkg);
  std::vector<std::pair<std::string, std::string>> r;
  for (int i = 0; i < zip->Count(); ++i) {
    String name = zip->Zip()->GetItems(i)->Name();
    auto s = zip->OpenStream(name);
    r.emplace_back(StringToUTF8(name), ReadAll(*s));
  }
  return r;
}

// The bytes of one entry of a package; "<missing NAME>" when it has none of that name.
inline std::string PackageEntry(TMemoryStream &pkg, const std::string &name) {
  for (auto &[n, data] : PackageEntries(pkg))
    if (n == name) return data;
  return "<missing " + name + ">";
}

// A part of a saved package, without the blank before "/>" and the line breaks between elements;
// "<missing>" when the package has no such part.
inline std::string PartText(TMemoryStream &pkg, const std::string &name) {
  pkg.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  zip->LoadFromStream(&pkg);
  for (int i = 0; i < zip->Count(); ++i) {
    String n = zip->Zip()->GetItems(i)->Name();
    if (StringToUTF8(n) != name) continue;
    std::string text = ReadAll(*zip->OpenStream(n));
    for (const char *blank : {" />", "\" >"})
      for (size_t p; (p = text.find(blank)) != std::string::npos;) text.erase(p + (blank[0] == '"'), 1);
    std::erase(text, '\r');
    return text;
  }
  return "<missing>";
}

// The corpus packages that are broken on purpose, each with what is wrong with it. Every other
// package must open, list and read every entry, so that refusing a valid package fails here.
inline const std::map<std::string, std::string> &KnownBrokenPackages() {
  static const std::map<std::string, std::string> broken = {
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx",
       "cut short: 8,665 bytes are missing and the central directory lies beyond the end"},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-5569740188549120.docx",
       "no end-of-central-directory record at all (its entries can only be found by scanning)"},
      {"poi-clusterfuzz-testcase-minimized-POIXWPFFuzzer-6733884933668864.docx",
       "word/theme/theme1.xml fails its CRC (d3ba2c46 against 2943dd30 stored)"},
  };
  return broken;
}

}  // namespace kdn::test
