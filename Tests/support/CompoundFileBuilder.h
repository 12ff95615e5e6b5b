#pragma once
// Writes small compound files for tests: 512-byte sectors, streams of 4096 bytes and more in
// sectors of their own, smaller ones in the mini stream; the directory lists the root, then the
// storages and streams given, as a chain of right siblings below their parent. The parts are
// kept apart so that tests can damage one before Bytes() puts them together.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kdn::test {

class TCompoundFileBuilder {
 public:
  struct TItem {
    std::string Name;
    std::vector<uint8_t> Data;
    int Parent = 0;  // directory index of the storage holding it
    bool Storage = false;
  };

  static constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kNone = 0xFFFFFFFF;

  // Adds a stream (or a storage) and answers its directory index.
  int Add(const std::string &AName, std::vector<uint8_t> AData, int AParent = 0, bool AStorage = false) {
    FItems.push_back({AName, std::move(AData), AParent, AStorage});
    return static_cast<int>(FItems.size());
  }

  // Lays the file out; afterwards Fat, Dir and Header may be changed before Bytes().
  void Build() {
    FSectors.clear();
    Fat.clear();
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> start(FItems.size() + 1, kEnd);
    for (size_t i = 0; i < FItems.size(); ++i) {
      const TItem &it = FItems[i];
      if (it.Storage || it.Data.empty()) continue;
      if (it.Data.size() >= 4096) {
        start[i + 1] = Chain(it.Data);
      } else {
        uint32_t first = static_cast<uint32_t>(mini.size() / 64);
        size_t n = (it.Data.size() + 63) / 64;
        for (size_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + static_cast<uint32_t>(k) + 1 : kEnd);
        mini.insert(mini.end(), it.Data.begin(), it.Data.end());
        mini.resize(mini.size() + (64 - mini.size() % 64) % 64, 0);
        start[i + 1] = first;
      }
    }
    start[0] = mini.empty() ? kEnd : Chain(mini);
    std::vector<uint8_t> mf;
    for (uint32_t v : miniFat) Put32(mf, v);
    FirstMiniFat = mf.empty() ? kEnd : Chain(mf);
    MiniFatCount = static_cast<uint32_t>((mf.size() + 511) / 512);
    // The directory: the root and every item, 128 bytes each.
    Dir.assign((FItems.size() + 1) * 128, 0);
    Entry(0, "Root Entry", 5, kNone, kNone, FItems.empty() ? kNone : FirstChild(0), start[0], mini.size());
    for (size_t i = 0; i < FItems.size(); ++i) {
      const TItem &it = FItems[i];
      uint32_t right = kNone;
      for (size_t j = i + 1; j < FItems.size(); ++j)
        if (FItems[j].Parent == it.Parent) {
          right = static_cast<uint32_t>(j + 1);
          break;
        }
      Entry(i + 1, it.Name, it.Storage ? 1 : 2, kNone, right, it.Storage ? FirstChild(static_cast<int>(i + 1)) : kNone,
            start[i + 1], it.Data.size());
    }
    FirstDir = static_cast<uint32_t>(FSectors.size());
    DirSectors = static_cast<uint32_t>((Dir.size() + 511) / 512);
    for (uint32_t k = 0; k < DirSectors; ++k) Fat.push_back(k + 1 < DirSectors ? FirstDir + k + 1 : kEnd);
    FSectors.resize(FSectors.size() + DirSectors);
    // The table itself, at the end.
    uint32_t total = static_cast<uint32_t>(FSectors.size());
    FatCount = (total + 127) / 128;
    while ((total + FatCount + 127) / 128 > FatCount) ++FatCount;
    FirstFat = total;
    for (uint32_t k = 0; k < FatCount; ++k) Fat.push_back(kFatSect);
    FSectors.resize(FSectors.size() + FatCount);
  }

