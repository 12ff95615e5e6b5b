// The RTF reader's property keywords: characters, paragraphs, borders, tab stops, frames, page
// margins, paragraph ends and breaks, and tables with their nesting.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/KDNReadRTFPriv.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {
// The largest page side, in twips: no page, margin, indent or table edge reaches beyond it.
constexpr int32_t kRtfMostTwips = static_cast<int32_t>(KDN_PAGE_SIDE_MAX * 20);
// The largest font size, in half-points.
constexpr int32_t kRtfMostHalfPoints = 3276;
// Automatic spacing as the word processor gives it: 14 pt where web-page spacing is in force, else
// 5 pt.
double AutoSpace(const TKDNDOP *ADOP) {
  return ADOP && ADOP->FCollapseParaSpacing ? 14.0 : 5.0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Character and paragraph records
// ---------------------------------------------------------------------------------------------

bool TRtfReader::ApplyCharKeyword(TKDNCHPX *ACHP, TRtfIPROP AProp, int32_t AValue) {
  TKDNCHP *master = FDoc->GetMasterCHP();
  switch (AProp) {
    case ipropBold:
      ACHP->SetBold(AValue == 1);
      return true;
    case ipropItalic:
      ACHP->SetItalic(AValue == 1);
      return true;
    case ipropBoldCs:
      ACHP->SetBoldCs(AValue == 1);
      return true;
    case ipropItalicCs:
      ACHP->SetItalicCs(AValue == 1);
      return true;
    case ipropUnderline:
      ACHP->SetUnderline(AValue == 1 ? kdcuSingle : kdcuNone);
      return true;
    case ipropStrikeTrough:
      ACHP->SetStrikeThrough(AValue == 1);
      return true;
    case ipropDoubleStrike:
      ACHP->SetDoubleStrike(AValue != 0);
      return true;
    case ipropUlNone:
      ACHP->SetUnderline(kdcuNone);
      return true;
    case ipropCharClass:
      // The last of \rtlch and \ltrch before the text is its direction: writers give the other
      // direction's associated properties first.
      if (AValue == 3)
        ACHP->SetRTL(true);
      else if (AValue == 4)
        ACHP->Remove(kdciRTL);
      return AValue == 3 || AValue == 4;
    case ipropEmphasis: {
      // The model keeps an emphasis mark as a package's run gives it (w:em), where every writer
      // finds it.
      String kept = ACHP->Find(kdciKeptXml) >= 0 ? ACHP->GetAsString(kdciKeptXml) : String();
      if (const size_t at = kept.find(u"<w:em "); at != String::npos) {
        const size_t end = kept.find(u"/>", at);
        kept.erase(at, end == String::npos ? String::npos : end + 2 - at);
      }
      static constexpr const char16_t *marks[] = {u"dot", u"comma", u"circle", u"underDot"};
      if (AValue >= 1 && AValue <= 4) kept += String(u"<w:em w:val=\"") + marks[AValue - 1] + u"\"/>";
      if (kept.empty())
        ACHP->Remove(kdciKeptXml);
      else
        ACHP->SetAsString(kdciKeptXml, kept);
      return true;
    }
    case ipropULType:
      if (AValue >= 1 && AValue <= 16) ACHP->SetUnderline(static_cast<TKDNChpUnderline>(AValue + 1));
      return true;
    case ipropUlColor:
      ACHP->SetUnderlineColor(Color(AValue, master->FUnderlineColor));
      return true;
    case ipropFontSize:
    case ipropFontSizeCs: {
      // A size given is kept also where it is the master's: a style of the run may give another.
      // The largest a word processor sets is 1638 points.
      const bool complex = AProp == ipropFontSizeCs;
      int32_t half = AValue;
      if (half > kRtfMostHalfPoints) {
        WarnBounded(complex ? u"afs" : u"fs", AValue, kRtfMostHalfPoints);
        half = kRtfMostHalfPoints;
      }
      const double size = half / 2.0;
      if (size > 0 && complex)
        ACHP->SetSizeCs(size);
      else if (size > 0)
        ACHP->SetSize(size);
      else
        ACHP->Remove(complex ? kdciSizeCs : kdciSize);
      return true;
    }
    case ipropChCbPat:
      ACHP->SetFillColor(Color(AValue, master->FFillColor));
      return true;
    case ipropSub:
      ACHP->SetSubSuperscript(kdcssSubscript);
      return true;
    case ipropSuper:
      ACHP->SetSubSuperscript(kdcssSuperscript);
      return true;
    case ipropNoSuperSub:
      ACHP->SetSubSuperscript(kdcssNone);
      return true;
    case ipropUp:
    case ipropDown: {
      // Half-points, in double so that the largest parameter neither overflows nor wraps.
      const double points = std::clamp(AValue / 2.0, -KDN_CHP_POSITION_MAX, KDN_CHP_POSITION_MAX);
      if (points != AValue / 2.0)
        WarnBounded(AProp == ipropUp ? u"up" : u"dn", AValue, static_cast<int32_t>(points * 2));
      ACHP->SetPosition(AProp == ipropUp ? points : -points);
      return true;
    }
    case ipropForeColor:
      ACHP->SetColor(Color(AValue, master->FColor));
      return true;
    case ipropFontNum:
      ACHP->SetFontName(FFontTable->GetFont(AValue));
      // The font of double-byte text is the East-Asian face too.
      if (FCharClass == 2) ApplyScriptFont(ACHP, AValue, false);
      return true;
    case ipropAssocFont:
      // The associated font of double-byte text is the East-Asian face; after \rtlch, the face of
      // right-to-left and complex-script text. Of the single-byte classes it is the Latin face the
      // run names anyway.
      if (FCharClass == 2 || FCharClass == 3) ApplyScriptFont(ACHP, AValue, FCharClass == 3);
      return true;
    case ipropHidden:
      ACHP->SetHidden(AValue != 0);
      return true;
    case ipropEmboss:
      ACHP->SetEmboss(AValue != 0);
      return true;
    case ipropEngrave:
      ACHP->SetEngrave(AValue != 0);
      return true;
    case ipropOutline:
      ACHP->SetOutline(AValue != 0);
      return true;
    case ipropShadow:
      ACHP->SetShadow(AValue != 0);
      return true;
    case ipropAllCaps:
      ACHP->SetAllCaps(AValue != 0);
      return true;
    case ipropSmallCaps:
      ACHP->SetSmallCaps(AValue != 0);
      return true;
    case ipropHighlight: {
      // The highlight is one of a fixed set of colours: a colour of the table outside it is none.
      const uint32_t color = AValue > 0 ? Color(AValue, KDN_NO_COLOR) : KDN_NO_COLOR;
      const auto *found = std::find(std::begin(KDNHighlighColorVals), std::end(KDNHighlighColorVals), color);
      ACHP->SetHighlightColor(color == KDN_NO_COLOR || found == std::end(KDNHighlighColorVals)
                                  ? ahcNone
                                  : static_cast<TKDNHighlighColor>(found - std::begin(KDNHighlighColorVals)));
      return true;
    }
    default:
      return false;
  }
}

bool TRtfReader::ApplyParaKeyword(TKDNPAPX *APAP, TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropLeftInd:
      APAP->SetIndentLeft(AValue / 20.0);
      return true;
    case ipropRightInd:
      APAP->SetIndentRight(AValue / 20.0);
      return true;
    case ipropFirstInd:
      // A first-line indent and a hanging one exclude each other.
      if (AValue > 0) {
        APAP->SetIndentFirstLine(AValue / 20.0);
        APAP->Remove(kdpiIndentHanging);
      } else {
        APAP->SetIndentHanging(-(AValue / 20.0));
        APAP->Remove(kdpiIndentFirstLine);
      }
      return true;
    case ipropJust:
      APAP->SetAlignment(static_cast<TKDNPapTextAlign>(std::clamp(AValue, 0, 3)));
      if (AValue == 4) APAP->FDistributed = true;
      return true;
    case ipropRtlPar:
      APAP->FRTL = AValue != 0;
      return true;
    case ipropSpaceBefore:
    case ipropSpaceAfter: {
      // Automatic spacing is the word processor's whatever \sb and \sa say before or after it:
      // 14 pt where web-page spacing is in force (\htmautsp), else 5 pt, as a package's is.
      const uint8_t bit = AProp == ipropSpaceBefore ? 1 : 2;
      const uint8_t automatic = APAP->FAutoSpacing & bit;
      const double space = automatic ? AutoSpace(FDoc->DOP()) : AValue / 20.0;
      if (bit == 1)
        APAP->SetSpaceBefore(space);
      else
        APAP->SetSpaceAfter(space);
      APAP->FAutoSpacing |= automatic;
      return true;
    }
    case ipropSpaceBeforeAuto:
    case ipropSpaceAfterAuto: {
      const uint8_t bit = AProp == ipropSpaceBeforeAuto ? 1 : 2;
      if (AValue == 0) {
        APAP->FAutoSpacing &= static_cast<uint8_t>(~bit);
        return true;
      }
      // The one the word processor uses, whatever space the paragraph gave before.
      if (bit == 1)
        APAP->SetSpaceBefore(AutoSpace(FDoc->DOP()));
      else
        APAP->SetSpaceAfter(AutoSpace(FDoc->DOP()));
      APAP->FAutoSpacing |= bit;
      return true;
    }
    case ipropLineSpacing:
      // Twips (held, like every spacing, in lines of 240 twips): negative exactly, positive at
      // least, unless \slmult1 counts them as lines. \slmult may come before or after.
      if (AValue < 0) {
        APAP->SetLineSpacing(std::abs(static_cast<double>(AValue)) / 240.0);
        APAP->SetLineSpacingType(aplstExactly);
      } else if (AValue == 0) {
        // No spacing of its own (single lines), not lines of height 0.
        APAP->Remove(kdpiLineSpacing);
        APAP->Remove(kdpiLineSpacingType);
      } else {
        const bool multiple = APAP->Find(kdpiLineSpacingType) >= 0 && APAP->GetLineSpacingType() == aplstMultiple;
        APAP->SetLineSpacing(AValue / 240.0);
        APAP->SetLineSpacingType(multiple ? aplstMultiple : aplstAtLeast);
      }
      return true;
    case ipropSlMult: {
      const bool given = APAP->Find(kdpiLineSpacingType) >= 0;
      const TKDNPAPLineSpacingType type = APAP->GetLineSpacingType();
      if (AValue != 0) {
        if (!given || type != aplstExactly) APAP->SetLineSpacingType(aplstMultiple);
      } else if (given && type == aplstMultiple) {
        if (APAP->Find(kdpiLineSpacing) >= 0)
          APAP->SetLineSpacingType(aplstAtLeast);
        else
          APAP->Remove(kdpiLineSpacingType);
      }
      return true;
    }
    case ipropPageBreakBefore:
      APAP->SetPageBreakBefore(AValue != 0);
      return true;
    case ipropContextualSpace:
      APAP->SetContextualSpacing(AValue != 0);
      return true;
    case ipropKeepNext:
      APAP->SetAsBoolean(kdpiKeepNext, AValue != 0);
      return true;
    case ipropOutlineLevel:
      // Levels run 0 to 8; 9 and beyond are body text. Level 0 (a top-level heading) is the master
      // record's value too, which the setter would not store: it is stored as given.
      if (AValue >= 0) APAP->SetAsInteger(kdpiOutlineLevel, std::min(AValue, 9));
      return true;
    case ipropParaColor:
      APAP->SetColor(Color(AValue, APAP->GetColor()));
      return true;
    default:
      return false;
  }
}

