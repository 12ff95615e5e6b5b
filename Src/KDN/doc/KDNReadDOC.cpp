#include "KDNReadDOC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "doc/KDNDOCStream.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr uint32_t kPage = 512;
// Fields nest no deeper than this; deeper starts are taken as plain characters to drop.
constexpr size_t kMaxFieldDepth = 64;
// The bytes of a shape's anchor record (FSPA) and of a text box's record (FTXBXS).
constexpr size_t kFspaSize = 26;
constexpr size_t kFtxbxsSize = 22;
// Sizes and places a file states beyond any page are cut to what a page can hold.
constexpr double kMaxPoints = 100000.0;
// Text flows beside a shape only where this much room is left beside it.
constexpr double kMinWrapRoom = 72.0;
// The size of text for which nothing gives one, in points.
constexpr double kDefaultSize = 10.0;
// The character properties that switch on and off: bold, italic, strike, outline, shadow, small
// capitals, capitals, hidden, imprint, emboss, double strike, and the bold and italic of
// complex-script text. Their operand is 0 (off), 1 (on), 80 hex (the value the run's styles give)
// or 81 hex (the opposite of it).
constexpr uint16_t kToggleCodes[] = {0x0835, 0x0836, 0x0837, 0x0838, 0x0839, 0x083A, 0x083B,
                                     0x083C, 0x0854, 0x0858, 0x2A53, 0x085C, 0x085D};

uint16_t Get16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A COLORREF (red in the low byte) as $RRGGBB; "automatic" stays $FF000000.
uint32_t ColorRef(uint32_t ACv) {
  if (ACv >> 24 == 0xFF) return 0xFF000000;
  return (ACv & 0xFF) << 16 | (ACv & 0xFF00) | (ACv >> 16 & 0xFF);
}

uint32_t IcoColor(unsigned AIco) {
  // An index beyond the table has no colour.
  return AIco < Doc_COLORREFs.size() ? Doc_COLORREFs[AIco] : 0xFF000000;
}

// The colour a shading shows: its background when clear, its foreground when solid, and for a
// pattern of a share of dots the foreground over the background in that share ("automatic" is
// black in front, white behind); none for a clear automatic background.
uint32_t ShadingColor(uint32_t AFore, uint32_t ABack, unsigned APattern) {
  // The shares of the patterns 2 to 13, in per cent.
  static constexpr unsigned kShare[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
  if (APattern == 0) return ABack == 0xFF000000 ? KDN_NO_COLOR : ABack;
  if (APattern == 1 && AFore != 0xFF000000) return AFore;
  const unsigned share = APattern == 1 ? 100 : APattern >= 2 && APattern <= 13 ? kShare[APattern - 2] : 0;
  if (share == 0) return ABack == 0xFF000000 ? KDN_NO_COLOR : ABack;
  const uint32_t fore = AFore == 0xFF000000 ? 0x000000 : AFore, back = ABack == 0xFF000000 ? 0xFFFFFF : ABack;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned f = fore >> shift & 0xFF, b = back >> shift & 0xFF;
    out |= ((f * share + b * (100 - share) + 50) / 100) << shift;
  }
  return out;
}

// A packed date and time (minutes, hours, day, month, years since 1900 from the low bits up);
// 0 where it names no valid moment.
TDateTime DttmDate(uint32_t ADttm) {
  const Word minute = ADttm & 0x3F, hour = ADttm >> 6 & 0x1F, day = ADttm >> 11 & 0x1F, month = ADttm >> 16 & 0x0F;
  const Word year = static_cast<Word>(1900 + (ADttm >> 20 & 0x1FF));
  TDateTime date = 0;
  if (!TryEncodeDateTime(year, month, day, hour, minute, 0, 0, date)) return 0;
  return date;
}

// Calls AVisit(code, operand, operand length) for each property code of a list, skipping every
// operand by its size rules; a code whose operand would reach past the list ends it.
template <typename F>
void ForEachSprm(const uint8_t *AData, size_t ALen, F AVisit) {
  size_t at = 0;
  while (at + 2 <= ALen) {
    uint16_t code = Get16(AData + at);
    at += 2;
    size_t size;
    switch (code >> 13) {
      case 0:
      case 1:
        size = 1;
        break;
      case 2:
      case 4:
      case 5:
        size = 2;
        break;
      case 3:
        size = 4;
        break;
      case 7:
        size = 3;
        break;
      default:  // 6: variable
        if (code == 0xD608) {
          // The table definition: a 2-byte count of the bytes that follow, plus one.
          if (at + 2 > ALen) return;
          uint16_t cb = Get16(AData + at);
          at += 2;
          size = cb > 0 ? cb - 1u : 0u;
        } else if (code == 0xC615) {
          // Tab changes: a count of 255 means the size follows from the two lists inside.
          if (at + 1 > ALen) return;
          uint8_t cb = AData[at++];
          if (cb != 255) {
            size = cb;
          } else {
            if (at + 1 > ALen) return;
            size_t del = AData[at];
            size_t addAt = at + 1 + del * 4;
            if (addAt + 1 > ALen) return;
            size = 1 + del * 4 + 1 + size_t{AData[addAt]} * 3;
          }
        } else {
          if (at + 1 > ALen) return;
          size = AData[at++];
        }
        break;
    }
    if (at + size > ALen) return;
    AVisit(code, AData + at, size);
    at += size;
  }
}

TKDNChpUnderline KulUnderline(uint8_t AKul, bool &AKnown) {
  AKnown = true;
  switch (AKul) {
    case 1:
      return kdcuSingle;
    case 2:
      return kdcuWords;
    case 3:
      return kdcuDouble;
    case 4:
      return kdcuDotted;
    case 6:
      return kdcuThick;
    case 7:
      return kdcuDash;
    case 9:
      return kdcuDotDash;
    case 10:
      return kdcuDotDotDash;
    case 11:
      return kdcuWave;
    case 20:
      return kdcuDottedHeavy;
    case 23:
      return kdcuDashedHeavy;
    case 25:
      return kdcuDashDotHeavy;
    case 26:
      return kdcuDashDotDotHeavy;
    case 27:
      return kdcuWavyHeavy;
    case 39:
      return kdcuDashLong;
    case 43:
      return kdcuWavyDouble;
    case 55:
      return kdcuDashLongHeavy;
    default:
      AKnown = false;
      return kdcuNone;
  }
}

// The border style of a border type code.
TST_Border BrcStyle(uint8_t AType) {
  switch (AType) {
    case 0:
      return stbNone;
    case 1:
    case 5:
      return stbSingle;  // single, hairline
    case 2:
      return stbThick;
    case 3:
      return stbDouble;
    case 6:
      return stbDotted;
    case 7:
      return stbDashed;
    case 8:
      return stbDotDash;
    case 9:
      return stbDotDotDash;
    case 10:
      return stbTriple;
    case 11:
      return stbThinThickSmallGap;
    case 12:
      return stbThickThinSmallGap;
    case 13:
      return stbThinThickThinSmallGap;
    case 14:
      return stbThinThickMediumGap;
    case 15:
      return stbThickThinMediumGap;
    case 16:
      return stbThinThickThinMediumGap;
    case 17:
      return stbThinThickLargeGap;
    case 18:
      return stbThickThinLargeGap;
    case 19:
      return stbThinThickThinLargeGap;
    case 20:
      return stbWave;
    case 21:
      return stbDoubleWave;
    case 22:
      return stbDashSmallGap;
    case 23:
      return stbDashDotStroked;
    case 24:
      return stbThreeDEmboss;
    case 25:
      return stbThreeDEngrave;
    case 26:
      return stbOutset;
    case 27:
      return stbInset;
    default:
      return stbSingle;
  }
}

// The strings of a string table (STTB) of ALen bytes: UTF-16 strings after the mark FFFF hex,
// else 8-bit ones; each string's extra data goes to AExtra when given (where it starts; AExtraSize
// its length). Strings that do not fit end it.
std::vector<String> ReadSttb(const uint8_t *AData, size_t ALen, std::vector<const uint8_t *> *AExtra = nullptr,
                             size_t *AExtraSize = nullptr) {
  std::vector<String> out;
  if (ALen < 4) return out;
  const bool wide = Get16(AData) == 0xFFFF;
  size_t at = wide ? 2 : 0;
  const size_t count = wide ? Get16(AData + at) : Get16(AData);
  const size_t extra = Get16(AData + at + 2);
  if (AExtraSize) *AExtraSize = extra;
  at += 4;
  for (size_t i = 0; i < count; ++i) {
    if (at + (wide ? 2 : 1) > ALen) break;
    const size_t cch = wide ? Get16(AData + at) : AData[at];
    at += wide ? 2 : 1;
    if (at + cch * (wide ? 2 : 1) + extra > ALen) break;
    String text;
    for (size_t k = 0; k < cch; ++k)
      text.push_back(static_cast<Char>(wide ? Get16(AData + at + 2 * k) : AData[at + k]));
    out.push_back(std::move(text));
    if (AExtra) AExtra->push_back(AData + at + cch * (wide ? 2 : 1));
    at += cch * (wide ? 2 : 1) + extra;
  }
  return out;
}

}  // namespace

TKDNReadDOC::TKDNReadDOC(TKDNLogDocEditor *ADoc)
    : FDoc(ADoc), FStreams(std::make_unique<TKdMSWordStreams>()), FFonts(std::make_unique<TKDNDocFonts>()) {}

TKDNReadDOC::~TKDNReadDOC() = default;

namespace {

// The editor is cleared and held in its update while the load fills it. The update ends as the
// load's last step, where a failure (the memory budget, say) passes on as the load's own; after a
// failed load it ends too, and what it raises then gives way to the failure that ended the load.
class TUpdate {
 public:
  explicit TUpdate(TKDNLogDocEditor *ADoc) : FDoc(ADoc), FInherit(ADoc->MasterPAP()->FInheritPAPX) {
    FDoc->Clear();
    // A Word 97-2003 document starts from its format's defaults, single lines without space
    // after paragraphs; its styles and paragraphs give any other spacing.
    FDoc->MasterPAP()->SetDefault(true);
    FDoc->BeginUpdate();
    FDoc->MasterPAP()->FInheritPAPX = false;
  }
  template <typename F>
  void Run(F ALoad) {
    try {
      ALoad();
    } catch (...) {
      try {
        End();
      } catch (...) {
      }
      throw;
    }
    End();
  }

 private:
  void End() {
    FDoc->MasterPAP()->FInheritPAPX = FInherit;
    FDoc->EndUpdate();
  }
  TKDNLogDocEditor *FDoc;
  bool FInherit;
};

}  // namespace

void TKDNReadDOC::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  TUpdate update(FDoc);
  update.Run([&] {
    FStreams->OpenRead(AFilename);
    Load();
  });
}

void TKDNReadDOC::LoadFromStream(TStream *AStream) {
  const TKDNLoadBudget budget;
  TUpdate update(FDoc);
  update.Run([&] {
    FStreams->OpenRead(AStream);
    Load();
  });
}

void TKDNReadDOC::Load() {
  ReadFIB();
  FStreams->OpenTable((FFIB.FibBase.wFlags1 & kFibWhichTblStm) != 0);
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  // The tables the formatting comes from that the file names but does not hold whole: a file cut
  // short still loads, and says what of it was not read.
  std::vector<String> lost;
  const uint64_t tableSize = static_cast<uint64_t>(FStreams->TblStream()->Size());
  const auto pastEnd = [&](uint64_t AFc, uint64_t ALcb) { return ALcb != 0 && AFc + ALcb > tableSize; };
  if (pastEnd(f.fcStshf(), f.lcbStshf())) lost.push_back(u"its style sheet (styles dropped)");
  if (pastEnd(f.fcSttbfffn(), f.lcbSttbfffn())) lost.push_back(u"its font table (fonts dropped)");
  if (pastEnd(f.fcPlcfbteChpx(), f.lcbPlcfbteChpx()))
    lost.push_back(u"its table of character property pages (character formatting dropped)");
  if (pastEnd(f.fcPlcfbtePapx(), f.lcbPlcfbtePapx()))
    lost.push_back(u"its table of paragraph property pages (paragraph formatting dropped)");
  if (f.lcbSttbfffn() != 0) FFonts->Read(f.fcSttbfffn(), f.lcbSttbfffn(), FStreams->TblStream()->Stream());
  // The authors of tracked changes, by the index the character properties give.
  if (const uint64_t fc = f.fcSttbfRMark(), lcb = f.lcbSttbfRMark();
      lcb && fc + lcb <= static_cast<uint64_t>(FStreams->TblStream()->Size()))
    FRMarkAuthors = ReadSttb(FStreams->TblStream()->Memory() + fc, static_cast<size_t>(lcb));
  ReadClx();
  ReadText();
  ReadPlcBte(f.fcPlcfbteChpx(), f.lcbPlcfbteChpx(), false, FChpx);
  ReadPlcBte(f.fcPlcfbtePapx(), f.lcbPlcfbtePapx(), true, FPapx);
  if (FPagesPastEnd > 0)
    lost.push_back(IntToStr(static_cast<int>(FPagesPastEnd)) +
                   (FPagesPastEnd == 1 ? String(u" property page (its formatting dropped)")
                                       : String(u" property pages (their formatting dropped)")));
  if (!lost.empty() && FDoc->Errors()) {
    String text = u"the Word 97-2003 file is cut short: ";
    for (size_t i = 0; i < lost.size(); ++i)
      text += (i == 0 ? String() : i + 1 == lost.size() ? String(u" and ") : String(u", ")) + lost[i];
    // One table, or one page, lies there; more lie there.
    const bool one = lost.size() == 1 && FPagesPastEnd <= 1;
    text += one ? String(u" lies past the file's end and was not read")
                : String(u" lie past the file's end and were not read");
    FDoc->Errors()->Warning(text, 3601);
  }
  if (FDoc->Numberings()) ReadLists();
  ReadStyles();
  MakeStyles();
  // Complex-script text has a size, bold and italic of its own: where nothing gives them, those
  // of the file's defaults (10 points, neither bold nor italic), not the Latin ones a run gives.
  if (TKDNCHP *chp = FDoc->MasterCHP()) {
    chp->FComplexOwn = true;
    chp->FSizeCs = kDefaultSize;
    chp->FBoldCs = chp->FItalicCs = false;
  }
  BuildDoc();
  // What the document lost, said once: pictures in the text, or the pictures the drawing keeps.
  if (!FHoldsPictures) FHoldsPictures = DrawingHoldsPictures();
  if (FHoldsPictures && FDoc->Errors())
    FDoc->Errors()->Warning(String(u"pictures are not read from Word 97-2003 files"), 3601);
  // Protection limits what an editor may change, not what the file holds: enforced once the
  // document is read (runs made while it is enforced would be read-only).
  if (FProtect != adpeNone && FDoc->DOP() && FDoc->DOP()->FProtection) {
    FDoc->DOP()->FProtection->Protect(FProtect);
    FDoc->DOP()->FProtection->FEnforcement = true;
  }
  if (FDoc->Revision()) FDoc->Revision()->SetTrackChanges(FRevMarking);
}

void TKDNReadDOC::ReadFIB() {
  TKdMSWordStream *s = FStreams->DocStream();
  s->Seek(0, 0);
  TKDNDocFibBase &b = FFIB.FibBase;
  if (s->Size() < 32) throw Exception(String(u"File is not a MS Word file"));
  b.wIdent = s->ReadWord();
  b.nFib = s->ReadWord();
  b.Unused = s->ReadWord();
  b.lid = s->ReadWord();
  b.pnNext = s->ReadWord();
  b.wFlags1 = s->ReadWord();
  b.nFibBack = s->ReadWord();
  b.lKey = s->ReadLw();
  b.envr = s->ReadByte();
  b.bFlags2 = s->ReadByte();
  b.reserved3 = s->ReadWord();
  b.reserved4 = s->ReadWord();
  b.reserved5 = s->ReadLw();
  b.reserved6 = s->ReadLw();
  if (b.wIdent != 0xA5EC) throw Exception(String(u"File is not a MS Word file"));
  if (b.wFlags1 & kFibEncrypted) throw Exception(String(u"Document is encrypted."));
  if (b.wFlags1 & kFibComplex) throw Exception(String(u"Document is complex."));
  // The fixed part of the block up to its offsets and lengths.
  if (s->Size() < 154 + 744) throw Exception(String(u"Invalid DOC file"));
  FFIB.csw = s->ReadWord();
  if (FFIB.csw != 14) throw Exception(String(u"Invalid DOC file"));
  for (uint16_t &w : FFIB.FibRgW.reserved) w = s->ReadWord();
  FFIB.FibRgW.lidFE = s->ReadWord();
  FFIB.cslw = s->ReadWord();
  if (FFIB.cslw != 22) throw Exception(String(u"Invalid DOC file"));
  TKDNDocFibRgLw &lw = FFIB.FibRgLw;
  for (uint32_t *field : {&lw.cbMac, &lw.reserved1, &lw.reserved2, &lw.ccpText, &lw.ccpFtn, &lw.ccpHdd, &lw.reserved3,
                          &lw.ccpAtn, &lw.ccpEdn, &lw.ccpTxbx, &lw.ccpHdrTxbx})
    *field = s->ReadLw();
  for (uint32_t &v : lw.reserved4) v = s->ReadLw();
  FFIB.cbRgFcLcb = s->ReadWord();
  // The block of a later version is longer; its first part is the same.
  if (FFIB.cbRgFcLcb * 8 < 744) throw Exception(String(u"Invalid DOC file"));
  for (uint32_t &v : FFIB.FibRgFcLcb.Fields) v = s->ReadLw();
}

void TKDNReadDOC::ReadClx() {
  TKdMSWordStream *t = FStreams->TblStream();
  const uint32_t fc = FFIB.FibRgFcLcb.fcClx(), lcb = FFIB.FibRgFcLcb.lcbClx();
  if (static_cast<uint64_t>(fc) + lcb > static_cast<uint64_t>(t->Size()) || lcb < 5)
    throw Exception(String(u"Invalid Pcdt"));
  const uint8_t *clx = t->Memory() + fc;
  size_t at = 0;
  // Property modifiers of the pieces come first: each is skipped by its own length.
  while (at < lcb && clx[at] == 1) {
    if (at + 3 > lcb) throw Exception(String(u"Invalid Pcdt"));
    at += 3 + Get16(clx + at + 1);
  }
  if (at + 5 > lcb || clx[at] != 2) throw Exception(String(u"Invalid Pcdt"));
  const uint32_t plc = Get32(clx + at + 1);
  at += 5;
  if (plc < 4 || plc > lcb - at || (plc - 4) % 12 != 0) throw Exception(String(u"Invalid Pcdt"));
  const size_t n = (plc - 4) / 12;
  const uint8_t *cps = clx + at;
  const uint8_t *pcds = cps + 4 * (n + 1);
  FTextChunks.assign(n + 1, TKDNTextChunk());
  const uint64_t docSize = static_cast<uint64_t>(FStreams->DocStream()->Size());
  uint64_t total = 0;
  for (size_t i = 0; i <= n; ++i) {
    TKDNTextChunk &c = FTextChunks[i];
    c.CP = static_cast<int32_t>(Get32(cps + 4 * i));
    if (i == n) break;
    const uint8_t *pcd = pcds + 8 * i;
    c.Flags = Get16(pcd);
    c.fc = Get32(pcd + 2);
    c.prm = Get16(pcd + 6);
    c.Compressed = (c.fc & 0x40000000) != 0;
    c.Offs = c.fc & 0x3FFFFFFF;
    if (c.Compressed) c.Offs /= 2;
  }
  // Every piece lies in WordDocument, and together they are not longer than twice its size.
  for (size_t i = 0; i < n; ++i) {
    TKDNTextChunk &c = FTextChunks[i];
    int64_t chars = static_cast<int64_t>(FTextChunks[i + 1].CP) - c.CP;
    if (chars < 0) throw Exception(String(u"Invalid Pcdt"));
    uint64_t bytes = static_cast<uint64_t>(chars) * (c.Compressed ? 1 : 2);
    total += bytes;
    if (c.Offs + bytes > docSize || total > 2 * docSize) throw Exception(String(u"Invalid Pcdt"));
  }
}

