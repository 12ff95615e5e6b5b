#include "KDNReadDOC.h"

#include <algorithm>
#include <cstring>

#include "doc/KDNDOCStream.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr uint32_t kPage = 512;
// Fields nest no deeper than this; deeper starts are taken as plain characters to drop.
constexpr size_t kMaxFieldDepth = 64;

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

}  // namespace

TKDNReadDOC::TKDNReadDOC(TKDNLogDocEditor *ADoc)
    : FDoc(ADoc), FStreams(std::make_unique<TKdMSWordStreams>()), FFonts(std::make_unique<TKDNDocFonts>()) {}

TKDNReadDOC::~TKDNReadDOC() = default;

namespace {

// The editor leaves its update state however the load ends.
struct TUpdateGuard {
  TKDNLogDocEditor *Doc;
  bool Inherit;
  explicit TUpdateGuard(TKDNLogDocEditor *ADoc) : Doc(ADoc), Inherit(ADoc->MasterPAP()->FInheritPAPX) {
    Doc->Clear();
    Doc->BeginUpdate();
    Doc->MasterPAP()->FInheritPAPX = false;
  }
  ~TUpdateGuard() {
    Doc->MasterPAP()->FInheritPAPX = Inherit;
    Doc->EndUpdate();
  }
};

}  // namespace

void TKDNReadDOC::LoadFromFile(const String &AFilename) {
  const TKDNLoadBudget budget(AFilename);
  TUpdateGuard guard(FDoc);
  FStreams->OpenRead(AFilename);
  Load();
}

void TKDNReadDOC::LoadFromStream(TStream *AStream) {
  const TKDNLoadBudget budget;
  TUpdateGuard guard(FDoc);
  FStreams->OpenRead(AStream);
  Load();
}