void TRtfReader::EndDropCap(TKDNLogPara *APara) {
  if (APara && APara->Count() > 0) {
    TKDNParaFrame *frame = APara->Frame();
    if (!frame) {
      // A drop cap stands at its paragraph's start: it has no alignment of its own.
      frame = APara->AddFrame();
      frame->FXAlign = XSB_ABSENT_ENUM;
      frame->FYAlign = XSB_ABSENT_ENUM;
    }
    frame->FDropCap = FDropCap;
    if (FDropCapLines > 0) frame->FLines = FDropCapLines;
    // The letters of a numbered paragraph carry no label of their own.
    if (APara->PAPX()) APara->PAPX()->Remove(kdpiNumbering);
  }
  FDropCap = 0;
  FDropCapLines = 0;
  FDropCapDepth = -1;
}

namespace {

bool InList(const TKDNPAPX *APAPX) {
  if (APAPX->Has(kdpiNumbering)) return true;
  // A chain of bases is short; a loop in a broken sheet ends here.
  int depth = 0;
  for (const TKDNStyle *style = APAPX->GetStyle(); style && depth < 64; style = style->FBasedOn, ++depth)
    if (style->Type_() == astPara) {
      const TKDNPAPX *own = static_cast<const TKDNParaStyle *>(style)->FPAPX.get();
      if (own && own->Has(kdpiNumbering)) return true;
    }
  return false;
}

}  // namespace

void TRtfReader::StyleIndentsNotGiven(TKDNPAPX *APAPX) const {
  // A paragraph gives its indents in full: an indent of its style that its words leave out is
  // none. A list item's indents are its level's.
  if (!APAPX->GetStyle() || InList(APAPX)) return;
  TKDNParaData style;
  style.Reset(FDoc->GetMasterPAP());
  style.Apply(APAPX->GetStyle());
  const bool firstGiven = APAPX->Has(kdpiIndentFirstLine) || APAPX->Has(kdpiIndentHanging);
  const std::pair<TKDNPapId, double> indents[] = {{kdpiIndentLeft, style.FIndentLeft},
                                                  {kdpiIndentRight, style.FIndentRight},
                                                  {kdpiIndentFirstLine, style.FIndentFirstLine},
                                                  {kdpiIndentHanging, style.FIndentHanging}};
  for (const auto &[id, value] : indents) {
    const bool first = id == kdpiIndentFirstLine || id == kdpiIndentHanging;
    if (value != 0 && !(first ? firstGiven : APAPX->Has(id))) APAPX->SetAsFloat(id, 0);
  }
}

void TRtfReader::ApplyParaProps(TKDNLogPara *APara) {
  if (FPAP->Count() > 0 || FPAP->FRTL) {
    TKDNPAPX *papx = APara->AddPAPX();
    papx->Clear();
    papx->Assign(FPAP.get(), nullptr);
    // A copy leaves out an empty entry: the one that ends the style's list (\ls0) is kept.
    if (FPAP->Find(kdpiNumbering) >= 0 && !FPAP->GetNumbering()) papx->SetAsObject(kdpiNumbering, nullptr);
    papx->FRTL = FPAP->FRTL;
    StyleIndentsNotGiven(papx);
    // RTF aligns to the page's sides (\ql, RTF's default, at the left), the document to the
    // paragraph's start and end: a right-to-left paragraph starts on the right.
    if (papx->FRTL) {
      const TKDNPapTextAlign side = papx->GetStyleAlignment();
      papx->SetAlignment(side == kdptaLeft ? kdptaRight : side == kdptaRight ? kdptaLeft : side);
    }
  }
}

void TRtfReader::ApplyParaPropsGivenLate(TKDNLogPara *APara) {
  // Formatting given after the paragraph began is the paragraph's (not where a tracked change of its
  // formatting stands, which holds the look it had).
  if (FParaGivenLate && !FRev.ParaFormat) {
    if (APara->PAPX()) APara->PAPX()->Clear();
    ApplyParaProps(APara);
  }
  FParaGivenLate = false;
}

void TRtfReader::ApplyNewPara(TKDNLogPara *APara) {
  FParaGivenLate = false;
  ApplyParaProps(APara);
  MarkParaFormatRevision(APara);
  if (FFrame) {
    TKDNParaFrame *frame = APara->AddFrame();
    frame->FW = FFrame->FW;
    frame->FH = FFrame->FH;
    frame->FX = FFrame->FX;
    frame->FY = FFrame->FY;
    frame->FHAnchor = FFrame->FHAnchor;
    frame->FVAnchor = FFrame->FVAnchor;
    frame->FXAlign = FFrame->FXAlign;
    frame->FYAlign = FFrame->FYAlign;
    // A frame that names no wrap has text flow around it: RTF's words keep text off a frame only
    // when asked (\nowrap).
    constexpr int32_t kAround = 2;
    frame->FWrap = FFrameWrap.Wrap >= 0 ? FFrameWrap.Wrap : kAround;
    frame->FHSpace = FFrameWrap.HSpace;
    frame->FVSpace = FFrameWrap.VSpace;
  }
}

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

bool TRtfReader::DoFrame(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropFrameWrap:
      if (AValue >= 0 && AValue <= 5) FFrameWrap.Wrap = AValue;
      return true;
    case ipropFrameSpace:
      // The room on every side; a later word for one direction overrides it there.
      FFrameWrap.HSpace = FFrameWrap.VSpace = std::max(AValue, 0);
      return true;
    case ipropFrameSpaceX:
      FFrameWrap.HSpace = std::max(AValue, 0);
      return true;
    case ipropFrameSpaceY:
      FFrameWrap.VSpace = std::max(AValue, 0);
      return true;
    case ipropAbsH:
    case ipropAbsW:
    case ipropPhMrg:
    case ipropPhPg:
    case ipropPhCol:
    case ipropPosX:
    case ipropPosY:
    case ipropPvMrg:
    case ipropPvPg:
    case ipropPvPara:
    case ipropPosXAlign:
    case ipropPosYAlign:
      break;
    default:
      return false;
  }
  // Like the other paragraph keywords, the frame reaches the next paragraph that starts.
  // A new frame stands in the text and is placed from the page until its words say otherwise; a
  // later word keeps the anchors given before it (writers give them first).
  if (!FFrame) {
    FFrame = std::make_unique<TKDNParaFrame>();
    FFrame->FVAnchor = 0;
    FFrame->FHAnchor = 2;
    // No alignment until a word gives one: the frame stands where its position says (the frame
    // keeps alignments as the ordinals of a package's, and none as a package's absent value).
    FFrame->FXAlign = XSB_ABSENT_ENUM;
    FFrame->FYAlign = XSB_ABSENT_ENUM;
  }
  TKDNParaFrame *frame = FFrame.get();
  switch (AProp) {
    case ipropAbsH:
      frame->FH = AValue;
      break;
    case ipropAbsW:
      frame->FW = AValue;
      break;
    case ipropPhCol:
      frame->FHAnchor = 0;
      break;
    case ipropPhMrg:
      frame->FHAnchor = 1;
      break;
    case ipropPhPg:
      frame->FHAnchor = 2;
      break;
    case ipropPvPara:
      frame->FVAnchor = 0;
      break;
    case ipropPvMrg:
      frame->FVAnchor = 1;
      break;
    case ipropPvPg:
      frame->FVAnchor = 2;
      break;
    case ipropPosX:
      frame->FX = AValue;
      break;
    case ipropPosY:
      frame->FY = AValue;
      break;
    case ipropPosXAlign:
      frame->FXAlign = std::clamp(AValue, 0, 4);
      break;
    case ipropPosYAlign:
      frame->FYAlign = std::clamp(AValue, 0, 5);
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------

int TRtfReader::ApplyPropChange(TRtfIPROP AProp, int32_t AValue) {
  if (FRDS == rdsSkip) return 0;
  if (ApplyUnicodeKeyword(AProp, AValue)) return 0;
  if (FCurrDest && !FCurrDest->HasDocText()) {
    FCurrDest->ApplyKeyword(AProp, AValue);
    return 0;
  }
  AddText();
  TrackCodePage(AProp, AValue);
  if (ApplyParaKeyword(FPAP.get(), AProp, AValue)) {
    if (FS.CurrPara) FParaGivenLate = true;
    return 0;
  }
  if (ApplyCharKeyword(FCHP.get(), AProp, AValue)) return 0;
  if (ApplyPageKeyword(AProp, AValue)) {
    if (AProp != ipropSect) ++FSectionSaid;
    return 0;
  }
  if (ApplyBorderKeyword(AProp, AValue) || ApplyTabKeyword(AProp, AValue)) {
    // Borders and tab stops are paragraph formatting too.
    if (FS.CurrPara) FParaGivenLate = true;
    return 0;
  }
  if (ApplyTextKeyword(AProp, AValue)) return 0;
  int error = 0;
  if (ApplyTableKeyword(AProp, AValue, error)) return error;
  DoFrame(AProp, AValue);
  return 0;
}

void TRtfReader::ApplyScriptFont(TKDNCHPX *ACHP, int32_t AFont, bool AComplex) {
  const String name = FFontTable->GetFont(AFont);
  if (name.empty()) return;
  if (AComplex)
    ACHP->SetFontCs(name);
  else
    ACHP->SetEastAsia(name);
}

bool TRtfReader::ApplyUnicodeKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (AProp == ipropUnicodeSkip) {
    FUc = std::clamp(AValue, 0, 16);
    return true;
  }
  if (AProp != ipropUnicode) return false;
  // The character as a 16-bit code unit: negative values stand for units above 32767; a value
  // beyond 16 bits, which some writers give, is the character itself.
  if (AValue > 0xFFFF && AValue <= 0x10FFFF) {
    PrintChar(static_cast<Char>(0xD800 + ((AValue - 0x10000) >> 10)));
    PrintChar(static_cast<Char>(0xDC00 + ((AValue - 0x10000) & 0x3FF)));
  } else {
    PrintChar(static_cast<Char>(static_cast<uint16_t>(AValue)));
  }
  FSkipCount = FUc;
  return true;
}