  // The file: header, sectors (directory and table taken from Dir and Fat as they are now).
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(512, 0);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    Set16(out, 24, 0x3E);
    Set16(out, 26, 3);
    Set16(out, 28, 0xFFFE);
    Set16(out, 30, 9);
    Set16(out, 32, 6);
    Set32(out, 44, FatCount);
    Set32(out, 48, FirstDir);
    Set32(out, 56, 4096);
    Set32(out, 60, FirstMiniFat);
    Set32(out, 64, MiniFatCount);
    Set32(out, 68, kEnd);
    Set32(out, 72, 0);
    for (uint32_t k = 0; k < 109; ++k) Set32(out, 76 + 4 * k, k < FatCount ? FirstFat + k : kFree);
    std::vector<uint8_t> sectors;
    for (const auto &s : FSectors) sectors.insert(sectors.end(), s.begin(), s.end());
    sectors.resize(FSectors.size() * 512, 0);
    std::memcpy(sectors.data() + FirstDir * 512, Dir.data(), Dir.size());
    std::vector<uint8_t> fat;
    for (uint32_t v : Fat) Put32(fat, v);
    fat.resize(FatCount * 512, 0xFF);
    std::memcpy(sectors.data() + FirstFat * 512, fat.data(), fat.size());
    out.insert(out.end(), sectors.begin(), sectors.end());
    return out;
  }

  // Where the fields of directory entry AIndex lie in Dir.
  static size_t EntryAt(int AIndex) { return static_cast<size_t>(AIndex) * 128; }
  static void Set16(std::vector<uint8_t> &AData, size_t AAt, uint32_t AValue) {
    AData[AAt] = static_cast<uint8_t>(AValue);
    AData[AAt + 1] = static_cast<uint8_t>(AValue >> 8);
  }
  static void Set32(std::vector<uint8_t> &AData, size_t AAt, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) AData[AAt + i] = static_cast<uint8_t>(AValue >> (8 * i));
  }

  std::vector<uint32_t> Fat;
  std::vector<uint8_t> Dir;
  uint32_t FatCount = 0, FirstFat = 0, FirstDir = 0, DirSectors = 0, FirstMiniFat = kEnd, MiniFatCount = 0;

 private:
  static void Put32(std::vector<uint8_t> &AData, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) AData.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
  }
  uint32_t Chain(const std::vector<uint8_t> &AData) {
    uint32_t first = static_cast<uint32_t>(FSectors.size());
    size_t n = (AData.size() + 511) / 512;
    for (size_t k = 0; k < n; ++k) {
      std::vector<uint8_t> s(512, 0);
      std::memcpy(s.data(), AData.data() + k * 512, std::min<size_t>(512, AData.size() - k * 512));
      FSectors.push_back(s);
      Fat.push_back(k + 1 < n ? first + static_cast<uint32_t>(k) + 1 : kEnd);
    }
    return first;
  }
  uint32_t FirstChild(int AParent) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].Parent == AParent) return static_cast<uint32_t>(i + 1);
    return kNone;
  }
  void Entry(size_t AIndex, const std::string &AName, uint8_t AType, uint32_t ALeft, uint32_t ARight, uint32_t AChild,
             uint32_t AStart, size_t ASize) {
    size_t at = AIndex * 128;
    for (size_t c = 0; c < AName.size() && c < 31; ++c) Set16(Dir, at + 2 * c, static_cast<uint8_t>(AName[c]));
    Set16(Dir, at + 64, static_cast<uint32_t>((std::min<size_t>(AName.size(), 31) + 1) * 2));
    Dir[at + 66] = AType;
    Dir[at + 67] = 1;
    Set32(Dir, at + 68, ALeft);
    Set32(Dir, at + 72, ARight);
    Set32(Dir, at + 76, AChild);
    Set32(Dir, at + 116, AStart);
    Set32(Dir, at + 120, static_cast<uint32_t>(ASize));
  }

  std::vector<TItem> FItems;
  std::vector<std::vector<uint8_t>> FSectors;
};

}  // namespace kdn::test