void TKDNReadDOC::Load() {
  ReadFIB();
  FStreams->OpenTable((FFIB.FibBase.wFlags1 & kFibWhichTblStm) != 0);
  const TKDNDocFibRgFcLcb &f = FFIB.FibRgFcLcb;
  if (f.lcbSttbfffn() != 0) FFonts->Read(f.fcSttbfffn(), f.lcbSttbfffn(), FStreams->TblStream()->Stream());
  ReadClx();
  ReadText();
  ReadPlcBte(f.fcPlcfbteChpx(), f.lcbPlcfbteChpx(), false, FChpx);
  ReadPlcBte(f.fcPlcfbtePapx(), f.lcbPlcfbtePapx(), true, FPapx);
  BuildDoc();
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
    if (page + kPage > docSize) continue;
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

void TKDNReadDOC::BuildDoc() {
  // One piece of a paragraph's content: text of one set of character properties, a tab or a break.
  struct TSegment {
    enum TKind : uint8_t { kText, kTab, kLine, kPage } Kind;
    uint32_t Chpx;
    String Text;
  };
  std::vector<TSegment> segments;
  // Per open field: true while its instruction is read, false in its result.
  std::vector<bool> fields;
  size_t emitted = 0, consumed = 0;
  const TRange *chpx = nullptr;

  // The main text is the first ccpText characters.
  const size_t mainText = FFIB.FibRgLw.ccpText;
  FMainTextParas = 0;
  auto endPara = [&](const TRange *papx) {
    if (consumed <= mainText) ++FMainTextParas;
    TKDNLogPara *para = FDoc->Paras()->_Add();
    if (papx && papx->Prop) ReadPapx(para, papx->Prop);
    for (TSegment &s : segments) {
      TKDNCharRun *run;
      if (s.Kind == TSegment::kTab)
        run = para->Runs()->AddTab();
      else if (s.Kind == TSegment::kText)
        run = para->Runs()->Add();
      else
        run = para->Runs()->AddBreak(s.Kind == TSegment::kLine ? acrbtLineBreak : acrbtPageBreak);
      if (s.Kind == TSegment::kText) run->SetText(std::move(s.Text));
      if (s.Chpx) ReadChpx(run, s.Chpx);
    }
    if (para->Runs()->Count() == 0) para->Runs()->Add();
    segments.clear();
  };
  auto add = [&](TSegment::TKind kind, uint32_t props, Char c) {
    if (kind == TSegment::kText && !segments.empty() && segments.back().Kind == TSegment::kText &&
        segments.back().Chpx == props) {
      segments.back().Text += c;
    } else {
      segments.push_back({kind, props, kind == TSegment::kText ? String(1, c) : String()});
    }
  };

  for (size_t i = 0; i + 1 < FTextChunks.size(); ++i) {
    const TKDNTextChunk &piece = FTextChunks[i];
    const uint32_t step = piece.Compressed ? 1 : 2;
    for (size_t k = 0; k < piece.Text.size(); ++k) {
      ++consumed;
      const Char c = piece.Text[k];
      const uint32_t fc = piece.Offs + static_cast<uint32_t>(k) * step;
      if (!chpx || fc < chpx->Start || fc >= chpx->End) chpx = FindRange(FChpx, fc);
      const uint32_t props = chpx ? chpx->Prop : 0;
      const bool instruction = !fields.empty() && std::find(fields.begin(), fields.end(), true) != fields.end();
      switch (c) {
        case 0x0D:  // paragraph mark
        case 0x07:  // cell and row mark
          endPara(FindRange(FPapx, fc));
          ++emitted;
          continue;
        case 0x13:  // a field begins: its instruction follows
          if (fields.size() < kMaxFieldDepth) fields.push_back(true);
          ++emitted;
          continue;
        case 0x14:  // the field's result follows
          if (!fields.empty()) fields.back() = false;
          ++emitted;
          continue;
        case 0x15:  // the field ends
          if (!fields.empty()) fields.pop_back();
          ++emitted;
          continue;
        default:
          break;
      }
      ++emitted;
      if (instruction) continue;
      if (c == 0x09)
        add(TSegment::kTab, props, c);
      else if (c == 0x0B)
        add(TSegment::kLine, props, c);
      else if (c == 0x0C)
        add(TSegment::kPage, props, c);
      else if (c == 0x1E)
        add(TSegment::kText, props, 0x2011);  // non-breaking hyphen
      else if (c >= 0x20)
        add(TSegment::kText, props, c);
      // Other control characters (object anchors, note and comment marks, optional hyphens) go.
    }
  }
  if (!segments.empty()) endPara(nullptr);
  // Every character of every piece was taken, once.
  if (emitted != consumed || consumed != FText.size()) throw Exception(String(u"Text error"));
}

void TKDNReadDOC::ReadPapx(TKDNLogPara *APara, uint32_t AOffs) {
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AOffs / kPage + 1) * kPage - 1;
  if (AOffs >= pageEnd) return;
  const uint8_t *p = d->Memory() + AOffs;
  size_t len;
  size_t at = 1;
  if (p[0] != 0) {
    len = 2 * size_t{p[0]} - 1;
  } else {
    if (AOffs + 2 > pageEnd) return;
    len = 2 * size_t{p[1]};
    at = 2;
  }
  if (AOffs + at + len > pageEnd || len < 2) return;
  // The style index comes first and is not used.
  ForEachSprm(p + at + 2, len - 2, [&](uint16_t code, const uint8_t *op, size_t size) {
    auto papx = [&] { return APara->AddPAPX(); };
    switch (code) {
      case 0x2403:  // sprmPJc80
        if (op[0] <= 2)
          papx()->SetAlignment(static_cast<TKDNPapTextAlign>(op[0]));
        else if (op[0] <= 5)
          papx()->SetAlignment(kdptaJustify);
        break;
      case 0x442D:  // sprmPShd80: the background colour index
        papx()->SetColor(IcoColor(Get16(op) >> 5 & 0x1F));
        break;
      case 0x6412:  // sprmPDyaLine
      case 0x6425:  // sprmPBrcLeft80
        papx();
        break;
      case 0x840E:  // sprmPDxaRight80
        papx()->SetIndentRight(static_cast<int16_t>(Get16(op)) / 20.0);
        break;
      case 0x840F:  // sprmPDxaLeft80
        papx()->SetIndentLeft(static_cast<int16_t>(Get16(op)) / 20.0);
        break;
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
        AddUnknownSprm(code);
        break;
    }
  });
}

void TKDNReadDOC::ReadChpx(TKDNCharRun *ARun, uint32_t AOffs) {
  TKdMSWordStream *d = FStreams->DocStream();
  const uint32_t pageEnd = (AOffs / kPage + 1) * kPage - 1;
  if (AOffs >= pageEnd) return;
  const uint8_t *p = d->Memory() + AOffs;
  const size_t len = p[0];
  if (AOffs + 1 + len > pageEnd) return;
  ForEachSprm(p + 1, len, [&](uint16_t code, const uint8_t *op, size_t) {
    switch (code) {
      case 0x0835:  // sprmCFBold
        ARun->AddCHPX()->SetBold(op[0] != 0);
        break;
      case 0x2A3E: {  // sprmCKul
        bool known;
        TKDNChpUnderline u = KulUnderline(op[0], known);
        TKDNCHPX *x = ARun->AddCHPX();
        if (known) x->SetUnderline(u);
        break;
      }
      case 0x2A42:  // sprmCIco
        ARun->AddCHPX()->SetColor(IcoColor(op[0]));
        break;
      case 0x4A43:  // sprmCHps
        ARun->AddCHPX()->SetSize(Get16(op) / 2.0);
        break;
      case 0x4A4F: {  // sprmCRgFtc0: a font code beyond the table keeps the default font
        TKDNCHPX *x = ARun->AddCHPX();
        if (TKDNDocFont *font = FFonts->GetItems(Get16(op))) x->SetFontName(font->FxszFfn);
        break;
      }
      case 0x6A03:  // sprmCPicLocation
        ARun->AddCHPX();
        break;
      default:
        break;
    }
  });
  ARun->DeleteCHPXIfEmpty();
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