// The words that decide which code page decodes the bytes of text; each also goes on to its
// other effect (a font's name, a document option).
void TRtfReader::TrackCodePage(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropAnsiCpg:
      if (AValue > 0 && IsCodePageSupported(static_cast<Cardinal>(AValue)))
        FAnsiCodePage = static_cast<Cardinal>(AValue);
      break;
    case ipropDefFont:
      FDefFont = AValue;
      break;
    case ipropFontNum:
      FCodeFont = AValue;
      break;
    case ipropAssocFont:
      // The associated font decodes the high-ANSI and double-byte characters that follow.
      if (FCharClass == 1 || FCharClass == 2) FCodeFont = AValue;
      break;
    case ipropCharClass:
      FCharClass = AValue;
      break;
    case ipropPlain:
      FCodeFont = FDefFont;
      FCharClass = 0;
      break;
    default:
      return;
  }
  UpdateCodePage();
}

void TRtfReader::UpdateCodePage() {
  const Cardinal font = FCodeFont >= 0 ? FFontTable->CodePage(FCodeFont) : 0;
  FDecoder.SetCodePage(font ? font : FAnsiCodePage);
}

bool TRtfReader::ApplyBorderKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropChBrdr:
      FCurrBorder = FCHP->AddBorder();
      return true;
    case ipropBrdrt:
      FCurrBorder = FPAP->AddBorderTop();
      FBoxBorder = nullptr;
      return true;
    case ipropBrdrb:
      FCurrBorder = FPAP->AddBorderBottom();
      FBoxBorder = nullptr;
      return true;
    case ipropBrdrl:
      FCurrBorder = FPAP->AddBorderLeft();
      FBoxBorder = nullptr;
      return true;
    case ipropBrdrr:
      FCurrBorder = FPAP->AddBorderRight();
      FBoxBorder = nullptr;
      return true;
    case ipropBox:
      // One border around the paragraph: the words that follow set all four sides.
      FPAP->AddBorderLeft();
      FPAP->AddBorderRight();
      FPAP->AddBorderBottom();
      FCurrBorder = FBoxBorder = FPAP->AddBorderTop();
      return true;
    case ipropBrdrStyle:
    case ipropBrdrW:
    case ipropBrdrCf:
    case ipropBrSp:
      if (!FCurrBorder) return true;
      ApplyBorderWord(FCurrBorder, AProp, AValue);
      if (FCurrBorder == FBoxBorder && FCurrBorder == FPAP->GetBorderTop())
        for (TKDNDocPropBorder *side : {FPAP->GetBorderLeft(), FPAP->GetBorderRight(), FPAP->GetBorderBottom()})
          if (side) ApplyBorderWord(side, AProp, AValue);
      return true;
    default:
      return false;
  }
}

void TRtfReader::ApplyBorderWord(TKDNDocPropBorder *ABorder, TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropBrdrStyle:
      // The style the word names; a word of a style the document has no line for draws a single one.
      ABorder->FStyle = AValue > stbNone && AValue <= stbInset ? static_cast<TST_Border>(AValue) : stbSingle;
      break;
    case ipropBrdrW:
      ABorder->FWidth = AValue / 20.0;
      break;
    case ipropBrdrCf:
      ABorder->FColor = Color(AValue, ABorder->FColor);
      break;
    case ipropBrSp:
      ABorder->SetSpace(AValue / 20.0);
      break;
    default:
      break;
  }
}

bool TRtfReader::ApplyTabKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropTx: {
      // Tab stops are paragraph properties: they reach the paragraph that starts next.
      TKDNTabStop *tab = FPAP->AddTabStops(FDoc->DOP())->Add(AValue / 20.0, atsaLeft, atslNone);
      if (FTabAlignment != atsaLeft) tab->FAlignment = FTabAlignment;
      if (FTabLeader != atslNone) tab->FLeader = FTabLeader;
      FTabAlignment = atsaLeft;
      FTabLeader = atslNone;
      return true;
    }
    case ipropTabAlign:
      if (AValue >= atsaLeft && AValue <= atsaDecimal) FTabAlignment = static_cast<TKDNTabStopAlignment>(AValue);
      return true;
    case ipropTabLeader:
      if (AValue >= atslDot && AValue <= atslHeavy) FTabLeader = static_cast<TKDNTabStopLeader>(AValue);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// The page and its sections
// ---------------------------------------------------------------------------------------------

int32_t TRtfReader::BoundedPageTwips(TRtfIPROP AProp, int32_t AValue) {
  // A page and its margins are no larger than the largest page a word processor sets.
  if (AValue <= kRtfMostTwips) return AValue;
  static constexpr std::pair<TRtfIPROP, const char16_t *> words[] = {
      {ipropPaperW, u"paperw"},      {ipropPaperH, u"paperh"},      {ipropMargL, u"margl"},
      {ipropMargR, u"margr"},        {ipropMargT, u"margt"},        {ipropMargB, u"margb"},
      {ipropSectPaperW, u"pgwsxn"},  {ipropSectPaperH, u"pghsxn"},  {ipropSectMargL, u"marglsxn"},
      {ipropSectMargR, u"margrsxn"}, {ipropSectMargT, u"margtsxn"}, {ipropSectMargB, u"margbsxn"}};
  for (const auto &[prop, word] : words)
    if (prop == AProp) {
      WarnBounded(word, AValue, kRtfMostTwips);
      return kRtfMostTwips;
    }
  return AValue;
}

bool TRtfReader::SectionsApply() const {
  return FModifyLayout && FWholeDocument && FStoryDepth == 0 && FDoc->SEP();
}