void TKDNReadDOC::ReadText() {
  TKdMSWordStream *d = FStreams->DocStream();
  FText.clear();
  for (size_t i = 0; i + 1 < FTextChunks.size(); ++i) {
    TKDNTextChunk &c = FTextChunks[i];
    int chars = FTextChunks[i + 1].CP - c.CP;
    d->Seek(c.Offs, 0);
    c.Text = d->ReadStr(c.Compressed, chars);
    FText += c.Text;
  }
}

String TKDNReadDOC::FindText(int32_t ACp1, int32_t ACp2) const {
  if (FTextChunks.size() < 2 || ACp2 < ACp1) return {};
  // The piece holding the first position, by halving.
  auto it = std::upper_bound(FTextChunks.begin(), FTextChunks.end() - 1, ACp1,
                             [](int32_t cp, const TKDNTextChunk &c) { return cp < c.CP; });
  if (it == FTextChunks.begin()) return {};
  size_t i = static_cast<size_t>(it - FTextChunks.begin()) - 1;
  String out;
  for (int32_t cp = ACp1; cp < ACp2; ++i) {
    if (i + 1 >= FTextChunks.size()) return {};
    const TKDNTextChunk &c = FTextChunks[i];
    int32_t end = std::min(ACp2, FTextChunks[i + 1].CP);
    if (cp < c.CP || end < cp) return {};
    out += c.Text.substr(static_cast<size_t>(cp - c.CP), static_cast<size_t>(end - cp));
    cp = end;
  }
  return out;
}

void TKDNReadDOC::ReadPlcBte(uint32_t AFc, uint32_t ALcb, bool APapx, std::vector<TRange> &ARanges) {
  ARanges.clear();
  TKdMSWordStream *t = FStreams->TblStream();
  TKdMSWordStream *d = FStreams->DocStream();
  if (ALcb < 12 || static_cast<uint64_t>(AFc) + ALcb > static_cast<uint64_t>(t->Size())) return;
  const size_t n = (ALcb - 4) / 8;
  const uint8_t *plc = t->Memory() + AFc;
  const uint64_t docSize = static_cast<uint64_t>(d->Size());
  for (size_t i = 0; i < n; ++i) {
    const uint64_t page = static_cast<uint64_t>(Get32(plc + 4 * (n + 1) + 4 * i) & 0x3FFFFF) * kPage;
    // A page outside the stream, or whose counts do not fit it, gives no properties.
    if (page + kPage > docSize) {
      ++FPagesPastEnd;
      continue;
    }
    const uint8_t *fkp = d->Memory() + page;
    const size_t count = fkp[kPage - 1];
    const size_t entry = APapx ? 13 : 1;
    if ((count + 1) * 4 + count * entry > kPage - 1) continue;
    for (size_t r = 0; r < count; ++r) {
      uint32_t start = Get32(fkp + 4 * r), end = Get32(fkp + 4 * (r + 1));
      if (end <= start) continue;
      uint8_t offset = fkp[4 * (count + 1) + r * entry];
      uint32_t prop = offset ? static_cast<uint32_t>(page) + 2u * offset : 0;
      ARanges.push_back({start, end, prop});
    }
  }
  std::stable_sort(ARanges.begin(), ARanges.end(), [](const TRange &a, const TRange &b) { return a.Start < b.Start; });
}

namespace {

// The range holding a byte offset, by halving; nil when none.
template <typename R>
const R *FindRange(const std::vector<R> &ARanges, uint32_t AFc) {
  auto it = std::upper_bound(ARanges.begin(), ARanges.end(), AFc, [](uint32_t fc, const R &r) { return fc < r.Start; });
  if (it == ARanges.begin()) return nullptr;
  --it;
  return AFc < it->End ? &*it : nullptr;
}

}  // namespace

namespace {

// A position of a story's table, relative to the story that starts at AStart, as a position of the
// whole text within [AStart, AEnd].
int32_t InStory(int32_t AStart, int32_t AEnd, int32_t ACp) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{AStart} + ACp, AStart, AEnd));
}

}  // namespace

TKDNReadDOC::TPlc TKDNReadDOC::ReadPlc(uint32_t AFc, uint32_t ALcb, size_t ADataSize) const {
  TPlc plc;
  TKdMSWordStream *t = FStreams->TblStream();
  if (ALcb < 4 || static_cast<uint64_t>(AFc) + ALcb > static_cast<uint64_t>(t->Size()) ||
      (ALcb - 4) % (4 + ADataSize) != 0)
    return plc;
  const size_t n = (ALcb - 4) / (4 + ADataSize);
  const uint8_t *p = t->Memory() + AFc;
  for (size_t i = 0; i <= n; ++i) plc.Cps.push_back(static_cast<int32_t>(Get32(p + 4 * i)));
  plc.Data = p + 4 * (n + 1);
  plc.DataSize = ADataSize;
  return plc;
}

void TKDNReadDOC::ReadBookmarks() {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  TKdMSWordStream *t = FStreams->TblStream();
  const uint64_t size = static_cast<uint64_t>(t->Size());
  auto sttb = [&](uint32_t AFc, uint32_t ALcb, std::vector<const uint8_t *> *AExtra, size_t *AExtraSize) {
    if (!ALcb || uint64_t{AFc} + ALcb > size) return std::vector<String>();
    return ReadSttb(t->Memory() + AFc, ALcb, AExtra, AExtraSize);
  };
  // Each range's beginning (with the index of its end among the ends), in the order of the names;
  // a range whose end is not there, or comes before its beginning, is none.
  std::vector<std::pair<int32_t, int32_t>> ranges;
  auto readRanges = [&](uint32_t AFcBkf, uint32_t ALcbBkf, uint32_t AFcBkl, uint32_t ALcbBkl, size_t ACount) {
    ranges.assign(ACount, {-1, -1});
    const TPlc bkf = ReadPlc(AFcBkf, ALcbBkf, 4), bkl = ReadPlc(AFcBkl, ALcbBkl, 0);
    for (size_t i = 0; i < ACount && i + 1 < bkf.Cps.size(); ++i) {
      const size_t ibkl = Get16(bkf.Data + 4 * i);
      if (ibkl + 1 >= bkl.Cps.size() || bkl.Cps[ibkl] < bkf.Cps[i] || bkf.Cps[i] < 0) continue;
      ranges[i] = {bkf.Cps[i], bkl.Cps[ibkl]};
    }
  };
  auto add = [&](int32_t AFrom, int32_t ATo, TPoint::TKind AStart, TPoint::TKind AEnd, uint32_t AIndex) {
    // Ends first: a range that ends where another begins is closed before that one opens.
    FPoints.emplace_hint(FPoints.lower_bound(ATo), ATo, TPoint{AEnd, AIndex});
    FPoints.emplace(AFrom, TPoint{AStart, AIndex});
  };
  if (FDoc->Bookmarks()) FBookmarkNames = sttb(f.fcSttbfBkmk(), f.lcbSttbfBkmk(), nullptr, nullptr);
  readRanges(f.fcPlcfBkf(), f.lcbPlcfBkf(), f.fcPlcfBkl(), f.lcbPlcfBkl(), FBookmarkNames.size());
  for (size_t i = 0; i < ranges.size(); ++i)
    if (ranges[i].first >= 0 && !FBookmarkNames[i].empty())
      add(ranges[i].first, ranges[i].second, TPoint::kBookmarkStart, TPoint::kBookmarkEnd, static_cast<uint32_t>(i));
  // A comment's range: the tag its record names (at byte 26, -1 for none) is the tag of one of
  // the comment ranges (at byte 2 of each range's extra data).
  if (FAtnRef.Cps.size() < 2) return;
  std::vector<const uint8_t *> extra;
  size_t extraSize = 0;
  const size_t count = sttb(f.fcSttbfAtnBkmk(), f.lcbSttbfAtnBkmk(), &extra, &extraSize).size();
  if (extraSize < 6) return;
  readRanges(f.fcPlcfAtnBkf(), f.lcbPlcfAtnBkf(), f.fcPlcfAtnBkl(), f.lcbPlcfAtnBkl(), count);
  std::map<int32_t, size_t> byTag;
  for (size_t i = 0; i < count; ++i) byTag.emplace(static_cast<int32_t>(Get32(extra[i] + 2)), i);
  for (size_t k = 0; k + 1 < FAtnRef.Cps.size(); ++k) {
    const int32_t tag = static_cast<int32_t>(Get32(FAtnRef.Data + k * FAtnRef.DataSize + 26));
    const auto it = tag == -1 ? byTag.end() : byTag.find(tag);
    if (it == byTag.end() || ranges[it->second].first < 0) continue;
    const auto [from, to] = ranges[it->second];
    // The range ends at the comment's mark at the latest.
    add(from, std::min(to, FAtnRef.Cps[k]), TPoint::kCommentStart, TPoint::kCommentEnd, static_cast<uint32_t>(k));
  }
}

void TKDNReadDOC::BuildDoc() {
  const TKDNDocFibRgLw &lw = FFIB.FibRgLw;
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  // The stories follow one another in this order; a count beyond the text ends the text there.
  const int32_t total = FTextChunks.empty() ? 0 : FTextChunks.back().CP;
  FStory[0] = 0;
  const uint32_t counts[] = {lw.ccpText, lw.ccpFtn, lw.ccpHdd, lw.ccpAtn, lw.ccpEdn, lw.ccpTxbx, lw.ccpHdrTxbx};
  for (size_t i = 0; i < 7; ++i)
    FStory[i + 1] = static_cast<int32_t>(std::min<int64_t>(int64_t{FStory[i]} + counts[i], total));

  // The marks of notes and comments in the main text.
  std::map<int32_t, TMark> marks;
  auto addMarks = [&](const TPlc &ARef, const TPlc &AText, TMark::TKind AKind) {
    // Each mark needs its text's range: one position more than marks, and one to end the last.
    if (ARef.Cps.size() < 2 || AText.Cps.size() < ARef.Cps.size()) return;
    for (size_t i = 0; i + 1 < ARef.Cps.size(); ++i) marks.emplace(ARef.Cps[i], TMark{AKind, static_cast<uint32_t>(i)});
  };
  const bool notes = FDoc->Footnotes() && FDoc->Endnotes();
  if (notes) {
    FFtnTxt = ReadPlc(f.fcPlcffndTxt(), f.lcbPlcffndTxt(), 0);
    FEdnTxt = ReadPlc(f.fcPlcfendTxt(), f.lcbPlcfendTxt(), 0);
    addMarks(ReadPlc(f.fcPlcffndRef(), f.lcbPlcffndRef(), 2), FFtnTxt, TMark::kFootnote);
    addMarks(ReadPlc(f.fcPlcfendRef(), f.lcbPlcfendRef(), 2), FEdnTxt, TMark::kEndnote);
  }
  if (FDoc->Comments()) {
    FAtnTxt = ReadPlc(f.fcPlcfandTxt(), f.lcbPlcfandTxt(), 0);
    FAtnRef = ReadPlc(f.fcPlcfandRef(), f.lcbPlcfandRef(), 30);
    addMarks(FAtnRef, FAtnTxt, TMark::kComment);
    // The authors' names: a list of strings, each a 16-bit length and that many UTF-16 units.
    TKdMSWordStream *t = FStreams->TblStream();
    const uint64_t fc = f.fcGrpXstAtnOwners(), lcb = f.lcbGrpXstAtnOwners();
    if (fc + lcb <= static_cast<uint64_t>(t->Size())) {
      const uint8_t *p = t->Memory() + fc;
      for (size_t at = 0; at + 2 <= lcb;) {
        const size_t cch = Get16(p + at);
        at += 2;
        if (at + 2 * cch > lcb) break;
        String name;
        for (size_t k = 0; k < cch; ++k) name.push_back(static_cast<Char>(Get16(p + at + 2 * k)));
        FAtnOwners.push_back(std::move(name));
        at += 2 * cch;
      }
    }
  }

  ReadBookmarks();
  if (FDoc->TextBoxes() && FDoc->ShapeTypes()) ReadTextBoxes(marks);
  ReadDop();
  ReadSummary();
  ReadSections();

  TKDNLogParas *body = FDoc->Paras();
  BuildStory(FStory[0], FStory[1], body, nullptr, false, &marks);
  FMainTextParas = body->Count();
  if (notes) {
    FDoc->FootnotesList()->Reindex();
    FDoc->EndnotesList()->Reindex();
  }
  if (FDoc->Headers() && FDoc->Footers()) BuildHeadersFooters();
  // The text of text boxes no shape of the main text showed follows the main text, and so does
  // that of the headers' text boxes; boxes without a visible character (only paragraph marks and
  // blanks) give no empty paragraphs there, which would only lengthen the main text.
  auto visible = [&](int32_t AFrom, int32_t ATo) {
    const String text = FindText(AFrom, ATo);
    // A range no piece holds whole is built as far as it goes.
    if (text.empty()) return ATo > AFrom;
    return std::any_of(text.begin(), text.end(), [](Char c) { return c > 0x20 && c != 0xA0; });
  };
  if (FTextBoxStories.empty()) {
    if (visible(FStory[5], FStory[6])) BuildStory(FStory[5], FStory[6], body, nullptr, false, nullptr);
  } else {
    for (const TTextBoxStory &box : FTextBoxStories)
      if (!box.Shown && visible(box.From, box.To)) BuildStory(box.From, box.To, body, nullptr, false, nullptr);
  }
  if (visible(FStory[6], FStory[7])) BuildStory(FStory[6], FStory[7], body, nullptr, false, nullptr);
  // A document of only text boxes still has its paragraph.
  if (body->Count() == 0) body->_Add()->Runs()->Add();
}

