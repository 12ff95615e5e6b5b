#pragma once
// The records of Word 97-2003 files that the reader uses: the file information block, the font
// table, the names of the property codes (sprms) and the colours of the colour index.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rtl/ObjectList.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;

enum TSprmGroupType : uint8_t { sgcUnknown, sgcPAP, sgcCHP, sgcPIC, sgcSEP, sgcTAP };
enum TSubDocType : uint8_t { sdtMain, sdtFootnote, sdtHeader, sdtAnnotaition, sdtEndnote, sdtTextbox, sdtHdrTextbox };
enum TWordVersion : uint8_t { wvWordDOS, wvWord1, wvWord2, wvWord6, wvWord7, wvWord8 };

struct TKDNDocFibBase {
  uint16_t wIdent = 0;
  uint16_t nFib = 0;
  uint16_t Unused = 0;
  uint16_t lid = 0;
  uint16_t pnNext = 0;
  uint16_t wFlags1 = 0;
  uint16_t nFibBack = 0;
  uint32_t lKey = 0;
  uint8_t envr = 0;
  uint8_t bFlags2 = 0;
  uint16_t reserved3 = 0;
  uint16_t reserved4 = 0;
  uint32_t reserved5 = 0;
  uint32_t reserved6 = 0;
};

struct TKDNDocFibRgW {
  std::array<uint16_t, 13> reserved{};
  uint16_t lidFE = 0;
};

struct TKDNDocFibRgLw {
  uint32_t cbMac = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint32_t ccpText = 0;
  uint32_t ccpFtn = 0;
  uint32_t ccpHdd = 0;
  uint32_t reserved3 = 0;
  uint32_t ccpAtn = 0;
  uint32_t ccpEdn = 0;
  uint32_t ccpTxbx = 0;
  uint32_t ccpHdrTxbx = 0;
  std::array<uint32_t, 11> reserved4{};
};

// The 186 offset and length fields of the Word 97 part of the block, by index; the names are in
// KDNFibRgFcLcb97Names.
constexpr int KDNFibRgFcLcb97Count = 186;
extern const std::array<std::string_view, KDNFibRgFcLcb97Count> KDNFibRgFcLcb97Names;
struct TKDNDocFibRgFcLcb {
  std::array<uint32_t, KDNFibRgFcLcb97Count> Fields{};
  // The fields the reader uses, at their byte offsets / 4.
  uint32_t fcStshf() const { return Fields[2]; }
  uint32_t lcbStshf() const { return Fields[3]; }
  uint32_t fcPlcffndRef() const { return Fields[4]; }
  uint32_t lcbPlcffndRef() const { return Fields[5]; }
  uint32_t fcPlcffndTxt() const { return Fields[6]; }
  uint32_t lcbPlcffndTxt() const { return Fields[7]; }
  uint32_t fcPlcfandRef() const { return Fields[8]; }
  uint32_t lcbPlcfandRef() const { return Fields[9]; }
  uint32_t fcPlcfandTxt() const { return Fields[10]; }
  uint32_t lcbPlcfandTxt() const { return Fields[11]; }
  uint32_t fcPlcfSed() const { return Fields[12]; }
  uint32_t lcbPlcfSed() const { return Fields[13]; }
  uint32_t fcPlcfHdd() const { return Fields[22]; }
  uint32_t lcbPlcfHdd() const { return Fields[23]; }
  uint32_t fcPlcfbteChpx() const { return Fields[24]; }
  uint32_t lcbPlcfbteChpx() const { return Fields[25]; }
  uint32_t fcPlcfbtePapx() const { return Fields[26]; }
  uint32_t lcbPlcfbtePapx() const { return Fields[27]; }
  uint32_t fcSttbfffn() const { return Fields[30]; }
  uint32_t lcbSttbfffn() const { return Fields[31]; }
  uint32_t fcSttbfBkmk() const { return Fields[42]; }
  uint32_t lcbSttbfBkmk() const { return Fields[43]; }
  uint32_t fcPlcfBkf() const { return Fields[44]; }
  uint32_t lcbPlcfBkf() const { return Fields[45]; }
  uint32_t fcPlcfBkl() const { return Fields[46]; }
  uint32_t lcbPlcfBkl() const { return Fields[47]; }
  uint32_t fcSttbfAtnBkmk() const { return Fields[74]; }
  uint32_t lcbSttbfAtnBkmk() const { return Fields[75]; }
  uint32_t fcPlcfAtnBkf() const { return Fields[84]; }
  uint32_t lcbPlcfAtnBkf() const { return Fields[85]; }
  uint32_t fcPlcfAtnBkl() const { return Fields[86]; }
  uint32_t lcbPlcfAtnBkl() const { return Fields[87]; }
  uint32_t fcDop() const { return Fields[62]; }
  uint32_t lcbDop() const { return Fields[63]; }
  uint32_t fcClx() const { return Fields[66]; }
  uint32_t lcbClx() const { return Fields[67]; }
  uint32_t fcGrpXstAtnOwners() const { return Fields[72]; }
  uint32_t lcbGrpXstAtnOwners() const { return Fields[73]; }
  uint32_t fcPlcSpaMom() const { return Fields[80]; }
  uint32_t lcbPlcSpaMom() const { return Fields[81]; }
  uint32_t fcPlcSpaHdr() const { return Fields[82]; }
  uint32_t lcbPlcSpaHdr() const { return Fields[83]; }
  uint32_t fcSttbfRMark() const { return Fields[102]; }
  uint32_t lcbSttbfRMark() const { return Fields[103]; }
  uint32_t fcDggInfo() const { return Fields[100]; }
  uint32_t lcbDggInfo() const { return Fields[101]; }
  uint32_t fcPlcfendRef() const { return Fields[92]; }
  uint32_t lcbPlcfendRef() const { return Fields[93]; }
  uint32_t fcPlcfendTxt() const { return Fields[94]; }
  uint32_t lcbPlcfendTxt() const { return Fields[95]; }
  uint32_t fcPlfLst() const { return Fields[146]; }
  uint32_t lcbPlfLst() const { return Fields[147]; }
  uint32_t fcPlfLfo() const { return Fields[148]; }
  uint32_t lcbPlfLfo() const { return Fields[149]; }
  uint32_t fcPlcftxbxTxt() const { return Fields[112]; }
  uint32_t lcbPlcftxbxTxt() const { return Fields[113]; }
};