bool TRtfReader::ApplyPageKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropPaperW:
    case ipropPaperH:
    case ipropMargL:
    case ipropMargR:
    case ipropMargT:
    case ipropMargB:
    case ipropSectPaperW:
    case ipropSectPaperH:
    case ipropSectMargL:
    case ipropSectMargR:
    case ipropSectMargT:
    case ipropSectMargB:
    case ipropSectd:
    case ipropSectLandscape:
    case ipropCols:
    case ipropColsX:
    case ipropSbk:
    case ipropTitlePg:
    case ipropPgnFormat:
    case ipropPgnRestart:
    case ipropPgnStart:
    case ipropVertAlign:
    case ipropPgBrdrSide:
    case ipropPgBrdrOpt:
    case ipropLineMod:
    case ipropLineX:
    case ipropLineStart:
    case ipropLineRestart:
      break;
    case ipropSect:
      EndSection();
      return true;
    default:
      return false;
  }
  // A page border's words describe that border, not a paragraph's.
  if (AProp == ipropPgBrdrSide) {
    FCurrBorder = nullptr;
    FBoxBorder = nullptr;
  }
  // The page and section words of a note, header, footer, text box or field result are no part of
  // the body's sections.
  if (!SectionsApply() || FCurrDest) return true;
  TKDNSEP *sep = FDoc->SEP();
  const double v = BoundedPageTwips(AProp, AValue) / 20.0;
  // A page size is above 0 and a margin not below; other values keep what was there.
  auto size = [&](double &ADoc, double TKDNSEP::*AField, bool ASection) {
    if (AValue <= 0) return;
    if (!ASection) ADoc = v;
    if (ASection || !FSectd) sep->*AField = v;
  };
  auto margin = [&](double &ADoc, double TKDNSEP::*AField, bool ASection) {
    if (AValue < 0) return;
    if (!ASection) ADoc = v;
    if (ASection || !FSectd) sep->*AField = v;
  };
  switch (AProp) {
    case ipropPaperW:
    case ipropSectPaperW:
      size(FDocPage.Width, &TKDNSEP::FPageWidth, AProp == ipropSectPaperW);
      break;
    case ipropPaperH:
    case ipropSectPaperH:
      size(FDocPage.Height, &TKDNSEP::FPageHeight, AProp == ipropSectPaperH);
      break;
    case ipropMargL:
    case ipropSectMargL:
      margin(FDocPage.Left, &TKDNSEP::FMargLeft, AProp == ipropSectMargL);
      break;
    case ipropMargR:
    case ipropSectMargR:
      margin(FDocPage.Right, &TKDNSEP::FMargRight, AProp == ipropSectMargR);
      break;
    case ipropMargT:
    case ipropSectMargT:
      margin(FDocPage.Top, &TKDNSEP::FMargTop, AProp == ipropSectMargT);
      break;
    case ipropMargB:
    case ipropSectMargB:
      margin(FDocPage.Bottom, &TKDNSEP::FMargBottom, AProp == ipropSectMargB);
      break;
    case ipropSectd:
      // A section starts from the document's page, one column, a new page.
      FSectd = true;
      sep->FPageWidth = FDocPage.Width;
      sep->FPageHeight = FDocPage.Height;
      sep->FMargLeft = FDocPage.Left;
      sep->FMargRight = FDocPage.Right;
      sep->FMargTop = FDocPage.Top;
      sep->FMargBottom = FDocPage.Bottom;
      sep->FType = astUndefined;
      sep->FTitlePg = false;
      sep->ClearCols();
      FSectLandscape = false;
      FColCount = 1;
      FColSpace = 36;
      FPgnFormat = -1;
      FPgnRestart = false;
      FPgnStart = 1;
      FVertAlign = 0;
      for (TKDNDocPropBorder &border : FPageBorders) border.Clear();
      FPageBorderOpt = 0;
      FLineMod = 0;
      FLineX = -1;
      FLineStart = 1;
      FLineRestart = 1;
      break;
    case ipropPgBrdrSide:
      if (AValue >= 0 && AValue < static_cast<int32_t>(FPageBorders.size()))
        FCurrBorder = &FPageBorders[static_cast<size_t>(AValue)];
      break;
    case ipropPgBrdrOpt:
      FPageBorderOpt = AValue;
      break;
    case ipropLineMod:
      FLineMod = std::clamp(AValue, 0, 100);
      break;
    case ipropLineX:
      FLineX = std::clamp(AValue, 0, kRtfMostTwips);
      break;
    case ipropLineStart:
      FLineStart = std::clamp(AValue, 1, 32767);
      break;
    case ipropLineRestart:
      FLineRestart = std::clamp(AValue, 0, 2);
      break;
    case ipropPgnFormat:
      FPgnFormat = std::clamp(AValue, 0, 4);
      break;
    case ipropPgnRestart:
      FPgnRestart = AValue != 0;
      break;
    case ipropPgnStart:
      FPgnStart = std::clamp(AValue, 0, 32767);
      break;
    case ipropVertAlign:
      FVertAlign = std::clamp(AValue, 0, 3);
      break;
    case ipropSectLandscape:
      FSectLandscape = AValue != 0;
      break;
    case ipropTitlePg:
      sep->FTitlePg = AValue != 0;
      break;
    case ipropCols:
      FColCount = std::clamp(AValue, 1, 64);
      break;
    case ipropColsX:
      if (AValue >= 0) FColSpace = v;
      break;
    case ipropSbk: {
      static constexpr TKDNSEPType KBreaks[] = {astContinous, astNextColumn, astEvenPage, astOddPage, astNextPage};
      if (AValue >= 0 && AValue <= 4) sep->FType = KBreaks[AValue];
      break;
    }
    default:
      break;
  }
  return true;
}

namespace {

// AXml without its elements of that name (empty, or holding others: a section's page borders).
void DropKeptElement(std::string &AXml, std::string_view AName) {
  const std::string open = "<w:" + std::string(AName);
  const std::string close = "</w:" + std::string(AName) + ">";
  for (size_t at = AXml.find(open); at != std::string::npos; at = AXml.find(open, at)) {
    const char after = at + open.size() < AXml.size() ? AXml[at + open.size()] : '\0';
    if (after != ' ' && after != '/' && after != '>') {
      at += open.size();
      continue;
    }
    const size_t tagEnd = AXml.find('>', at);
    if (tagEnd == std::string::npos) return;
    size_t end = tagEnd + 1;
    if (AXml[tagEnd - 1] != '/') {
      const size_t closing = AXml.find(close, tagEnd);
      if (closing == std::string::npos) return;
      end = closing + close.size();
    }
    AXml.erase(at, end - at);
  }
}

// A package's page borders of a section: the sides set (top, left, bottom, right), their options
// as \pgbrdropt gives them.
std::string PageBordersXml(const std::array<TKDNDocPropBorder, 4> &ABorders, int32_t AOptions) {
  static constexpr const char *sides[] = {"top", "left", "bottom", "right"};
  std::string sidesXml;
  for (size_t i = 0; i < ABorders.size(); ++i) {
    const TKDNDocPropBorder &border = ABorders[i];
    const std::string_view style = RtfBorderXmlName(border.FStyle);
    if (border.FStyle <= stbNone || style.empty()) continue;
    char color[8] = "auto";
    if (border.FColor != 0 && border.FColor != KDN_NO_COLOR)
      std::snprintf(color, sizeof(color), "%06X", static_cast<unsigned>(border.FColor & 0xFFFFFF));
    // Widths in eighths of a point, the space in whole points, as a package holds them.
    sidesXml += std::string("<w:") + sides[i] + " w:val=\"" + std::string(style) + "\" w:sz=\"" +
                std::to_string(std::clamp<int64_t>(Round(border.FWidth * 8), 0, 96)) + "\" w:space=\"" +
                std::to_string(std::clamp<int64_t>(Round(border.GetSpace()), 0, 31)) + "\" w:color=\"" + color + "\"/>";
  }
  if (sidesXml.empty()) return std::string();
  static constexpr const char *display[] = {"allPages", "firstPage", "notFirstPage"};
  std::string xml = "<w:pgBorders";
  if ((AOptions & 32) != 0) xml += " w:offsetFrom=\"page\"";
  if ((AOptions & 7) >= 1 && (AOptions & 7) <= 2) xml += std::string(" w:display=\"") + display[AOptions & 7] + "\"";
  if ((AOptions & 24) != 0) xml += " w:zOrder=\"back\"";
  return xml + ">" + sidesXml + "</w:pgBorders>";
}

}  // namespace

void TRtfReader::CompleteSection() {
  TKDNSEP *sep = FDoc->SEP();
  // The text ended with a section: the last section, whose setup followed, has its one empty
  // paragraph (its pages and headers are not lost).
  if (FSectionEnded && FS.Paras && FS.Paras->Count() > 0)
    if (auto *last = dynamic_cast<TKDNLogPara *>(FS.Paras->GetItems(FS.Paras->Count() - 1)); last && last->SEP())
      GetPara();
  // A section after the first that has headers or footers of its own names them, with those of
  // the sections before it that it goes on with.
  if (!FSectionHdrFtrs.empty()) {
    sep->FHdrFtrsRead = true;
    sep->FHdrFtrs = FSectionHdrFtrs;
  }
  // Where even pages show their own, the document's set (the first section's) that has a header or
  // footer for other pages but none for even ones shows none there: an empty one stands in.
  if (FFacingPages)
    for (TKDNHeadersFooters *set : {FDoc->Headers(), FDoc->Footers()})
      if (set && !set->Even() && (set->Default_() || set->First()))
        if (TKDNLogDocEditor *even = set->AddEven()) {
          even->Paras()->Clear();
          even->Paras()->AppendPara();
        }
  if (FSectLandscape) sep->SetLandscape(true);
  sep->AddCols(FColCount, FColSpace);
  // Page numbers and the text's vertical alignment are kept with the section as a package holds
  // them, so that every save gives them back.
  DropKeptElement(sep->FKeptXml, "pgNumType");
  DropKeptElement(sep->FKeptXml, "vAlign");
  static constexpr const char *formats[] = {"decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter"};
  if (FPgnFormat > 0 || FPgnRestart) {
    sep->FKeptXml += "<w:pgNumType";
    if (FPgnFormat > 0) sep->FKeptXml += std::string(" w:fmt=\"") + formats[FPgnFormat] + "\"";
    if (FPgnRestart) sep->FKeptXml += " w:start=\"" + std::to_string(FPgnStart) + "\"";
    sep->FKeptXml += "/>";
  }
  static constexpr const char *aligns[] = {"top", "center", "bottom", "both"};
  if (FVertAlign > 0) sep->FKeptXml += std::string("<w:vAlign w:val=\"") + aligns[FVertAlign] + "\"/>";
  // So are page borders and line numbers (a package's first line number counts from 0).
  DropKeptElement(sep->FKeptXml, "pgBorders");
  DropKeptElement(sep->FKeptXml, "lnNumType");
  sep->FKeptXml += PageBordersXml(FPageBorders, FPageBorderOpt);
  if (FLineMod > 0) {
    static constexpr const char *restarts[] = {"newSection", "newPage", "continuous"};
    sep->FKeptXml += "<w:lnNumType w:countBy=\"" + std::to_string(FLineMod) + "\"";
    if (FLineStart > 1) sep->FKeptXml += " w:start=\"" + std::to_string(FLineStart - 1) + "\"";
    if (FLineX >= 0) sep->FKeptXml += " w:distance=\"" + std::to_string(FLineX) + "\"";
    sep->FKeptXml += std::string(" w:restart=\"") + restarts[FLineRestart] + "\"/>";
  }
}