namespace {

// The shapes of the main text's drawing that stand in a group: the id of the outermost group and
// the shape's rectangle as fractions of that group's.
struct TGroupMember {
  uint32_t Group;
  double Left, Top, Right, Bottom;
};

// How a group's own coordinates map to fractions of the outermost group's rectangle, per axis:
// A + B * coordinate.
struct TGroupMap {
  double AX = 0, BX = 1, AY = 0, BY = 1;
};

// One drawing record: its kind, and its body within the bytes read.
struct TArtRecord {
  uint16_t Type = 0;
  uint16_t Instance = 0;
  const uint8_t *Body = nullptr;
  uint32_t Len = 0;
};

// The record at AAt of [AAt, AEnd), and AAt moved past it; false when none fits there.
bool NextArtRecord(const uint8_t *&AAt, const uint8_t *AEnd, TArtRecord &ARecord) {
  if (AEnd - AAt < 8) return false;
  ARecord.Instance = Get16(AAt) >> 4;
  ARecord.Type = Get16(AAt + 2);
  ARecord.Len = Get32(AAt + 4);
  if (ARecord.Len > static_cast<size_t>(AEnd - AAt - 8)) return false;
  ARecord.Body = AAt + 8;
  AAt += 8 + ARecord.Len;
  return true;
}

constexpr uint16_t kArtDggContainer = 0xF000, kArtBStoreContainer = 0xF001;
constexpr uint16_t kArtDgContainer = 0xF002, kArtSpgrContainer = 0xF003, kArtSpContainer = 0xF004;
constexpr uint16_t kArtFSPGR = 0xF009, kArtFSP = 0xF00A, kArtChildAnchor = 0xF00F;
constexpr uint16_t kArtOPT = 0xF00B, kArtTertiaryOPT = 0xF122;
// Groups nest no deeper than this; deeper members are not placed.
constexpr int kMaxGroupDepth = 16;

// A shape's id, and the rectangles of its group coordinates and of its place in its group.
struct TArtShape {
  uint32_t Id = 0;
  bool HasGroupRect = false, HasChildRect = false;
  double Group[4] = {}, Child[4] = {};
};

TArtShape ReadArtShape(const TArtRecord &AContainer) {
  TArtShape shape;
  const uint8_t *at = AContainer.Body, *end = AContainer.Body + AContainer.Len;
  TArtRecord r;
  auto rect = [](const TArtRecord &ARecord, double *AOut) {
    for (int i = 0; i < 4; ++i) AOut[i] = static_cast<int32_t>(Get32(ARecord.Body + 4 * i));
  };
  while (NextArtRecord(at, end, r)) {
    if (r.Type == kArtFSP && r.Len >= 4) shape.Id = Get32(r.Body);
    if (r.Type == kArtFSPGR && r.Len >= 16) shape.HasGroupRect = true, rect(r, shape.Group);
    if (r.Type == kArtChildAnchor && r.Len >= 16) shape.HasChildRect = true, rect(r, shape.Child);
  }
  return shape;
}

// The members of a group (its first shape is the group itself), as fractions of the outermost
// group AOuter through AMap.
void ReadArtGroup(const TArtRecord &AGroup, uint32_t AOuter, const TGroupMap &AMap, int ADepth,
                  std::map<uint32_t, TGroupMember> &AOut) {
  const uint8_t *at = AGroup.Body, *end = AGroup.Body + AGroup.Len;
  TArtRecord r;
  bool first = true;
  while (NextArtRecord(at, end, r)) {
    if (first) {
      first = false;
      continue;  // the group's own shape
    }
    if (r.Type == kArtSpContainer) {
      const TArtShape m = ReadArtShape(r);
      if (m.Id && m.HasChildRect)
        AOut.try_emplace(m.Id, TGroupMember{AOuter, AMap.AX + AMap.BX * m.Child[0], AMap.AY + AMap.BY * m.Child[1],
                                            AMap.AX + AMap.BX * m.Child[2], AMap.AY + AMap.BY * m.Child[3]});
    } else if (r.Type == kArtSpgrContainer && ADepth < kMaxGroupDepth) {
      // A group in the group: its own coordinates map onto its place in this one.
      const uint8_t *inner = r.Body;
      TArtRecord own;
      if (!NextArtRecord(inner, r.Body + r.Len, own) || own.Type != kArtSpContainer) continue;
      const TArtShape g = ReadArtShape(own);
      const double w = g.Group[2] - g.Group[0], h = g.Group[3] - g.Group[1];
      if (!g.HasGroupRect || !g.HasChildRect || w == 0 || h == 0) continue;
      TGroupMap map;
      map.BX = AMap.BX * (g.Child[2] - g.Child[0]) / w;
      map.AX = AMap.AX + AMap.BX * g.Child[0] - map.BX * g.Group[0];
      map.BY = AMap.BY * (g.Child[3] - g.Child[1]) / h;
      map.AY = AMap.AY + AMap.BY * g.Child[1] - map.BY * g.Group[1];
      ReadArtGroup(r, AOuter, map, ADepth + 1, AOut);
    }
  }
}

// The members of the groups of the main text's drawing, in the drawing records at [AData,
// AData + ALen).
std::map<uint32_t, TGroupMember> ReadArtGroups(const uint8_t *AData, size_t ALen) {
  std::map<uint32_t, TGroupMember> out;
  const uint8_t *at = AData, *end = AData + ALen;
  TArtRecord r;
  // The drawing group first, then each drawing after a byte that says whose it is (0: the main
  // text's).
  if (!NextArtRecord(at, end, r)) return out;
  while (at < end) {
    const uint8_t owner = *at++;
    if (!NextArtRecord(at, end, r)) break;
    if (owner != 0 || r.Type != kArtDgContainer) continue;
    const uint8_t *in = r.Body, *inEnd = r.Body + r.Len;
    TArtRecord top;
    while (NextArtRecord(in, inEnd, top)) {
      if (top.Type != kArtSpgrContainer) continue;
      // The drawing's shapes; the groups among them are the outermost groups.
      const uint8_t *shapes = top.Body, *shapesEnd = top.Body + top.Len;
      TArtRecord g;
      while (NextArtRecord(shapes, shapesEnd, g)) {
        if (g.Type != kArtSpgrContainer) continue;
        const uint8_t *own = g.Body;
        TArtRecord first;
        if (!NextArtRecord(own, g.Body + g.Len, first) || first.Type != kArtSpContainer) continue;
        const TArtShape group = ReadArtShape(first);
        const double w = group.Group[2] - group.Group[0], h = group.Group[3] - group.Group[1];
        if (!group.Id || !group.HasGroupRect || w == 0 || h == 0) continue;
        TGroupMap map;
        map.BX = 1 / w;
        map.AX = -group.Group[0] / w;
        map.BY = 1 / h;
        map.AY = -group.Group[1] / h;
        ReadArtGroup(g, group.Id, map, 1, out);
      }
    }
    break;
  }
  return out;
}

// The text of a shape's property of its own data: UTF-16 units up to the first 0.
String ArtText(const uint8_t *AData, size_t ALen) {
  String out;
  for (size_t k = 0; k + 2 <= ALen; k += 2) {
    const Char c = static_cast<Char>(Get16(AData + k));
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

// Whether the shapes of a drawing are outlined and filled, and whether their text boxes grow to
// fit their text, the text they draw along a path and their names, by shape id: from the
// properties each gives (a word processor's defaults where it gives none: outlined, filled, of the
// size given).
void ReadArtLooks(const uint8_t *AData, size_t ALen, int ADepth, std::map<uint32_t, TArtLook> &AOut) {
  const uint8_t *at = AData, *end = AData + ALen;
  TArtRecord r;
  while (NextArtRecord(at, end, r)) {
    if ((r.Type == kArtDgContainer || r.Type == kArtSpgrContainer) && ADepth < kMaxGroupDepth) {
      ReadArtLooks(r.Body, r.Len, ADepth + 1, AOut);
      continue;
    }
    if (r.Type != kArtSpContainer) continue;
    uint32_t id = 0;
    TArtLook look;
    const uint8_t *in = r.Body, *inEnd = r.Body + r.Len;
    TArtRecord p;
    while (NextArtRecord(in, inEnd, p)) {
      if (p.Type == kArtFSP && p.Len >= 4) id = Get32(p.Body), look.Type = p.Instance;
      if (p.Type != kArtOPT && p.Type != kArtTertiaryOPT) continue;
      // Six bytes a property: its number (with two flags above), then its value; the data of the
      // properties that have their own (the flag 8000 hex: their value is its length) follow all
      // of them, in their order.
      size_t data = 6 * size_t{p.Instance};
      for (size_t k = 0; k < p.Instance && 6 * k + 6 <= p.Len; ++k) {
        const uint16_t pid = Get16(p.Body + 6 * k) & 0x3FFF;
        const uint32_t v = Get32(p.Body + 6 * k + 2);
        if (Get16(p.Body + 6 * k) & 0x8000) {
          const bool fits = data <= p.Len && v <= p.Len - data;
          if (fits && pid == 0x00C0) look.TextPath = ArtText(p.Body + data, v);  // the text along the path
          if (fits && pid == 0x0380) look.Name = ArtText(p.Body + data, v);      // the shape's name
          data = fits ? data + v : p.Len;
          continue;
        }
        if (pid == 0x0004)  // rotation: degrees in 16.16 fixed point
          look.Rotation = static_cast<int32_t>(v) / 65536.0;
        if (pid == 0x0181 && (v >> 24) == 0)  // fill colour, red in the lowest byte
          look.FillColor = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
        if (pid == 0x0182)  // fill opacity: 16.16 fixed point, 1 solid (a watermark's is a half)
          look.FillOpacity = std::clamp(v / 65536.0, 0.0, 1.0);
        // Boolean properties: a bit, and sixteen bits above it whether it is set.
        auto flag = [v](int ABit, bool &AOut) {
          if (v & (1u << (ABit + 16))) AOut = (v & (1u << ABit)) != 0;
        };
        // The text's room from the left, top, right and bottom edges, in EMUs.
        if (pid >= 0x0081 && pid <= 0x0084) look.Inset[pid - 0x0081] = std::max(0, static_cast<int32_t>(v)) / 12700.0;
        if (pid >= 0x038F && pid <= 0x0392 && v <= 5) {  // its place's alignment and reference
          int *pos[4] = {&look.PosH, &look.PosRelH, &look.PosV, &look.PosRelV};
          *pos[pid - 0x038F] = static_cast<int>(v);
        }
        if (pid == 0x00BF) flag(1, look.FitText);  // text: fit the shape to its text
        if (pid == 0x01BF) flag(4, look.Filled);   // fill: filled
        if (pid == 0x01FF) flag(3, look.Line);     // line: outlined
      }
    }
    if (id) AOut[id] = look;
  }
}

}  // namespace

void TKDNReadDOC::ReadTextBoxes(std::map<int32_t, TMark> &AMarks) {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  // The text boxes' ranges of their story, each with the id of the shape that shows it; the last
  // record only ends the last range.
  const TPlc txbx = ReadPlc(f.fcPlcftxbxTxt(), f.lcbPlcftxbxTxt(), kFtxbxsSize);
  std::map<uint32_t, size_t> boxOfShape;
  for (size_t i = 0; i + 1 < txbx.Cps.size(); ++i) {
    const uint8_t *rec = txbx.Data + i * kFtxbxsSize;
    const int32_t from = InStory(FStory[5], FStory[6], txbx.Cps[i]);
    const int32_t to = InStory(FStory[5], FStory[6], txbx.Cps[i + 1]);
    FTextBoxStories.push_back({from, std::max(from, to)});
    // A deleted text box kept for reuse shows nowhere.
    const bool reusable = Get16(rec + 8) != 0;
    if (i + 2 < txbx.Cps.size() && !reusable) boxOfShape.emplace(Get32(rec + 14), i);
  }
  // The shapes anchored in the main text: a text box's shape, or a group holding text boxes; and
  // those of the headers.
  FSpaMom = ReadPlc(f.fcPlcSpaMom(), f.lcbPlcSpaMom(), kFspaSize);
  FSpaHdr = ReadPlc(f.fcPlcSpaHdr(), f.lcbPlcSpaHdr(), kFspaSize);
  if (FSpaMom.Cps.size() < 2 && FSpaHdr.Cps.size() < 2) return;
  std::map<uint32_t, TGroupMember> members;
  TKdMSWordStream *t = FStreams->TblStream();
  const uint64_t fc = f.fcDggInfo(), lcb = f.lcbDggInfo();
  if (lcb && fc + lcb <= static_cast<uint64_t>(t->Size())) {
    members = ReadArtGroups(t->Memory() + fc, lcb);
    // The drawings after the drawing group, each after a byte that says whose it is (0: the
    // main text's, 1: the headers'); shape ids are the file's own, whichever drawing holds them.
    const uint8_t *at = t->Memory() + fc, *end = at + lcb;
    TArtRecord r;
    if (NextArtRecord(at, end, r))
      while (at < end) {
        const uint8_t owner = *at++;
        if (!NextArtRecord(at, end, r)) break;
        if (owner <= 1 && r.Type == kArtDgContainer) ReadArtLooks(r.Body, r.Len, 0, FShapeLooks);
      }
  }
  // A shape that draws text along its path, anchored at the drawing's character at ACp.
  auto art = [&](const TPlc &ASpa, size_t AIndex, int32_t ACp) {
    const auto look = FShapeLooks.find(Get32(ASpa.Data + AIndex * kFspaSize));
    return look != FShapeLooks.end() && !look->second.TextPath.empty() && FindText(ACp, ACp + 1) == u"\x08";
  };
  for (size_t i = 0; i + 1 < FSpaHdr.Cps.size(); ++i)
    if (const int32_t cp = InStory(FStory[2], FStory[3], FSpaHdr.Cps[i]); art(FSpaHdr, i, cp))
      FHeaderMarks.emplace(cp, TMark{TMark::kHeaderArt, static_cast<uint32_t>(i)});
  for (size_t i = 0; i + 1 < FSpaMom.Cps.size(); ++i) {
    const uint8_t *spa = FSpaMom.Data + i * kFspaSize;
    const uint32_t spid = Get32(spa);
    double rect[4];
    for (int k = 0; k < 4; ++k)
      rect[k] = std::clamp(static_cast<int32_t>(Get32(spa + 4 + 4 * k)) / 20.0, -kMaxPoints, kMaxPoints);
    std::vector<TPlacedTextBox> &boxes = FShapeTextBoxes[static_cast<uint32_t>(i)];
    if (auto it = boxOfShape.find(spid); it != boxOfShape.end()) {
      boxes.push_back({it->second, false, rect[0], rect[1], rect[2], rect[3], spid});
    } else {
      // The text boxes of a group, each at its place within the group's rectangle.
      const double w = rect[2] - rect[0], h = rect[3] - rect[1];
      for (const auto &[id, m] : members)
        if (auto box = boxOfShape.find(id); m.Group == spid && box != boxOfShape.end())
          boxes.push_back({box->second, true, rect[0] + m.Left * w, rect[1] + m.Top * h, rect[0] + m.Right * w,
                           rect[1] + m.Bottom * h, id});
    }
    if (!boxes.empty()) {
      AMarks.emplace(FSpaMom.Cps[i], TMark{TMark::kTextBox, static_cast<uint32_t>(i)});
      continue;
    }
    FShapeTextBoxes.erase(static_cast<uint32_t>(i));
    if (art(FSpaMom, i, FSpaMom.Cps[i])) AMarks.emplace(FSpaMom.Cps[i], TMark{TMark::kArt, static_cast<uint32_t>(i)});
  }
}

void TKDNReadDOC::MakeTextBox(TKDNLogPara *APara, uint32_t AIndex) {
  const uint8_t *spa = FSpaMom.Data + size_t{AIndex} * kFspaSize;
  const uint32_t spid = Get32(spa);
  const uint16_t flags = Get16(spa + 20);
  for (const TPlacedTextBox &placed : FShapeTextBoxes.at(AIndex)) {
    TTextBoxStory &story = FTextBoxStories[placed.Story];
    // The rectangle in points, from its anchor's place of reference.
    const double left = std::min(placed.Left, placed.Right), right = std::max(placed.Left, placed.Right);
    const double top = std::min(placed.Top, placed.Bottom), bottom = std::max(placed.Top, placed.Bottom);
    TKDNShapeType *type = FDoc->ShapeTypes()->AddIfNotHasTextBox();
    type->Release();  // the shape counts its own use
    auto shape = std::make_unique<TKDNGraphicShape>(type);
    TKDNGraphicShape *g = shape.get();
    TKDNGrTextBox *box = g->AddTextBox();
    const auto look = FShapeLooks.find(placed.InGroup ? placed.Id : spid);
    PlaceShape(g, flags, left, top, right, bottom, look != FShapeLooks.end() ? &look->second : nullptr, placed.InGroup);
    // Its outline, fill and growth as the file gives them (a group's members by their own).
    if (look != FShapeLooks.end()) {
      g->FStroked = look->second.Line;
      g->FFilled = look->second.Filled;
      box->FAutoFit = look->second.FitText;
      double *margins[4] = {&box->FMargLeft, &box->FMargTop, &box->FMargRight, &box->FMargBottom};
      for (size_t side = 0; side < 4; ++side)
        if (look->second.Inset[side] >= 0) *margins[side] = look->second.Inset[side];
    }
    APara->PlaceGraphicAtEnd(std::move(shape));
    TKDNLogDocEditor *sub = FDoc->AddTextBox(APara, box);
    sub->Paras()->Clear();
    BuildStory(story.From, story.To, sub->Paras(), nullptr, false, nullptr);
    if (sub->Paras()->Count() == 0) sub->Paras()->AppendPara();
    // A box that holds a table and nothing else is the table's frame: as large as the table, which
    // fills it (a box of a fixed size would cut the rows a font taller than the file's sets).
    TKDNLogParas *paras = sub->Paras();
    int tables = 0;
    bool text = false;
    for (int i = 0; i < paras->Count(); ++i)
      if (paras->Items(i)->Type_() == alptTable)
        ++tables;
      else if (!static_cast<TKDNLogPara *>(paras->Items(i))->GetPlainText().empty())
        text = true;
    if (tables == 1 && !text) box->SetType(atbtTable);
    story.Shown = true;
  }
}

void TKDNReadDOC::PlaceShape(TKDNGraphicShape *AShape, uint16_t AFlags, double ALeft, double ATop, double ARight,
                             double ABottom, const TArtLook *ALook, bool AInGroup) const {
  const unsigned bx = (AFlags >> 1) & 3, by = (AFlags >> 3) & 3, wr = (AFlags >> 5) & 15, wrk = (AFlags >> 9) & 15;
  const bool below = (AFlags & 0x4000) != 0;
  TKDNGraphicShape *g = AShape;
  g->FWidth = std::min(ARight - ALeft, kMaxPoints);
  g->FHeight = std::min(ABottom - ATop, kMaxPoints);
  g->FHorizPosRel = bx == 0 ? agohprMargin : bx == 1 ? agohprPage : agohprColumn;
  g->FVertPosRel = by == 0 ? agovprMargin : by == 1 ? agovprPage : agovprParagraph;
  if (ALook && !AInGroup) {
    const TArtLook &l = *ALook;
    if (l.PosRelH >= 0 && l.PosRelH <= 3) g->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(l.PosRelH);
    if (l.PosRelV >= 0 && l.PosRelV <= 3) g->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(l.PosRelV);
    if (l.PosH > 0) g->FHorizPos = static_cast<TKDNGrObjHorizPos>(l.PosH);
    if (l.PosV > 0) g->FVertPos = static_cast<TKDNGrObjVertPos>(l.PosV);
    g->FHorizPosType = g->FHorizPos == agohpAbsolute ? agoptAbsolute : agoptAlignment;
    g->FVertPosType = g->FVertPos == agovpAbsolute ? agoptAbsolute : agoptAlignment;
  }
  const double client = FDoc->Width();
  if (wr == 3 || AInGroup) {
    // Text as if the shape were not there (and the members of a group, which the text cannot
    // flow around one by one): in front of it or behind it, at its place.
    g->FWrap = below ? agowBehind : agowInFront;
    g->FPosLeft = ALeft;
    g->FPosTop = ATop;
  } else if (wr != 1 && g->FWidth <= client - kMinWrapRoom) {
    // Text beside the shape: on the side the file names, else on the side with more room.
    if (wrk == 1)
      g->FWrap = agow_ParaRight;
    else if (wrk == 2)
      g->FWrap = agow_ParaLeft;
    else
      g->FWrap = client - ARight > ALeft ? agow_ParaLeft : agow_ParaRight;
    // Where the file places it beside the text: from the margin, page or column across, the
    // margin, page or paragraph down; the text on both sides, its left, its right or the wider.
    auto file = std::make_unique<TKDNGrObjFileAnchor>();
    file->ModelWrap = g->FWrap;
    file->Wrap = wr == 4 ? agofwTight : wr == 5 ? agofwThrough : agofwSquare;
    file->WrapText = wrk == 0 ? agowtBothSides : wrk == 1 ? agowtLeft : wrk == 2 ? agowtRight : agowtLargest;
    file->PosLeft = ALeft;
    file->PosTop = ATop;
    file->HorizPosRel = g->FHorizPosRel;
    file->VertPosRel = g->FVertPosRel;
    file->HorizPos = g->FHorizPos;
    file->VertPos = g->FVertPos;
    g->FFileAnchor = std::move(file);
  } else {
    // No text beside it: the text goes on under it, as under an object in the line.
    g->FWrap = agowInLine;
  }
}

void TKDNReadDOC::MakeArt(TKDNLogPara *APara, const TPlc &ASpa, uint32_t AIndex) {
  const uint8_t *spa = ASpa.Data + size_t{AIndex} * kFspaSize;
  const auto look = FShapeLooks.find(Get32(spa));
  if (look == FShapeLooks.end() || look->second.TextPath.empty() || !FDoc->ShapeTypes()) return;
  const TArtLook &l = look->second;
  double rect[4];
  for (int k = 0; k < 4; ++k)
    rect[k] = std::clamp(static_cast<int32_t>(Get32(spa + 4 + 4 * k)) / 20.0, -kMaxPoints, kMaxPoints);
  // The kind of text effect is named by the file's shape type number, as a DOCX names it; the
  // path is that of plain text along a line (the words are what the shape shows).
  const String id = u"_x0000_t" + IntToStr(static_cast<int>(l.Type));
  TKDNShapeType *type = FDoc->ShapeTypes()->Find(id);
  if (!type) {
    type = FDoc->ShapeTypes()->Add(nullptr);
    type->SetId(id);
    type->SetCoordsWidth(21600);
    type->SetCoordsHeight(21600);
    type->Path()->SetAsString(u"m@7,l@8,m@5,21600l@6,21600e");
  }
  auto shape = std::make_unique<TKDNGraphicShape>(type);
  TKDNGraphicShape *g = shape.get();
  PlaceShape(g, Get16(spa + 20), std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
             std::max(rect[1], rect[3]), &l, false);
  g->FTextPath = l.TextPath;
  // Word processors name their watermarks so.
  g->FIsWatermark = l.Name.starts_with(u"PowerPlusWaterMarkObject");
  if (!l.Name.empty()) g->FShapeId = l.Name;
  g->FStroked = l.Line;
  g->FFilled = l.Filled;
  if (l.FillColor != 0xFF000000) g->FFillColor = l.FillColor;
  g->FFillAlpha = l.FillOpacity;
  if (l.Rotation != 0) g->SetAngle(-l.Rotation * std::numbers::pi / 180.0);
  APara->PlaceGraphicAtEnd(std::move(shape));
}

TKDNFootnoteItem *TKDNReadDOC::MakeNote(bool AEndnote, uint32_t AIndex) {
  TKDNFootnotesList *list = AEndnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
  TKDNLogDocEditor *editor = AEndnote ? FDoc->Endnotes() : FDoc->Footnotes();
  TKDNFootnoteItem *item = list->Add();
  // Endnotes count in small roman numbers, footnotes in decimals, as Word shows them by default.
  item->FNumStyle = AEndnote ? anstLowerRoman : anstDecimal;
  const TPlc &text = AEndnote ? FEdnTxt : FFtnTxt;
  const int32_t base = FStory[AEndnote ? 4 : 1], end = FStory[AEndnote ? 5 : 2];
  const int32_t from = InStory(base, end, text.Cps[AIndex]), to = InStory(base, end, text.Cps[AIndex + 1]);
  BuildStory(from, std::max(from, to), editor->Paras(), item, AEndnote, nullptr);
  item->CalcLimits();
  return item;
}

void TKDNReadDOC::MakePoint(TKDNLogPara *APara, const TPoint &APoint) {
  switch (APoint.Kind) {
    case TPoint::kBookmarkStart:
      // The name moves from the file's table into the bookmark (one beginning per name): a long
      // name is not held twice. A name the document refuses (taken already) is marked too, so
      // its beginning is not tried again with the name gone.
      if (APoint.Index < FBookmarkNames.size() && !FBookmarks.count(APoint.Index))
        FBookmarks[APoint.Index] = APara->AppendBookmark(std::move(FBookmarkNames[APoint.Index]));
      break;
    case TPoint::kBookmarkEnd: {
      const auto it = FBookmarks.find(APoint.Index);
      if (it == FBookmarks.end() || !it->second) break;
      TKDNBookmark *bm = it->second;
      it->second = nullptr;  // ended
      // A bookmark with nothing in it stays a single marker.
      auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(bm->Selection());
      if (sel && sel->FirstPara() == APara && APara->Runs()->Count() > 0 &&
          APara->Runs()->GetItems(APara->Runs()->Count() - 1) == sel->FirstRun())
        break;
      APara->EndBookmark(bm);
      break;
    }
    case TPoint::kCommentStart:
      if (FDoc->Comments() && !FRangeComments.count(APoint.Index)) {
        TKDNComment *comment = APara->AppendComment(String(), String());
        FDoc->Comments()->Add(comment);
        FRangeComments[APoint.Index] = comment;
      }
      break;
    case TPoint::kCommentEnd:
      if (const auto it = FRangeComments.find(APoint.Index);
          it != FRangeComments.end() && !FEndedComments.count(it->first)) {
        FEndedComments.insert(it->first);
        APara->EndComment(it->second);
      }
      break;
  }
}

void TKDNReadDOC::MakeComment(TKDNLogPara *APara, uint32_t AIndex) {
  // The author: the index of its name after the initials (a 16-bit length and nine UTF-16 units).
  String author;
  const uint8_t *atrd = FAtnRef.Data + size_t{AIndex} * FAtnRef.DataSize;
  const uint16_t owner = Get16(atrd + 20);
  if (owner < FAtnOwners.size()) author = FAtnOwners[owner];
  const int32_t base = FStory[3];
  const int32_t from = InStory(base, FStory[4], FAtnTxt.Cps[AIndex]);
  const int32_t to = InStory(base, FStory[4], FAtnTxt.Cps[AIndex + 1]);
  // The comment's paragraphs as lines, its fields as their results; its own mark, the fields'
  // instructions and other control characters go.
  String lines;
  std::vector<bool> instruction;  // per open field: whether its instruction is being read
  for (Char c : FindText(from, std::max(from, to))) {
    if (c == 0x13) {
      if (instruction.size() < kMaxFieldDepth) instruction.push_back(true);
    } else if (c == 0x14) {
      if (!instruction.empty()) instruction.back() = false;
    } else if (c == 0x15) {
      if (!instruction.empty()) instruction.pop_back();
    } else if (std::find(instruction.begin(), instruction.end(), true) != instruction.end()) {
      continue;
    } else if (c == 0x0D) {
      lines += u"\r\n";
    } else if (c >= 0x20 || c == 0x09) {
      lines.push_back(c);
    }
  }
  while (lines.size() >= 2 && lines.compare(lines.size() - 2, 2, u"\r\n") == 0) lines.resize(lines.size() - 2);
  // A comment over a range was begun where the range begins.
  TKDNComment *comment = nullptr;
  if (const auto it = FRangeComments.find(AIndex); it != FRangeComments.end()) {
    comment = it->second;
    comment->SetAuthor(author);
  } else {
    comment = APara->AppendComment(author, String());
    FDoc->Comments()->Add(comment);
  }
  comment->Text()->SetText(lines);
}

void TKDNReadDOC::ReadDop() {
  // The compatibility options of a later word processor's document properties (from byte 508
  // on): with the third bit of their fifth byte clear the room between two paragraphs is the
  // larger of the space after the one and before the other, not their sum.
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  TKdMSWordStream *t = FStreams->TblStream();
  constexpr uint32_t kOptions = 508, kDop2000 = 544;
  FDoc->DOP()->FCollapseAllParaSpacing = false;
  // The distance between default tab stops (in twips, at byte 10); half an inch where the
  // properties give none.
  constexpr uint32_t kDxaTab = 10;
  uint16_t dxaTab = 0;
  if (f.lcbDop() >= kDxaTab + 2 && uint64_t{f.fcDop()} + f.lcbDop() <= static_cast<uint64_t>(t->Size()))
    dxaTab = Get16(t->Memory() + f.fcDop() + kDxaTab);
  constexpr uint16_t kMaxTab = 22 * 1440;  // wider than any page
  FDoc->DOP()->SetTabWidth(dxaTab > 0 && dxaTab <= kMaxTab ? dxaTab / 20.0 : 36.0);
  // Inside and outside margins on facing pages: the sixth bit of byte 6.
  constexpr uint32_t kMirror = 6;
  if (f.lcbDop() > kMirror && uint64_t{f.fcDop()} + f.lcbDop() <= static_cast<uint64_t>(t->Size()))
    FDoc->DOP()->FMirrorMargins = (t->Memory()[f.fcDop() + kMirror] & 0x20) != 0;
  // Changes tracked as they are made (fRevMarking, the top bit of byte 5), and the protection in
  // force: forms (fProtEnabled, the second bit of byte 7), tracked changes (fLockRev, its seventh)
  // or comments (fLockAtn, the fifth of byte 6), which a later word processor's properties turn
  // into reading only (fTreatLockAtnAsReadOnly, the first bit of byte 594).
  constexpr uint32_t kLocks = 7, kReadOnly = 594;
  if (f.lcbDop() > kLocks && uint64_t{f.fcDop()} + f.lcbDop() <= static_cast<uint64_t>(t->Size())) {
    const uint8_t *dop = t->Memory() + f.fcDop();
    FRevMarking = (dop[5] & 0x80) != 0;
    if (dop[kLocks] & 0x02)
      FProtect = adpeForms;
    else if (dop[kLocks] & 0x40)
      FProtect = adpeTrackChanges;
    else if (dop[6] & 0x10)
      FProtect = f.lcbDop() > kReadOnly && (dop[kReadOnly] & 0x01) ? adpeReadOnly : adpeComments;
  }
  if (f.lcbDop() < kDop2000 || uint64_t{f.fcDop()} + f.lcbDop() > static_cast<uint64_t>(t->Size())) return;
  FDoc->DOP()->FCollapseAllParaSpacing = (t->Memory()[f.fcDop() + kOptions + 4] & 0x04) == 0;
}

void TKDNReadDOC::ReadSummary() {
  TKDNDocumentProperties *props = FDoc->DocumentProps();
  if (!props) return;
  const std::unique_ptr<TKdMSWordStream> stream = FStreams->ReadOtherStream(u"\x05SummaryInformation");
  if (!stream) return;
  const uint8_t *data = stream->Memory();
  const size_t size = static_cast<size_t>(stream->Size());
  bool damaged = false;
  // The first set (its offset after the header's 28 bytes and its format's 16): its size, its
  // count of properties and, per property, its id and the offset of its value within the set.
  [&] {
    constexpr size_t kHeader = 48;
    if (size < kHeader || Get16(data) != 0xFFFE) {
      damaged = true;
      return;
    }
    const size_t set = Get32(data + 44);
    if (set > size || size - set < 8) {
      damaged = true;
      return;
    }
    const size_t setSize = std::min<size_t>(Get32(data + set), size - set);
    const uint8_t *p = data + set;
    const size_t count = Get32(p + 4);
    if (setSize < 8 || count > (setSize - 8) / 8) {
      damaged = true;
      return;
    }
    // The code page of the 8-bit texts (property 1), read before them.
    uint32_t codePage = 1252;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = Get32(p + 8 + 8 * i + 4);
      if (Get32(p + 8 + 8 * i) == 1 && at <= setSize - 8 && Get16(p + at) == 2)  // VT_I2
        codePage = Get16(p + at + 4);
    }
    for (size_t i = 0; i < count; ++i) {
      const uint32_t id = Get32(p + 8 + 8 * i);
      String *to = id == 2   ? &props->FTitle
                   : id == 3 ? &props->FSubject
                   : id == 4 ? &props->FAuthor
                   : id == 5 ? &props->FTags
                   : id == 6 ? &props->FComment
                             : nullptr;
      if (!to) continue;
      const size_t at = Get32(p + 8 + 8 * i + 4);
      if (at > setSize || setSize - at < 8) {
        damaged = true;
        continue;
      }
      const uint16_t type = Get16(p + at);
      const size_t length = Get32(p + at + 4);  // bytes (8-bit) or characters (UTF-16), with the end
      const size_t room = setSize - at - 8;
      const uint8_t *v = p + at + 8;
      String text;
      if (type == 0x1E && codePage != 1200) {  // VT_LPSTR
        if (length > room) {
          damaged = true;
          continue;
        }
        std::string_view bytes(reinterpret_cast<const char *>(v), length);
        bytes = bytes.substr(0, bytes.find('\0'));
        text = AnsiToString(bytes, IsCodePageSupported(codePage) ? codePage : 1252);
      } else if (type == 0x1F || (type == 0x1E && codePage == 1200)) {  // VT_LPWSTR, or UTF-16 text
        const size_t chars = type == 0x1F ? length : length / 2;
        if (chars > room / 2) {
          damaged = true;
          continue;
        }
        for (size_t k = 0; k < chars && Get16(v + 2 * k) != 0; ++k) text.push_back(static_cast<Char>(Get16(v + 2 * k)));
      } else {
        continue;
      }
      *to = std::move(text);
    }
  }();
  if (damaged && FDoc->Errors())
    FDoc->Errors()->Warning(String(u"the Word 97-2003 file's summary information is damaged; what of it is not "
                                   u"whole is not read"),
                            3601);
}

void TKDNReadDOC::ReadSections() {
  TKDNSEP *doc = FDoc->SEP();
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  const TPlc sed = ReadPlc(f.fcPlcfSed(), f.lcbPlcfSed(), 12);
  if (!doc || sed.Cps.size() < 2) return;
  const size_t sections = sed.Cps.size() - 1;
  // A section's properties are changes from the default page, not from the section before.
  const std::unique_ptr<TKDNSEP> base = doc->Clone();
  FSections.assign(sections, nullptr);
  for (size_t i = 0; i < sections; ++i) {
    const uint32_t sepx = Get32(sed.Data + 12 * i + 2);
    if (i + 1 == sections) {
      ReadSectionProps(sepx, doc);
      FSections[i] = doc;
      break;
    }
    // The mark ending a section is the last character of its range; one outside the main text
    // (or a range that ends nowhere) ends no paragraph here.
    const int32_t mark = sed.Cps[i + 1] - 1;
    if (mark < FStory[0] || mark >= FStory[1] || FSectionEnds.count(mark)) continue;
    std::unique_ptr<TKDNSEP> own = base->Clone();
    ReadSectionProps(sepx, own.get());
    own->FMasterSEP = doc;
    FSections[i] = own.get();
    FSectionEnds[mark] = std::move(own);
  }
}

void TKDNReadDOC::ReadSectionProps(uint32_t ASepx, TKDNSEP *ASEP) {
  TKdMSWordStream *d = FStreams->DocStream();
  // A section with no properties of its own has the default page.
  ASEP->FType = astNextPage;
  if (ASepx == 0xFFFFFFFF || uint64_t{ASepx} + 2 > static_cast<uint64_t>(d->Size())) return;
  const uint8_t *p = d->Memory() + ASepx;
  const size_t cb = std::min<uint64_t>(Get16(p), static_cast<uint64_t>(d->Size()) - ASepx - 2);
  // The page size and margins, in twips, where the section gives them (-1 where not); sizes
  // beyond any page are not taken.
  double width = -1, height = -1, left = -1, right = -1, top = -1, bottom = -1, header = -1, footer = -1;
  int columns = 1;
  double columnSpace = 36;  // a word processor's default: half an inch
  bool landscape = false;
  // The page numbers' format (one of the five a package names) and where they restart.
  int pgnFormat = 0, pgnStart = 1;
  bool pgnRestart = false;
  ForEachSprm(p + 2, cb, [&](uint16_t code, const uint8_t *op, size_t) {
    // A top or bottom margin below 0 is the same size, kept however tall the header or footer grows.
    const auto points = [op] { return Get16(op) / 20.0; };
    const auto signedPoints = [op] { return std::abs(static_cast<int16_t>(Get16(op))) / 20.0; };
    switch (code) {
      case 0xB01F:  // sprmSXaPage
        width = points();
        break;
      case 0xB020:  // sprmSYaPage
        height = points();
        break;
      case 0xB021:  // sprmSDxaLeft
        left = points();
        break;
      case 0xB022:  // sprmSDxaRight
        right = points();
        break;
      case 0x9023:  // sprmSDyaTop
        top = signedPoints();
        break;
      case 0x9024:  // sprmSDyaBottom
        bottom = signedPoints();
        break;
      case 0xB017:  // sprmSDyaHdrTop
        header = points();
        break;
      case 0xB018:  // sprmSDyaHdrBottom
        footer = points();
        break;
      case 0x3009: {  // sprmSBkc: how the section starts
        static constexpr TKDNSEPType kBreaks[] = {astContinous, astNextColumn, astNextPage, astEvenPage, astOddPage};
        if (op[0] < std::size(kBreaks)) ASEP->FType = kBreaks[op[0]];
        break;
      }
      case 0x300A:  // sprmSFTitlePage
        ASEP->FTitlePg = op[0] != 0;
        break;
      case 0x500B:  // sprmSCcolumns: the columns less one
        columns = std::clamp(static_cast<int>(Get16(op)) + 1, 1, 64);
        break;
      case 0x900C:  // sprmSDxaColumns
        columnSpace = std::max(0.0, signedPoints());
        break;
      case 0x301D:  // sprmSBOrientation
        landscape = op[0] == 2;
        break;
      case 0x300E:  // sprmSNfcPgn
        pgnFormat = op[0] <= 4 ? op[0] : 0;
        break;
      case 0x3011:  // sprmSFPgnRestart
        pgnRestart = op[0] != 0;
        break;
      case 0x501C:  // sprmSPgnStart97
        pgnStart = std::min<int>(Get16(op), 32767);
        break;
      default:
        break;
    }
  });
  // Kept with the section as a package holds them, so that every save gives them back.
  static constexpr const char *kFormats[] = {"decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter"};
  if (pgnFormat > 0 || pgnRestart) {
    ASEP->FKeptXml += "<w:pgNumType";
    if (pgnFormat > 0) ASEP->FKeptXml += std::string(" w:fmt=\"") + kFormats[pgnFormat] + "\"";
    if (pgnRestart) ASEP->FKeptXml += " w:start=\"" + std::to_string(pgnStart) + "\"";
    ASEP->FKeptXml += "/>";
  }
  constexpr double kMaxPage = 3000, kMinText = 36;
  if (width >= kMinText && width <= kMaxPage) ASEP->FPageWidth = width;
  if (height >= kMinText && height <= kMaxPage) ASEP->FPageHeight = height;
  // The stored size is already turned; a landscape section that gives no size turns the default.
  if (landscape && width < 0 && height < 0) ASEP->SetLandscape(true);
  // Margins that leave no room for text are not the page's.
  const double pageWidth = ASEP->GetPageWidth(), pageHeight = ASEP->GetPageHeight();
  const double l = left >= 0 ? left : ASEP->GetMargLeft(), r = right >= 0 ? right : ASEP->GetMargRight();
  if (l + r <= pageWidth - kMinText) {
    if (left >= 0) ASEP->FMargLeft = left;
    if (right >= 0) ASEP->FMargRight = right;
  }
  const double t = top >= 0 ? top : ASEP->GetMargTop(), b = bottom >= 0 ? bottom : ASEP->GetMargBottom();
  if (t + b <= pageHeight - kMinText) {
    if (top >= 0) ASEP->FMargTop = top;
    if (bottom >= 0) ASEP->FMargBottom = bottom;
  }
  if (header >= 0 && header <= pageHeight / 2) ASEP->FMargHeader = header;
  if (footer >= 0 && footer <= pageHeight / 2) ASEP->FMargFooter = footer;
  // Columns that would leave each less than an inch are not the section's.
  if (columns > 1 && (ASEP->GetClientWidth() - (columns - 1) * columnSpace) / columns >= 72)
    ASEP->AddCols(columns, columnSpace);
}

void TKDNReadDOC::BuildHeadersFooters() {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  const TPlc hdd = ReadPlc(f.fcPlcfHdd(), f.lcbPlcfHdd(), 0);
  // Six stories of note separators, then six a section: even header, odd header, even footer,
  // odd footer, first page header, first page footer. A section's empty story takes the one
  // before it; the first section that has a story gives it. Each story ends with a paragraph mark
  // of its own that is no paragraph of it.
  constexpr size_t kSeparators = 6, kPerSection = 6;
  if (hdd.Cps.size() < kSeparators + kPerSection + 1) return;
  // Whole sections' stories only: a last story after them only ends the headers' text.
  const size_t stories = kSeparators + (hdd.Cps.size() - 1 - kSeparators) / kPerSection * kPerSection;
  std::array<int32_t, kPerSection> from{}, to{};
  std::array<bool, kPerSection> found{};
  // Which stories each section has of its own, and their ranges.
  struct TOwn {
    bool Has = false;
    int32_t From = 0, To = 0;
  };
  std::vector<std::array<TOwn, kPerSection>> own;
  for (size_t i = kSeparators; i < stories; ++i) {
    const size_t slot = (i - kSeparators) % kPerSection;
    if (slot == 0) own.emplace_back();
    const int32_t a = InStory(FStory[2], FStory[3], hdd.Cps[i]), b = InStory(FStory[2], FStory[3], hdd.Cps[i + 1]);
    // A story is its text and a paragraph mark that ends it.
    if (b - a <= 1) continue;
    own.back()[slot] = {true, a, FindText(b - 1, b) == u"\r" ? b - 1 : b};
    if (found[slot]) continue;
    found[slot] = true;
    from[slot] = a;
    to[slot] = own.back()[slot].To;
  }
  // Even pages have headers and footers of their own only where the document properties ask for
  // them (their first bit); the first page only in a section whose setup asks for it.
  const uint64_t dop = f.fcDop();
  TKdMSWordStream *t = FStreams->TblStream();
  const bool facing =
      f.lcbDop() >= 1 && dop + f.lcbDop() <= static_cast<uint64_t>(t->Size()) && (t->Memory()[dop] & 1) != 0;
  const bool titlePage = std::any_of(FSections.begin(), FSections.end(), [](TKDNSEP *s) { return s && s->FTitlePg; });
  TKDNHeadersFooters *headers = FDoc->Headers();
  TKDNHeadersFooters *footers = FDoc->Footers();
  auto read = [&](size_t ASlot, TKDNLogDocEditor *AEditor) {
    AEditor->Paras()->Clear();
    BuildStory(from[ASlot], to[ASlot], AEditor->Paras(), nullptr, false, &FHeaderMarks);
    if (AEditor->Paras()->Count() == 0) AEditor->Paras()->AppendPara();
  };
  if (found[1]) read(1, headers->AddDefault());
  if (found[0] && facing) read(0, headers->AddEven());
  if (found[3]) read(3, footers->AddDefault());
  if (found[2] && facing) read(2, footers->AddEven());
  if (titlePage && (found[4] || found[5])) {
    if (found[4] || found[1]) read(found[4] ? 4 : 1, headers->AddFirst());
    if (found[5] || found[3]) read(found[5] ? 5 : 3, footers->AddFirst());
  }
  // Each section names the stories it has of its own; one without goes on with those of the
  // section before it, the first with none has none.
  for (size_t s = 0; s < FSections.size(); ++s) {
    TKDNSEP *sep = FSections[s];
    if (!sep) continue;
    sep->FHdrFtrsRead = true;
    sep->FHdrFtrs.clear();
    if (s >= own.size()) continue;
    static constexpr struct {
      size_t Slot;
      bool Header;
      TKDNSEPHdrFtrType Type;
    } kRefs[] = {{0, true, ashfEven},     {1, true, ashfDefault}, {2, false, ashfEven},
                 {3, false, ashfDefault}, {4, true, ashfFirst},   {5, false, ashfFirst}};
    for (const auto &r : kRefs) {
      TKDNHeadersFooters *set = r.Header ? headers : footers;
      TKDNLogDocEditor *sub = r.Type == ashfEven ? set->Even() : r.Type == ashfFirst ? set->First() : set->Default_();
      const TOwn &story = own[s][r.Slot];
      if (!story.Has || !sub) continue;
      TKDNSEPHdrFtr ref;
      ref.Header = r.Header;
      ref.Type = ref.SetType = r.Type;
      // The document's headers and footers hold the first section's story of each kind that has
      // one; another section's own is a story of its own.
      if (story.From != from[r.Slot]) SectionStory(ref, story.From, story.To);
      sep->FHdrFtrs.push_back(ref);
    }
  }
}

void TKDNReadDOC::SectionStory(TKDNSEPHdrFtr &ARef, int32_t AFrom, int32_t ATo) {
  // The story is made as a header or footer of its kind would be, then taken from the set that
  // made it.
  TKDNHeadersFooters set(FDoc, ARef.Header ? aldtHeader : aldtFooter);
  TKDNLogDocEditor *sub = ARef.Type == ashfFirst  ? set.AddFirst()
                          : ARef.Type == ashfEven ? set.AddEven()
                                                  : set.AddDefault();
  sub->Paras()->Clear();
  struct TKept {
    bool &Flag;
    ~TKept() { Flag = false; }
  } kept{FKeptStory};
  FKeptStory = true;
  BuildStory(AFrom, ATo, sub->Paras(), nullptr, false, &FHeaderMarks);
  // A story is at least one paragraph.
  if (sub->Paras()->Count() == 0) sub->Paras()->AppendPara();
  // A DOCX save writes the story as a part of its own, as it writes the document's headers (with
  // its drawings, fields and tables).
  std::unique_ptr<TKDNLogDocEditor> &slot = ARef.Type == ashfFirst  ? set.FFirst
                                            : ARef.Type == ashfEven ? set.FEven
                                                                    : set.FDefault;
  ARef.Story = std::shared_ptr<TKDNLogDocEditor>(slot.release());
}

namespace {

// A table row holds no more cells than this.
constexpr size_t kMaxRowCells = 63;

// A cell's borders from their stored form (line width in eighths of a point, type, colour index,
// space): none where the type is 0 or the border is unset (all bits on).
void CellBorders(TKDNTableCell *ACell, const std::array<uint32_t, 4> &ABrc) {
  std::unique_ptr<TKDNDocPropBorders> borders;
  for (size_t side = 0; side < 4; ++side) {
    const uint32_t brc = ABrc[side];
    const uint8_t width = brc & 0xFF, type = brc >> 8 & 0xFF, ico = brc >> 16 & 0xFF;
    if (brc == 0xFFFFFFFF || type == 0) continue;
    if (!borders) borders = std::make_unique<TKDNDocPropBorders>();
    TKDNDocPropBorder *b = side == 0   ? borders->AddTop()
                           : side == 1 ? borders->AddLeft()
                           : side == 2 ? borders->AddBottom()
                                       : borders->AddRight();
    const uint32_t color = IcoColor(ico);
    const double points = type >= 64 ? width : width > 1 ? width / 8.0 : 0.25;
    b->SetVals(points, color == 0xFF000000 ? 0 : color, BrcStyle(type), brc >> 24 & 0x1F);
  }
  if (borders) ACell->Props()->FBorders = std::move(borders);
}

}  // namespace

// A floating table's place in the model, from its row's position codes: across from the column
// (0), the margin (1) or the page (2), down from the margin (0), the page (1) or the paragraph (2);
// places below 1 across are left (0), centre (-4), right (-8), inside (-12), outside (-16), and
// down, below 0, top (-4), centre (-8), bottom (-12), inside (-16), outside (-20).
void TKDNReadDOC::FloatTable(TKDNTAPX *ATAPX, const TTablePlace::TFloat &AFloat) {
  TTAPXFloating *fl = ATAPX->CreateFloating();
  constexpr int32_t kText = 0, kMargin = 1, kPage = 2;
  // The column's places by default across, the paragraph's down.
  fl->FHorzAnchor = AFloat.HorzFrom == 1 ? kMargin : AFloat.HorzFrom == 2 ? kPage : kText;
  fl->FVertAnchor = AFloat.VertFrom == 0 ? kMargin : AFloat.VertFrom == 1 ? kPage : kText;
  if (AFloat.X <= 0 && AFloat.X >= -16 && AFloat.X % 4 == 0)
    fl->FTblpXSpec = -AFloat.X / 4;  // left, centre, right, inside, outside
  else
    fl->FTblpX = AFloat.X;
  if (AFloat.Y < 0 && AFloat.Y >= -20 && AFloat.Y % 4 == 0)
    fl->FTblpYSpec = -AFloat.Y / 4;  // top, centre, bottom, inside, outside
  else
    fl->FTblpY = AFloat.Y;
  fl->FLeftFromText = std::max(AFloat.FromLeft, 0);
  fl->FRightFromText = std::max(AFloat.FromRight, 0);
  fl->FTopFromText = std::max(AFloat.FromTop, 0);
  fl->FBottomFromText = std::max(AFloat.FromBottom, 0);
}

std::vector<TKDNReadDOC::TTablePlace> TKDNReadDOC::TablePlaces(int32_t AFrom, int32_t ATo) const {
  // Each paragraph mark of the story with what its properties say of its table.
  struct TMarkInfo {
    int32_t Cp;
    bool CellMark;   // the mark is a cell's (7), not a carriage return
    uint32_t Depth;  // the nesting of its table; 0: in none
    bool RowEnd;
    bool Defined;  // it gives its row's cells
    std::vector<double> Widths;
    std::array<double, 4> Margins;
    double Left;
    std::vector<std::array<uint32_t, 4>> Borders;
    // The table's borders as stored: top, left, bottom, right, between rows, between cells.
    std::array<uint32_t, 6> TableBorders;
    std::vector<TTablePlace::TCellLook> Looks;
    double Height;
    bool ExactHeight;
    bool Header;
    int Align;  // the row's place across its area: 0 left, 1 centre, 2 right; -1 none given
    TTablePlace::TFloat Float;
    bool CantSplit;
    int Autofit;  // 1 the table fits its contents, 0 its widths are fixed; -1 none given (fixed)
  };
  std::vector<TMarkInfo> marks;
  auto readMark = [&](int32_t ACp, Char AChar, uint32_t AFc) {
    const TRange *papx = FindRange(FPapx, AFc);
    const uint8_t *sprms;
    size_t len;
    uint16_t istd;
    bool inTable = false, ttp = false, hasItap = false;
    uint32_t itap = 0;
    TMarkInfo m{ACp, AChar == 0x07, 0, false, false, {}, {-1, -1, -1, -1}, 0, {}, {}, {}, 0, false, false, -1, {},
                false, -1};
    // Shading and vertical merges and alignment given apart from the row's definition, which may
    // come after them: applied to its cells at the end. Shading: per cell, from the older codes
    // (colour indexes) and the newer (colours), the newer standing over the older.
    std::vector<uint32_t> shd80, shd;
    std::vector<std::pair<size_t, uint8_t>> vertMerges;
    // Cells from the first to before the second, and what they are given (an alignment, or the
    // direction of their text).
    struct TAlignRange {
      size_t From, To;
      uint8_t Value;
    };
    std::vector<TAlignRange> vertAligns, textFlows;
    auto visit = [&](uint16_t code, const uint8_t *op, size_t size) {
      switch (code) {
        case 0x2416:  // sprmPFInTable
          inTable = op[0] != 0;
          break;
        case 0x2417:  // sprmPFTtp
          ttp = op[0] != 0;
          break;
        case 0x6649:  // sprmPItap
          hasItap = true;
          itap = Get32(op);
          break;
        case 0xD608: {  // sprmTDefTable: the cell count, the cells' boundaries in twips, the cells
          const size_t n = size > 0 ? op[0] : 0;
          if (n == 0 || n > kMaxRowCells || 1 + 2 * (n + 1) > size) break;
          m.Defined = true;
          m.Left = static_cast<int16_t>(Get16(op + 1)) / 20.0;
          m.Widths.clear();
          for (size_t c = 0; c < n; ++c) {
            const int left = static_cast<int16_t>(Get16(op + 1 + 2 * c));
            const int right = static_cast<int16_t>(Get16(op + 3 + 2 * c));
            m.Widths.push_back((right - left) / 20.0);
          }
          // Then a record of 20 bytes a cell, as many as the operand holds: its four borders
          // from byte 4 on.
          m.Borders.clear();
          m.Looks.assign(n, TTablePlace::TCellLook{});
          for (size_t c = 0, at = 1 + 2 * (n + 1); c < n && at + 20 <= size; ++c, at += 20) {
            m.Borders.push_back({Get32(op + at + 4), Get32(op + at + 8), Get32(op + at + 12), Get32(op + at + 16)});
            // The cell's flags: bit 2 its text runs down (bit 3 with it: from the bottom up), bit 5
            // merged with the cell above, bit 6 (with 5) the first of such cells; bits 7 and 8 the
            // vertical alignment.
            const uint16_t tcgrf = Get16(op + at);
            m.Looks[c].TextFlow = tcgrf & 0x04 ? (tcgrf & 0x08 ? 2 : 1) : 0;
            m.Looks[c].VertMerge = static_cast<uint8_t>(tcgrf >> 5 & 3);
            m.Looks[c].VertAlign = static_cast<uint8_t>(tcgrf >> 7 & 3);
          }
          break;
        }
        case 0xD609:  // sprmTDefTableShd80: a colour index pattern of 2 bytes a cell
          shd80.clear();
          for (size_t at = 0; at + 2 <= size && shd80.size() < kMaxRowCells; at += 2) {
            const uint16_t v = Get16(op + at);
            shd80.push_back(ShadingColor(IcoColor(v & 0x1F), IcoColor(v >> 5 & 0x1F), v >> 10));
          }
          break;
        case 0xD612:  // sprmTDefTableShd: shading of 10 bytes a cell (foreground, background, pattern)
          shd.clear();
          for (size_t at = 0; at + 10 <= size && shd.size() < kMaxRowCells; at += 10)
            shd.push_back(ShadingColor(ColorRef(Get32(op + at)), ColorRef(Get32(op + at + 4)), Get16(op + at + 8)));
          break;
        case 0xD62B:  // sprmTVertMerge: a cell and its merge
          if (size >= 2) vertMerges.push_back({op[0], op[1]});
          break;
        case 0xD62C:  // sprmTVertAlign: the cells from the first to before the second, an alignment
          if (size >= 3) vertAligns.push_back({op[0], op[1], op[2]});
          break;
        case 0x7629:  // sprmTTextFlow: the cells from the first to before the second, the direction
          // of their text (16 bits): 1 from the top down (5 the same, its letters turned), 3 from
          // the bottom up; 0 and 4 across.
          if (size >= 4) {
            const uint16_t flow = Get16(op + 2);
            textFlows.push_back({op[0], op[1], static_cast<uint8_t>(flow == 1 || flow == 5 ? 1 : flow == 3 ? 2 : 0)});
          }
          break;
        case 0x5400:  // sprmTJc90: the row's alignment across its area (left, centre, right)
        case 0x548A:  // sprmTJc: the same, as newer files give it
          if (size >= 2 && Get16(op) <= 2) m.Align = Get16(op);
          break;
        case 0x360D:  // sprmTPc: what the places are measured from, vertically (bits 4-5), across (6-7)
          if (size >= 1) {
            m.Float.Floats = true;
            m.Float.VertFrom = op[0] >> 4 & 3;
            m.Float.HorzFrom = op[0] >> 6 & 3;
          }
          break;
        case 0x940E:  // sprmTDxaAbs: the place across
        case 0x940F:  // sprmTDyaAbs: the place down
          if (size >= 2) {
            m.Float.Floats = true;
            (code == 0x940E ? m.Float.X : m.Float.Y) = static_cast<int16_t>(Get16(op));
          }
          break;
        case 0x9410:  // sprmTDxaFromText: room kept from the text at the left
        case 0x941E:  // sprmTDxaFromTextRight
        case 0x9411:  // sprmTDyaFromText: room kept from the text above
        case 0x941F:  // sprmTDyaFromTextBottom
          if (size >= 2) {
            int &room = code == 0x9410   ? m.Float.FromLeft
                        : code == 0x941E ? m.Float.FromRight
                        : code == 0x9411 ? m.Float.FromTop
                                         : m.Float.FromBottom;
            room = std::max(0, static_cast<int>(static_cast<int16_t>(Get16(op))));
          }
          break;
        case 0x3404:  // sprmTTableHeader: a header row, repeated atop each page its table goes on to
          if (size >= 1) m.Header = op[0] != 0;
          break;
        case 0x3403:  // sprmTFCantSplit: the row is kept on one page
        case 0x3466:  // sprmTFCantSplit90
          if (size >= 1) m.CantSplit = op[0] != 0;
          break;
        case 0x3615:  // sprmTFAutofit: the columns fit their contents; 0: their widths are fixed
          if (size >= 1) m.Autofit = op[0] != 0 ? 1 : 0;
          break;
        case 0x9407: {  // sprmTDyaRowHeight: at least above 0, exactly below 0, in twips
          const int twips = static_cast<int16_t>(Get16(op));
          m.Height = std::abs(twips) / 20.0;
          m.ExactHeight = twips < 0;
          break;
        }
        case 0xD605:  // sprmTTableBorders80: six borders of 4 bytes
          if (size >= 24)
            for (size_t k = 0; k < 6; ++k) m.TableBorders[k] = Get32(op + 4 * k);
          break;
        case 0x9602:  // sprmTDxaGapHalf: the left and right margins of the cells
          m.Margins[0] = m.Margins[2] = std::max(0, static_cast<int>(static_cast<int16_t>(Get16(op)))) / 20.0;
          break;
        case 0xD634:  // sprmTCellPaddingDefault: the sides it names, in twips
          if (size >= 6 && op[3] == 3) {
            const double points = Get16(op + 4) / 20.0;
            // The bits name the top, left, bottom and right sides.
            constexpr int kSide[4] = {1, 0, 3, 2};
            for (int bit = 0; bit < 4; ++bit)
              if (op[2] & 1 << bit) m.Margins[static_cast<size_t>(kSide[bit])] = points;
          }
          break;
        default:
          break;
      }
    };
    if (papx && papx->Prop && PapxBody(papx->Prop, sprms, len, istd)) {
      ForEachSprm(sprms, len, [&](uint16_t code, const uint8_t *op, size_t size) {
        visit(code, op, size);
        // Properties too long for their page stand in the data stream: a length, then the codes.
        TKdMSWordStream *data = FStreams->DataStream();
        if (code == 0x6646 && data) {  // sprmPHugePapx
          const uint64_t at = Get32(op), size64 = static_cast<uint64_t>(data->Size());
          if (at + 2 > size64) return;
          const uint64_t cb = Get16(data->Memory() + at);
          if (at + 2 + cb > size64) return;
          ForEachSprm(data->Memory() + at + 2, static_cast<size_t>(cb), visit);
        }
      });
    }
    for (size_t c = 0; c < m.Looks.size(); ++c) {
      const uint32_t fill = c < shd.size() && shd[c] != KDN_NO_COLOR ? shd[c]
                            : c < shd80.size()                       ? shd80[c]
                                                                     : KDN_NO_COLOR;
      m.Looks[c].Fill = fill;
    }
    for (const auto &[itc, merge] : vertMerges)
      if (itc < m.Looks.size()) m.Looks[itc].VertMerge = merge & 3;
    for (const TAlignRange &r : vertAligns)
      for (size_t c = r.From; c < r.To && c < m.Looks.size(); ++c) m.Looks[c].VertAlign = r.Value & 3;
    for (const TAlignRange &r : textFlows)
      for (size_t c = r.From; c < r.To && c < m.Looks.size(); ++c) m.Looks[c].TextFlow = r.Value;
    m.Depth = hasItap ? itap : inTable ? 1u : 0u;
    if (inTable && m.Depth == 0) m.Depth = 1;
    m.RowEnd = ttp && m.Depth == 1;
    marks.push_back(std::move(m));
  };
  if (FTextChunks.size() >= 2) {
    // From the piece holding the first position (by halving: a story of a note is short, the
    // pieces may be many) to the one holding the last.
    auto first = std::upper_bound(FTextChunks.begin(), FTextChunks.end() - 1, AFrom,
                                  [](int32_t cp, const TKDNTextChunk &c) { return cp < c.CP; });
    if (first != FTextChunks.begin()) --first;
    for (size_t i = static_cast<size_t>(first - FTextChunks.begin());
         i + 1 < FTextChunks.size() && FTextChunks[i].CP < ATo; ++i) {
      const TKDNTextChunk &piece = FTextChunks[i];
      const int32_t from = std::max(AFrom, piece.CP), to = std::min(ATo, FTextChunks[i + 1].CP);
      for (int32_t cp = from; cp < to; ++cp) {
        const size_t k = static_cast<size_t>(cp - piece.CP);
        if (k >= piece.Text.size()) break;
        const Char c = piece.Text[k];
        if (c == 0x0D || c == 0x07)
          readMark(cp, c, piece.Offs + static_cast<uint32_t>(k) * (piece.Compressed ? 1 : 2));
        else if (c == 0x0C && FSectionEnds.count(cp))
          // A section's mark ends a paragraph outside any table: the rows of the next section
          // make a table of their own.
          marks.push_back(
              {cp, false, 0, false, false, {}, {-1, -1, -1, -1}, 0, {}, {}, {}, 0, false, false, -1, {}, false, -1});
      }
    }
  }
  // Rows: marks in a table up to the end of a row. A row stands when its end gives its cells, it
  // holds at least one cell and no more cells than given, its last mark before the end ends a cell
  // and its end stands alone; rows one after the other make one table.
  std::vector<TTablePlace> places;
  bool tableOpen = false;
  for (size_t i = 0; i < marks.size();) {
    if (marks[i].Depth == 0) {
      tableOpen = false;
      ++i;
      continue;
    }
    size_t j = i, cells = 0;
    while (j < marks.size() && marks[j].Depth > 0 && !marks[j].RowEnd) {
      if (marks[j].Depth == 1 && marks[j].CellMark) ++cells;
      ++j;
    }
    const bool closed = j < marks.size() && marks[j].RowEnd;
    const bool stands = closed && j > i && marks[j].Defined && cells >= 1 && cells <= marks[j].Widths.size() &&
                        marks[j - 1].Depth == 1 && marks[j - 1].CellMark && marks[j].Cp == marks[j - 1].Cp + 1;
    if (!stands) {
      tableOpen = false;
      i = closed ? j + 1 : j;
      continue;
    }
    for (size_t k = i; k < j; ++k) {
      TTablePlace place;
      place.Cp = marks[k].Cp;
      place.Kind = marks[k].Depth == 1 && marks[k].CellMark ? TTablePlace::kCellEnd : TTablePlace::kInCell;
      place.FirstOfRow = k == i;
      place.FirstOfTable = k == i && !tableOpen;
      places.push_back(std::move(place));
    }
    TTablePlace end;
    end.Cp = marks[j].Cp;
    end.Kind = TTablePlace::kRowEnd;
    end.Widths = std::move(marks[j].Widths);
    end.Margins = marks[j].Margins;
    end.Left = marks[j].Left;
    end.Borders = std::move(marks[j].Borders);
    end.TableBorders = marks[j].TableBorders;
    end.Looks = std::move(marks[j].Looks);
    end.Height = marks[j].Height;
    end.ExactHeight = marks[j].ExactHeight;
    end.Header = marks[j].Header;
    end.Align = marks[j].Align;
    end.Float = marks[j].Float;
    end.CantSplit = marks[j].CantSplit;
    end.Autofit = marks[j].Autofit;
    places.push_back(std::move(end));
    tableOpen = true;
    i = j + 1;
  }
  // A row's end is the table's last when no row of the same table follows it.
  for (size_t k = 0; k < places.size(); ++k)
    if (places[k].Kind == TTablePlace::kRowEnd)
      places[k].LastOfTable = k + 1 == places.size() || places[k + 1].FirstOfTable;
  return places;
}

void TKDNReadDOC::BuildStory(int32_t AFrom, int32_t ATo, TKDNLogParas *AParas, TKDNFootnoteItem *ANote, bool AEndnote,
                             const std::map<int32_t, TMark> *AMarks) {
  // A note without text still gets its paragraph with its mark.
  if ((ATo <= AFrom && !ANote) || FTextChunks.size() < 2) return;
  // One piece of a paragraph's content: text of one set of character properties, a tab, a break,
  // the mark of a note or comment, or a field whose value the layout computes (its instruction in
  // Instr, the result the file stored in Text).
  struct TSegment {
    enum TKind : uint8_t { kText, kTab, kLine, kPage, kColumn, kMark, kField, kPicture, kPoint } Kind;
    uint32_t Chpx;
    String Text;
    TMark Mark{};
    String Instr;
    double Width = 0, Height = 0;  // a picture's, in points
    TPoint Point{};
  };
  std::vector<TSegment> segments;
  // Paragraphs ended so far: a field's result that reaches into another paragraph stays text.
  size_t ended = 0;
  // Text joins the segment before it only from this one on: a field's result starts its own.
  size_t joinFrom = 0;
  // Per open field: its instruction while it is read, and where its result's segments start.
  struct TOpenField {
    bool InInstruction = true;
    String Instr;
    bool Live = false;  // a page number, page count or date, at the top level
    size_t ResultFrom = 0;
    size_t Para = 0;
  };
  std::vector<TOpenField> fields;
  const TRange *chpx = nullptr;
  // A note's first paragraph starts with the note's own mark (by which the notes' story finds
  // where each note begins; a note with a mark of its own has that character after it).
  bool noteMark = ANote != nullptr;
  // The tables: each mark's place in them (by position), and the table, row and cell being read.
  const std::vector<TTablePlace> places = TablePlaces(AFrom, ATo);
  size_t nextPlace = 0;
  TKDNTable *table = nullptr;
  TKDNTableRow *row = nullptr;
  TKDNTableCell *cell = nullptr;
  bool firstRow = true;  // the row being read is its table's first

  // The paragraph ended by the mark at ACp (-1: the text after the last mark).
  auto endPara = [&](const TRange *papx, int32_t ACp) {
    while (ACp >= 0 && nextPlace < places.size() && places[nextPlace].Cp < ACp) ++nextPlace;
    const TTablePlace *place =
        ACp >= 0 && nextPlace < places.size() && places[nextPlace].Cp == ACp ? &places[nextPlace] : nullptr;
    TKDNLogParas *into = AParas;
    if (place) {
      if (place->Kind == TTablePlace::kRowEnd) {
        // The row's end is no paragraph: it gives the row's cells their widths. A row may run into
        // the right margin, as the word processor sets it; one that would run past the page's edge
        // is narrowed to the text rather.
        double total = 0;
        for (double w : place->Widths) total += std::max(w, 0.0);
        const double room = FDoc->Width() - std::max(place->Left, 0.0);
        const double margin = FDoc->SEP() ? std::max(FDoc->SEP()->GetMargRight(), 0.0) : 0.0;
        const double scale = total > room + margin && room > 0 ? room / total : 1.0;
        for (int c = 0; row && c < row->Count() && static_cast<size_t>(c) < place->Widths.size(); ++c)
          if (place->Widths[static_cast<size_t>(c)] > 0)
            row->Cells(c)->SetWidth(place->Widths[static_cast<size_t>(c)] * scale);
        for (int c = 0; row && c < row->Count(); ++c) {
          // The cell's own borders, and where it gives none the table's: its outer edges on the
          // outer sides, those between rows and cells inside.
          std::array<uint32_t, 4> brc{};
          if (static_cast<size_t>(c) < place->Borders.size()) brc = place->Borders[static_cast<size_t>(c)];
          const std::array<uint32_t, 6> &t = place->TableBorders;
          const uint32_t fallback[4] = {firstRow ? t[0] : t[4], c == 0 ? t[1] : t[5], place->LastOfTable ? t[2] : t[4],
                                        c + 1 == row->Count() ? t[3] : t[5]};
          for (size_t side = 0; side < 4; ++side)
            if (brc[side] == 0 || brc[side] == 0xFFFFFFFF) brc[side] = fallback[side];
          CellBorders(row->Cells(c), brc);
          if (static_cast<size_t>(c) < place->Looks.size()) {
            const TTablePlace::TCellLook &look = place->Looks[static_cast<size_t>(c)];
            TKDNTableCell *cell = row->Cells(c);
            if (look.Fill != KDN_NO_COLOR) cell->SetFillColor(look.Fill);
            if (look.VertAlign <= 2) cell->SetAlignVert(static_cast<TKDNTableCellAlignVert>(look.VertAlign));
            if (look.TextFlow && cell->Props()) cell->Props()->FTextDirection = look.TextFlow;
            if (look.VertMerge == 3) {
              cell->SetMergedRoot(true);
            } else if (look.VertMerge == 1 && table && row->Index() > 0) {
              // It continues the merge of the cell above, as the last of it so far.
              TKDNTableRow *above = table->GetRows(row->Index() - 1);
              if (c < above->Count() && (above->Cells(c)->MergedRoot() || above->Cells(c)->Merged())) {
                cell->SetMerged(true);
                cell->SetMergedLast(true);
                above->Cells(c)->SetMergedLast(false);
              }
            }
          }
        }
        if (row && place->Height > 0) {
          row->SetAHeight(place->Height);
          row->SetExactHeight(place->ExactHeight);
        }
        if (row && place->Header) row->SetHeader(true);
        if (row && place->CantSplit) row->FCantSplit = true;
        // A table keeps its widths unless its first row says it fits its contents (older files
        // say nothing: their tables are all fixed); kept as a table read from DOCX keeps its layout.
        if (table && firstRow && place->Autofit != 1) table->TAPX()->FKeptXml += "<w:tblLayout w:type=\"fixed\"/>";
        // The table stands across its area as its first row says.
        if (table && firstRow && place->Align >= 0) {
          static constexpr TKDNPapTextAlign kAlign[] = {kdptaLeft, kdptaCenter, kdptaRight};
          table->TAPX()->SetAlignment(kAlign[place->Align]);
        }
        if (table && firstRow && place->Float.Floats) FloatTable(table->TAPX(), place->Float);
        firstRow = false;
        // The cells' margins, the table's in the model: none where the row gives none.
        if (table) {
          TKDNTAPX *tapx = table->TAPX();
          const std::array<double, 4> &m = place->Margins;
          tapx->SetCellMargLeft(std::max(m[0], 0.0));
          tapx->SetCellMargTop(std::max(m[1], 0.0));
          tapx->SetCellMargRight(std::max(m[2], 0.0));
          tapx->SetCellMargBottom(std::max(m[3], 0.0));
          // The row's first boundary is the edge of its first cell, whose text stands the cell's
          // margin further right; the table's indent is where that text stands (usually the margin
          // itself, the cell hanging left of it; left of the margin where the file starts it there,
          // but not past the page's edge).
          const double pageEdge = FDoc->SEP() ? -std::max(FDoc->SEP()->GetMargLeft(), 0.0) : 0.0;
          tapx->SetIndent(std::max(place->Left + std::max(m[0], 0.0), pageEdge));
        }
        row = nullptr;
        cell = nullptr;
        segments.clear();
        joinFrom = 0;
        ++ended;
        return;
      }
      if (place->FirstOfTable || !table) {
        table = AParas->AddTable();
        firstRow = true;
      }
      if (place->FirstOfRow || !row) {
        row = table->Rows()->Add();
        cell = nullptr;
      }
      if (!cell) cell = row->Add();
      into = cell->Paras();
    }
    TKDNLogPara *para = into->_Add();
    // The paragraph's style (the first when it names none), whose switches its runs may take.
    uint16_t istd = 0;
    if (papx && papx->Prop) {
      const uint8_t *sprms;
      size_t len;
      if (!PapxBody(papx->Prop, sprms, len, istd)) istd = 0;
      ReadPapx(para, papx->Prop);
    }
    if (istd < FStyleLists.size() && FStyleLists[istd].Kind == 1 && FStyleLists[istd].Model)
      para->AddPAPX()->SetStyle(static_cast<TKDNParaStyle *>(FStyleLists[istd].Model));
    // The mark's character properties (with its style's), which its list label and the height of
    // its line when it is empty take, and its tracked change (an inserted or deleted mark).
    TRMark markChange;
    if (ACp >= 0) {
      markChange =
          ReadCharProps([&] { return para->AddPAPX()->AddCHPX(FDoc->MasterCHP()); }, chpx ? chpx->Prop : 0, istd);
      if (TKDNPAPX *x = para->PAPX(); x && x->FCHPX && x->FCHPX->Count() == 0) x->FCHPX.reset();
    }
    if (noteMark) {
      noteMark = false;
      TKDNCharRunFootnote *mark = para->Runs()->AddFootnote();
      mark->MakeEndnote(AEndnote);
      mark->SetFootnote(ANote);
      ANote->SetFNotePara(para);
    }
    for (TSegment &s : segments) {
      TKDNCharRun *run;
      if (s.Kind == TSegment::kPoint) {
        MakePoint(para, s.Point);
        continue;
      }
      if (s.Kind == TSegment::kMark) {
        if (s.Mark.Kind == TMark::kComment) {
          MakeComment(para, s.Mark.Index);
          continue;
        }
        if (s.Mark.Kind == TMark::kTextBox) {
          MakeTextBox(para, s.Mark.Index);
          continue;
        }
        if (s.Mark.Kind == TMark::kArt || s.Mark.Kind == TMark::kHeaderArt) {
          MakeArt(para, s.Mark.Kind == TMark::kArt ? FSpaMom : FSpaHdr, s.Mark.Index);
          continue;
        }
        const bool endnote = s.Mark.Kind == TMark::kEndnote;
        TKDNCharRunFootnote *ref = para->Runs()->AddFootnoteRef();
        ref->MakeEndnote(endnote);
        ref->SetFootnote(MakeNote(endnote, s.Mark.Index));
        ref->FCustomMark = s.Mark.Own;
        run = ref;
      } else if (s.Kind == TSegment::kTab) {
        run = para->Runs()->AddTab();
      } else if (s.Kind == TSegment::kText) {
        run = para->Runs()->Add();
        run->SetText(std::move(s.Text));
      } else if (s.Kind == TSegment::kPicture) {
        // The picture itself is not read: an empty frame of its size stands where it stood, so
        // that the text around it is set as around the picture.
        auto frame = std::make_unique<TKDNGraphicRectangle>();
        frame->FFilled = false;
        frame->FStrokeColor = 0xC0C0C0;
        frame->FWidth = s.Width;
        frame->FHeight = s.Height;
        frame->FWrap = agowInLine;
        run = para->Runs()->AddGraphic(std::move(frame));
      } else if (s.Kind == TSegment::kField) {
        // The layout fills the value in for each page; until then it shows the stored result.
        run = para->Runs()->AddSimpleField(nullptr, CreateSimpleField(s.Instr).release(), true);
        if (!s.Text.empty()) run->SetText(std::move(s.Text));
      } else {
        run = para->Runs()->AddBreak(s.Kind == TSegment::kLine     ? acrbtLineBreak
                                     : s.Kind == TSegment::kColumn ? acrbtColumn
                                                                   : acrbtPageBreak);
      }
      ReadChpx(run, s.Chpx, istd);
    }
    if (para->Runs()->Count() == 0) para->Runs()->Add();
    // The mark's change after its runs', as the changes stand in the text.
    if (std::unique_ptr<TKDNRevisionData> revision = MakeRevision(markChange))
      para->SetMarkRevision(std::move(revision));
    if (place && place->Kind == TTablePlace::kCellEnd) cell = nullptr;
    segments.clear();
    joinFrom = 0;
    ++ended;
  };
  // A field of a kind the layout computes becomes one field run of its result, when the result is
  // plain text within the paragraph; any other field keeps its result as text.
  auto endField = [&](const TOpenField &AField, uint32_t props) {
    if (!AField.Live || AField.Para != ended || AField.ResultFrom > segments.size()) return;
    String shown;
    uint32_t chpx = props;
    for (size_t k = AField.ResultFrom; k < segments.size(); ++k) {
      if (segments[k].Kind != TSegment::kText) return;
      if (k == AField.ResultFrom) chpx = segments[k].Chpx;
      shown += segments[k].Text;
    }
    segments.resize(AField.ResultFrom);
    segments.push_back({TSegment::kField, chpx, std::move(shown), TMark{}, AField.Instr});
  };
  auto liveKind = [](const String &AInstr) {
    const String instr = Trim(AInstr);
    const TKDNSimpleFieldType kind = KDNFieldKeywordType(AnsiUpperCase(instr.substr(0, instr.find(u' '))));
    return kind == asftPage || kind == asftNumpages || kind == asftDate;
  };
  auto add = [&](TSegment::TKind kind, uint32_t props, Char c) {
    if (kind == TSegment::kText && segments.size() > joinFrom && segments.back().Kind == TSegment::kText &&
        segments.back().Chpx == props) {
      segments.back().Text += c;
    } else {
      segments.push_back({kind, props, kind == TSegment::kText ? String(1, c) : String(), TMark{}, String()});
    }
  };

  // The piece holding the first position, by halving.
  auto it = std::upper_bound(FTextChunks.begin(), FTextChunks.end() - 1, AFrom,
                             [](int32_t cp, const TKDNTextChunk &c) { return cp < c.CP; });
  if (it == FTextChunks.begin()) throw Exception(String(u"Text error"));
  size_t i = static_cast<size_t>(it - FTextChunks.begin()) - 1;
  // The beginnings and ends of ranges before the character at ACp; those after the story's last
  // character end in its last paragraph.
  auto points = [&](int32_t ACp) {
    for (auto [at, end] = FPoints.equal_range(ACp); at != end; ++at)
      segments.push_back({TSegment::kPoint, 0, String(), TMark{}, String(), 0, 0, at->second});
    if (ACp + 1 == ATo)
      for (auto [at, end] = FPoints.equal_range(ATo); at != end; ++at)
        if (at->second.Kind == TPoint::kBookmarkEnd || at->second.Kind == TPoint::kCommentEnd)
          segments.push_back({TSegment::kPoint, 0, String(), TMark{}, String(), 0, 0, at->second});
  };
  for (int32_t cp = AFrom; cp < ATo; ++cp) {
    if (!FPoints.empty() && !FKeptStory) points(cp);
    while (i + 1 < FTextChunks.size() && cp >= FTextChunks[i + 1].CP) ++i;
    if (i + 1 >= FTextChunks.size()) throw Exception(String(u"Text error"));
    const TKDNTextChunk &piece = FTextChunks[i];
    const size_t k = static_cast<size_t>(cp - piece.CP);
    if (k >= piece.Text.size()) throw Exception(String(u"Text error"));
    Char c = piece.Text[k];
    const uint32_t fc = piece.Offs + static_cast<uint32_t>(k) * (piece.Compressed ? 1 : 2);
    if (!chpx || fc < chpx->Start || fc >= chpx->End) chpx = FindRange(FChpx, fc);
    const uint32_t props = chpx ? chpx->Prop : 0;
    // A symbol stands in the text as "(", the character itself in its properties.
    if (c == 0x28 && props) c = SymbolChar(props, c);
    const bool instruction =
        std::find_if(fields.begin(), fields.end(), [](const TOpenField &f) { return f.InInstruction; }) != fields.end();
    switch (c) {
      case 0x0D:  // paragraph mark
      case 0x07:  // cell and row mark
        endPara(FindRange(FPapx, fc), cp);
        continue;
      case 0x0C:  // a section mark ends its paragraph and its section; any other is a page break
        if (auto section = FSectionEnds.find(cp); AParas == FDoc->Paras() && section != FSectionEnds.end()) {
          endPara(FindRange(FPapx, fc), cp);
          if (auto *para = dynamic_cast<TKDNLogPara *>(AParas->GetItems(AParas->Count() - 1)); para && !para->SEP())
            para->AddSEP(FDoc->SEP(), section->second.release(), astUndefined);
          continue;
        }
        break;
      case 0x13:  // a field begins: its instruction follows
        if (fields.size() < kMaxFieldDepth) fields.emplace_back();
        continue;
      case 0x14:  // the field's result follows
        if (!fields.empty() && fields.back().InInstruction) {
          TOpenField &f = fields.back();
          f.InInstruction = false;
          f.Live = fields.size() == 1 && liveKind(f.Instr);
          f.ResultFrom = segments.size();
          f.Para = ended;
          if (f.Live) joinFrom = segments.size();
        }
        continue;
      case 0x15:  // the field ends
        if (!fields.empty()) {
          TOpenField f = std::move(fields.back());
          fields.pop_back();
          // A field without a result shows nothing until the layout gives its value.
          if (f.InInstruction && fields.empty() && liveKind(f.Instr)) {
            f.Live = true;
            f.ResultFrom = segments.size();
            f.Para = ended;
          }
          endField(f, props);
        }
        continue;
      default:
        break;
    }
    if (instruction) {
      // Only the instruction of the field read now is kept; those of fields inside it go.
      if (fields.back().InInstruction && fields.size() == 1) fields.back().Instr += c;
      continue;
    }
    if (AMarks) {
      if (auto m = AMarks->find(cp); m != AMarks->end()) {
        // A note's reference that is not the auto-number character is the note's own mark: the
        // character is the mark's text, after the reference.
        TMark mark = m->second;
        mark.Own = c != 0x02 && (mark.Kind == TMark::kFootnote || mark.Kind == TMark::kEndnote);
        segments.push_back({TSegment::kMark, props, String(), mark, String()});
        if (!mark.Own) continue;
      }
    }
    if (c == 0x09)
      add(TSegment::kTab, props, c);
    else if (c == 0x0B)
      add(TSegment::kLine, props, c);
    else if (c == 0x0C || c == 0x0E) {
      // A break that is the last character of its paragraph's range stands for the paragraph's
      // mark too: the paragraph ends there, and the break begins the next one.
      if (const TRange *papx = FindRange(FPapx, fc); papx && fc + (piece.Compressed ? 1 : 2) == papx->End)
        endPara(papx, cp);
      add(c == 0x0C ? TSegment::kPage : TSegment::kColumn, props, c);
    } else if (c == 0x1E)
      add(TSegment::kText, props, 0x2011);  // non-breaking hyphen
    else if (c >= 0x20)
      add(TSegment::kText, props, c);
    else if (double w = 0, h = 0; c == 0x01 && props && PictureSize(props, w, h)) {
      FHoldsPictures = true;
      segments.push_back({TSegment::kPicture, props, String(), TMark{}, String(), w, h});
    } else if (c == 0x01 && props && !FHoldsPictures)
      FHoldsPictures = IsPictureMark(props);
    // Other control characters (object anchors, note marks, optional hyphens) go.
  }
  if (!segments.empty() || noteMark) endPara(nullptr, -1);
}

bool TKDNReadDOC::PapxBody(uint32_t AOffs, const uint8_t *&AData, size_t &ALen, uint16_t &AIstd) const {
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AOffs / kPage + 1) * kPage - 1;
  if (AOffs >= pageEnd) return false;
  const uint8_t *p = d->Memory() + AOffs;
  size_t len;
  size_t at = 1;
  if (p[0] != 0) {
    len = 2 * size_t{p[0]} - 1;
  } else {
    if (AOffs + 2 > pageEnd) return false;
    len = 2 * size_t{p[1]};
    at = 2;
  }
  if (AOffs + at + len > pageEnd || len < 2) return false;
  AIstd = Get16(p + at);
  AData = p + at + 2;
  ALen = len - 2;
  return true;
}

