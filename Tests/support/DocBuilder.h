#pragma once
// Writes small Word 97-2003 files for tests: the file information block, the text of the pieces
// one after the other from byte 1024 of WordDocument, one page of character runs and one of
// paragraph runs after it, and in the table stream the piece table (with optional property
// modifiers before it), the two page lists, a font table, and any further tables of positions
// (notes, headers, comments) with the stories' lengths and the first section's properties.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CompoundFileBuilder.h"

namespace kdn::test {

class TDocBuilder {
 public:
  struct TPiece {
    std::u16string Text;
    bool Compressed = true;
  };
  struct TRun {
    int Cp1, Cp2;                // characters [Cp1, Cp2) of the whole text
    std::vector<uint8_t> Props;  // property codes with operands
    uint16_t Istd = 0;           // of paragraph runs: the style
  };

  // A table of character positions with its data, for the block's offset and length fields
  // Field and Field + 1.
  struct TPlc {
    int Field;
    std::vector<int32_t> Cps;
    std::vector<uint8_t> Data;
  };

  std::vector<TPiece> Pieces;
  // The lengths of the main text, footnotes, headers, comments, endnotes, text boxes and header
  // text boxes; empty: all the text is main text.
  std::vector<uint32_t> Stories;
  std::vector<TPlc> Plcs;
  // Raw bytes in the table stream for the fields Field and Field + 1.
  std::vector<std::pair<int, std::vector<uint8_t>>> Blobs;
  // The first section's property codes; empty: no section table.
  std::vector<uint8_t> SectionProps;
  std::vector<TRun> CharRuns;
  std::vector<TRun> ParaRuns;  // each ends after a paragraph mark; Props after the style index
  std::vector<std::u16string> Fonts;
  std::vector<uint8_t> Prcs;  // property modifiers written before the piece table
  uint16_t Ident = 0xA5EC;
  uint16_t Flags = 0x0200;  // the table stream is 1Table
  uint16_t Csw = 14;
  uint16_t Cslw = 22;
  bool WithTable = true;
  bool WithData = false;

  static constexpr uint32_t kTextAt = 1024;

  // The byte offset in WordDocument of a character position.
  uint32_t Fc(int ACp) const {
    uint32_t at = kTextAt;
    int cp = 0;
    for (const TPiece &p : Pieces) {
      int n = static_cast<int>(p.Text.size());
      if (ACp < cp + n) return at + static_cast<uint32_t>(ACp - cp) * (p.Compressed ? 1 : 2);
      at += static_cast<uint32_t>(n) * (p.Compressed ? 1 : 2);
      cp += n;
    }
    return at;
  }