void TRtfReader::EndSection() {
  // A section end ends its paragraph too; after a paragraph end it ends that paragraph's section.
  if (FInTable) {
    FInTable = false;
    FNesting = 1;
  }
  // Sections are the body's: inside a note, header, footer, text box or field result a section end
  // ends only the paragraph there (a note's text may not have begun yet).
  if (FStoryDepth > 0 || FCurrDest) {
    GetPara()->SetPilcrow(true);
    FS.CurrPara = nullptr;
    return;
  }
  TKDNLogPara *para = FS.CurrPara;
  if (!para && !FS.FreshList && FS.Paras->Count() > 0)
    para = dynamic_cast<TKDNLogPara *>(FS.Paras->GetItems(FS.Paras->Count() - 1));
  // Two section ends in a row make a section of one empty paragraph.
  if (!para || (para->SEP() && para != FS.CurrPara)) para = GetPara();
  para->SetPilcrow(true);
  FS.CurrPara = nullptr;
  if (!SectionsApply()) return;
  CompleteSection();
  FSectionEnded = true;
  std::unique_ptr<TKDNSEP> own = FDoc->SEP()->Clone();
  own->FMasterSEP = FDoc->SEP();
  para->AddSEP(FDoc->SEP(), own.release(), astUndefined);
  FSectionSaidAtEnd = FSectionSaid;
}

// ---------------------------------------------------------------------------------------------
// Paragraph ends, breaks, lists and character styles
// ---------------------------------------------------------------------------------------------