void TKDNReadDOC::ReadPapx(TKDNLogPara *APara, uint32_t AOffs) {
  const uint8_t *sprms;
  size_t len;
  uint16_t istd;
  if (!PapxBody(AOffs, sprms, len, istd)) return;
  int32_t ilfo = -1, ilvl = -1, jc80 = -1;
  bool bidi = false;
  // Which indents the paragraph's own codes give, above those of a list.
  bool ownLeft = false, ownFirst = false;
  // The tab stops its styles and its own codes set, in twips with their look (alignment in the
  // low three bits, leader in the next three): each list of changes deletes stops, then adds.
  struct TTab {
    int16_t Pos;
    uint8_t Look;
  };
  std::vector<TTab> tabs;
  bool tabsChanged = false;
  auto changeTabs = [&](const uint8_t *op, size_t size, bool AClose) {
    // Deleted positions (with, for the older code, a distance around each that deletes too), then
    // added positions and their looks.
    if (size < 1) return;
    const size_t del = op[0];
    size_t at = 1;
    const size_t delBytes = del * (AClose ? 4 : 2);
    if (at + delBytes + 1 > size) return;
    for (size_t k = 0; k < del; ++k) {
      const int pos = static_cast<int16_t>(Get16(op + at + 2 * k));
      const int close = AClose ? Get16(op + at + 2 * del + 2 * k) : 0;
      std::erase_if(tabs, [&](const TTab &t) { return std::abs(t.Pos - pos) <= std::max(close, 1); });
    }
    at += delBytes;
    const size_t add = op[at++];
    if (at + add * 3 > size) return;
    for (size_t k = 0; k < add; ++k) {
      const int16_t pos = static_cast<int16_t>(Get16(op + at + 2 * k));
      std::erase_if(tabs, [&](const TTab &t) { return std::abs(t.Pos - pos) <= 1; });
      tabs.push_back({pos, op[at + 2 * add + k]});
    }
    tabsChanged = true;
  };
  // The codes of its style (through the styles it is based on, the first base first), then its
  // own: a later one replaces what an earlier one gave.
  auto apply = [&](bool AOwn, uint16_t code, const uint8_t *op, size_t size) {
    auto papx = [&] { return APara->AddPAPX(); };
    switch (code) {
      case 0x2441:  // sprmPFBiDi
        bidi = op[0] != 0;
        break;
      case 0x460B:  // sprmPIlfo
        ilfo = Get16(op);
        break;
      case 0x260A:  // sprmPIlvl
        ilvl = op[0];
        break;
      case 0x2403:  // sprmPJc80
        jc80 = op[0];
        if (op[0] <= 2)
          papx()->SetAlignment(static_cast<TKDNPapTextAlign>(op[0]));
        else if (op[0] <= 5)
          papx()->SetAlignment(kdptaJustify);
        break;
      case 0x442D:  // sprmPShd80: the background colour index
        papx()->SetColor(IcoColor(Get16(op) >> 5 & 0x1F));
        break;
      case 0x6412: {  // sprmPDyaLine: a height in twips and whether it counts in lines of 240
        TKDNPAPX *x = papx();
        const int16_t dya = static_cast<int16_t>(Get16(op));
        const bool mult = Get16(op + 2) != 0;
        if (dya == 0 || (mult && dya == 240)) {
          // Single lines (and a height of 0, which no line can have): no spacing of its own.
          x->Remove(kdpiLineSpacing);
          x->Remove(kdpiLineSpacingType);
        } else if (mult) {
          x->SetLineSpacing(std::abs(dya) / 240.0);
          x->SetLineSpacingType(aplstMultiple);
        } else {
          // In lines of 240 twips, as every spacing is held: exactly below 0, at least above.
          x->SetLineSpacing(std::abs(dya) / 240.0);
          x->SetLineSpacingType(dya < 0 ? aplstExactly : aplstAtLeast);
        }
        break;
      }
      case 0x6425:  // sprmPBrcLeft80
        papx();
        break;
      case 0xC60D:  // sprmPChgTabsPapx
        changeTabs(op, size, false);
        break;
      case 0xC615:  // sprmPChgTabs
        changeTabs(op, size, true);
        break;
      case 0x2406:  // sprmPFKeepFollow: kept on the page of the paragraph or row after it
        papx()->SetAsBoolean(kdpiKeepNext, op[0] != 0);
        break;
      case 0x2407:  // sprmPFPageBreakBefore
        papx()->SetPageBreakBefore(op[0] != 0);
        break;
      case 0x2416:  // sprmPFInTable
      case 0x2417:  // sprmPFTtp
      case 0x6649:  // sprmPItap
      case 0x244B:  // sprmPFInnerTableCell
      case 0x244C:  // sprmPFInnerTtp
      case 0xD608:  // sprmTDefTable
        break;      // the paragraph's place in its table, which the story's tables take
      case 0x840E:  // sprmPDxaRight80
      case 0x845D:  // sprmPDxaRight
        papx()->SetIndentRight(static_cast<int16_t>(Get16(op)) / 20.0);
        break;
      case 0x840F:  // sprmPDxaLeft80
      case 0x845E:  // sprmPDxaLeft
        papx()->SetIndentLeft(static_cast<int16_t>(Get16(op)) / 20.0);
        ownLeft |= AOwn;
        break;
      case 0x8411:    // sprmPDxaLeft180
      case 0x8460: {  // sprmPDxaLeft1: the first line's indent, hanging below 0
        const double first = static_cast<int16_t>(Get16(op)) / 20.0;
        TKDNPAPX *x = papx();
        // The one replaces the other: a style's first-line indent under a paragraph's hanging one.
        x->Remove(kdpiIndentFirstLine);
        x->Remove(kdpiIndentHanging);
        if (first < 0)
          x->SetIndentHanging(-first);
        else
          x->SetIndentFirstLine(first);
        ownFirst |= AOwn;
        break;
      }
      case 0xA413:  // sprmPDyaBefore
        papx()->SetSpaceBefore(Get16(op) / 20.0);
        break;
      case 0xA414:  // sprmPDyaAfter
        papx()->SetSpaceAfter(Get16(op) / 20.0);
        break;
      case 0xC64D:  // sprmPShd: the background of the shading
        if (size >= 8) papx()->SetColor(ColorRef(Get32(op + 4)));
        break;
      case 0xC64E:  // sprmPBrcTop
      case 0xC64F:  // sprmPBrcLeft
      case 0xC650:  // sprmPBrcBottom
      case 0xC651:  // sprmPBrcRight
        if (size >= 8) {
          TKDNPAPX *x = papx();
          TKDNDocPropBorder *b = code == 0xC64E   ? x->AddBorderTop()
                                 : code == 0xC64F ? x->AddBorderLeft()
                                 : code == 0xC650 ? x->AddBorderBottom()
                                                  : x->AddBorderRight();
          DoBorder(b, op);
        }
        break;
      default:
        // Named as met in the paragraphs; a style's are not the paragraph's own.
        if (AOwn) AddUnknownSprm(code);
        break;
    }
  };
  std::array<uint16_t, 16> chain{};
  size_t n = 0;
  for (uint16_t s = istd; s < FStyleLists.size() && n < chain.size(); s = FStyleLists[s].Base) chain[n++] = s;
  while (n > 0) {
    const std::vector<uint8_t> &own = FStyleLists[chain[--n]].ParaSprms;
    ForEachSprm(own.data(), own.size(),
                [&](uint16_t code, const uint8_t *op, size_t size) { apply(false, code, op, size); });
  }
  ForEachSprm(sprms, len, [&](uint16_t code, const uint8_t *op, size_t size) { apply(true, code, op, size); });
  if (tabsChanged && !tabs.empty()) {
    std::stable_sort(tabs.begin(), tabs.end(), [](const TTab &a, const TTab &b) { return a.Pos < b.Pos; });
    TKDNTabStops *stops = APara->AddPAPX()->AddTabStops(FDoc->DOP());
    // Alignments: left, centre, right, decimal (a bar is no stop); leaders: none, dots, hyphens,
    // underscores, a heavy line, middle dots.
    static constexpr TKDNTabStopAlignment kAlign[] = {atsaLeft, atsaCenter, atsaRight, atsaDecimal};
    static constexpr TKDNTabStopLeader kLeader[] = {atslNone,       atslDot,   atslHyphen,
                                                    atslUnderscore, atslHeavy, atslMiddleDot};
    for (const TTab &t : tabs) {
      const unsigned jc = t.Look & 7, tlc = t.Look >> 3 & 7;
      if (jc >= std::size(kAlign)) continue;
      stops->Add(t.Pos / 20.0, kAlign[jc], tlc < std::size(kLeader) ? kLeader[tlc] : atslNone);
    }
  }
  if (bidi) {
    // A right-to-left paragraph: the stored alignment is the one seen on the page, the model's is
    // where its rows start.
    TKDNPAPX *x = APara->AddPAPX();
    x->FRTL = true;
    if (jc80 == 0 || jc80 == 2) x->SetAlignment(jc80 == 0 ? kdptaRight : kdptaLeft);
  }
  if (ilfo > 0)
    if (TKDNNumbering *level = ListLevel(static_cast<uint32_t>(ilfo), ilvl < 0 ? 0u : static_cast<uint32_t>(ilvl))) {
      TKDNPAPX *x = APara->AddPAPX();
      x->SetNumbering(level);
      // The list level's indents stand over those of the paragraph's style, under its own.
      if (!ownLeft) x->Remove(kdpiIndentLeft);
      if (!ownFirst) {
        x->Remove(kdpiIndentFirstLine);
        x->Remove(kdpiIndentHanging);
      }
    }
}