struct TKDNDocFIB {
  TKDNDocFibBase FibBase;
  uint16_t csw = 0;
  TKDNDocFibRgW FibRgW;
  uint16_t cslw = 0;
  TKDNDocFibRgLw FibRgLw;
  uint16_t cbRgFcLcb = 0;
  TKDNDocFibRgFcLcb FibRgFcLcb;
  uint16_t cswNew = 0;
};

// Flags of FibBase.wFlags1.
constexpr uint16_t kFibComplex = 0x0004;
constexpr uint16_t kFibEncrypted = 0x0100;
constexpr uint16_t kFibWhichTblStm = 0x0200;

class TKDNDocFont : public TObject {
 public:
  // Reads one entry of ACchData bytes (after its length byte) from the stream's position.
  void Read(int ACchData, TStream *AStream);
  void Write(TStream *AStream) const;
  void AddDefault();

  uint8_t Fffid = 0;
  uint16_t FwWeight = 0;
  uint8_t Fchs = 0;
  std::array<uint8_t, 10> Fpanose{};
  std::array<uint8_t, 24> Ffs{};
  String FxszFfn;
  String FxszAlt;
};

class TKDNDocFonts : public TKDNObjectList<TKDNDocFont> {
 public:
  // Reads the table of ASize bytes at AOffset; entries that would reach past it are not read.
  void Read(uint32_t AOffset, uint32_t ASize, TStream *AStream);
  // Writes the table; an empty table is written with one default font.
  void Write(TStream *AStream);
  void AddDefault();
  // The font of a font code, nil beyond the table.
  TKDNDocFont *GetItems(int AIndex) const { return AIndex >= 0 && AIndex < Count() ? Items(AIndex) : nullptr; }
};

struct TKDNSprmName {
  std::string_view Name;
  uint16_t Code;
};
constexpr int KDNSprmCount = 237;
// The names of the property codes of the Word 97-2003 format, with their codes.
extern const std::array<TKDNSprmName, KDNSprmCount> G_SprmList;
// The name of a code, empty when it is not in the list.
std::string_view KDNSprmName(uint16_t ACode);

// The colours of the colour index (ico); $FF000000 is "automatic".
extern const std::array<uint32_t, 17> Doc_COLORREFs;

}  // namespace kdn