bool TRtfReader::ApplyTextKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropObject:
      ++FObjects;
      return true;
    case ipropPar: {
      TKDNLogPara *para = GetPara();
      para->SetPilcrow(true);
      ApplyParaPropsGivenLate(para);
      // The mark's own tracked insertion or deletion: the change words in force at it.
      if (std::unique_ptr<TKDNRevisionData> revision = RevisionInForce()) para->SetMarkRevision(std::move(revision));
      // A paragraph ended under \v has a hidden mark: wholly hidden, it leaves no empty line.
      if (FCHP->GetHidden()) para->AddPAPX()->AddCHPX(FCHP->FCHP)->SetHidden(true);
      FS.CurrPara = nullptr;
      // A framed paragraph with drop-cap words is the drop cap.
      if (FDropCap > 0) EndDropCap(para);
      return true;
    }
    case ipropDropCapT:
    case ipropDropCapLi:
      (AProp == ipropDropCapT ? FDropCap : FDropCapLines) = AValue;
      FDropCapDepth = FDepth;
      return true;
    case ipropPard:
      if (FS.CurrPara) FParaGivenLate = true;
      FDropCap = 0;
      FDropCapLines = 0;
      FDropCapDepth = -1;
      FPAP->Clear();
      FPAP->FRTL = false;
      FPAP->FDistributed = false;
      FPAP->FAutoSpacing = 0;
      // A row whose end (\row) has not come goes on: the paragraph a bare \pard starts between its
      // cells is the next cell's, as word processors read it.
      if (!FS.Row) {
        FInTable = false;
        FNesting = 1;
      }
      FFrame.reset();
      FFrameWrap = {};
      FCurrBorder = nullptr;
      FBoxBorder = nullptr;
      FLs = 0;
      FIlvl = 0;
      FListGiven = 0;
      FS.InheritPara = false;
      FRev.EndParaFormat();
      return true;
    case ipropPlain: {
      FCHP->Clear();
      FCurrBorder = nullptr;
      // The paragraph's formatting change is the paragraph's: \pard ends it.
      TRtfRevision kept;
      kept.ParaFormat = FRev.ParaFormat;
      kept.PrAuth = FRev.PrAuth;
      kept.PrDate = FRev.PrDate;
      kept.OldPara = std::move(FRev.OldPara);
      FRev = std::move(kept);
      return true;
    }
    case ipropLs:
      if (FS.CurrPara) FParaGivenLate = true;
      FLs = AValue;
      FListGiven |= 1;
      UpdateListNumbering();
      return true;
    case ipropIlvl:
      if (FS.CurrPara) FParaGivenLate = true;
      FIlvl = AValue;
      FListGiven |= 2;
      UpdateListNumbering();
      return true;
    case ipropCharStyle:
      if (auto it = FStyles.find(AValue); it != FStyles.end() && it->second->Type_() == astCharRun)
        FCHP->SetStyle(static_cast<TKDNCharStyle *>(it->second));
      return true;
    case ipropStyle:
      // The paragraph's style, which reaches the paragraph with its other properties.
      if (auto it = FStyles.find(AValue); it != FStyles.end() && it->second->Type_() == astPara) {
        if (FS.CurrPara) FParaGivenLate = true;
        FPAP->SetStyle(static_cast<TKDNParaStyle *>(it->second));
        // The paragraph's own list words count against the style's list.
        if (FListGiven) UpdateListNumbering();
      }
      return true;
    case ipropTab: {
      TKDNCharRun *run = GetPara()->Runs()->AddTab();
      if (FCHP->Count()) run->SetCHPX(FCHP.get());
      MarkRevision(run);
      return true;
    }
    case ipropLine:
    case ipropPage:
    case ipropColumnBreak: {
      // A row is not broken over pages where its text says so: a page break in a cell is none.
      if (AProp == ipropPage && FInTable) return true;
      // A break is as high as the text it ends.
      TKDNCharRun *run = GetPara()->Runs()->AddBreak(AProp == ipropLine   ? acrbtLineBreak
                                                     : AProp == ipropPage ? acrbtPageBreak
                                                                          : acrbtColumn);
      if (FCHP->Count()) run->SetCHPX(FCHP.get());
      MarkRevision(run);
      return true;
    }
    case ipropChPgn:
      // The page's number, which the layout fills in; in a field's result it is that result's text.
      if (FS.Field.RunType != acrtText) {
        FText.push_back(u'1');
      } else {
        TKDNCharRun *run = GetPara()->Runs()->AddSimpleField(FCHP->Count() ? FCHP.get() : nullptr,
                                                             CreateSimpleField(u"PAGE").release(), true);
        run->SetText(u"1");
        MarkRevision(run);
      }
      return true;
    case ipropNoteMark:
      // A note's mark in the text is raised and small as its words say: the mark the note that
      // follows makes takes them. Words that do not raise it leave it a mark as any other (raised
      // as notes' marks are).
      FMarkProps.reset();
      FNumberMark = true;
      if (FCHP->Assigned(kdciSubSuperscript) || FCHP->Assigned(kdciPosition)) {
        FMarkProps = NewCHPX();
        FMarkProps->Assign(FCHP.get(), nullptr);
      }
      return true;
    case ipropRevised:
      FRev.Ins = AValue != 0;
      return true;
    case ipropDeleted:
      FRev.Del = AValue != 0;
      return true;
    case ipropRevAuth:
      FRev.Auth = AValue;
      return true;
    case ipropRevAuthDel:
      FRev.AuthDel = AValue;
      return true;
    case ipropRevDttm:
      FRev.Dttm = AValue;
      return true;
    case ipropRevDttmDel:
      FRev.DttmDel = AValue;
      return true;
    case ipropCrAuth:
    case ipropCrDate:
      FRev.CharFormat = true;
      (AProp == ipropCrAuth ? FRev.CrAuth : FRev.CrDate) = AValue;
      return true;
    case ipropPrAuth:
    case ipropPrDate:
      FRev.ParaFormat = true;
      (AProp == ipropPrAuth ? FRev.PrAuth : FRev.PrDate) = AValue;
      return true;
    case ipropTrackChanges:
      if (FWholeDocument && FDoc->Revision()) FDoc->Revision()->SetTrackChanges(AValue != 0);
      return true;
    case ipropProtection:
      // The kind is the editing the protection still allows. It is enforced only once the text is
      // read: enforced now, it would refuse the text this reader adds.
      if (FWholeDocument && AValue >= 1 && AValue <= 4) {
        static constexpr TKDNDOPProtectionEditing kinds[] = {adpeReadOnly, adpeComments, adpeForms, adpeTrackChanges};
        FProtection = kinds[AValue - 1];
      }
      return true;
    case ipropHyphAuto:
      if (FWholeDocument && FDoc->DOP()) FDoc->DOP()->FAutoHyphenation = AValue != 0;
      return true;
    case ipropFtnRestart:
    case ipropAftnRestart:
      if (FWholeDocument && FDoc->DOP() && AValue >= 0 && AValue <= (AProp == ipropFtnRestart ? 2 : 1))
        FDoc->DOP()->FNoteRestart[AProp == ipropFtnRestart ? 0 : 1] = static_cast<TKDNDOP::TNoteRestart>(AValue);
      return true;
    case ipropStyleLock:
      if (FWholeDocument) FFormatLock = AValue != 0;
      return true;
    case ipropStyleLockEnforced:
      if (FWholeDocument) FFormatLockEnforced = AValue != 0;
      return true;
    case ipropProtStart:
      StartPermission(AValue);
      return true;
    case ipropProtEnd:
      EndPermission(AValue);
      return true;
    case ipropMirrorMargins:
      if (FWholeDocument && FDoc->DOP()) FDoc->DOP()->FMirrorMargins = AValue != 0;
      return true;
    case ipropFacingPages:
      if (FWholeDocument) FFacingPages = AValue != 0;
      return true;
    case ipropHtmlAutoSpacing:
      // As a package's settings that do not ask for the sum: all spacing collapses.
      if (FWholeDocument && FDoc->DOP())
        FDoc->DOP()->FCollapseParaSpacing = FDoc->DOP()->FCollapseAllParaSpacing = AValue != 0;
      return true;
    case ipropDefTab:
      // The document's default tab stops; a width of none or beyond a page's keeps the one there.
      if (FWholeDocument && FDoc->DOP() && AValue > 0 && AValue <= kRtfMostTwips)
        FDoc->DOP()->SetTabWidth(AValue / 20.0);
      return true;
    case ipropEndnote:
      if (FNoteToStart) FNoteToStart->FEndnote = AValue != 0;
      return true;
    case ipropNoteFormat:
    case ipropEndnoteFormat: {
      // Symbols have no kind of their own in the document: those notes count in arabic numbers.
      static constexpr TKDNNumberingStyleType KFormats[] = {anstDecimal,    anstLowerLetter, anstUpperLetter,
                                                            anstLowerRoman, anstUpperRoman,  anstDecimal};
      if (AValue >= 0 && AValue <= 5) FNoteFormat[AProp == ipropEndnoteFormat ? 1 : 0] = KFormats[AValue];
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Table keywords
// ---------------------------------------------------------------------------------------------

bool TRtfReader::ApplyTableKeyword(TRtfIPROP AProp, int32_t AValue, int &AError) {
  switch (AProp) {
    case ipropInTbl:
      FInTable = true;
      return true;
    case ipropITap:
      if (AValue > TKDNReadRTF::MaxTableDepth) {
        AError = ecTooDeep;
        return true;
      }
      FNesting = std::max(AValue, 0);
      FInTable = AValue > 0;
      return true;
    case ipropTRowD:
      FS.RowDef.Clear();
      FCurrBorder = nullptr;
      return true;
    case ipropCellX: {
      TRtfRowDef &def = FS.RowDef;
      // As written: a row whose edges run beyond any page is fitted to the text when it is made.
      def.Pending.CellX = AValue;
      def.Cells.emplace_back();
      def.Cells.back().Assign(def.Pending);
      def.Pending = TRtfCellDef();
      FCurrBorder = nullptr;
      return true;
    }
    case ipropClBrdrL:
      FCurrBorder = PendingCellBorders()->AddLeft();
      return true;
    case ipropClBrdrT:
      FCurrBorder = PendingCellBorders()->AddTop();
      return true;
    case ipropClBrdrR:
      FCurrBorder = PendingCellBorders()->AddRight();
      return true;
    case ipropClBrdrB:
      FCurrBorder = PendingCellBorders()->AddBottom();
      return true;
    case ipropClCbPat:
      FS.RowDef.Pending.Shading = AValue;
      return true;
    case ipropClPadLeft:
    case ipropClPadTop:
    case ipropClPadRight:
    case ipropClPadBottom:
      FS.RowDef.Pending.Pad[AProp - ipropClPadLeft] = std::clamp(AValue, 0, kRtfMostTwips);
      return true;
    case ipropClPadUnitLeft:
    case ipropClPadUnitTop:
    case ipropClPadUnitRight:
    case ipropClPadUnitBottom:
      FS.RowDef.Pending.PadUnit[AProp - ipropClPadUnitLeft] = AValue;
      return true;
    case ipropClShdRawNil:
      FS.RowDef.Pending.Shading = -1;
      return true;
    case ipropCellVAlign:
      FS.RowDef.Pending.VAlign = std::clamp(AValue, 0, 2);
      return true;
    case ipropClVMerge:
      FS.RowDef.Pending.VMerge = std::clamp(AValue, 0, 2);
      return true;
    case ipropClHMerge:
      FS.RowDef.Pending.HMerge = std::clamp(AValue, 0, 2);
      return true;
    case ipropClTextDir:
      FS.RowDef.Pending.TextDir = std::clamp(AValue, 0, 2);
      return true;
    case ipropTrKeep:
      FS.RowDef.Keep = AValue != 0;
      return true;
    case ipropTrAlign:
      FS.RowDef.Align = std::clamp(AValue, 0, 2);
      return true;
    case ipropTrAutofit:
      FS.RowDef.Autofit = AValue != 0;
      return true;
    case ipropTabPosX:
    case ipropTabPosY:
      FS.RowDef.Float.Floats = true;
      (AProp == ipropTabPosX ? FS.RowDef.Float.X : FS.RowDef.Float.Y) =
          std::clamp(AValue, -kRtfMostTwips, kRtfMostTwips);
      return true;
    case ipropTabHorzRel:
      FS.RowDef.Float.HorzRel = std::clamp(AValue, 0, 2);
      return true;
    case ipropTabVertRel:
      FS.RowDef.Float.VertRel = std::clamp(AValue, 0, 2);
      return true;
    case ipropTabXAlign:
      FS.RowDef.Float.Floats = true;
      FS.RowDef.Float.XAlign = std::clamp(AValue, 0, 4);
      return true;
    case ipropTabYAlign:
      FS.RowDef.Float.Floats = true;
      FS.RowDef.Float.YAlign = std::clamp(AValue, 0, 5);
      return true;
    case ipropTabDistLeft:
    case ipropTabDistRight:
    case ipropTabDistTop:
    case ipropTabDistBottom:
      FS.RowDef.Float.Dist[AProp - ipropTabDistLeft] = std::clamp(AValue, 0, kRtfMostTwips);
      return true;
    case ipropTabNoOverlap:
      FS.RowDef.Float.NoOverlap = AValue != 0;
      return true;
    case ipropTrRh: {
      // Negative: the row's whole height (exact); positive: its least height. No row is higher
      // than the highest page.
      int64_t h = std::abs(static_cast<int64_t>(AValue));
      if (h > kRtfMostTwips) {
        h = kRtfMostTwips;
        WarnBounded(u"trrh", AValue, AValue < 0 ? -kRtfMostTwips : kRtfMostTwips);
      }
      FS.RowDef.Height = static_cast<double>(h) / 20.0;
      FS.RowDef.Exact = AValue < 0;
      return true;
    }
    case ipropTrLeft:
      FS.RowDef.Left = std::clamp(AValue, -kRtfMostTwips, kRtfMostTwips);
      return true;
    case ipropTrGaph:
      FS.RowDef.Gap = std::clamp(AValue, 0, kRtfMostTwips);
      return true;
    case ipropTrWidthB:
      FS.RowDef.WidthB = std::clamp(AValue, 0, kRtfMostTwips);
      return true;
    case ipropTrWidthBUnit:
      FS.RowDef.WidthBUnit = AValue;
      return true;
    case ipropTrWidthA:
      FS.RowDef.WidthA = std::clamp(AValue, 0, kRtfMostTwips);
      return true;
    case ipropTrWidthAUnit:
      FS.RowDef.WidthAUnit = AValue;
      return true;
    case ipropTrHdr:
      FS.RowDef.Header = AValue != 0;
      return true;
    case ipropTrPaddL:
    case ipropTrPaddT:
    case ipropTrPaddR:
    case ipropTrPaddB:
      if (AProp == ipropTrPaddL) FS.RowDef.PaddLeft = true;
      if (AProp == ipropTrPaddR) FS.RowDef.PaddRight = true;
      if (FS.Table) {
        TKDNTAPX *tapx = FS.Table->TAPX();
        const double v = AValue / 20.0;
        if (AProp == ipropTrPaddL) tapx->SetCellMargLeft(v);
        if (AProp == ipropTrPaddT) tapx->SetCellMargTop(v);
        if (AProp == ipropTrPaddR) tapx->SetCellMargRight(v);
        if (AProp == ipropTrPaddB) tapx->SetCellMargBottom(v);
      }
      return true;
    case ipropCell:
      // A cell end is a table paragraph even when \intbl was left out.
      if (!FInTable) {
        FInTable = true;
        FNesting = std::max(FNesting, 1);
      }
      CheckTable();
      // A cell has a paragraph at least; one that ended with \par needs no other.
      if (FS.CurrPara || FS.Cell->Paras()->Count() == 0) ApplyParaPropsGivenLate(GetPara());
      CheckCell();
      FS.Cell = nullptr;
      FS.CurrPara = nullptr;
      return true;
    case ipropRow:
      if (FS.Row) ApplyOnRow(FS.Row);
      FS.Cell = nullptr;
      FS.Row = nullptr;
      FS.CurrPara = nullptr;
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

void TRtfCellDef::Assign(const TRtfCellDef &ASource) {
  CellX = ASource.CellX;
  Shading = ASource.Shading;
  VAlign = ASource.VAlign;
  VMerge = ASource.VMerge;
  HMerge = ASource.HMerge;
  TextDir = ASource.TextDir;
  Pad = ASource.Pad;
  PadUnit = ASource.PadUnit;
  Borders.reset();
  if (ASource.Borders) {
    Borders = std::make_unique<TKDNDocPropBorders>();
    Borders->Assign(ASource.Borders.get());
  }
}

void TRtfRowDef::Clear() {
  Cells.clear();
  Pending = TRtfCellDef();
  Height = 0;
  Exact = false;
  Left = 0;
  Gap = -1;
  PaddLeft = PaddRight = false;
  Header = false;
  Keep = false;
  Align = -1;
  Autofit = -1;
  Float = TFloat();
  WidthB = WidthBUnit = WidthA = WidthAUnit = 0;
}

void TRtfRowDef::Assign(const TRtfRowDef &ASource) {
  Cells.clear();
  Cells.resize(ASource.Cells.size());
  for (size_t i = 0; i < Cells.size(); ++i) Cells[i].Assign(ASource.Cells[i]);
  Pending.Assign(ASource.Pending);
  Height = ASource.Height;
  Exact = ASource.Exact;
  Left = ASource.Left;
  Gap = ASource.Gap;
  PaddLeft = ASource.PaddLeft;
  PaddRight = ASource.PaddRight;
  Header = ASource.Header;
  Keep = ASource.Keep;
  Align = ASource.Align;
  Autofit = ASource.Autofit;
  Float = ASource.Float;
  WidthB = ASource.WidthB;
  WidthBUnit = ASource.WidthBUnit;
  WidthA = ASource.WidthA;
  WidthAUnit = ASource.WidthAUnit;
}

void TRtfReader::MergeAcross(TKDNTableRow *ARow, const std::vector<double> &AWidths) {
  const TRtfRowDef &def = FS.RowDef;
  const int n = static_cast<int>(AWidths.size());
  // From the right, so that the indexes of the cells still to merge stay as read. A cell that
  // continues a merge has no width of its own where writers give it its first cell's edge: the
  // first cell spans them all, as wide as they are together.
  for (int last = n - 1; last > 0; --last) {
    if (def.Cells[static_cast<size_t>(last)].HMerge != 2) continue;
    int first = last;
    while (first > 0 && def.Cells[static_cast<size_t>(first)].HMerge == 2) --first;
    if (def.Cells[static_cast<size_t>(first)].HMerge != 1) {
      last = first + 1;
      continue;
    }
    double width = 0;
    for (int i = first; i <= last; ++i) width += AWidths[static_cast<size_t>(i)];
    // What the merged cells hold joins the first's; the empty paragraph each is made with does not.
    for (int i = first + 1; i <= last; ++i) {
      TKDNLogParas *paras = ARow->Cells(i)->Paras();
      auto *only = paras->Count() == 1 ? dynamic_cast<TKDNLogPara *>(paras->GetItems(0)) : nullptr;
      if (only && only->Empty()) paras->Clear();
    }
    ARow->MergeCells(first, last);
    if (width > 0) ARow->Cells(first)->SetWidth(width);
    last = first;
  }
}

TKDNDocPropBorders *TRtfReader::PendingCellBorders() {
  TRtfCellDef &cell = FS.RowDef.Pending;
  if (!cell.Borders) cell.Borders = std::make_unique<TKDNDocPropBorders>();
  return cell.Borders.get();
}

void TRtfReader::LeaveTables() {
  if (!FS.Table && FS.TableStack.empty()) return;
  FS.TableStack.clear();
  FS.Table = nullptr;
  FS.Row = nullptr;
  FS.Cell = nullptr;
}

void TRtfReader::CheckCell() {
  if (FS.Table && !FS.Row) {
    FS.Row = FS.Table->Rows()->Add();
    FS.Cell = nullptr;
  }
  if (FS.Row && !FS.Cell) FS.Cell = FS.Row->Add();
}

void TRtfReader::AddTable(TKDNLogParas *AList) {
  CheckCell();
  TRtfTableLevel level;
  level.Cell = FS.Cell;
  level.Def.Assign(FS.RowDef);
  FS.TableStack.push_back(std::move(level));
  // A nested table's rows bring their own definition; a top-level table keeps the one read
  // before its first row.
  if (FS.Cell) {
    FS.RowDef.Clear();
    FCurrBorder = nullptr;  // it may be a border of the cleared definition's cells
  }
  TKDNLogParas *list = FS.Table ? FS.Cell->Paras() : AList;
  // A story's first table goes before the empty paragraph that its first paragraph takes over.
  TKDNTable *table = nullptr;
  if (list == FS.FreshList) {
    // A table before the story's first paragraph goes before the empty paragraph the story was
    // made with, which that paragraph takes over.
    table = list->InsertTable(list->Count() - 1);
    table->SetOnParentWidth(list->OnParentWidth());
  } else {
    table = list->AddTable();
  }
  // No borders of the table's own: a row's cells name theirs (\clbrdrX), and a table whose cells
  // name none has none, as other readers show it and as the RTF writer writes a borderless one.
  FS.Table = table;
  FS.Row = table->Rows()->Add();
  FS.Cell = FS.Row->Add();
  FS.CurrPara = nullptr;
}

void TRtfReader::CheckTable() {
  if (FNoteToStart) StartNote();
  const size_t nesting = static_cast<size_t>(std::max(FNesting, 1));
  // Back out of tables deeper than the text's level: the enclosing cell goes on.
  while (FS.TableStack.size() > nesting) {
    TRtfTableLevel level = std::move(FS.TableStack.back());
    FS.TableStack.pop_back();
    FS.Cell = level.Cell;
    FS.Row = level.Cell ? level.Cell->Row() : nullptr;
    FS.Table = level.Cell ? level.Cell->Table() : nullptr;
    FS.RowDef.Assign(level.Def);
    FCurrBorder = nullptr;  // it may be a border of the replaced definition's cells
    FS.CurrPara = nullptr;
  }
  if (FS.TableStack.size() < nesting) {
    TKDNLogParas *list = FS.Paras;
    if (FS.Table) {
      CheckCell();
      list = FS.Cell->Paras();
    }
    while (FS.TableStack.size() < nesting) {
      AddTable(list);
      list = FS.Cell->Paras();
    }
  }
  if (!FS.Table) AddTable(FS.Paras);
  CheckCell();
}

void TRtfReader::ApplyOnRow(TKDNTableRow *ARow) {
  const TRtfRowDef &def = FS.RowDef;
  const int n = std::min<int>(static_cast<int>(def.Cells.size()), ARow->Count());
  // The first cell starts at the row's left edge, which \trleft may move off the margin, past the
  // room the row leaves empty before it.
  const int32_t skipBefore = def.WidthBUnit == 3 ? def.WidthB : 0;
  const int32_t skipAfter = def.WidthAUnit == 3 ? def.WidthA : 0;
  double prev = double(def.Left) + skipBefore;
  // A cell's edge lies on a page, the widest a word processor accepts. A row whose edges go
  // beyond it (edges in other units than twips) is fitted into the text's width, its cells in
  // their proportions, as other readers show it: clamping only its edges would leave the cells
  // past the bound no width, wholly off the page.
  double scale = 1;
  {
    double lo = def.Left, hi = def.Left;
    bool beyond = false;
    for (int i = 0; i < n; ++i) {
      lo = std::min(lo, double(def.Cells[i].CellX));
      hi = std::max(hi, double(def.Cells[i].CellX));
      beyond = beyond || std::abs(static_cast<int64_t>(def.Cells[i].CellX)) > kRtfMostTwips;
    }
    if (beyond && hi > lo) {
      const TKDNSEP *sep = FDoc->SEP();
      const double text = sep ? sep->GetPageWidth() - sep->GetMargLeft() - sep->GetMargRight()
                              : FDocPage.Width - FDocPage.Left - FDocPage.Right;
      scale = std::clamp(text * 20, 20.0, double(kRtfMostTwips)) / (hi - lo);
      for (int i = 0; i < n; ++i)
        if (std::abs(static_cast<int64_t>(def.Cells[i].CellX)) > kRtfMostTwips)
          WarnBounded(u"cellx", def.Cells[i].CellX,
                      static_cast<int32_t>(Round(def.Left + (double(def.Cells[i].CellX) - def.Left) * scale)));
    }
  }
  // The row's top and bottom margins in twips: the largest its cells give (-1 none).
  int32_t rowPad[2] = {-1, -1};
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k)
      if (const size_t side = k == 0 ? 1 : 3; def.Cells[i].PadUnit[side] == 3)
        rowPad[k] = std::max(rowPad[k], def.Cells[i].Pad[side]);
  std::vector<double> widths(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    const TRtfCellDef &cd = def.Cells[i];
    TKDNTableCell *cell = ARow->Cells(i);
    // In twips as doubles: edges far apart do not overflow.
    const double width = (cd.CellX - prev) * scale / 20.0;
    prev = cd.CellX;
    widths[static_cast<size_t>(i)] = std::max(width, 0.0);
    if (width > 0) cell->SetWidth(width);
    if (cd.Shading >= 0) cell->SetFillColor(Color(cd.Shading, KDN_NO_COLOR));
    if (cd.Borders && cd.Borders->Assigned()) {
      TKDNTableCellProps *props = cell->Props();
      if (!props->FBorders) props->FBorders = std::make_unique<TKDNDocPropBorders>();
      props->FBorders->Assign(cd.Borders.get());
    }
    if (cd.VAlign >= 0) cell->SetAlignVert(static_cast<TKDNTableCellAlignVert>(cd.VAlign));
    cell->Props()->FTextDirection = static_cast<uint8_t>(cd.TextDir);
    // A left or right margin of the cell's own, over the table's; a top or bottom one is the whole
    // row's (the largest its cells give), as word processors set it. One in other units than
    // twips is not used.
    TKDNTableCellProps *props = cell->Props();
    if (cd.Pad[0] >= 0 && cd.PadUnit[0] == 3) props->SetMargLeft(cd.Pad[0] / 20.0);
    if (cd.Pad[2] >= 0 && cd.PadUnit[2] == 3) props->SetMargRight(cd.Pad[2] / 20.0);
    if (rowPad[0] >= 0) props->SetMargTop(rowPad[0] / 20.0);
    if (rowPad[1] >= 0) props->SetMargBottom(rowPad[1] / 20.0);
    if (cd.VMerge == 1) {
      cell->SetMergedRoot(true);
    } else if (cd.VMerge == 2) {
      // As a table read from DOCX holds it: the cell continues the merge and is its last so far.
      cell->SetMerged(true);
      cell->SetMergedLast(true);
      const int index = ARow->Index();
      if (TKDNTable *table = ARow->Table(); table && index > 0) {
        TKDNTableRow *above = table->GetRows(index - 1);
        if (above->Count() > 0) above->GetCells(std::min(i, above->Count() - 1))->SetMergedLast(false);
      }
    }
  }
  MergeAcross(ARow, widths);
  // The room left empty is the row's skipped grid columns, with their widths, as a table read from
  // DOCX holds them.
  if (n > 0 && (skipBefore > 0 || skipAfter > 0)) {
    const double before = skipBefore * scale / 20.0, after = skipAfter * scale / 20.0;
    double cells = 0;
    for (double w : widths) cells += w;
    TKDNTableRowProps *props = ARow->AddProps();
    if (before > 0) {
      props->FGridBefore = SkippedColumns(ARow, 0, before);
      props->FWBefore = before;
      props->FWBeforeType = atwtPoints;
    }
    if (after > 0) {
      props->FGridAfter = SkippedColumns(ARow, before + cells, after);
      props->FWAfter = after;
      props->FWAfterType = atwtPoints;
    }
  }
  if (def.Height > 0) {
    ARow->SetAHeight(def.Height);
    ARow->SetExactHeight(def.Exact);
  }
  if (def.Header) ARow->SetHeader(true);
  ARow->FCantSplit = def.Keep;
  // Half the room between cells (none where \trgaph does not give it) is each cell's margin on
  // either side, where \trpaddl and \trpaddr do not say otherwise; the table's indent is where
  // its first cell's text stands (as a table read from DOC holds it), none left of the margin.
  if (TKDNTable *table = ARow->Table(); table && n > 0) {
    TKDNTAPX *tapx = table->TAPX();
    const double gap = std::max(def.Gap, 0) / 20.0;
    if (!def.PaddLeft) tapx->SetCellMargLeft(gap);
    if (!def.PaddRight) tapx->SetCellMargRight(gap);
    tapx->SetIndent(std::max(def.Left / 20.0 + tapx->GetCellMargLeft(), 0.0));
    // The table stands across its area as its first row says, as a table read from DOCX holds it.
    static constexpr TKDNPapTextAlign kAlign[] = {kdptaLeft, kdptaCenter, kdptaRight};
    if (ARow->Index() == 0 && def.Align >= 0) tapx->SetAlignment(kAlign[def.Align]);
    if (ARow->Index() == 0) KeepTableLayout(tapx, def);
    // A later row aligned otherwise keeps its own alignment, as a row read from DOCX keeps it.
    DropKeptElement(ARow->FKeptXml, "jc");
    if (ARow->Index() > 0 && def.Align >= 0 && kAlign[def.Align] != tapx->GetAlignment()) {
      static constexpr const char *values[] = {"left", "center", "right"};
      ARow->FKeptXml += std::string("<w:jc w:val=\"") + values[def.Align] + "\"/>";
    }
  }
}

void TRtfReader::KeepTableLayout(TKDNTAPX *ATAPX, const TRtfRowDef &ADef) {
  // The floating place is the model's (layout places the table by it, every writer writes it); the
  // layout and the overlap rule are kept as a table read from DOCX keeps them, as their elements.
  std::string &xml = ATAPX->FKeptXml;
  for (const char *name : {"tblpPr", "tblOverlap", "tblLayout"}) DropKeptElement(xml, name);
  ATAPX->FFloating.reset();
  const TRtfRowDef::TFloat &f = ADef.Float;
  if (f.Floats) {
    // Anchors and alignments are numbered as the model numbers them (text, margin, page; left,
    // centre, right, inside, outside; in line, top, centre, bottom, inside, outside).
    TTAPXFloating *fl = ATAPX->CreateFloating();
    int32_t *dists[] = {&fl->FLeftFromText, &fl->FRightFromText, &fl->FTopFromText, &fl->FBottomFromText};
    for (int k = 0; k < 4; ++k) *dists[k] = f.Dist[k] >= 0 ? f.Dist[k] : 0;
    if (f.VertRel >= 0) fl->FVertAnchor = f.VertRel;
    if (f.HorzRel >= 0) fl->FHorzAnchor = f.HorzRel;
    if (f.XAlign >= 0)
      fl->FTblpXSpec = f.XAlign;
    else
      fl->FTblpX = f.X;
    if (f.YAlign >= 0)
      fl->FTblpYSpec = f.YAlign;
    else
      fl->FTblpY = f.Y;
    if (f.NoOverlap) xml += "<w:tblOverlap w:val=\"never\"/>";
  }
  if (ADef.Autofit == 0) xml += "<w:tblLayout w:type=\"fixed\"/>";
}

// ---------------------------------------------------------------------------------------------
// Tracked formatting changes
// ---------------------------------------------------------------------------------------------

String TRtfReader::RevAuthor(int32_t AIndex) const {
  return AIndex >= 0 && static_cast<size_t>(AIndex) < FRevAuthors.size() ? FRevAuthors[static_cast<size_t>(AIndex)]
                                                                         : String();
}

void TRtfReader::MarkFormatRevision(TKDNCharRun *ARun) {
  if (!FRev.CharFormat || !FDoc->Revision()) return;
  std::unique_ptr<TKDNRevisionData> data =
      FDoc->Revision()->FileAdd(++FRevisionId, RtfDttmToDateTime(FRev.CrDate), RevAuthor(FRev.CrAuth), artFormatCHPX);
  auto *revision = dynamic_cast<TKDNRevisionDataCHPX *>(data.get());
  if (!revision) return;
  data.release();
  std::unique_ptr<TKDNRevisionDataCHPX> owned(revision);
  // The look before the change; none given is the look of plain text.
  TKDNCHPX *before = owned->AddCHPX(FDoc->GetMasterCHP());
  if (FRev.OldChars) before->Assign(FRev.OldChars.get(), nullptr);
  ARun->AddCHPX()->AddRevision(std::move(owned));
}

void TRtfReader::MarkParaFormatRevision(TKDNLogPara *APara) {
  if (!FRev.ParaFormat || !FDoc->Revision()) return;
  std::unique_ptr<TKDNRevisionData> data =
      FDoc->Revision()->FileAdd(++FRevisionId, RtfDttmToDateTime(FRev.PrDate), RevAuthor(FRev.PrAuth), artFormatPAPX);
  auto *revision = dynamic_cast<TKDNRevisionDataPAPX *>(data.get());
  if (!revision) return;
  data.release();
  std::unique_ptr<TKDNRevisionDataPAPX> owned(revision);
  TKDNPAPX *before = owned->AddPAPX(FDoc->GetMasterPAP());
  if (FRev.OldPara) before->Assign(FRev.OldPara.get(), nullptr);
  APara->AddPAPX()->AddRevision(std::move(owned));
}

TRtfDestOldProps::TRtfDestOldProps(TRtfReader *AReader, TRtfIDEST AType) : TRtfDestination(AReader, AType) {
  // The words describe the former look whole, as after \plain or \pard.
  if (AType == idestOldCProps)
    FCHPX = AReader->NewCHPX();
  else
    FPAPX = AReader->NewPAPX();
}

void TRtfDestOldProps::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (FCHPX) {
    if (AProp == ipropPlain)
      FCHPX->Clear();
    else if (AProp == ipropCharStyle) {
      if (auto it = FReader->FStyles.find(AValue); it != FReader->FStyles.end() && it->second->Type_() == astCharRun)
        FCHPX->SetStyle(static_cast<TKDNCharStyle *>(it->second));
    } else
      FReader->ApplyCharKeyword(FCHPX.get(), AProp, AValue);
    return;
  }
  if (AProp == ipropPard)
    FPAPX->Clear();
  else if (AProp == ipropStyle) {
    if (auto it = FReader->FStyles.find(AValue); it != FReader->FStyles.end() && it->second->Type_() == astPara)
      FPAPX->SetStyle(static_cast<TKDNParaStyle *>(it->second));
  } else
    FReader->ApplyParaKeyword(FPAPX.get(), AProp, AValue);
}

void TRtfDestOldProps::EndDest() {
  TRtfDestination::EndDest();
  // The group around it has its words back now: the former look is that group's.
  TRtfRevision &rev = FReader->Revision();
  if (FCHPX) {
    rev.CharFormat = true;
    rev.OldChars = std::shared_ptr<const TKDNCHPX>(FCHPX.release());
  } else if (FPAPX) {
    rev.ParaFormat = true;
    rev.OldPara = std::shared_ptr<const TKDNPAPX>(FPAPX.release());
  }
}

int TRtfReader::SkippedColumns(const TKDNTableRow *ARow, double AFrom, double AWidth) const {
  // RTF has no grid: the edges of the cells above that fall inside the room part it in columns,
  // as the grid of the table's first rows does.
  std::vector<double> inside;
  const TKDNTable *table = ARow->Table();
  for (int r = 0; table && r < ARow->Index(); ++r) {
    const TKDNTableRow *above = table->GetRows(r);
    double x = above->SkippedWidthBefore();
    for (int c = 0; c < above->Count(); ++c) {
      x += above->GetCells(c)->GetWidth();
      if (x > AFrom + 0.5 && x < AFrom + AWidth - 0.5 &&
          std::none_of(inside.begin(), inside.end(), [&](double e) { return std::fabs(e - x) <= 0.5; }))
        inside.push_back(x);
    }
  }
  // No more columns than a table has.
  return static_cast<int>(std::min<size_t>(inside.size() + 1, 64));
}

}  // namespace kdn