namespace {

// A level of a list as stored (LVL): its fixed part, paragraph and character properties and its
// label text, in which the characters at the places the fixed part names stand for the numbers of
// levels. Answers the bytes it takes, 0 when it does not fit AAvail.
template <typename TLevel>
size_t ReadLevel(const uint8_t *AData, size_t AAvail, TLevel &ALevel) {
  constexpr size_t kFixed = 28;
  if (AAvail < kFixed + 2) return 0;
  const size_t papx = AData[25], chpx = AData[24];
  size_t at = kFixed + papx + chpx;
  if (at + 2 > AAvail) return 0;
  const size_t cch = Get16(AData + at);
  at += 2;
  if (at + 2 * cch > AAvail) return 0;
  ALevel.Defined = true;
  ALevel.Start = static_cast<int32_t>(Get32(AData));
  ALevel.Nfc = AData[4];
  ALevel.Follow = AData[15];
  ForEachSprm(AData + kFixed, papx, [&](uint16_t code, const uint8_t *op, size_t) {
    switch (code) {
      case 0x840F:  // sprmPDxaLeft80
      case 0x845E:  // sprmPDxaLeft
        ALevel.IndentLeft = static_cast<int16_t>(Get16(op)) / 20.0;
        break;
      case 0x8411:  // sprmPDxaLeft180
      case 0x8460:  // sprmPDxaLeft1
        ALevel.IndentFirst = static_cast<int16_t>(Get16(op)) / 20.0;
        break;
      default:
        break;
    }
  });
  std::array<bool, 256> placeholder{};
  for (size_t j = 0; j < 9 && AData[6 + j]; ++j) placeholder[AData[6 + j] - 1u] = true;
  ALevel.Text.clear();
  for (size_t k = 0; k < cch; ++k) {
    Char c = static_cast<Char>(Get16(AData + at + 2 * k));
    if (k < placeholder.size() && placeholder[k] && c < 9) {
      ALevel.Text += u'%';
      ALevel.Text += static_cast<Char>(u'1' + c);
    } else {
      // The bullets of the symbol fonts, as the text shows them.
      if (c == 0xF0B7) c = 0x2022;
      if (c == 0xF0A7) c = 0x25AA;
      ALevel.Text += c;
    }
  }
  return at + 2 * cch;
}

}  // namespace