  // The file's bytes written to AFile.
  void WriteTo(const std::filesystem::path &AFile) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream(AFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> doc(kTextAt, 0), table;
    Set16(doc, 0, Ident);
    Set16(doc, 2, 0xC1);
    Set16(doc, 10, Flags);
    Set16(doc, 32, Csw);
    Set16(doc, 62, Cslw);
    Set16(doc, 152, 93);
    auto field = [&doc](int index, uint32_t value) { Set32(doc, 154 + 4 * static_cast<size_t>(index), value); };
    // Text.
    std::vector<uint32_t> pieceFc;
    for (const TPiece &p : Pieces) {
      pieceFc.push_back(static_cast<uint32_t>(doc.size()));
      for (char16_t c : p.Text) {
        doc.push_back(static_cast<uint8_t>(c));
        if (!p.Compressed) doc.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    int total = 0;
    for (const TPiece &p : Pieces) total += static_cast<int>(p.Text.size());
    Set32(doc, 64 + 12, static_cast<uint32_t>(total));  // ccpText
    for (size_t i = 0; i < Stories.size() && i < 7; ++i)
      Set32(doc, 64 + 12 + 4 * i + (i >= 3 ? 4 : 0), Stories[i]);  // ccpText .. ccpHdrTxbx
    uint32_t sepxAt = 0;
    if (!SectionProps.empty()) {
      sepxAt = static_cast<uint32_t>(doc.size());
      Put16(doc, static_cast<uint32_t>(SectionProps.size()));
      doc.insert(doc.end(), SectionProps.begin(), SectionProps.end());
    }
    doc.resize((doc.size() + 511) / 512 * 512, 0);
    // The piece table.
    table.insert(table.end(), Prcs.begin(), Prcs.end());
    uint32_t clxAt = 0;
    table.push_back(2);
    Put32(table, static_cast<uint32_t>(4 * (Pieces.size() + 1) + 8 * Pieces.size()));
    int cp = 0;
    for (const TPiece &p : Pieces) {
      Put32(table, static_cast<uint32_t>(cp));
      cp += static_cast<int>(p.Text.size());
    }
    Put32(table, static_cast<uint32_t>(cp));
    for (size_t i = 0; i < Pieces.size(); ++i) {
      Put16(table, 0);
      Put32(table, Pieces[i].Compressed ? (pieceFc[i] * 2) | 0x40000000u : pieceFc[i]);
      Put16(table, 0);
    }
    field(66, clxAt);
    field(67, static_cast<uint32_t>(table.size()));
    // One page of each kind of run.
    WritePage(doc, table, CharRuns, false, field, 24);
    WritePage(doc, table, ParaRuns, true, field, 26);
    std::vector<TPlc> plcs = Plcs;
    if (!SectionProps.empty()) {
      std::vector<uint8_t> sed(12, 0);
      Set32(sed, 2, sepxAt);
      plcs.push_back({12, {0, Stories.empty() ? total : static_cast<int32_t>(Stories[0])}, sed});
    }
    for (const TPlc &plc : plcs) {
      const uint32_t at = static_cast<uint32_t>(table.size());
      for (int32_t c : plc.Cps) Put32(table, static_cast<uint32_t>(c));
      table.insert(table.end(), plc.Data.begin(), plc.Data.end());
      field(plc.Field, at);
      field(plc.Field + 1, static_cast<uint32_t>(table.size()) - at);
    }
    for (const auto &[index, bytes] : Blobs) {
      field(index, static_cast<uint32_t>(table.size()));
      field(index + 1, static_cast<uint32_t>(bytes.size()));
      table.insert(table.end(), bytes.begin(), bytes.end());
    }
    // Fonts.
    if (!Fonts.empty()) {
      uint32_t at = static_cast<uint32_t>(table.size());
      Put16(table, static_cast<uint16_t>(Fonts.size()));
      Put16(table, 0);
      for (const auto &name : Fonts) {
        table.push_back(static_cast<uint8_t>(39 + 2 * name.size()));
        table.insert(table.end(), 39, 0);
        for (char16_t c : name) Put16(table, c);
      }
      field(30, at);
      field(31, static_cast<uint32_t>(table.size()) - at);
    }
    TCompoundFileBuilder cfb;
    cfb.Add("WordDocument", doc);
    if (WithTable) cfb.Add(Flags & 0x0200 ? "1Table" : "0Table", table);
    if (WithData) cfb.Add("Data", std::vector<uint8_t>(10, 1));
    cfb.Build();
    return cfb.Bytes();
  }

 private:
  template <typename F>
  void WritePage(std::vector<uint8_t> &ADoc, std::vector<uint8_t> &ATable, const std::vector<TRun> &ARuns, bool APapx,
                 F AField, int AIndex) const {
    if (ARuns.empty()) return;
    const uint32_t pn = static_cast<uint32_t>(ADoc.size() / 512);
    std::vector<uint8_t> page(512, 0);
    const size_t n = ARuns.size(), entry = APapx ? 13 : 1;
    for (size_t i = 0; i < n; ++i) Set32(page, 4 * i, Fc(ARuns[i].Cp1));
    Set32(page, 4 * n, Fc(ARuns.back().Cp2));
    // Properties from the end of the page down, each at an even offset.
    size_t free = 511;
    for (size_t i = 0; i < n; ++i) {
      std::vector<uint8_t> body;
      if (APapx) {
        std::vector<uint8_t> grp = {static_cast<uint8_t>(ARuns[i].Istd), static_cast<uint8_t>(ARuns[i].Istd >> 8)};
        grp.insert(grp.end(), ARuns[i].Props.begin(), ARuns[i].Props.end());
        if (grp.size() % 2 == 0) grp.push_back(0);  // 2 x cb - 1 bytes
        body.push_back(static_cast<uint8_t>((grp.size() + 1) / 2));
        body.insert(body.end(), grp.begin(), grp.end());
      } else {
        body.push_back(static_cast<uint8_t>(ARuns[i].Props.size()));
        body.insert(body.end(), ARuns[i].Props.begin(), ARuns[i].Props.end());
      }
      if (ARuns[i].Props.empty() && ARuns[i].Istd == 0) continue;
      free = (free - body.size()) & ~size_t{1};
      std::copy(body.begin(), body.end(), page.begin() + static_cast<long>(free));
      page[4 * (n + 1) + i * entry] = static_cast<uint8_t>(free / 2);
    }
    page[511] = static_cast<uint8_t>(n);
    ADoc.insert(ADoc.end(), page.begin(), page.end());
    uint32_t at = static_cast<uint32_t>(ATable.size());
    Put32(ATable, Fc(ARuns.front().Cp1));
    Put32(ATable, Fc(ARuns.back().Cp2));
    Put32(ATable, pn);
    AField(AIndex, at);
    AField(AIndex + 1, 12);
  }
  static void Set16(std::vector<uint8_t> &A, size_t AAt, uint32_t AValue) {
    TCompoundFileBuilder::Set16(A, AAt, AValue);
  }
  static void Set32(std::vector<uint8_t> &A, size_t AAt, uint32_t AValue) {
    TCompoundFileBuilder::Set32(A, AAt, AValue);
  }
  static void Put16(std::vector<uint8_t> &A, uint32_t AValue) {
    A.push_back(static_cast<uint8_t>(AValue));
    A.push_back(static_cast<uint8_t>(AValue >> 8));
  }
  static void Put32(std::vector<uint8_t> &A, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) A.push_back(static_cast<uint8_t>(AValue >> (8 * i)));
  }
};

}  // namespace kdn::test