void TKDNReadDOC::ReadLists() {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  TKdMSWordStream *t = FStreams->TblStream();
  const uint64_t size = static_cast<uint64_t>(t->Size());
  // The lists (LSTF, 28 bytes each), then the levels of each: one for a simple list, else nine.
  if (f.lcbPlfLst() >= 2 && uint64_t{f.fcPlfLst()} + f.lcbPlfLst() <= size) {
    const uint8_t *p = t->Memory() + f.fcPlfLst();
    const size_t count = static_cast<size_t>(std::max<int16_t>(0, static_cast<int16_t>(Get16(p))));
    size_t levels = 2 + 28 * count;
    const size_t avail = static_cast<size_t>(size - f.fcPlfLst());
    for (size_t i = 0; i < count && 2 + 28 * (i + 1) <= avail; ++i) {
      const uint8_t *lstf = p + 2 + 28 * i;
      TDocList list;
      list.Lsid = Get32(lstf);
      const size_t n = (lstf[26] & 1) ? 1 : 9;
      for (size_t l = 0; l < n && levels < avail; ++l) {
        const size_t used = ReadLevel(p + levels, avail - levels, list.Levels[l]);
        if (used == 0) {
          levels = avail;
          break;
        }
        levels += used;
      }
      FLists.push_back(std::move(list));
    }
  }
  // The overrides (LFO, 16 bytes each), then for each its levels' new starts and formats.
  if (f.lcbPlfLfo() >= 4 && uint64_t{f.fcPlfLfo()} + f.lcbPlfLfo() <= size) {
    const uint8_t *p = t->Memory() + f.fcPlfLfo();
    const size_t avail = static_cast<size_t>(size - f.fcPlfLfo());
    const size_t count = std::min<size_t>(Get32(p), (avail - 4) / 16);
    size_t data = 4 + 16 * count;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t *lfo = p + 4 + 16 * i;
      TDocLfo o;
      o.Lsid = Get32(lfo);
      const size_t levels = lfo[12];
      // Each override's data: a position, then its levels.
      if (data + 4 > avail) break;
      data += 4;
      {
        for (size_t l = 0; l < levels && data + 8 <= avail; ++l) {
          const uint32_t flags = Get32(p + data + 4);
          const int32_t start = static_cast<int32_t>(Get32(p + data));
          data += 8;
          const size_t ilvl = flags & 0x0F;
          if (ilvl < 9 && (flags & 0x10)) o.StartAt[ilvl] = start;
          if (flags & 0x20) {
            // A level of its own, which starts anew where it says.
            TDocLevel own;
            const size_t used = ReadLevel(p + data, avail - data, own);
            if (used == 0) break;
            data += used;
            if (ilvl < 9) {
              o.StartAt[ilvl] = own.Start;
              o.Levels[ilvl] = std::move(own);
            }
          }
        }
      }
      FLfos.push_back(o);
    }
  }
}

namespace {

// The standard names of the built-in styles, by their built-in identifier: a file names them in
// its writer's language ("Überschrift 7" for "heading 7"); the identifier says which they are.
constexpr const char16_t *kBuiltInStyleNames[] = {
    u"Normal",
    u"heading 1",
    u"heading 2",
    u"heading 3",
    u"heading 4",
    u"heading 5",
    u"heading 6",
    u"heading 7",
    u"heading 8",
    u"heading 9",
    u"index 1",
    u"index 2",
    u"index 3",
    u"index 4",
    u"index 5",
    u"index 6",
    u"index 7",
    u"index 8",
    u"index 9",
    u"toc 1",
    u"toc 2",
    u"toc 3",
    u"toc 4",
    u"toc 5",
    u"toc 6",
    u"toc 7",
    u"toc 8",
    u"toc 9",
    u"Normal Indent",
    u"footnote text",
    u"annotation text",
    u"header",
    u"footer",
    u"index heading",
    u"caption",
    u"table of figures",
    u"envelope address",
    u"envelope return",
    u"footnote reference",
    u"annotation reference",
    u"line number",
    u"page number",
    u"endnote reference",
    u"endnote text",
    u"table of authorities",
    u"macro",
    u"toa heading",
    u"List",
    u"List Bullet",
    u"List Number",
    u"List 2",
    u"List 3",
    u"List 4",
    u"List 5",
    u"List Bullet 2",
    u"List Bullet 3",
    u"List Bullet 4",
    u"List Bullet 5",
    u"List Number 2",
    u"List Number 3",
    u"List Number 4",
    u"List Number 5",
    u"Title",
    u"Closing",
    u"Signature",
    u"Default Paragraph Font",
    u"Body Text",
    u"Body Text Indent",
    u"List Continue",
    u"List Continue 2",
    u"List Continue 3",
    u"List Continue 4",
    u"List Continue 5",
    u"Message Header",
    u"Subtitle",
    u"Salutation",
    u"Date",
    u"Body Text First Indent",
    u"Body Text First Indent 2",
    u"Note Heading",
    u"Body Text 2",
    u"Body Text 3",
    u"Body Text Indent 2",
    u"Body Text Indent 3",
    u"Block Text",
    u"Hyperlink",
    u"FollowedHyperlink",
    u"Strong",
    u"Emphasis",
    u"Document Map",
    u"Plain Text",
    u"E-mail Signature",
    u"HTML Top of Form",
    u"HTML Bottom of Form",
    u"Normal (Web)",
    u"HTML Acronym",
    u"HTML Address",
    u"HTML Cite",
    u"HTML Code",
    u"HTML Definition",
    u"HTML Keyboard",
    u"HTML Preformatted",
    u"HTML Sample",
    u"HTML Typewriter",
    u"HTML Variable",
    u"Normal Table",
    u"annotation subject",
    u"No List",
};

}  // namespace

void TKDNReadDOC::ReadStyles() {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  TKdMSWordStream *t = FStreams->TblStream();
  if (f.lcbStshf() < 4 || uint64_t{f.fcStshf()} + f.lcbStshf() > static_cast<uint64_t>(t->Size())) return;
  const uint8_t *p = t->Memory() + f.fcStshf();
  const size_t lcb = f.lcbStshf();
  const size_t cbStshi = Get16(p);
  if (2 + cbStshi > lcb || cbStshi < 4) return;
  const size_t count = Get16(p + 2), cbBase = Get16(p + 4);
  // The document's font where no style names one: the first of the header's standard fonts.
  if (cbStshi >= 14) FDefaultFtc = Get16(p + 2 + 12);
  size_t at = 2 + cbStshi;
  for (size_t i = 0; i < count && at + 2 <= lcb; ++i) {
    const size_t cbStd = Get16(p + at);
    at += 2;
    TStyleList style;
    if (cbStd >= cbBase && cbBase >= 10 && at + cbStd <= lcb) {
      const uint8_t *std = p + at;
      const unsigned stk = Get16(std + 2) & 0x0F;
      style.Sti = static_cast<uint16_t>(Get16(std) & 0x0FFF);
      style.Base = static_cast<uint16_t>(Get16(std + 2) >> 4);
      style.Kind = static_cast<uint8_t>(stk);
      // The name (a length, the text, a terminator), then the style's property lists, each at an
      // even place after its length: a paragraph style's paragraph properties (the style index,
      // then the property codes) and its character properties; a character style's character
      // properties.
      size_t k = cbBase;
      if (k + 2 <= cbStd) {
        const size_t cch = Get16(std + k);
        for (size_t c = 0; c < cch && k + 4 + 2 * c <= cbStd; ++c)
          style.Name.push_back(static_cast<Char>(Get16(std + k + 2 + 2 * c)));
        k += 2 + 2 * cch + 2;
      }
      const size_t lists = stk == 1 ? 2 : stk == 2 ? 1 : 0;
      for (size_t u = 0; u < lists; ++u) {
        k += k & 1;
        if (k + 2 > cbStd) break;
        const size_t cbUpx = Get16(std + k);
        if (k + 2 + cbUpx > cbStd) break;
        const uint8_t *upx = std + k + 2;
        if (stk == 1 && u == 0) {
          // After the style index, which a paragraph style's own properties repeat.
          if (cbUpx >= 2) style.ParaSprms.assign(upx + 2, upx + cbUpx);
        } else {
          ForEachSprm(upx, cbUpx, [&](uint16_t code, const uint8_t *op, size_t) {
            const auto t = std::find(std::begin(kToggleCodes), std::end(kToggleCodes), code);
            if (t != std::end(kToggleCodes)) style.Toggles[static_cast<size_t>(t - std::begin(kToggleCodes))] = op[0];
            if (code == 0x4A43) style.Hps = Get16(op);    // sprmCHps
            if (code == 0x4A61) style.HpsBi = Get16(op);  // sprmCHpsBi
            if (code == 0x4A4F) style.Ftc = Get16(op);    // sprmCRgFtc0
          });
        }
        k += 2 + cbUpx;
      }
    }
    FStyleLists.push_back(style);
    at += cbStd;
  }
}

void TKDNReadDOC::MakeStyles() {
  TKDNStyles *styles = FDoc->Styles();
  if (!styles) return;
  for (TStyleList &style : FStyleLists) {
    const String name =
        style.Sti < std::size(kBuiltInStyleNames) ? String(kBuiltInStyleNames[style.Sti]) : Trim(style.Name);
    if ((style.Kind != 1 && style.Kind != 2) || name.empty()) continue;
    const bool para = style.Kind == 1;
    TKDNStyle *model = styles->FindByName(name, para ? astPara : astCharRun);
    if (!model) model = para ? static_cast<TKDNStyle *>(styles->AddPara(name)) : styles->AddChar(name);
    if (!model) continue;
    // The file's style replaces one of the same name the editor has: what the file's style gives
    // stands in the paragraphs and runs themselves.
    if (para) {
      auto *ps = static_cast<TKDNParaStyle *>(model);
      ps->FPAPX = std::make_unique<TKDNPAPX>(FDoc->GetMasterPAP());
      ps->FCHPX.reset();
    } else {
      static_cast<TKDNCharStyle *>(model)->FCHPX.reset();
    }
    style.Model = model;
  }
  for (TStyleList &style : FStyleLists) {
    if (!style.Model || style.Base >= FStyleLists.size()) continue;
    TKDNStyle *base = FStyleLists[style.Base].Model;
    if (!base || base->Type_() != style.Model->Type_()) continue;
    // A base whose own chain leads back to the style would make a loop.
    bool loop = false;
    for (TKDNStyle *s = base; s && !loop; s = s->FBasedOn) loop = s == style.Model;
    if (!loop) style.Model->FBasedOn = base;
  }
}

TKDNNumbering *TKDNReadDOC::ListLevel(uint32_t AIlfo, uint32_t AIlvl) {
  if (AIlfo == 0 || AIlfo > FLfos.size() || AIlvl > 8) return nullptr;
  TDocLfo &lfo = FLfos[AIlfo - 1];
  if (!lfo.Model) {
    auto list = std::find_if(FLists.begin(), FLists.end(), [&](const TDocList &l) { return l.Lsid == lfo.Lsid; });
    if (list == FLists.end()) return nullptr;
    TKDNNumberings *numberings = FDoc->Numberings();
    int32_t id = 0;
    for (int i = 0; i < numberings->Count(); ++i) id = std::max(id, numberings->GetItems(i)->FId + 1);
    numberings->Add(id, 8);
    lfo.Model = numberings->FindList(id);
    if (!lfo.Model) return nullptr;
    for (int i = 0; i < lfo.Model->Count() && i < 9; ++i) {
      const size_t l = static_cast<size_t>(i);
      const TDocLevel &def = lfo.Levels[l].Defined ? lfo.Levels[l] : list->Levels[l];
      TKDNNumbering *level = lfo.Model->GetItems(i);
      level->FStyleEx = anstxNone;
      level->FAlign = kdptaLeft;
      level->FSuffix = def.Follow <= 2 ? def.Follow : 0;
      level->FStartVal = lfo.StartAt[l] >= 0 ? lfo.StartAt[l] : def.Start;
      level->FStyle = def.Defined ? KDNNumberingStyleOfNfc(def.Nfc) : anstNone;
      level->FText = def.Defined ? def.Text : String();
      level->FPAPX->SetIndentLeft(def.IndentLeft);
      if (def.IndentFirst < 0)
        level->FPAPX->SetIndentHanging(-def.IndentFirst);
      else
        level->FPAPX->SetIndentFirstLine(def.IndentFirst);
    }
    // Overrides of one list count on together, but one that gives its levels new starts counts
    // on its own from there.
    const bool restarts =
        std::any_of(lfo.StartAt.begin(), lfo.StartAt.end(), [](int32_t AStart) { return AStart >= 0; });
    for (const TDocLfo &other : FLfos) {
      if (restarts || &other == &lfo || other.Lsid != lfo.Lsid || !other.Model || other.Model->FCountsWithId >= 0)
        continue;
      lfo.Model->FCountsWithId = other.Model->FId;
      break;
    }
  }
  return AIlvl < static_cast<uint32_t>(lfo.Model->Count()) ? lfo.Model->GetItems(static_cast<int>(AIlvl)) : nullptr;
}

bool TKDNReadDOC::StyleToggle(uint16_t AIstd, size_t AToggle, bool &ASets) const {
  // The styles from this one down to the one it is first based on (a loop of bases ends early).
  std::array<uint16_t, 16> chain{};
  size_t n = 0;
  for (uint16_t s = AIstd; s < FStyleLists.size() && n < chain.size(); s = FStyleLists[s].Base) chain[n++] = s;
  bool on = false;
  ASets = false;
  while (n > 0) {
    const uint8_t op = FStyleLists[chain[--n]].Toggles[AToggle];
    if (op == 0 || op == 1 || op == 0x81) ASets = true;
    if (op == 0 || op == 1)
      on = op == 1;
    else if (op == 0x81)
      on = !on;
  }
  return on;
}

void TKDNReadDOC::StyleChars(uint16_t AIstd, int32_t &AHps, int32_t &AHpsBi, int32_t &AFtc) const {
  std::array<uint16_t, 16> chain{};
  size_t n = 0;
  for (uint16_t s = AIstd; s < FStyleLists.size() && n < chain.size(); s = FStyleLists[s].Base) chain[n++] = s;
  while (n > 0) {
    const TStyleList &style = FStyleLists[chain[--n]];
    if (style.Hps >= 0) AHps = style.Hps;
    if (style.HpsBi >= 0) AHpsBi = style.HpsBi;
    if (style.Ftc >= 0) AFtc = style.Ftc;
  }
}

void TKDNReadDOC::ReadChpx(TKDNCharRun *ARun, uint32_t AOffs, uint16_t AParaIstd) {
  const TRMark rmark = ReadCharProps([&] { return ARun->AddCHPX(); }, AOffs, AParaIstd);
  ARun->DeleteCHPXIfEmpty();
  // The run's character style by its name (what it gives the run stands in the run).
  size_t len = 0;
  if (const uint8_t *p = ChpxCodes(AOffs, len)) {
    ForEachSprm(p, len, [&](uint16_t code, const uint8_t *op, size_t) {
      if (code != 0x4A30) return;  // sprmCIstd
      const uint16_t istd = Get16(op);
      if (istd < FStyleLists.size() && FStyleLists[istd].Kind == 2 && FStyleLists[istd].Model)
        ARun->AddCHPX()->SetStyle(static_cast<TKDNCharStyle *>(FStyleLists[istd].Model));
    });
  }
  if (std::unique_ptr<TKDNRevisionData> revision = MakeRevision(rmark)) ARun->AddRevision(std::move(revision));
  // A tracked change of the run's look: by whom and when (the properties before it are not read).
  if (rmark.Formatted && FDoc->Revision()) {
    const String name = rmark.AuthorFmt < FRMarkAuthors.size() ? FRMarkAuthors[rmark.AuthorFmt] : String();
    std::unique_ptr<TKDNRevisionData> data =
        FDoc->Revision()->FileAdd(++FRevisionId, DttmDate(rmark.DateFmt), name, artFormatCHPX);
    if (auto *revision = dynamic_cast<TKDNRevisionDataCHPX *>(data.get())) {
      data.release();
      std::unique_ptr<TKDNRevisionDataCHPX> owned(revision);
      owned->AddCHPX(FDoc->MasterCHP());
      ARun->AddCHPX()->AddRevision(std::move(owned));
    }
  }
}

std::unique_ptr<TKDNRevisionData> TKDNReadDOC::MakeRevision(const TRMark &AMark) {
  if (!(AMark.Inserted || AMark.Deleted) || !FDoc->Revision()) return nullptr;
  // Inserted and then deleted is deleted: what a file deletes never shows as live text.
  const uint16_t author = AMark.Deleted ? AMark.AuthorDel : AMark.AuthorIns;
  const String name = author < FRMarkAuthors.size() ? FRMarkAuthors[author] : String();
  return FDoc->Revision()->FileAdd(++FRevisionId, DttmDate(AMark.Deleted ? AMark.DateDel : AMark.DateIns), name,
                                   AMark.Deleted ? artDelete : artInsert);
}

const uint8_t *TKDNReadDOC::ChpxCodes(uint32_t AOffs, size_t &ALen) const {
  ALen = 0;
  if (!AOffs) return nullptr;
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AOffs / kPage + 1) * kPage - 1;
  if (AOffs >= pageEnd || AOffs + 1u + d->Memory()[AOffs] > pageEnd) return nullptr;
  ALen = d->Memory()[AOffs];
  return d->Memory() + AOffs + 1;
}

TKDNReadDOC::TRMark TKDNReadDOC::ReadCharProps(const std::function<TKDNCHPX *()> &AAdd, uint32_t AOffs,
                                               uint16_t AParaIstd) const {
  static_assert(std::size(kToggleCodes) == kToggleCount);
  size_t len = 0;
  const uint8_t *p = ChpxCodes(AOffs, len);
  // The run's character style, whose switches stand over those of its paragraph's style.
  int32_t charIstd = -1;
  if (p)
    ForEachSprm(p, len, [&](uint16_t code, const uint8_t *op, size_t) {
      if (code == 0x4A30) charIstd = Get16(op);  // sprmCIstd
    });
  const bool paraStyle = AParaIstd < FStyleLists.size() && FStyleLists[AParaIstd].Kind == 1;
  const bool charStyle = charIstd >= 0 && static_cast<size_t>(charIstd) < FStyleLists.size() &&
                         FStyleLists[static_cast<size_t>(charIstd)].Kind == 2;
  // The value the styles give: the character style's where it sets one, else the paragraph
  // style's.
  auto styleValue = [&](size_t AToggle) {
    bool sets = false;
    if (charStyle) {
      const bool on = StyleToggle(static_cast<uint16_t>(charIstd), AToggle, sets);
      if (sets) return on;
    }
    return paraStyle && StyleToggle(AParaIstd, AToggle, sets);
  };
  auto setToggle = [&](size_t AToggle, bool AOn) {
    TKDNCHPX *x = AAdd();
    switch (kToggleCodes[AToggle]) {
      case 0x0835:
        x->SetBold(AOn);
        break;
      case 0x0836:
        x->SetItalic(AOn);
        break;
      case 0x0837:
        x->SetStrikeThrough(AOn);
        break;
      case 0x0838:
        x->SetOutline(AOn);
        break;
      case 0x0839:
        x->SetShadow(AOn);
        break;
      case 0x083A:
        x->SetSmallCaps(AOn);
        break;
      case 0x083B:
        x->SetAllCaps(AOn);
        break;
      case 0x083C:
        x->SetHidden(AOn);
        break;
      case 0x0854:
        x->SetEngrave(AOn);
        break;
      case 0x0858:
        x->SetEmboss(AOn);
        break;
      case 0x085C:
        x->SetBoldCs(AOn);
        break;
      case 0x085D:
        x->SetItalicCs(AOn);
        break;
      default:
        x->SetDoubleStrike(AOn);
        break;
    }
  };
  // What the styles give first (the model holds no styles of these files): the size, the font and
  // the switches they turn on; the run's own codes then change them.
  int32_t hps = -1, hpsBi = -1, ftc = FDefaultFtc;
  if (paraStyle) StyleChars(AParaIstd, hps, hpsBi, ftc);
  if (charStyle) StyleChars(static_cast<uint16_t>(charIstd), hps, hpsBi, ftc);
  if (hps > 0) AAdd()->SetSize(hps / 2.0);
  if (hpsBi > 0) AAdd()->SetSizeCs(hpsBi / 2.0);
  if (ftc >= 0)
    if (TKDNDocFont *font = FFonts->GetItems(ftc)) AAdd()->SetFontName(font->FxszFfn);
  for (size_t t = 0; t < kToggleCount; ++t)
    if (styleValue(t)) setToggle(t, true);
  // The tracked change the run belongs to: inserted, deleted, each with its author and date.
  bool inserted = false, deleted = false, formatted = false;
  uint16_t authorIns = 0, authorDel = 0, authorFmt = 0;
  uint32_t dateIns = 0, dateDel = 0, dateFmt = 0;
  if (p)
    ForEachSprm(p, len, [&](uint16_t code, const uint8_t *op, size_t size) {
      if (const auto t = std::find(std::begin(kToggleCodes), std::end(kToggleCodes), code);
          t != std::end(kToggleCodes)) {
        const size_t toggle = static_cast<size_t>(t - std::begin(kToggleCodes));
        setToggle(toggle, op[0] == 0x80 ? styleValue(toggle) : op[0] == 0x81 ? !styleValue(toggle) : op[0] != 0);
        return;
      }
      switch (code) {
        case 0x0800:  // sprmCFRMarkDel
          deleted = (op[0] & 1) != 0;
          break;
        case 0x0801:  // sprmCFRMarkIns
          inserted = (op[0] & 1) != 0;
          break;
        case 0x4804:  // sprmCIbstRMark
          authorIns = Get16(op);
          break;
        case 0x4863:  // sprmCIbstRMarkDel
          authorDel = Get16(op);
          break;
        case 0x6805:  // sprmCDttmRMark
          dateIns = Get32(op);
          break;
        case 0x6864:  // sprmCDttmRMarkDel
          dateDel = Get32(op);
          break;
        case 0xCA57:  // sprmCPropRMark90: the properties were changed, by whom and when
        case 0xCA89:  // sprmCPropRMark
          if (size >= 7 && (op[0] & 1) != 0) {
            formatted = true;
            authorFmt = Get16(op + 1);
            dateFmt = Get32(op + 3);
          }
          break;
        case 0x2A0C:  // sprmCHighlight: a colour index, 0 for none
          if (op[0] >= 1 && op[0] <= 16) AAdd()->SetHighlightColor(static_cast<TKDNHighlighColor>(op[0] - 1));
          break;
        case 0x2A3E: {  // sprmCKul
          bool known;
          TKDNChpUnderline u = KulUnderline(op[0], known);
          TKDNCHPX *x = AAdd();
          if (known) x->SetUnderline(u);
          break;
        }
        case 0x2A42:  // sprmCIco
          AAdd()->SetColor(IcoColor(op[0]));
          break;
        case 0x4A43:  // sprmCHps
          AAdd()->SetSize(Get16(op) / 2.0);
          break;
        case 0x4A61:  // sprmCHpsBi: the size of complex-script text
          AAdd()->SetSizeCs(Get16(op) / 2.0);
          break;
        case 0x085A:  // sprmCFBiDi: right-to-left text, set in the complex-script values
          AAdd()->SetRTL(op[0] != 0);
          break;
        case 0x2A48:  // sprmCIss: 0 on the line, 1 superscript, 2 subscript
          AAdd()->SetSubSuperscript(op[0] == 1   ? kdcssSuperscript
                                    : op[0] == 2 ? kdcssSubscript
                                                 : kdcssNone);
          break;
        case 0x4845:  // sprmCHpsPos: raised by half-points, lowered below 0
          AAdd()->SetPosition(static_cast<int16_t>(Get16(op)) / 2.0);
          break;
        case 0x4A4F: {  // sprmCRgFtc0: a font code beyond the table keeps the default font
          TKDNCHPX *x = AAdd();
          if (TKDNDocFont *font = FFonts->GetItems(Get16(op))) x->SetFontName(font->FxszFfn);
          break;
        }
        case 0x6A03:  // sprmCPicLocation
          AAdd();
          break;
        case 0x6A09: {  // sprmCSymbol: the symbol's font (its character is taken with the text)
          TKDNCHPX *x = AAdd();
          if (TKDNDocFont *font = FFonts->GetItems(Get16(op))) x->SetFontName(font->FxszFfn);
          break;
        }
        default:
          break;
      }
    });
  return {inserted, deleted, authorIns, authorDel, dateIns, dateDel, formatted, authorFmt, dateFmt};
}

bool TKDNReadDOC::PictureSize(uint32_t AChpx, double &AWidth, double &AHeight) const {
  TKdMSWordStream *d = FStreams->DocStream(), *data = FStreams->DataStream();
  const uint32_t pageEnd = (AChpx / kPage + 1) * kPage - 1;
  if (!data || AChpx >= pageEnd) return false;
  const uint8_t *p = d->Memory() + AChpx;
  const size_t len = p[0];
  if (AChpx + 1 + len > pageEnd) return false;
  int64_t at = -1;
  bool formData = false;
  ForEachSprm(p + 1, len, [&](uint16_t code, const uint8_t *op, size_t) {
    if (code == 0x6A03) at = Get32(op);         // sprmCPicLocation
    if (code == 0x0806) formData = op[0] != 0;  // sprmCFData: a form field's data, no picture
  });
  // The picture's header (PICF): its length, the header's (44 hex), then from byte 28 the size
  // it is shown at in twips and its scale in tenths of a per cent. (What follows them, once the
  // crops, later versions leave to the drawing's properties of the picture: not read.)
  constexpr size_t kPicf = 0x44;
  if (at < 0 || formData || static_cast<uint64_t>(at) + kPicf > static_cast<uint64_t>(data->Size())) return false;
  const uint8_t *picf = data->Memory() + at;
  if (Get32(picf) < kPicf || Get16(picf + 4) != kPicf) return false;
  auto side = [&](size_t AGoal, size_t AScale) {
    const int32_t goal = static_cast<int16_t>(Get16(picf + AGoal));
    const uint16_t scale = Get16(picf + AScale);
    return std::min(goal * (scale ? scale : 1000) / 1000.0 / 20.0, kMaxPoints);
  };
  AWidth = side(28, 32);
  AHeight = side(30, 34);
  return AWidth > 0 && AHeight > 0;
}

bool TKDNReadDOC::IsPictureMark(uint32_t AChpx) const {
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AChpx / kPage + 1) * kPage - 1;
  if (AChpx >= pageEnd) return false;
  const uint8_t *p = d->Memory() + AChpx;
  const size_t len = p[0];
  if (AChpx + 1 + len > pageEnd) return false;
  bool picture = false;
  ForEachSprm(p + 1, len, [&](uint16_t code, const uint8_t *, size_t) {
    if (code == 0x6A03) picture = true;  // sprmCPicLocation: where its picture is stored
  });
  return picture;
}

bool TKDNReadDOC::DrawingHoldsPictures() const {
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  TKdMSWordStream *t = FStreams->TblStream();
  const uint64_t fc = f.fcDggInfo(), lcb = f.lcbDggInfo();
  if (!lcb || fc + lcb > static_cast<uint64_t>(t->Size())) return false;
  // The drawing group's store of pictures: a record holding at least one entry.
  const uint8_t *at = t->Memory() + fc, *end = at + lcb;
  TArtRecord group, r;
  if (!NextArtRecord(at, end, group) || group.Type != kArtDggContainer) return false;
  at = group.Body;
  end = group.Body + group.Len;
  while (NextArtRecord(at, end, r))
    if (r.Type == kArtBStoreContainer && r.Len >= 8) return true;
  return false;
}

Char TKDNReadDOC::SymbolChar(uint32_t AChpx, Char AChar) const {
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AChpx / kPage + 1) * kPage - 1;
  if (AChpx >= pageEnd) return AChar;
  const uint8_t *p = d->Memory() + AChpx;
  const size_t len = p[0];
  if (AChpx + 1 + len > pageEnd) return AChar;
  Char symbol = AChar;
  ForEachSprm(p + 1, len, [&](uint16_t code, const uint8_t *op, size_t) {
    if (code == 0x6A09) symbol = static_cast<Char>(Get16(op + 2));
  });
  return symbol;
}

void TKDNReadDOC::DoBorder(TKDNDocPropBorder *ABorder, const uint8_t *ABrc) {
  const uint32_t color = ColorRef(Get32(ABrc));
  const uint8_t width = ABrc[4], type = ABrc[5];
  double points;
  if (type >= 64)
    points = width;
  else
    points = width > 1 ? width / 8.0 : 0.25;
  ABorder->SetVals(points, color, BrcStyle(type), ABrc[6] & 0x1F);
}

void TKDNReadDOC::AddUnknownSprm(uint16_t ACode) {
  std::string_view name = KDNSprmName(ACode);
  String s = name.empty() ? Format(u"%.4X", {static_cast<int32_t>(ACode)}) : String(name.begin(), name.end());
  if (std::find(FUnknownSprm.begin(), FUnknownSprm.end(), s) == FUnknownSprm.end()) FUnknownSprm.push_back(s);
}

}  // namespace kdn
