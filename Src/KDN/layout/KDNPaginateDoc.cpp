#include "layout/KDNPaginateDoc.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/KDNUtils.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNKeptValue.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNPhyRow.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

constexpr double KDN_ENDLESS = 2147483647.0;

// The first plain argument of a field instruction (no switch name).
String FirstArgument(TKDNSimpleField *AField) {
  TKDNParameterList *params = AField ? AField->Params() : nullptr;
  if (!params) return String();
  for (int i = 0; i < params->Count(); ++i)
    if (params->Items(i)->Param().empty()) return params->Items(i)->Value();
  return String();
}

String SwitchValue(TKDNSimpleField *AField, StringView AName) {
  TKDNParameterList *params = AField ? AField->Params() : nullptr;
  if (!params) return String();
  for (int i = 0; i < params->Count(); ++i)
    if (params->Items(i)->Param() == AName) return params->Items(i)->Value();
  return String();
}

// Sets the shown text of a field run in place (the field's later result runs are dropped).
void SetFieldText(TKDNCharRunSimpleField *AField, const String &AText) {
  AField->DeleteText();
  if (AField->RawText() != AText) AField->SetText(AText);
}

using THdrFtrShown = TKDNPhyPages::THdrFtrShown;

// What a section shows of each kind (headers, then footers; first, even, default), given what the
// section before it shows (nil for the first). A kind the section names no story of goes on with
// what the section before shows, its own story included.
std::array<THdrFtrShown, 6> SectionHdrFtrsShown(const TKDNSEP *ASection, const std::array<THdrFtrShown, 6> *ABefore) {
  std::array<THdrFtrShown, 6> result{};
  for (int slot = 0; slot < 6; ++slot) {
    const bool footer = slot >= 3;
    const auto type = static_cast<TKDNSEPHdrFtrType>(slot % 3 == 0   ? ashfFirst
                                                     : slot % 3 == 1 ? ashfEven
                                                                     : ashfDefault);
    THdrFtrShown what = ABefore ? (*ABefore)[static_cast<size_t>(slot)] : THdrFtrShown{};
    if (!ASection->FHdrFtrsRead) {
      what = {static_cast<int8_t>(type), nullptr};
    } else {
      // An even-page one kept unshown (its file's settings show none) is as if not named.
      for (const TKDNSEPHdrFtr &ref : ASection->FHdrFtrs)
        if (ref.Header != footer && ref.Type == type && !ref.Unused) {
          what =
              ref.Story ? THdrFtrShown{-1, ref.Story.get()} : THdrFtrShown{static_cast<int8_t>(ref.SetType), nullptr};
          break;
        }
    }
    result[static_cast<size_t>(slot)] = what;
  }
  return result;
}

// Finds what every section of ADoc shows, and whether a section names an even-page one of its own.
void FindSectionHdrFtrs(TKDNLogDocEditor *ADoc) {
  TKDNPhyPages *pages = ADoc->Pages();
  auto &shown = pages->FHdrFtrShown;
  shown.clear();
  pages->FHdrFtrEvenOwn = false;
  auto evenOwn = [](const TKDNSEP *ASection) {
    return std::any_of(ASection->FHdrFtrs.begin(), ASection->FHdrFtrs.end(),
                       [](const TKDNSEPHdrFtr &ARef) { return ARef.Type == ashfEven && ARef.Story && !ARef.Unused; });
  };
  // Each paragraph that ends a section holds it; the document's own section comes last.
  const std::array<THdrFtrShown, 6> *before = nullptr;
  auto take = [&](const TKDNSEP *ASection) {
    pages->FHdrFtrEvenOwn = pages->FHdrFtrEvenOwn || (ASection->FHdrFtrsRead && evenOwn(ASection));
    before = &(shown[ASection] = SectionHdrFtrsShown(ASection, before));
  };
  TKDNLogParas *paras = ADoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (paras->Items(i)->Type_() == alptPara)
      if (const TKDNSEP *own = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) take(own);
  if (ADoc->SEP()) take(ADoc->SEP());
  pages->FHdrFtrFound = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbers as text
// ---------------------------------------------------------------------------------------------

String KDNPageNumberText(const TKDNPhyPage *APage) {
  TKDNPhyPages *pages = APage->Pages();
  Integer number = 1;
  std::string format;
  const Integer last = pages ? std::min(APage->Index(), pages->Count() - 1) : -1;
  if (last >= 0) {
    auto &known = pages->FPageNumbers;
    // Pages are only added until the list is cleared: what is known of a page stands while the page
    // is the list's (a page keeps its section), else it is found again from the first page.
    const auto stands = [&](size_t AAt) {
      return AAt >= known.size() || (static_cast<Integer>(AAt) < pages->Count() &&
                                     known[AAt].Section == pages->GetItems(static_cast<Integer>(AAt))->SEP());
    };
    if (!known.empty() && (!stands(known.size() - 1) || !stands(static_cast<size_t>(last)))) known.clear();
    for (Integer p = static_cast<Integer>(known.size()); p <= last; ++p) {
      const TKDNSEP *sep = pages->GetItems(p)->SEP();
      TKDNPhyPages::TPageNumberAt at{sep, 1, std::string()};
      if (p > 0 && sep == known.back().Section) {
        at.Number = known.back().Number + 1;
        at.Format = known.back().Format;
      } else {
        // A section's first page: its start, or the count going on.
        const std::string xml = sep ? sep->FKeptXml : std::string();
        const std::string start = KDNKeptValue(xml, "pgNumType", "w:start");
        if (!start.empty())
          at.Number = StrToIntDef(UTF8ToString(start), 1);
        else if (p > 0)
          at.Number = known.back().Number + 1;
        at.Format = KDNKeptValue(xml, "pgNumType", "w:fmt");
      }
      known.push_back(std::move(at));
    }
    number = known[static_cast<size_t>(last)].Number;
    format = known[static_cast<size_t>(last)].Format;
  }
  if (last < 0) number = APage->Index() + 1;
  if (number > 0 && (format == "lowerRoman" || format == "upperRoman")) {
    const String roman = IntToRoman(number);
    return format == "lowerRoman" ? LowerCase(roman) : UpperCase(roman);
  }
  if (number > 0 && format == "lowerLetter") return KDNNumberToLetters(number);
  if (number > 0 && format == "upperLetter") return UpperCase(KDNNumberToLetters(number));
  if (format == "numberInDash") return u"- " + IntToStr(number) + u" -";
  return IntToStr(number);
}

String KDNNumberToLetters(Integer AValue) {
  if (AValue <= 0) return String();
  const Integer repeat = (AValue - 1) / 26 + 1;
  return String(static_cast<size_t>(std::min<Integer>(repeat, 1000)), static_cast<Char>(u'a' + (AValue - 1) % 26));
}

TKDNLogDocEditor *KDNPageHeaderFooter(TKDNLogDocEditor *ADoc, Integer APage, bool AFooter) {
  TKDNHeadersFooters *set = ADoc ? (AFooter ? ADoc->Footers() : ADoc->Headers()) : nullptr;
  if (!set || APage < 0 || APage >= ADoc->Pages()->Count()) return nullptr;
  TKDNPhyPages *pages = ADoc->Pages();
  const TKDNSEP *sep = pages->Items(APage)->SEP();
  // What each section shows is found for all sections at once, the first time a pagination asks.
  if (!pages->FHdrFtrFound) FindSectionHdrFtrs(ADoc);
  const bool title = sep && sep->FTitlePg;
  // A section's first page is where its section comes in (each page holds the record of the section
  // it begins in): not a page whose section began on the page before, after another section.
  bool first = title && (APage == 0 || (pages->Items(APage - 1)->SEP() != sep && !pages->Items(APage)->FSectionGoesOn));
  // A document whose sections say nothing of title pages shows a first-page header it has.
  if (APage == 0 && !title && set->First()) {
    first = (!ADoc->SEP() || !ADoc->SEP()->FTitlePg) && !ADoc->Paras()->SectionsAskForTitlePages();
  }
  // Even pages show their own where the document's set has one of the kind, or a section names one
  // of its own that is shown: the word processor's setting is the document's, for headers and
  // footers alike.
  const bool even = APage % 2 == 1 && (set->Even() || pages->FHdrFtrEvenOwn);
  const TKDNSEPHdrFtrType kind = first ? ashfFirst : even ? ashfEven : ashfDefault;
  auto story = [&](TKDNSEPHdrFtrType AType) {
    return AType == ashfFirst ? set->First() : AType == ashfEven ? set->Even() : set->Default_();
  };
  // A section a file gave names its own headers and footers; one that names none of the kind goes
  // on with the nearest earlier section's, and shows none when no earlier one names one. Sections
  // made here show the document's own.
  if (!sep || !sep->FHdrFtrsRead) return story(kind);
  auto found = pages->FHdrFtrShown.find(sep);
  // A section no paragraph holds has nothing before it.
  if (found == pages->FHdrFtrShown.end())
    found = pages->FHdrFtrShown.emplace(sep, SectionHdrFtrsShown(sep, nullptr)).first;
  const int slot = (AFooter ? 3 : 0) + (kind == ashfFirst ? 0 : kind == ashfEven ? 1 : 2);
  const THdrFtrShown &what = found->second[static_cast<size_t>(slot)];
  if (what.Own) return static_cast<TKDNLogDocEditor *>(what.Own);
  return what.Kind < 0 ? nullptr : story(static_cast<TKDNSEPHdrFtrType>(what.Kind));
}

// ---------------------------------------------------------------------------------------------
// TKDNPaginatorImpl
// ---------------------------------------------------------------------------------------------

TKDNPaginatorImpl::TKDNPaginatorImpl(TKDNLogDocEditor *AMainDoc)
    : TKDNPaginator(AMainDoc->GetMasterCHP(), AMainDoc->GetMasterPAP()), FMainDoc(AMainDoc) {}

TKDNPaginatorImpl::~TKDNPaginatorImpl() = default;

void TKDNPaginatorImpl::ClearFieldData() {
  Clear();
  FOutlineLevels.fill(0);
}

void TKDNPaginatorImpl::CalcField(TKDNLogPara *APara, TKDNCharRunSimpleField *AField) {
  TKDNSimpleField *field = AField->SimpField();
  if (!field) return;
  // Only the first run of a field's result shows the value.
  if (TKDNCharRun *prev = AField->Prev();
      prev && prev->Type_() == acrtSimpleField && static_cast<TKDNCharRunSimpleField *>(prev)->SimpField() == field)
    return;
  switch (field->Type_()) {
    case asftAuthor:
      DoAuthor(AField);
      break;
    case asftAutonumLGL:
      DoAutonumLGL(APara, AField);
      break;
    case asftDate:
      DoDate(AField);
      break;
    case asftFormula:
    case asftMergeField:
    case asftUnknown:
      // A field of a kind not computed here shows the result it was stored with, not its code.
      break;
    case asftNumpages:
    case asftPage:
      SetFieldText(AField, u"88");
      break;
    case asftRef:
      DoRef(AField);
      break;
    case asftSaveDate:
      DoSavedate(AField);
      break;
    case asftFilename:
      DoFilename(AField);
      break;
    default:
      SetFieldText(AField, field->InstrText());
      break;
  }
}

void TKDNPaginatorImpl::DoAuthor(TKDNCharRunSimpleField *AField) {
  String text = FMainDoc->DocumentProps() ? FMainDoc->DocumentProps()->FAuthor : String();
  TKDNParameterList *params = AField->SimpField()->Params();
  if (params) {
    if (params->FindAsteriks(u"Upper"))
      text = UpperCase(text);
    else if (params->FindAsteriks(u"Lower"))
      text = LowerCase(text);
    else if (params->FindAsteriks(u"FirstCap"))
      text = TitleCase(text);
  }
  SetFieldText(AField, text);
}

void TKDNPaginatorImpl::DoAutonumLGL(TKDNLogPara *APara, TKDNCharRunSimpleField *AField) {
  Integer level = APara && APara->PAPX() ? APara->PAPX()->GetOutlineLevel() : 0;
  level = std::clamp<Integer>(level, 0, 15);
  ++FOutlineLevels[level];
  for (Integer i = level + 1; i < 16; ++i) FOutlineLevels[i] = 0;
  String text;
  for (Integer i = 0; i <= level; ++i) {
    text += IntToStr(FOutlineLevels[i]);
    text += u'.';
  }
  SetFieldText(AField, text);
}

void TKDNPaginatorImpl::DoDate(TKDNCharRunSimpleField *AField) {
  const String picture = SwitchValue(AField->SimpField(), u"@");
  SetFieldText(AField, picture.empty() ? DateToStr(Date()) : FormatDateTime(picture, Now()));
}

void TKDNPaginatorImpl::DoSavedate(TKDNCharRunSimpleField *AField) {
  const TDateTime when = FMainDoc->DocumentProps() ? FMainDoc->DocumentProps()->FLastModified : 0.0;
  const String picture = SwitchValue(AField->SimpField(), u"@");
  SetFieldText(AField, picture.empty() ? DateToStr(when) : FormatDateTime(picture, when));
}

void TKDNPaginatorImpl::DoFilename(TKDNCharRunSimpleField *AField) {
  const String name = FMainDoc->DocumentProps() ? FMainDoc->DocumentProps()->FFilename : String();
  // A document read from a stream has no name of its own: the field keeps the one it was saved with.
  if (name.empty()) return;
  // The \p switch (a flag, which the parameter list does not keep) asks for the whole path.
  const String instr = LowerCase(AField->SimpField()->InstrText()) + u" ";
  const bool path = instr.find(u"\\p ") != String::npos;
  SetFieldText(AField, path ? name : ExtractFileName(name));
}

void TKDNPaginatorImpl::DoRef(TKDNCharRunSimpleField *AField) {
  const String name = FirstArgument(AField->SimpField());
  TKDNBookmark *bm = name.empty() || !FMainDoc->Bookmarks() ? nullptr : FMainDoc->Bookmarks()->Find(name);
  if (bm) SetFieldText(AField, bm->GetPlainText());
}

// ---------------------------------------------------------------------------------------------
// TKDNPaginatorDoc
// ---------------------------------------------------------------------------------------------

TKDNPaginatorDoc::TKDNPaginatorDoc(TKDNLogDocEditor *AMainDoc, TKDNGDI *AGDI, TKDNClientArea *AArea)
    : FPaginator(std::make_unique<TKDNPaginatorImpl>(AMainDoc)), FGDI(AGDI), FArea(AArea), FMainDoc(AMainDoc) {}

TKDNPaginatorDoc::~TKDNPaginatorDoc() = default;

void TKDNPaginatorDoc::Paginate(TKDNLogDocEditor *ADoc, double AWidth, bool ACanHaveColumns) {
  double x = 0, y = 0;
  Paginate(ADoc, AWidth, x, y, ACanHaveColumns);
}

void TKDNPaginatorDoc::Paginate(TKDNLogDocEditor *ADoc, double AWidth, double &AX, double &AY, bool ACanHaveColumns) {
  if (!ADoc) return;
  const double x0 = AX, y0 = AY;
  // A new layout finds anew where objects placed from the page stand.
  if (ADoc == FMainDoc && !FPlacing) {
    FPlaced.clear();
    FPlacedIn.clear();
    FBoxesIn.clear();
  }
  if (ADoc == FMainDoc) FPlacedBoxes.clear();
  if (ADoc == FMainDoc) FFrames.clear();
  TKDNLogDocEditor *outerDoc = FDoc;
  // Headers, footers and notes are laid out in the middle of the body's run: the body's sections
  // must outlive theirs.
  std::vector<TKDNSEP *> outerSections = std::move(FSectionOf);
  TKDNSEP *outerPageSEP = FPageSEP;
  TKDNSEP *outerLastPlacedSEP = FLastPlacedSEP;
  FDoc = ADoc;
  Clear();
  FPaginator->ClearFieldData();
  TKDNDOP *dop = ADoc->DOP();
  const bool web = dop && dop->FWebLayout;
  const double areaBottom = FArea ? FArea->CY2() : 0;
  // Headers, footers, notes and text boxes are laid out whole, on one endless page of their own:
  // their height is what the main document makes room for.
  const bool endless = web || ADoc->Type_() != aldtMain;
  if (web) dop->FWebHeight = KDN_ENDLESS;
  if (endless && FArea) FArea->SetCY2(KDN_ENDLESS);
  TKDNPhyPages *pages = ADoc->Pages();
  pages->Clear();
  pages->BeginPages(AWidth, false);
  // Text boxes first: a box that grows to its text must have its height before the rows that hold
  // it or flow around it are laid out.
  if (ADoc == FMainDoc && !web) {
    if (TKDNLogDocEditors *boxes = ADoc->TextBoxes())
      for (int i = 0; i < boxes->Count(); ++i) {
        TKDNLogDocEditor *box = boxes->Items(i);
        TKDNGrTextBox *tb = box->TextBox();
        double width = AWidth;
        if (tb && tb->GrObj())
          width = std::max(1.0, tb->GrObj()->FWidth - tb->GetRealMargLeft() - tb->GetRealMargRight());
        double bx = 0, by = 0;
        Paginate(box, width, bx, by, false);
        if (!tb || !tb->GrObj()) continue;
        const double textHeight = by / FGDI->PixelsPerInchY() * 72;
        if (tb->Type() == atbtTable)
          tb->GrObj()->FHeight = textHeight;
        else if (tb->FAutoFit && textHeight + tb->GetRealMargTop() + tb->GetRealMargBottom() > tb->GrObj()->FHeight) {
          tb->GrObj()->FHeight = textHeight + tb->GetRealMargTop() + tb->GetRealMargBottom();
          tb->GrObj()->Precalc();
        }
      }
  }
  FListLabels.Clear();
  if (ADoc == FMainDoc) {
    FEndnoteRefs.clear();
    FEndnoteSeen.clear();
  }
  TKDNLogParas *paras = ADoc->Paras();
  // Each section of the main body has its own page size and margins: find which section each
  // item belongs to, from the end (a section closes at the paragraph that holds it).
  FSectionOf.clear();
  FPageSEP = nullptr;
  FLastPlacedSEP = nullptr;
  if (ADoc == FMainDoc && ADoc->Type_() == aldtMain && !web) {
    FSectionOf.resize(static_cast<size_t>(paras->Count()));
    TKDNSEP *section = ADoc->SEP();
    for (int i = paras->Count() - 1; i >= 0; --i) {
      if (paras->Items(i)->Type_() == alptPara)
        if (TKDNSEP *own = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) section = own;
      FSectionOf[static_cast<size_t>(i)] = section;
    }
    if (!FSectionOf.empty()) FPageSEP = FSectionOf.front();
  }
  DoPaginate(paras, AWidth);
  if (ADoc == FMainDoc && !web) DoHeadersFooters(AWidth, AY, AX);
  TKDNPhyPage *page = AddPage(ADoc, paras->First());
  // The document's first paragraph keeps its space before at the top of the first page.
  if (ADoc == FMainDoc && !web) AY += FGDI->PtToPixYF(std::max(0.0, paras->SpaceBefore()));
  DoParasHeight(page, paras, AY, AX);
  if (ADoc == FMainDoc && !web) PlaceEndnotes(page, AY);
  TKDNLogPara *last = paras->Last();
  pages->EndPage(last, last && last->Rows()->Count() ? last->Rows()->Items(last->Rows()->Count() - 1) : nullptr);
  if (pages->Last()) DoFootnotesHeight(pages->Last()->Footnotes());
  if (web) {
    TKDNSEP *sep = ADoc->SEP();
    dop->FWebHeight = 2 * (sep ? sep->FMargWeb : 18.0) + AY / FGDI->PixelsPerInchY() * 72;
  }
  if (endless && FArea) FArea->SetCY2(areaBottom);
  FSectionOf = std::move(outerSections);
  FPageSEP = outerPageSEP;
  FLastPlacedSEP = outerLastPlacedSEP;
  ++FPaginateCount;
  FDoc = outerDoc;
  // Once the pages show where objects placed from the page stand, the rows beside them are broken
  // around them: the document is laid out once more.
  if (ADoc == FMainDoc && ADoc->Type_() == aldtMain && !web && !FPlacing && FindPlacedBeside(ADoc)) {
    FPlacing = true;
    struct TPlacing {  // over also when the layout is abandoned
      bool &Flag;
      ~TPlacing() { Flag = false; }
    } placing{FPlacing};
    AX = x0;
    AY = y0;
    Paginate(ADoc, AWidth, AX, AY, ACanHaveColumns);
  }
}

bool TKDNPaginatorDoc::FindPlacedBeside(TKDNLogDocEditor *ADoc) {
  TKDNLogParas *paras = ADoc->Paras();
  TKDNPhyPages *pages = ADoc->Pages();
  const double ppy = FGDI->PixelsPerInchY();
  std::unordered_map<const TKDNPhyRow *, TKDNPhyPage *> pageOf;  // made when first asked
  // The paragraph of the body whose rows on APage first reach down to ABoxTop (pixels below the
  // body's top), and how far below that paragraph's top it is; below the page's last row, none.
  const auto besideRow = [&](TKDNPhyPage *APage, double ABoxTop) -> std::pair<TKDNLogPara *, double> {
    const TKDNPhyRowsList *rows = APage->Rows();
    for (int r = 0; r < rows->Count(); ++r) {
      TKDNPhyRow *row = rows->Items(r);
      auto *owner = dynamic_cast<TKDNLogPara *>(row->FPara);
      if (!owner || owner->Paras() != paras) continue;  // a table's cell
      if (FFrames.contains(owner)) continue;            // a frame's own, standing apart
      TKDNPhyRows *ownRows = owner->Rows();
      const double rowTop = row->FY - KDNRowBaseline(row, ownRows->ParaData(), FGDI);
      const double advance = KDNRowAdvance(row, ownRows->ParaData(), FGDI);
      if (rowTop + advance <= ABoxTop + 0.5) continue;
      double above = 0;  // the paragraph's rows before this one
      for (int k = 0; k < ownRows->Count() && ownRows->Items(k) != row; ++k)
        above += KDNRowAdvance(ownRows->Items(k), ownRows->ParaData(), FGDI);
      return {owner, above + ABoxTop - rowTop};
    }
    return {nullptr, 0};
  };
  for (int i = 0; i < paras->Count(); ++i) {
    if (paras->Items(i)->Type_() != alptPara) continue;
    auto *para = static_cast<TKDNLogPara *>(paras->Items(i));
    TKDNGraphicObjList *grs = para->Graphics();
    if (!grs || para->Rows()->Count() == 0) continue;
    for (int g = 0; g < grs->Count(); ++g) {
      const TKDNGraphicObj *gr = grs->Items(g);
      const TKDNGrObjFileAnchor *file = gr->FileAnchor();
      if ((gr->FWrap != agow_ParaLeft && gr->FWrap != agow_ParaRight) || !file || KDNSideGraphicFromParagraph(gr) ||
          KDNSideGraphicAlone(gr))
        continue;
      // The page of the paragraph's first row, and where the object stands on it, from the top of
      // its body down (pixels).
      if (pageOf.empty())
        for (int p = 0; p < pages->Count(); ++p)
          for (const TKDNPhyRow *row : pages->GetItems(p)->Rows()->FItems) pageOf.emplace(row, pages->GetItems(p));
      const auto found = pageOf.find(para->Rows()->Items(0));
      TKDNPhyPage *page = found != pageOf.end() ? found->second : nullptr;
      const TKDNSEP *sep = page ? page->SEP() : nullptr;
      if (!sep) continue;
      const double column = sep->GetPageWidth() - sep->GetMargLeft() - sep->GetMargRight();
      if (KDNSideGraphicInMargin(gr, column, sep->GetMargLeft(), sep->GetPageWidth())) continue;
      const TKDNStretch stretch =
          KDNVertStretch(file->VertPosRel, sep->GetPageHeight(), sep->GetMargTop(), sep->GetMargBottom());
      const double top = file->VertPos == agovpAbsolute ? stretch.Start + file->PosTop
                                                        : KDNAlignedIn(stretch, gr->FHeight, file->VertPos);
      const double boxTop = FGDI->PtToPixYF(top - sep->GetMargTop()) - page->PageExtra();
      // The first row of the body on that page that reaches down to it: the object stands beside
      // its paragraph's rows from there, this far below that paragraph's top. Below the page's
      // last row it stands beside none.
      FPlaced.insert(gr);
      if (const auto [owner, below] = besideRow(page, boxTop); owner)
        FPlacedIn[owner].emplace_back(gr, below / ppy * 72);
    }
  }
  // Floating tables and frames placed from the page likewise.
  for (const auto &[page, box] : FPlacedBoxes)
    if (const auto [owner, below] = besideRow(page, box.Top); owner) {
      TBesideBox placed = box;
      placed.Top = below;
      FBoxesIn[owner].push_back(placed);
    }
  return !FPlaced.empty() || !FBoxesIn.empty();
}

TKDNPhyPage *TKDNPaginatorDoc::AddPage(TKDNLogDocEditor *ADoc, TKDNLogPara *APara) {
  TKDNPhyPage *page = ADoc->Pages()->BeginPage(ADoc == FMainDoc && FPageSEP ? FPageSEP : ADoc->SEP(), APara);
  // Room for notes (and their separator) only on a page that shows some.
  page->FFNotesHeight = 0;
  page->FSectionGoesOn = ADoc == FMainDoc && FLastPlacedSEP && FLastPlacedSEP == page->SEP();
  if (ADoc == FMainDoc) {
    // One reference pixel below a header's (above a footer's) overflow. Which header a page shows
    // depends on its section, not only on its index: the page keeps that one's extent in each slot.
    const double px = KDNLayoutPixels(1, FGDI->PixelsPerInchY());
    auto extent = [&](bool AFooter) {
      TKDNHeadersFooters *set = AFooter ? ADoc->Footers() : ADoc->Headers();
      TKDNLogDocEditor *shown = KDNPageHeaderFooter(ADoc, page->Index(), AFooter);
      if (!shown) return KDN_NO_HDRFTR_EXTENT;
      if (auto own = FOwnHdrFtrOverflow.find(shown); own != FOwnHdrFtrOverflow.end()) return px + own->second;
      return px + (shown == set->First()  ? set->PixHeightFirst()
                   : shown == set->Even() ? set->PixHeightEven()
                                          : set->PixHeightDef());
    };
    page->FDefHdrExHeight = page->FFirstHdrExHeight = page->FEvenHdrExHeight = extent(false);
    page->FDefFtrExHeight = page->FFirstFtrExHeight = page->FEvenFtrExHeight = extent(true);
  }
  return page;
}

double TKDNPaginatorDoc::SubDocOverflow(TKDNLogDocEditor *ADoc, double AWidth, double AAreaPt) {
  double x = 0, y = 0;
  Paginate(ADoc, AWidth, x, y, false);
  const double before = FGDI->PtToPixYF(ADoc->Paras()->SpaceBefore());
  return std::max(0.0, before + y - FGDI->PtToPixYF(AAreaPt));
}

void TKDNPaginatorDoc::DoHeadersFooters(double AWidth, double AY, double AX) {
  (void)AY;
  (void)AX;
  TKDNSEP *sep = FMainDoc->SEP();
  const double hdrArea = sep ? sep->GetMargTop() - sep->GetMargHeader() : 0;
  const double ftrArea = sep ? sep->GetMargBottom() - sep->GetMargFooter() : 0;
  if (TKDNHeadersFooters *h = FMainDoc->Headers()) {
    if (h->Default_()) h->SetPixHeightDef(SubDocOverflow(h->Default_(), AWidth, hdrArea));
    if (h->First()) h->SetPixHeightFirst(SubDocOverflow(h->First(), AWidth, hdrArea));
    if (h->Even()) h->SetPixHeightEven(SubDocOverflow(h->Even(), AWidth, hdrArea));
  }
  if (TKDNHeadersFooters *f = FMainDoc->Footers()) {
    if (f->Default_()) f->SetPixHeightDef(SubDocOverflow(f->Default_(), AWidth, ftrArea));
    if (f->First()) f->SetPixHeightFirst(SubDocOverflow(f->First(), AWidth, ftrArea));
    if (f->Even()) f->SetPixHeightEven(SubDocOverflow(f->Even(), AWidth, ftrArea));
  }
  // The sections' own stories, each for its first section's text width and header or footer area.
  FOwnHdrFtrOverflow.clear();
  auto own = [&](const TKDNSEP *ASEP) {
    for (const TKDNSEPHdrFtr &ref : ASEP->FHdrFtrs) {
      auto *story = static_cast<TKDNLogDocEditor *>(ref.Story.get());
      if (!story || FOwnHdrFtrOverflow.count(story)) continue;
      const double area =
          ref.Header ? ASEP->GetMargTop() - ASEP->GetMargHeader() : ASEP->GetMargBottom() - ASEP->GetMargFooter();
      const double width = ASEP->GetPageWidth() - ASEP->GetMargLeft() - ASEP->GetMargRight();
      FOwnHdrFtrOverflow[story] = SubDocOverflow(story, width > 0 ? width : AWidth, area);
    }
  };
  TKDNLogParas *paras = FMainDoc->Paras();
  for (int i = 0; i < paras->Count(); ++i)
    if (paras->Items(i)->Type_() == alptPara)
      if (const TKDNSEP *section = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) own(section);
  if (sep) own(sep);
  // The notes are measured for this device on every run: rows made for the screen must not serve
  // a printer or a PDF page.
  for (TKDNLogDocEditor *notes : {FMainDoc->Footnotes(), FMainDoc->Endnotes()})
    if (notes && notes->Paras()->Count() > 0) {
      double x = 0, y = 0;
      Paginate(notes, AWidth, x, y, false);
      notes->SetDirty(false);
    }
}

void TKDNPaginatorDoc::PlaceEndnotes(TKDNPhyPage *&APage, double &AY) {
  TKDNLogDocEditor *notes = FMainDoc->Endnotes();
  if (!notes || notes->Paras()->Count() == 0) return;
  // Only notes the text still refers to: a note whose reference was deleted is not shown.
  for (TKDNFootnoteItem *note : FEndnoteRefs) {
    if (!note->FNotePara() || note->FNotePara()->Paras() != notes->Paras()) continue;
    note->CalcLimits();
    const double h = KDNLayoutRound(note->Height(), FGDI->PixelsPerInchY());
    const double extra = h + (APage->Footnotes()->Count() == 0 ? SeparatorHeight() : 0);
    // A note that does not fit under the text goes to a new page; one taller than a page stays.
    if ((APage->Rows()->Count() > 0 || APage->Footnotes()->Count() > 0) && BodyHeight(APage) - extra + Slack() < AY)
      NewPage(APage, FMainDoc->Paras()->Last(), AY);
    if (APage->Footnotes()->Count() == 0) APage->FFNotesHeight = SeparatorHeight();
    APage->Footnotes()->Add(note);
    APage->FFNotesHeight += h;
  }
}

void TKDNPaginatorDoc::DoPaginate(TKDNLogParas *AParas, double AWidth) {
  FPaginator->SetPixGrWidthL(0);
  FPaginator->SetPixGrHeightL(0);
  FPaginator->SetOuterRoom(0, 0);
  FPaginator->SetPixGrWidthR(0);
  FPaginator->SetPixGrHeightR(0);
  FPaginator->SetPixGrStart(0, 0);
  FPaginator->SetPixGrBoth(0, 0, 0, 0);
  AParas->SetPPIX(FGDI->PixelsPerInchX());
  AParas->SetPPIY(FGDI->PixelsPerInchY());
  AParas->ClearRows();
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  // Graphics wrapped at a side that reach below their own paragraph: width and the height still
  // to go, left and right. The paragraphs after narrow beside them, so no text runs under them.
  // Each begins where the graphic does below the next paragraph's top (0: at its top or above).
  double carryWL = 0, carryHL = 0, carryWR = 0, carryHR = 0, carrySL = 0, carrySR = 0;
  // One with text on both sides: where the room at its left ends and at its right begins, the
  // height still to go and where it begins.
  double carryBEnd = 0, carryBStart = 0, carryBH = 0, carryBTop = 0;
  // The text after a box set beside it in the text goes around it, on the side of the column with
  // more room, from ATop below the next paragraph's top (pixels); the side it took.
  const auto besideText = [&](const TBesideBox &ABox, double AColumn) {
    // A box above the paragraph's top holds the side from there; boxes one under the other (the
    // paragraphs of one frame) hold it from the highest.
    const double top = std::max(0.0, ABox.Top);
    if (ABox.Top + ABox.Height <= 0) return ABox.Left + ABox.Width / 2 > AColumn / 2;
    if (ABox.Left + ABox.Width / 2 <= AColumn / 2) {
      carrySL = carryHL > 0 ? std::min(carrySL, top) : top;
      carryWL = std::max(carryHL > 0 ? carryWL : 0.0, ABox.Left + ABox.Width + ABox.GapRight);
      carryHL = std::max(carryHL, ABox.Top + ABox.Height);
      return false;
    }
    carrySR = carryHR > 0 ? std::min(carrySR, top) : top;
    carryWR = std::max(carryHR > 0 ? carryWR : 0.0, AColumn - ABox.Left + ABox.GapLeft);
    carryHR = std::max(carryHR, ABox.Top + ABox.Height);
    return true;
  };
  // A dropped capital waiting for the paragraph it drops into: only that paragraph goes around it,
  // and only one at least as high as the capital's lines drops it, as the reference sets them (a
  // shorter one keeps the letter in the text before it). The carries as they were before it, its
  // height and the side it narrows (0 left, 1 right, kNoSide in the margin; -1: no capital waits).
  constexpr int kNoSide = 2;
  struct TDrop {
    const TKDNLogPara *Para = nullptr;
    double WL = 0, HL = 0, SL = 0, WR = 0, HR = 0, SR = 0, Height = 0;
    int Side = -1;
  } drop;
  bool again = false;  // the paragraph is broken again, without the capital that it was too short for
  // The frame of the paragraph before when it had one, and where the next paragraph of that frame
  // stands in it below the top of the text after it (pixels).
  const TKDNParaFrame *lastFrame = nullptr;
  double frameBelow = 0;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptTable) {
      auto *table = static_cast<TKDNTable *>(item);
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) {
          TKDNTableCell *cell = row->GetCells(c);
          DoPaginate(cell->Paras(), cell->TextWidth());
        }
      }
      // A floating table set in the text stands beside the text after it; one placed from the page
      // or its margins, beside the rows it is found beside once the pages are laid out.
      if (FloatsInBody(table, AParas)) {
        if (TBesideBox box = FloatingTableBox(table, AParas, i, AWidth); FitsWhole(box)) {
          if (!PlacedFromPage(table)) {
            box.Top = FGDI->PtToPixYF(table->TAPX()->FFloating->FTblpY / 20.0);
            besideText(box, ppx * SectionWidth(AParas, i, AWidth));
          }
          continue;
        }
      }
      carryHL = carryHR = carryBH = 0;  // a table stands below them
      drop.Side = -1;
      lastFrame = nullptr;
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    // Frames stand apart in the body, a header, a footer or a box, within that story's column; in a
    // cell only a dropped capital does, the reference setting a cell's other framed paragraphs in
    // its text. The notes area stacks its notes' rows one under the other: a frame there stays in
    // its text.
    const bool notes = FDoc->Type_() == aldtFootnotes || FDoc->Type_() == aldtEndnotes;
    if (const TKDNParaFrame *frame = para->Frame();
        frame && !notes && SetApart(frame) && (!AParas->Cell() || frame->FDropCap == 1 || frame->FDropCap == 2)) {
      // A framed paragraph is broken at its frame's width (the column's when it has none), with
      // nothing beside it; the frame is as wide as its widest row then.
      const double column = SectionWidth(AParas, i, AWidth);
      const bool wide = frame->FW != TKDNParaFrame::KDN_FRAME_UNSET && frame->FW > 0;
      FPaginator->SetPixGrWidthL(0);
      FPaginator->SetPixGrHeightL(0);
      FPaginator->SetPixGrWidthR(0);
      FPaginator->SetPixGrHeightR(0);
      FPaginator->SetPixGrStart(0, 0);
      FPaginator->SetPixGrBoth(0, 0, 0, 0);
      FPaginator->Paginate(FGDI, para, ppx * (wide ? frame->FW / 20.0 : column));
      TFrameBox box;
      // A dropped capital is as high as the lines it drops through, which its exact line height
      // gives, however tall the letter itself is.
      const TKDNParaData *pd = para->Rows()->ParaData();
      const bool dropped = (frame->FDropCap == 1 || frame->FDropCap == 2) && pd &&
                           pd->FLineSpacingType == aplstExactly && pd->FLineSpacing > 0;
      for (int r = 0; r < para->Rows()->Count(); ++r) {
        TKDNPhyRow *row = para->Rows()->Items(r);
        box.Width = std::max(box.Width, static_cast<double>(row->FXOffset + row->FWidth));
        box.Height += dropped ? FGDI->PtToPixYF(pd->FLineSpacing * 12.0) : KDNRowAdvance(row, pd, FGDI);
      }
      if (wide) box.Width = ppx * frame->FW / 20.0;
      // A height of the rule exact, or at least (the file's 1, 2; else the text's own).
      if (frame->FH != TKDNParaFrame::KDN_FRAME_UNSET && frame->FH > 0 &&
          (frame->FHRule == 1 || (frame->FHRule == 2 && FGDI->PtToPixYF(frame->FH / 20.0) > box.Height)))
        box.Height = FGDI->PtToPixYF(frame->FH / 20.0);
      FFrames[para] = box;
      // The text after a frame set in the text goes around it, on the side of the column with more
      // room, from where its offset puts it below that text's top (the paragraphs of one frame one
      // under the other). Frames of the body placed from the page or its margins are found beside
      // the rows they stand by once the pages are laid out (PlaceFrame); frames with no text beside
      // them push the text below them there.
      const double hspace =
          frame->FHSpace != TKDNParaFrame::KDN_FRAME_UNSET ? ppx * std::max(0, frame->FHSpace) / 20.0 : 0;
      constexpr Integer kInMargin = 2;
      const bool chained = SameFrame(lastFrame, frame);
      if (!chained) frameBelow = frame->FY != TKDNParaFrame::KDN_FRAME_UNSET ? FGDI->PtToPixYF(frame->FY / 20.0) : 0;
      lastFrame = frame;
      // A capital dropped into the margin leaves the text as it is.
      const bool beside = LetsTextBeside(frame) && !FramePlacedFromPage(frame, AParas) && frame->FDropCap != kInMargin;
      const TDrop before{para, carryWL, carryHL, carrySL, carryWR, carryHR, carrySR, box.Height, kNoSide};
      const bool right =
          beside && besideText({FrameLeft(frame, box.Width, column, nullptr), box.Width, frameBelow, box.Height,
                                hspace, hspace},
                               ppx * column);
      frameBelow += box.Height;
      if (frame->FDropCap == 1 || frame->FDropCap == 2) {
        drop = before;
        drop.Side = !beside ? kNoSide : right ? 1 : 0;
      }
      continue;
    }
    lastFrame = nullptr;
    TKDNNumbering *numb = para->PAPX() ? para->PAPX()->GetStyledNumbering() : nullptr;
    // A list goes on counting after paragraphs of other kinds, as the word processor that wrote
    // the file numbers it; a list started anew is a new list (the editor's commands make one).
    if (numb && numb->FStyle != anstBullet && !again) DoParaNumbering(para);
    again = false;
    double wl = 0, hl = 0, wr = 0, hr = 0;
    double bEnd = 0, bStart = 0, bh = 0, bTop = 0;
    const double column = SectionWidth(AParas, i, AWidth);
    const TKDNSEP *sep = FDoc == FMainDoc && AParas == FDoc->Paras() && i < static_cast<int>(FSectionOf.size())
                             ? FSectionOf[static_cast<size_t>(i)]
                             : FMainDoc->SEP();
    const double margLeft = sep ? sep->GetMargLeft() : 0, pageWidth = sep ? sep->GetPageWidth() : column;
    // The paragraph's own graphics with their offsets below its top (points), those placed from
    // the page that stand beside its rows at theirs, instead.
    std::vector<std::pair<const TKDNGraphicObj *, double>> beside;
    if (TKDNGraphicObjList *grs = para->Graphics())
      for (int g = 0; g < grs->Count(); ++g)
        if (const TKDNGraphicObj *gr = grs->Items(g); !FPlaced.contains(gr))
          beside.emplace_back(gr, KDNSideGraphicTop(gr));
    if (auto at = FPlacedIn.find(para); at != FPlacedIn.end())
      beside.insert(beside.end(), at->second.begin(), at->second.end());
    // Where the side's own area begins below the paragraph's top: where the highest of them does.
    double ownTopL = -1, ownTopR = -1;
    for (const auto &[gr, top] : beside) {
      if (gr->FWrap != agow_ParaLeft && gr->FWrap != agow_ParaRight) continue;
      if (KDNSideGraphicInMargin(gr, column, margLeft, pageWidth)) continue;
      const double px = FGDI->PixelsPerInchX(), py = FGDI->PixelsPerInchY();
      const double h = KDNLayoutRound(FGDI->PtToPixYF(top + gr->TotHeight()), py);
      const double t = std::max(0.0, KDNLayoutRound(FGDI->PtToPixYF(top), py));
      if (h <= 0) continue;  // it ends above the paragraph
      if (double leftEnd = 0, rightStart = 0;
          bh <= 0 && KDNSideGraphicBothSides(gr, column, margLeft, pageWidth, leftEnd, rightStart)) {
        // Text on both sides of it: rows left of it and right of it on one line.
        bEnd = KDNLayoutRound(FGDI->PtToPixXF(leftEnd), px);
        bStart = KDNLayoutRound(FGDI->PtToPixXF(rightStart), px);
        bTop = t;
        bh = h;
        continue;
      }
      // A graphic that the file placed in the column holds the side up to where it stands; one
      // with text only above and below it, the whole column, from the paragraph's top to its foot.
      const double w = KDNLayoutRound(FGDI->PtToPixXF(KDNSideGraphicArea(gr, column, margLeft, pageWidth)), px);
      if (gr->FWrap == agow_ParaLeft) {
        wl = std::max(wl, w);
        hl = std::max(hl, h);
        ownTopL = ownTopL < 0 ? t : std::min(ownTopL, t);
      } else {
        wr = std::max(wr, w);
        hr = std::max(hr, h);
        ownTopR = ownTopR < 0 ? t : std::min(ownTopR, t);
      }
    }
    // Boxes placed from the page found beside its rows, on the side of the column with more room;
    // a frame's with text on both its sides where each holds a narrow row.
    if (auto at = FBoxesIn.find(para); at != FBoxesIn.end())
      for (const TBesideBox &b : at->second) {
        const double columnPx = ppx * column;
        const double t = std::max(0.0, b.Top), h = b.Top + b.Height;
        if (h <= 0) continue;
        const double leftEnd = b.Left - b.GapLeft, rightStart = b.Left + b.Width + b.GapRight;
        const double least = KDNLayoutPixels(KDN_MIN_ROW_WIDTH, FGDI->PixelsPerInchX());
        if (b.BothSides && bh <= 0 && leftEnd >= least && columnPx - rightStart >= least) {
          bEnd = leftEnd;
          bStart = rightStart;
          bTop = t;
          bh = h;
          continue;
        }
        if (b.Left + b.Width / 2 <= columnPx / 2) {
          wl = std::max(wl, b.Left + b.Width + b.GapRight);
          hl = std::max(hl, h);
          ownTopL = ownTopL < 0 ? t : std::min(ownTopL, t);
        } else {
          wr = std::max(wr, columnPx - b.Left + b.GapLeft);
          hr = std::max(hr, h);
          ownTopR = ownTopR < 0 ? t : std::min(ownTopR, t);
        }
      }
    // A side's area begins where its own graphics do when they end lowest, else where the one
    // from above does.
    const double startL = carryHL > hl ? carrySL : std::max(0.0, ownTopL);
    const double startR = carryHR > hr ? carrySR : std::max(0.0, ownTopR);
    if (carryHL > 0) {
      wl = std::max(wl, carryWL);
      hl = std::max(hl, carryHL);
    }
    if (carryHR > 0) {
      wr = std::max(wr, carryWR);
      hr = std::max(hr, carryHR);
    }
    if (carryBH > 0 && bh <= 0) {
      bEnd = carryBEnd;
      bStart = carryBStart;
      bh = carryBH;
      bTop = carryBTop;
    }
    FPaginator->SetPixGrStart(startL, startR);
    FPaginator->SetPixGrBoth(bEnd, bStart, bh, bTop);
    FPaginator->SetPixGrWidthL(wl);
    FPaginator->SetPixGrHeightL(hl);
    FPaginator->SetPixGrWidthR(wr);
    FPaginator->SetPixGrHeightR(hr);
    // Body text may go out into the page's margins by a negative indent; other text (cells, boxes,
    // headers) stays within its area.
    const bool body = FDoc == FMainDoc && AParas == FDoc->Paras() && sep;
    FPaginator->SetOuterRoom(body ? ppx * sep->GetMargLeft() : 0, body ? ppx * sep->GetMargRight() : 0);
    FPaginator->Paginate(FGDI, para, ppx * column);
    if (hl > 0 || hr > 0 || bh > 0) {
      // What the paragraph leaves of them: its rows and the room after it. What is left begins
      // where the graphic does, not at the next paragraph's top when the graphic starts lower.
      double height = ParaSpacing(para, 0);
      for (int r = 0; r < para->Rows()->Count(); ++r)
        height += KDNRowAdvance(para->Rows()->Items(r), para->Rows()->ParaData(), FGDI);
      // What ends within a twip of the paragraph's foot ends with it, as the rows see it.
      const auto still = [&](double AHeight) {
        return AHeight - height > KDNTwipPixels(FGDI->PixelsPerInchY()) ? AHeight - height : 0.0;
      };
      carrySL = std::max(0.0, startL - height);
      carrySR = std::max(0.0, startR - height);
      carryWL = wl;
      carryHL = still(hl);
      carryWR = wr;
      carryHR = still(hr);
      carryBEnd = bEnd;
      carryBStart = bStart;
      carryBTop = std::max(0.0, bTop - height);
      carryBH = still(bh);
    } else {
      carrySL = carrySR = 0;
    }
    if (drop.Side >= 0) {
      double rows = 0;
      for (int r = 0; r < para->Rows()->Count(); ++r)
        rows += KDNRowAdvance(para->Rows()->Items(r), para->Rows()->ParaData(), FGDI);
      if (rows + KDNTwipPixels(FGDI->PixelsPerInchY()) < drop.Height) {
        FFrames.erase(drop.Para);
        carryWL = drop.WL, carryHL = drop.HL, carrySL = drop.SL;
        carryWR = drop.WR, carryHR = drop.HR, carrySR = drop.SR;
        drop.Side = -1;
        again = true;
        --i;
        continue;
      }
      if (drop.Side == 0) carryHL = carrySL = 0;
      if (drop.Side == 1) carryHR = carrySR = 0;
      drop.Side = -1;
    }
  }
  FPaginator->SetPixGrHeightL(0);
  FPaginator->SetOuterRoom(0, 0);
  FPaginator->SetPixGrHeightR(0);
  FPaginator->SetPixGrStart(0, 0);
  FPaginator->SetPixGrBoth(0, 0, 0, 0);
}

void TKDNPaginatorDoc::DoParaNumbering(TKDNLogPara *APara) {
  FListLabels.Number(APara);
}

double TKDNPaginatorDoc::SeparatorHeight() const {
  return KDNLayoutPixels(KDN_FNOTES_SEPARATOR_HEIGHT, FGDI->PixelsPerInchY());
}

double TKDNPaginatorDoc::Slack() const {
  return KDNLayoutSlack(FGDI->PixelsPerInchY());
}

double TKDNPaginatorDoc::BodyHeight(TKDNPhyPage *APage) const {
  double client = FArea ? FArea->CY2() - FArea->CY1() : KDN_ENDLESS;
  // The area is the first section's; a page of another section of the main body is as much
  // higher or lower as its own section's body is.
  if (TKDNSEP *sep = APage->SEP(); sep && !FSectionOf.empty() && FDoc == FMainDoc && FArea) {
    const TKDNSEP *first = FSectionOf.front();
    auto body = [&](const TKDNSEP *ASEP) {
      return FGDI->PtToPixYF(ASEP->GetPageHeight() - ASEP->GetMargBottom()) - FGDI->PtToPixYF(ASEP->GetMargTop());
    };
    if (sep != first) client += body(sep) - body(first);
  }
  return client - APage->PageExtra();
}

double TKDNPaginatorDoc::SectionWidth(TKDNLogParas *AParas, int AIndex, double AWidth) const {
  if (FSectionOf.empty() || FDoc != FMainDoc || AParas != FDoc->Paras() ||
      AIndex >= static_cast<int>(FSectionOf.size()))
    return AWidth;
  // AWidth is the first section's; another section's text is as much wider or narrower.
  const TKDNSEP *sep = FSectionOf[static_cast<size_t>(AIndex)], *first = FSectionOf.front();
  auto width = [](const TKDNSEP *ASEP) { return ASEP->GetPageWidth() - ASEP->GetMargLeft() - ASEP->GetMargRight(); };
  return sep && first && sep != first ? AWidth + width(sep) - width(first) : AWidth;
}

double TKDNPaginatorDoc::TableShift(TKDNTable *ATable, double AAreaWidth, const TKDNSEP *ASEP) const {
  const TKDNTAPX *tapx = ATable->TAPX();
  if (!tapx) return 0;
  double width = 0;  // the widest row, from the table's left edge
  for (int r = 0; r < ATable->Count(); ++r) {
    const TKDNTableRow *row = ATable->GetRows(r);
    width = std::max(width, row->SkippedWidthBefore() + row->GetWidth());
  }
  // The text of the first cell starts its left margin in from the table's edge.
  const double margin = tapx->GetCellMargLeft();
  // A floating table of the body stands where the file places it across the page, its margins or
  // its column (the file's values: left, centre, right; text, margin, page).
  if (const TTAPXFloating *fl = tapx->FFloating.get(); fl && ASEP) {
    constexpr int32_t kCentre = 1, kRight = 2, kPage = 2;
    const bool page = fl->FHorzAnchor == kPage;
    const double start = page ? -ASEP->GetMargLeft() : 0;
    const double room = page ? ASEP->GetPageWidth() : AAreaWidth;
    // A place given across is where the first cell's text starts, as an indent is.
    if (fl->FTblpXSpec == KDN_TBLP_NOT_SET) return start + fl->FTblpX / 20.0;
    double edge = start;
    if (fl->FTblpXSpec == kCentre)
      edge = start + (room - width) / 2;
    else if (fl->FTblpXSpec == kRight)  // clear of the room it keeps from the text at its right
      edge = start + room - width - fl->FRightFromText / 20.0;
    return edge + margin;
  }
  // A table centred or set at the right stands so by its widest row; its indent counts for nothing.
  // A table left as it is stands where its first row's own alignment puts it (a package's row may
  // align itself), as the reference sets it.
  TKDNPapTextAlign align = tapx->GetAlignment();
  if (align == kdptaLeft && ATable->Count() > 0) {
    const std::string own = KDNKeptValue(ATable->GetRows(0)->FKeptXml, "jc", "w:val");
    if (own == "center") align = kdptaCenter;
    if (own == "right" || own == "end") align = kdptaRight;
  }
  switch (align) {
    case kdptaCenter:
      return (AAreaWidth - width) / 2 + margin;
    case kdptaRight:
      return AAreaWidth - width + margin;
    default:
      return tapx->GetIndent();
  }
}

bool TKDNPaginatorDoc::SetApart(const TKDNParaFrame *AFrame) {
  constexpr Integer kUnset = TKDNParaFrame::KDN_FRAME_UNSET;
  // A dropped capital (the file's 1, in the text, or 2, in the margin; an absent value reads as
  // none) stands at the top left of the paragraph after it, that paragraph's lines beside it.
  if (AFrame->FDropCap == 1 || AFrame->FDropCap == 2) return true;
  return AFrame->FW != kUnset || AFrame->FX != kUnset || AFrame->FY != kUnset || AFrame->FXAlign != 0 ||
         AFrame->FYAlign != 0 || AFrame->FHAnchor != 0 || AFrame->FVAnchor != 0 || AFrame->FH != kUnset;
}

double TKDNPaginatorDoc::FrameLeft(const TKDNParaFrame *AFrame, double AWidth, double AColumn,
                                   const TKDNSEP *ASEP) const {
  // The file's values: anchors text (the column), margin, page; alignments left, centre, right,
  // inside, outside; offsets in twips.
  constexpr Integer kPage = 2, kCentre = 1, kRight = 2, kOutside = 4;
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  const bool page = AFrame->FHAnchor == kPage && ASEP;
  const double start = page ? -ppx * ASEP->GetMargLeft() : 0;
  const double room = page ? ppx * ASEP->GetPageWidth() : ppx * AColumn;
  switch (AFrame->FXAlign) {
    case kCentre:
      return start + (room - AWidth) / 2;
    case kRight:
    case kOutside:
      return start + room - AWidth;
    default:
      break;
  }
  return AFrame->FX != TKDNParaFrame::KDN_FRAME_UNSET ? start + ppx * AFrame->FX / 20.0 : start;
}

void TKDNPaginatorDoc::PlaceFrame(TKDNPhyPage *APage, TKDNLogParas *AParas, int AIndex, TKDNLogPara *APara, double &AY,
                                  double AX) {
  const TKDNParaFrame *frame = APara->Frame();
  const TFrameBox box = FFrames[APara];
  // A frame of the main body stands on the page; one in a cell, a header, a note or a box within
  // that story's column, down from where it stands in the text.
  const bool body = FDoc == FMainDoc && FDoc->Type_() == aldtMain && AParas == FDoc->Paras();
  const TKDNSEP *sep = !body ? nullptr : APage->SEP() ? APage->SEP() : FMainDoc->SEP();
  const double column =
      AParas->Cell() ? AParas->Cell()->TextWidth() : SectionWidth(AParas, AIndex, FDoc->Pages()->GetPaginateWidth());
  constexpr Integer kInMargin = 2;
  double x = 0, y = AY;
  if (SameFrame(FLastFrame, frame)) {
    x = FLastFrameX;
    y = FLastFrameBottom;
  } else {
    // A capital dropped into the margin ends where the text begins.
    x = frame->FDropCap == kInMargin ? -box.Width : FrameLeft(frame, box.Width, column, sep);
    y = PlacedTop(APage, body ? frame->FVAnchor : 0, frame->FYAlign,
                  frame->FY != TKDNParaFrame::KDN_FRAME_UNSET ? frame->FY / 20.0 : 0, box.Height, AY);
  }
  TKDNPhyRows *rows = APara->Rows();
  double ry = y;
  for (int r = 0; r < rows->Count(); ++r) {
    TKDNPhyRow *row = rows->Items(r);
    row->FY = static_cast<float>(ry + KDNRowBaseline(row, rows->ParaData(), FGDI));
    row->FXOffset += static_cast<float>(AX + x);
    APage->Rows()->Add(row);
    ry += KDNRowAdvance(row, rows->ParaData(), FGDI);
  }
  rows->SetHeight(box.Height);
  FLastFrame = frame;
  FLastFrameX = x;
  FLastFrameBottom = y + box.Height;
  // A frame that lets no text beside it, set in the text, pushes the text below it. One of the body
  // placed from the page or its margins holds the text off its place on the page: the rows it is
  // found beside go around it (across the whole column where it lets no text beside it).
  const bool placed = FramePlacedFromPage(frame, AParas);
  if (!LetsTextBeside(frame) && !placed) AY = std::max(AY, FLastFrameBottom);
  if (placed && frame->FDropCap != kInMargin) {
    const double hspace =
        frame->FHSpace != TKDNParaFrame::KDN_FRAME_UNSET ? FGDI->PtToPixXF(std::max(0, frame->FHSpace) / 20.0) : 0;
    const double vspace =
        frame->FVSpace != TKDNParaFrame::KDN_FRAME_UNSET ? FGDI->PtToPixYF(std::max(0, frame->FVSpace) / 20.0) : 0;
    TBesideBox placedBox{x, box.Width, y - vspace, box.Height + 2 * vspace, hspace, hspace, true};
    if (!LetsTextBeside(frame)) {
      placedBox.Left = 0;
      placedBox.Width = FGDI->PtToPixXF(column);
      placedBox.GapLeft = placedBox.GapRight = 0;
    }
    FPlacedBoxes.emplace_back(APage, placedBox);
  }
}

bool TKDNPaginatorDoc::SameFrame(const TKDNParaFrame *A, const TKDNParaFrame *B) {
  return A && B && A->FW == B->FW && A->FX == B->FX && A->FY == B->FY && A->FXAlign == B->FXAlign &&
         A->FYAlign == B->FYAlign && A->FHAnchor == B->FHAnchor && A->FVAnchor == B->FVAnchor;
}

bool TKDNPaginatorDoc::LetsTextBeside(const TKDNParaFrame *AFrame) {
  // The file's values: auto, not beside, around, tight, through, none. The reference sets text
  // beside a frame that wraps around, tightly or through it, and only above and below one whose
  // wrap is left to the application (auto) or none; a dropped capital always has its paragraph
  // beside it.
  constexpr Integer kAround = 2, kTight = 3, kThrough = 4;
  if (AFrame->FDropCap == 1 || AFrame->FDropCap == 2) return true;
  return AFrame->FWrap == kAround || AFrame->FWrap == kTight || AFrame->FWrap == kThrough;
}

bool TKDNPaginatorDoc::FramePlacedFromPage(const TKDNParaFrame *AFrame, const TKDNLogParas *AParas) const {
  constexpr Integer kMargin = 1, kPage = 2;
  return (AFrame->FVAnchor == kMargin || AFrame->FVAnchor == kPage) && FDoc == FMainDoc &&
         FDoc->Type_() == aldtMain && AParas == FDoc->Paras() && !FSectionOf.empty();
}

bool TKDNPaginatorDoc::FloatsInBody(const TKDNTable *ATable, const TKDNLogParas *AParas) const {
  const TKDNTAPX *tapx = ATable->TAPX();
  return tapx && tapx->FFloating && FDoc == FMainDoc && FDoc->Type_() == aldtMain && AParas == FDoc->Paras() &&
         !FSectionOf.empty();
}

bool TKDNPaginatorDoc::FitsWhole(const TBesideBox &ABox) const {
  return !FArea || ABox.Height <= FArea->CY2() - FArea->CY1();
}

bool TKDNPaginatorDoc::PlacedFromPage(const TKDNTable *ATable) {
  constexpr int32_t kMargin = 1, kPage = 2;
  const TTAPXFloating *fl = ATable->TAPX() ? ATable->TAPX()->FFloating.get() : nullptr;
  return fl && (fl->FVertAnchor == kMargin || fl->FVertAnchor == kPage);
}

double TKDNPaginatorDoc::PlacedTop(TKDNPhyPage *APage, Integer AVAnchor, Integer AYAlign, double AOffset,
                                   double AHeight, double AY) const {
  constexpr Integer kMargin = 1, kPage = 2, kCentre = 2, kBottom = 3;
  const TKDNSEP *sep = APage->SEP() ? APage->SEP() : FMainDoc->SEP();
  if (!sep || (AVAnchor != kMargin && AVAnchor != kPage)) return AY + FGDI->PtToPixYF(AOffset);
  // From the page's or its margins' top, down the body from its top (pixels).
  const double top = AVAnchor == kPage ? -FGDI->PtToPixYF(sep->GetMargTop()) : 0;
  const double room = AVAnchor == kPage
                          ? FGDI->PtToPixYF(sep->GetPageHeight())
                          : FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom());
  const double y = AYAlign == kCentre   ? top + (room - AHeight) / 2
                   : AYAlign == kBottom ? top + room - AHeight
                                        : top + FGDI->PtToPixYF(AOffset);
  return y - APage->HeaderExHeight();  // the body starts below a header that overflows its room
}

TKDNPaginatorDoc::TBesideBox TKDNPaginatorDoc::FloatingTableBox(TKDNTable *ATable, TKDNLogParas *AParas, int AIndex,
                                                                double AWidth) {
  TBesideBox box;
  const TKDNTAPX *tapx = ATable->TAPX();
  const TTAPXFloating *fl = tapx ? tapx->FFloating.get() : nullptr;
  if (!fl) return box;
  const TKDNSEP *sep = AIndex < static_cast<int>(FSectionOf.size()) ? FSectionOf[static_cast<size_t>(AIndex)] : nullptr;
  double width = 0;
  for (int r = 0; r < ATable->Count(); ++r) {
    const TKDNTableRow *row = ATable->GetRows(r);
    width = std::max(width, row->SkippedWidthBefore() + row->GetWidth());
    box.Height += RowHeightOf(ATable, r, false);
  }
  // Each row's height holds its top border; the last one's bottom border closes the table.
  if (ATable->Count() > 0)
    box.Height += FGDI->PtToPixYF(ATable->GetRows(ATable->Count() - 1)->BottomBorderMaxSize(false));
  // The table's edge stands its first cell's margin left of where that cell's text starts.
  box.Left = FGDI->PtToPixXF(TableShift(ATable, SectionWidth(AParas, AIndex, AWidth), sep) - tapx->GetCellMargLeft());
  box.Width = FGDI->PtToPixXF(width);
  box.GapLeft = FGDI->PtToPixXF(fl->FLeftFromText / 20.0);
  box.GapRight = FGDI->PtToPixXF(fl->FRightFromText / 20.0);
  return box;
}

void TKDNPaginatorDoc::NewPage(TKDNPhyPage *&APage, TKDNLogPara *APara, double &AY) {
  TKDNPhyPages *pages = FDoc->Pages();
  if (APage == pages->Last()) {
    TKDNLogPara *closing = APara;
    TKDNPhyRow *lastRow = nullptr;
    // The page ends with the last row placed on it.
    if (APage->Rows()->Count() > 0) {
      lastRow = APage->Rows()->Items(APage->Rows()->Count() - 1);
      if (auto *p = dynamic_cast<TKDNLogPara *>(lastRow->Para())) closing = p;
    }
    pages->EndPage(closing, lastRow);
    DoFootnotesHeight(APage->Footnotes());
    APage = AddPage(FDoc, APara);
  } else {
    APage = pages->Items(APage->Index() + 1);
  }
  AY = FHeadRoom;
}

double TKDNPaginatorDoc::NotesHeightOf(TKDNLogPara *APara, TKDNPhyRow *ARow, std::vector<TKDNFootnoteItem *> &ANotes) {
  double h = 0;
  if (!ARow->FCR1 || !ARow->FCR2) return 0;
  for (Integer i = ARow->FCR1->Index(); i <= ARow->FCR2->Index() && i < APara->Count(); ++i) {
    TKDNCharRun *cr = APara->GetItems(i);
    if (cr->IsEndnoteRef()) {
      auto *end = dynamic_cast<TKDNFootnoteItem *>(static_cast<TKDNCharRunFootnote *>(cr)->Footnote());
      if (end && FEndnoteSeen.insert(end).second) FEndnoteRefs.push_back(end);
      continue;
    }
    if (!cr->IsFootnoteRef()) continue;
    auto *note = dynamic_cast<TKDNFootnoteItem *>(static_cast<TKDNCharRunFootnote *>(cr)->Footnote());
    if (!note) continue;
    note->CalcLimits();
    ANotes.push_back(note);
    h += KDNLayoutRound(note->Height(), FGDI->PixelsPerInchY());
  }
  return h;
}

namespace {

// The paragraph a page starting with this item begins with (a table's first cell paragraph).
TKDNLogPara *FirstParaOf(TKDNLogParaItem *AItem) {
  for (int guard = 0; AItem && guard < 64; ++guard) {
    if (AItem->Type_() == alptPara) return static_cast<TKDNLogPara *>(AItem);
    auto *table = static_cast<TKDNTable *>(AItem);
    if (table->Count() == 0 || table->GetRows(0)->Count() == 0) return nullptr;
    TKDNLogParas *cell = table->GetRows(0)->GetCells(0)->Paras();
    AItem = cell->Count() ? cell->Items(0) : nullptr;
  }
  return nullptr;
}

// Whether the section that follows the paragraph ending a section starts on a new page. How a
// section starts is kept with the section itself: the next paragraph ending one, or the
// document's own (last) section. An unknown start is the formats' default, a new page. A section
// that goes on on the same page cannot change the page itself: one of another page size or other
// top or bottom margins starts a new page all the same.
bool SectionBreaksPage(TKDNLogParas *AParas, int AIndex, TKDNLogDocEditor *ADoc) {
  TKDNSEP *next = nullptr;
  for (int i = AIndex + 1; !next && i < AParas->Count(); ++i)
    if (AParas->Items(i)->Type_() == alptPara) next = static_cast<TKDNLogPara *>(AParas->Items(i))->SEP();
  if (!next) next = ADoc->SEP();
  if (!next || (next->FType != astContinous && next->FType != astNextColumn)) return true;
  const TKDNSEP *ending = static_cast<TKDNLogPara *>(AParas->Items(AIndex))->SEP();
  return ending &&
         (ending->GetPageWidth() != next->GetPageWidth() || ending->GetPageHeight() != next->GetPageHeight() ||
          ending->GetMargTop() != next->GetMargTop() || ending->GetMargBottom() != next->GetMargBottom());
}

// Whether the item is a paragraph that starts a new page (page break before).
bool BreaksPageBefore(TKDNLogParaItem *AItem) {
  if (!AItem || AItem->Type_() != alptPara) return false;
  const TKDNPAPX *papx = static_cast<TKDNLogPara *>(AItem)->PAPX();
  return papx && papx->GetStyledPageBreakBefore();
}

}  // namespace

namespace {

// A paragraph's space before (ABefore) or after, as laid out; nothing for a table.
double SpaceOf(TKDNLogParaItem *AItem, bool ABefore) {
  if (!AItem || AItem->Type_() != alptPara) return 0;
  TKDNPhyRows *rows = static_cast<TKDNLogPara *>(AItem)->Rows();
  TKDNParaData *pd = rows ? rows->ParaData() : nullptr;
  return pd ? std::max(0.0, ABefore ? pd->FSpaceBefore : pd->FSpaceAfter) : 0;
}

// The space before the first paragraph of a list (ABefore) or after its last one.
double EdgeSpace(TKDNLogParas *AParas, bool ABefore) {
  if (!AParas || AParas->Count() == 0) return 0;
  return SpaceOf(AParas->Items(ABefore ? 0 : AParas->Count() - 1), ABefore);
}

// Whether a paragraph's space before (ABefore) or after is the automatic spacing of web pages:
// as its own setting gives it, else as the nearest style that sets that space does.
bool AutoSpaced(const TKDNPAPX *APAPX, bool ABefore) {
  const TKDNPapId id = ABefore ? kdpiSpaceBefore : kdpiSpaceAfter;
  const uint8_t bit = ABefore ? 1 : 2;
  if (!APAPX) return false;
  if (APAPX->Find(id) >= 0) return APAPX->FAutoSpacing & bit;
  // A loop of styles based on each other (a damaged file) ends after as many steps as any
  // real chain needs.
  int depth = 0;
  for (const TKDNStyle *s = APAPX->GetStyle(); s && depth < 256; s = s->FBasedOn, ++depth) {
    auto *ps = dynamic_cast<const TKDNParaStyle *>(s);
    const TKDNPAPX *l = ps ? ps->FPAPX.get() : nullptr;
    if (l && l->Find(id) >= 0) return l->FAutoSpacing & bit;
  }
  return false;
}

// Whether a paragraph is kept with the next one: as its own setting says, else as the nearest style
// that sets it does (a paragraph may turn off what its style gives).
bool KeptWithNext(const TKDNLogParaItem *AItem) {
  if (!AItem || AItem->Type_() != alptPara) return false;
  const TKDNPAPX *papx = static_cast<const TKDNLogPara *>(AItem)->PAPX();
  if (!papx) return false;
  if (papx->Find(kdpiKeepNext) >= 0) return papx->GetKeepNext();
  int depth = 0;
  for (const TKDNStyle *s = papx->GetStyle(); s && depth < 256; s = s->FBasedOn, ++depth) {
    auto *ps = dynamic_cast<const TKDNParaStyle *>(s);
    const TKDNPAPX *l = ps ? ps->FPAPX.get() : nullptr;
    if (l && l->Find(kdpiKeepNext) >= 0) return l->GetKeepNext();
  }
  return false;
}

// Whether a table row goes with the row after it to that row's page: all of its cells' paragraphs
// are kept with the next one.
// While it lives the area is an endless page: what is laid out starts no page.
class TEndlessArea {
 public:
  explicit TEndlessArea(TKDNClientArea *AArea) : FArea(AArea), FBottom(AArea ? AArea->CY2() : 0) {
    if (FArea) FArea->SetCY2(KDN_ENDLESS);
  }
  ~TEndlessArea() {
    if (FArea) FArea->SetCY2(FBottom);
  }
  TEndlessArea(const TEndlessArea &) = delete;
  TEndlessArea &operator=(const TEndlessArea &) = delete;

 private:
  TKDNClientArea *FArea;
  double FBottom;
};

bool RowKeptWithNext(const TKDNTableRow *ARow) {
  bool any = false;
  for (int c = 0; c < ARow->Count(); ++c) {
    TKDNLogParas *paras = ARow->GetCells(c)->Paras();
    for (int i = 0; paras && i < paras->Count(); ++i) {
      if (!KeptWithNext(paras->Items(i))) return false;
      any = true;
    }
  }
  return any;
}

}  // namespace

double TKDNPaginatorDoc::RowHeightOf(TKDNTable *ATable, int ARow, bool AFirstLine) {
  TKDNTableRow *row = ATable->GetRows(ARow);
  // A row of an exact height goes whole, as high as it says.
  if (row->FExactHeight && row->FAHeight > 0) return FGDI->PtToPixYF(row->FAHeight);
  TKDNTAPX *tapx = ATable->TAPX();
  const double s = FGDI->PtToPixYF(row->TopBorderMaxSize(ARow > 0));
  double text = 0;
  for (int c = 0; c < row->Count(); ++c) {
    TKDNTableCell *cell = row->GetCells(c);
    const TKDNTableCellProps *props = cell->Props();
    double h = FGDI->PtToPixYF(props && props->FMargTopSet ? props->FMargTop : (tapx ? tapx->GetCellMargTop() : 0)) +
               FGDI->PtToPixYF(EdgeSpace(cell->Paras(), true));
    if (AFirstLine) {
      // Its first line: the first paragraph's first row, in the first cell.
      if (TKDNLogPara *first = FirstParaOf(cell->Paras()->Count() ? cell->Paras()->Items(0) : nullptr);
          first && first->Rows()->Count() > 0)
        h += first->Rows()->Items(0)->FAscent + first->Rows()->Items(0)->FDescent;
      return s + h;
    }
    for (int i = 0; i < cell->Paras()->Count(); ++i) {
      auto *para = dynamic_cast<TKDNLogPara *>(cell->Paras()->Items(i));
      if (!para) continue;  // a nested table is not measured here
      TKDNPhyRows *rows = para->Rows();
      for (int r = 0; r < rows->Count(); ++r) h += KDNRowAdvance(rows->Items(r), rows->ParaData(), FGDI);
      if (rows->Count() > 0) h += ParaSpacing(para, h);
    }
    h += FGDI->PtToPixYF(EdgeSpace(cell->Paras(), false)) +
         FGDI->PtToPixYF(props && props->FMargBottomSet ? props->FMargBottom : (tapx ? tapx->GetCellMargBottom() : 0));
    text = std::max(text, h);
  }
  return s + std::max(text, FGDI->PtToPixYF(row->FAHeight));
}

double TKDNPaginatorDoc::KeptRowsHeight(TKDNTable *ATable, int ARow) {
  double h = 0;
  int r = ARow;
  for (; r + 1 < ATable->Count() && RowKeptWithNext(ATable->GetRows(r)); ++r) h += RowHeightOf(ATable, r, false);
  return r < ATable->Count() ? h + RowHeightOf(ATable, r, true) : h;
}

bool TKDNPaginatorDoc::DoParasHeight(TKDNPhyPage *&APage, TKDNLogParas *AParas, double &AY, double &AX) {
  bool started = false;
  FLastFrame = nullptr;  // a frame of the story before (a cell's, a header's) holds nothing of these
  // Sections start pages only in the body of the main document.
  const bool sections = FDoc == FMainDoc && FDoc->Type_() == aldtMain && AParas == FDoc->Paras();
  bool sectionBreak = false;
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    // A page begun from here on has the size of this item's section.
    if (sections && i < static_cast<int>(FSectionOf.size())) FPageSEP = FSectionOf[static_cast<size_t>(i)];
    // Whether a section or a page break before put the item at the top of a page: a paragraph
    // keeps its space before there, where a page it merely fills up to drops it.
    bool broken = false;
    if (sectionBreak && APage->Rows()->Count() > 0)
      if (TKDNLogPara *first = FirstParaOf(item)) {
        NewPage(APage, first, AY);
        started = broken = true;
      }
    // A paragraph with a page break before starts a page, as a page break character does; not
    // the document's first, nor one in a table, a header, a footer, a note or a text box.
    if (sections && APage->Rows()->Count() > 0 && BreaksPageBefore(item)) {
      NewPage(APage, static_cast<TKDNLogPara *>(item), AY);
      started = broken = true;
    }
    sectionBreak = sections && item->Type_() == alptPara && static_cast<TKDNLogPara *>(item)->SEP() &&
                   SectionBreaksPage(AParas, i, FDoc);
    // A paragraph kept with the next one (and the chain of such paragraphs it begins) moves to a
    // new page with the first row of what follows when they would not end on this page together.
    if (FDoc->Type_() == aldtMain && AParas == FDoc->Paras() && APage->Rows()->Count() > 0 &&
        !KeptChainFits(APage, AParas, i, AY)) {
      NewPage(APage, static_cast<TKDNLogPara *>(item), AY);
      started = true;
    }
    // From here on the item stands on the page: a page begun now goes on with its section.
    if (sections && i < static_cast<int>(FSectionOf.size())) FLastPlacedSEP = FSectionOf[static_cast<size_t>(i)];
    if (item->Type_() == alptTable) {
      auto *table = static_cast<TKDNTable *>(item);
      const TKDNSEP *sep =
          sections && i < static_cast<int>(FSectionOf.size()) ? FSectionOf[static_cast<size_t>(i)] : nullptr;
      const double room =
          AParas->Cell() ? AParas->Cell()->TextWidth() : SectionWidth(AParas, i, FDoc->Pages()->GetPaginateWidth());
      double x = AX + FGDI->PtToPixXF(TableShift(table, room, sep));
      TBesideBox box;
      if (FloatsInBody(table, AParas) &&
          FitsWhole(box = FloatingTableBox(table, AParas, i, FDoc->Pages()->GetPaginateWidth()))) {
        // A floating table stands where the file places it down the page, whole on the page of the
        // text it stands in, and takes no room in that text: the text goes on at AY, around it. One
        // set in the text near the page's foot rises to end there.
        const TTAPXFloating *fl = table->TAPX()->FFloating.get();
        box.Top = PlacedTop(APage, fl->FVertAnchor, fl->FTblpYSpec, fl->FTblpY / 20.0, box.Height, AY);
        if (!PlacedFromPage(table) && box.Top + box.Height > BodyHeight(APage))
          box.Top = std::max(0.0, BodyHeight(APage) - box.Height);
        double y = box.Top;
        TKDNPhyPage *page = APage;
        const TEndlessArea endless(FArea);
        DoTableHeight(page, table, y, x);
        if (PlacedFromPage(table)) FPlacedBoxes.emplace_back(APage, box);
        continue;
      }
      started = DoTableHeight(APage, table, AY, x) || started;
      FLastFrame = nullptr;
    } else {
      // A paragraph after a table, or at the top of a page a break began, keeps its space before
      // (between paragraphs it is part of the spacing after the one before).
      if (broken || (i > 0 && AParas->Items(i - 1)->Type_() == alptTable)) AY += FGDI->PtToPixYF(SpaceOf(item, true));
      if (FFrames.contains(static_cast<TKDNLogPara *>(item))) {
        PlaceFrame(APage, AParas, i, static_cast<TKDNLogPara *>(item), AY, AX);
        continue;
      }
      FLastFrame = nullptr;
      double x = AX;
      // An empty paragraph that closes a section before a new page starts none of its own: it
      // stays below the last line of a full page, where it shows nothing.
      FHangs = sectionBreak && static_cast<TKDNLogPara *>(item)->Empty();
      started = DoParaHeight(APage, static_cast<TKDNLogPara *>(item), AY, x) || started;
      FHangs = false;
    }
  }
  return started;
}

bool TKDNPaginatorDoc::KeptChainFits(TKDNPhyPage *APage, TKDNLogParas *AParas, int AIndex, double AY) {
  // A chain is judged once, at its first paragraph.
  if (AIndex > 0 && AParas->Items(AIndex - 1)->Type_() == alptPara) {
    auto *prev = static_cast<TKDNLogPara *>(AParas->Items(AIndex - 1));
    if (KeptWithNext(prev)) return true;
  }
  double y = AY;
  int i = AIndex;
  for (; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() != alptPara) break;
    auto *para = static_cast<TKDNLogPara *>(item);
    if (!KeptWithNext(para)) break;
    TKDNPhyRows *rows = para->Rows();
    for (int r = 0; r < rows->Count(); ++r) {
      TKDNPhyRow *row = rows->Items(r);
      if (r > 0 && rows->Items(r - 1)->IsPageBreak()) return true;  // a break ends the chain's page anyway
      y += KDNRowAdvance(row, rows->ParaData(), FGDI);
    }
    if (rows->Count() > 0) y += ParaSpacing(para, y);
  }
  // Nothing kept, nothing follows, or what follows starts a page of its own anyway.
  if (i == AIndex || i >= AParas->Count() || BreaksPageBefore(AParas->Items(i))) return true;
  // The first row of what follows: a paragraph's own; of a table, its first line, below the rows
  // at its top that go with the row after them.
  if (AParas->Items(i)->Type_() == alptTable) {
    auto *table = static_cast<TKDNTable *>(AParas->Items(i));
    if (table->Count() > 0) y += KeptRowsHeight(table, 0);
  } else if (TKDNLogPara *next = FirstParaOf(AParas->Items(i)); next && next->Rows()->Count() > 0) {
    y += RowRoom(next->Rows()->Items(0), next->Rows()->ParaData());
  }
  const double body = BodyHeight(APage);
  // A chain taller than a whole page is not moved: it could not be kept on any page.
  return y <= body + Slack() || y - AY > body;
}

bool TKDNPaginatorDoc::ColumnBreakInColumns(const TKDNPhyRow *ARow) const {
  const auto *br = dynamic_cast<const TKDNCharRunBreak *>(ARow->CR2());
  return br && br->BreakType() == acrbtColumn && FPageSEP && FPageSEP->FCols && FPageSEP->FCols->Count() > 1;
}

namespace {

// Whether a run shows nothing on a page: an empty piece of text, a mark where a bookmark, a
// comment or a field begins or ends, a field's code.
bool ShowsNothing(const TKDNCharRun *ACR) {
  switch (ACR->Type_()) {
    case acrtText:
    case acrtHyperlink:
      return ACR->GetText().empty();
    case acrtLinked:
    case acrtFldChar:
    case acrtInstrText:
      return true;
    default:
      return false;
  }
}

bool BreaksPageRun(const TKDNCharRun *ACR) {
  const auto *br = dynamic_cast<const TKDNCharRunBreak *>(ACR);
  return br && (br->BreakType() == acrbtPageBreak || br->BreakType() == acrbtColumn);
}

// Whether the paragraph shows nothing after its run AIndex.
bool ShowsNothingAfter(TKDNLogPara *APara, Integer AIndex) {
  for (Integer k = AIndex + 1; k < APara->Count(); ++k)
    if (!ShowsNothing(APara->GetItems(k))) return false;
  return true;
}

}  // namespace

bool TKDNPaginatorDoc::DoParaHeight(TKDNPhyPage *&APage, TKDNLogPara *APara, double &AY, double &AX) {
  const double y0 = AY;
  bool started = false;
  TKDNPhyRows *rows = APara->Rows();
  TKDNParaData *pd = rows->ParaData();
  const bool main = FDoc == FMainDoc;
  // The paragraph ends with a page break, nothing after it but its mark: the mark's row stands at
  // the top of the next page taking no room there, and what follows the paragraph starts that page.
  bool endsInBreak = false;
  // The paragraph's runs before breaksSeen show nothing but page breaks while onlyBreaks holds:
  // found as the rows go, once for the paragraph (a scan from its start for each page break would
  // cost the square of its breaks).
  Integer breaksSeen = 0;
  bool onlyBreaks = true;
  for (int i = 0; i < rows->Count(); ++i) {
    TKDNPhyRow *row = rows->Items(i);
    std::vector<TKDNFootnoteItem *> notes;
    const double notesH = main && row->Flags().Contains(aprfHasFootnote) ? NotesHeightOf(APara, row, notes) : 0;
    const double rowH = RowRoom(row, pd);
    // A page break in the row before ends the page wherever it stood in the paragraph; a column
    // break only where the section has one column (a section of columns is laid out as one, where
    // it ends the line only).
    TKDNPhyRow *before = i > 0 ? rows->Items(i - 1) : nullptr;
    const bool afterBreak =
        before && before->IsPageBreak() && FDoc->Type_() == aldtMain && !ColumnBreakInColumns(before);
    bool breakPage = afterBreak;
    if (!breakPage && APage->Rows()->Count() > 0 && !FHangs) {
      double extraNotes = 0;
      if (!notes.empty()) extraNotes = notesH + (APage->Footnotes()->Count() == 0 ? SeparatorHeight() : 0);
      breakPage = BodyHeight(APage) - extraNotes + Slack() < AY + rowH;
    }
    if (breakPage) {
      NewPage(APage, APara, AY);
      // A page that other cells of a split table row reached first keeps its first position.
      if (APage->Rows()->Count() == 0) {
        APage->FirstPos()->AssignRow(APara, i, std::max<Integer>(1, row->FLogPos1));
        APage->FirstPos()->AssignRow(APara, i);
      }
      started = true;
      // A paragraph a break puts at the top of a page keeps its space before there: one that
      // begins with the break (its rows before show nothing else), or the one after a paragraph
      // that ends in one.
      if (afterBreak && before->FCR2) {
        const Integer at = before->FCR2->Index();
        for (; onlyBreaks && breaksSeen < at; ++breaksSeen) {
          const TKDNCharRun *cr = APara->GetItems(breaksSeen);
          onlyBreaks = ShowsNothing(cr) || BreaksPageRun(cr);
        }
        if (i + 1 == rows->Count() && ShowsNothingAfter(APara, at))
          endsInBreak = true;
        else if (pd && onlyBreaks)
          AY += FGDI->PtToPixYF(std::max(0.0, pd->FSpaceBefore));
      }
    }
    for (TKDNFootnoteItem *note : notes) {
      if (APage->Footnotes()->IndexOf(note) >= 0) continue;
      if (APage->Footnotes()->Count() == 0) APage->FFNotesHeight = SeparatorHeight();
      APage->Footnotes()->Add(note);
      APage->FFNotesHeight += KDNLayoutRound(note->Height(), FGDI->PixelsPerInchY());
    }
    row->FY = static_cast<float>(AY + KDNRowBaseline(row, pd, FGDI));
    row->FXOffset += static_cast<float>(AX);
    APage->Rows()->Add(row);
    if (!endsInBreak) AY += KDNRowAdvance(row, pd, FGDI);
  }
  if (endsInBreak) {
    TKDNLogParas *paras = APara->Paras();
    if (paras && APara->Index() + 1 < paras->Count())
      AY += FGDI->PtToPixYF(SpaceOf(paras->Items(APara->Index() + 1), true));
  } else if (rows->Count() > 0) {
    AY += ParaSpacing(APara, AY);
  }
  rows->SetHeight(started ? AY : AY - y0);
  return started;
}

double TKDNPaginatorDoc::RowRoom(const TKDNPhyRow *ARow, const TKDNParaData *AParaData) const {
  // A line of an exact height takes that height, however high its letters reach: the reference
  // sets a large heading of an exact line at a page's foot where its letters alone would not fit.
  if (AParaData && AParaData->FLineSpacingType == aplstExactly && AParaData->FLineSpacing > 0)
    return KDNRowAdvance(ARow, AParaData, FGDI);
  return ARow->FAscent + ARow->FDescent;
}

double TKDNPaginatorDoc::ParaSpacing(TKDNLogPara *APara, double AY) {
  (void)AY;
  TKDNLogParas *paras = APara->Paras();
  if (!paras || APara->Index() >= paras->Count() - 1) return 0;
  TKDNLogParaItem *nextItem = paras->Items(APara->Index() + 1);
  TKDNPAPX *papx = APara->PAPX();
  TKDNParaData *pd = APara->Rows()->ParaData();
  double gap = pd ? pd->FSpaceAfter : 0;
  if (nextItem->Type_() == alptPara) {
    auto *next = static_cast<TKDNLogPara *>(nextItem);
    TKDNPAPX *nextPapx = next->PAPX();
    // The space before as the next paragraph is laid out with it: its own, else its style's.
    TKDNParaData *nextPd = next->Rows() ? next->Rows()->ParaData() : nullptr;
    double before = nextPd ? nextPd->FSpaceBefore : nextPapx ? nextPapx->GetStyledSpaceBefore() : 0;
    // Contextual spacing: no room between paragraphs of one style.
    const bool sameStyle = papx && nextPapx && papx->GetStyle() == nextPapx->GetStyle();
    if (sameStyle && papx->GetStyledContextualSpacing()) gap = 0;
    if (sameStyle && nextPapx->GetStyledContextualSpacing()) before = 0;
    // The automatic spacing of web pages collapses as a browser's does, where the file asks for it:
    // the larger of the two. Spacing set in points adds up, unless the document's options say
    // that all spacing collapses.
    const TKDNDOP *dop = paras->DOP();
    if (dop && (dop->FCollapseAllParaSpacing ||
                (dop->FCollapseParaSpacing && AutoSpaced(papx, false) && AutoSpaced(nextPapx, true))))
      gap = std::max(gap, before);
    else
      gap += std::max(0.0, before);
  }
  double px = FGDI->PtToPixYF(gap);
  // The room of a bordered block's lines: below its last paragraph and above its first.
  auto *next = nextItem->Type_() == alptPara ? static_cast<TKDNLogPara *>(nextItem) : nullptr;
  const bool joined = next && KDNSameParaBorders(APara, next);
  if (papx && !joined)
    if (TKDNDocPropBorder *b = papx->GetBorderBottom(); b && b->Assigned()) px += FGDI->PtToPixYF(b->Margin());
  if (const TKDNParaData *nextPd = next && next->Rows() ? next->Rows()->ParaData() : nullptr; nextPd && !joined)
    if (TKDNDocPropBorder *b = nextPd->FBorders->FTop; b && b->Assigned()) px += FGDI->PtToPixYF(b->Margin());
  return px;
}

bool TKDNPaginatorDoc::DoTableHeight(TKDNPhyPage *&APage, TKDNTable *ATable, double &AY, double &AX) {
  TKDNPhyPages *pages = FDoc->Pages();
  const double ppx = FGDI->PixelsPerInchX() / 72.0;
  TKDNTAPX *tapx = ATable->TAPX();
  const double tblMargL = tapx ? tapx->GetCellMargLeft() : 0;
  const double colOffs = ppx * pages->GetColXOffs();
  const double x0 = AX + colOffs - ppx * tblMargL;
  auto area = APage->HitAreas()->Start(ahatTable, ATable, x0, AY, 0);
  TKDNPhyPage *areaPage = APage;
  double rightmost = x0;
  bool started = false;
  double y = AY;
  // A table of the main body repeats its heading rows atop each page it goes on to; a nested
  // table goes on below its outer table's.
  const double outerRoom = FHeadRoom;
  const bool body = FDoc == FMainDoc && FDoc->Type_() == aldtMain && ATable->Paras() == FDoc->Paras();
  Integer heading = -1;
  for (int r = 0; r < ATable->Count(); ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    if (body && heading < 0 && !row->Header()) {
      heading = KDNRepeatedHeadRows(ATable, APage->SEP(), FGDI);
      if (heading > 0) FHeadRoom = KDNHeadRowsHeight(ATable, heading);
    }
    row->FMHeight = 0;
    const double s = row->TopBorderMaxSize(r > 0);
    // A row of an exact height is that high, its borders within it, whatever its text needs: it
    // never goes on over a page, and what does not fit in it is cut when painted.
    const bool exact = row->FExactHeight && row->FAHeight > 0;
    // A row whose set height does not fit below the rows before it moves whole to the next page
    // (a row that could not stand whole on any page still starts where it is); so do rows that go
    // with the row after them in a table of the body, from the first of them, when they and that
    // row's first line do not fit.
    double whole = row->FAHeight > 0 ? FGDI->PtToPixYF(row->FAHeight + (exact ? 0 : s)) : 0;
    if (body && (r == 0 || !RowKeptWithNext(ATable->GetRows(r - 1))) && RowKeptWithNext(row))
      whole = std::max(whole, KeptRowsHeight(ATable, r));
    if (whole > 0 && FDoc == FMainDoc && APage->Rows()->Count() > 0 && y + whole > BodyHeight(APage) + Slack() &&
        FHeadRoom + whole <= BodyHeight(APage))
      if (TKDNLogPara *first = row->FirstPara()) {
        areaPage->HitAreas()->AddByPaginate(std::move(area), rightmost + colOffs - ppx * tblMargL, BodyHeight(areaPage),
                                            r);
        NewPage(APage, first, y);
        area = APage->HitAreas()->Start(ahatTable, ATable, x0, 0, r);
        areaPage = APage;
        started = true;
      }
    row->FPixY1 = static_cast<float>(y);
    y += FGDI->PtToPixYF(s);
    // A row that skips grid columns before its first cell starts after their room.
    double x = AX + ppx * row->SkippedWidthBefore();
    double contentBottom = y;
    TKDNPhyPage *rowPage = APage;
    TKDNPhyPage *furthest = APage;
    double furthestBottom = 0;
    bool rowStarted = false;
    double lastTop = 0, lastBottom = 0;
    // The cells of such a row are laid out as on an endless page: their text starts no page.
    const TEndlessArea endless(exact ? FArea : nullptr);
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      TKDNTableCellProps *props = cell->Props();
      const double ml = FGDI->PtToPixXF(props && props->FMargLeftSet ? props->FMargLeft : tblMargL);
      const double mt =
          FGDI->PtToPixYF(props && props->FMargTopSet ? props->FMargTop : (tapx ? tapx->GetCellMargTop() : 0));
      const double mb =
          FGDI->PtToPixYF(props && props->FMargBottomSet ? props->FMargBottom : (tapx ? tapx->GetCellMargBottom() : 0));
      if (c == 0) x -= ml;
      cell->FPixX1 = static_cast<float>(x);
      TKDNPhyPage *cellPage = rowPage;
      // A cell keeps the space before its first paragraph and after its last one.
      double cy = y + mt + FGDI->PtToPixYF(EdgeSpace(cell->Paras(), true));
      double cx = x + ml;
      const bool cellStarted = DoParasHeight(cellPage, cell->Paras(), cy, cx);
      cy += FGDI->PtToPixYF(EdgeSpace(cell->Paras(), false));
      if (cellStarted) {
        rowStarted = true;
        if (cellPage->Index() > furthest->Index() || (cellPage == furthest && cy > furthestBottom)) {
          if (cellPage != furthest) furthestBottom = 0;
          furthest = cellPage;
          furthestBottom = std::max(furthestBottom, cy);
        }
      }
      x += ppx * cell->GetWidth();
      cell->FPixX2 = static_cast<float>(x);
      rightmost = std::max(rightmost, x);
      if (!cellStarted) {
        if (!cell->GetMerged() && !cell->GetMergedRoot()) contentBottom = std::max(contentBottom, cy);
        if (cell->GetMergedRoot()) row->FMHeight = std::max(row->FMHeight, (cy - y) / FGDI->PixelsPerInchY() * 72);
        if (cell->GetMergedLast()) {
          // What the merge root still needs beyond the rows it has spanned so far.
          double need = 0;
          for (int up = r - 1; up >= 0; --up) {
            TKDNTableRow *above = ATable->GetRows(up);
            need -= (above->FPixY2 - above->FPixY1) / FGDI->PixelsPerInchY() * 72 + s;
            if (above->FMHeight > 0) {
              need += above->FMHeight;
              break;
            }
          }
          if (need > 0) contentBottom = std::max(contentBottom, y + FGDI->PtToPixYF(need));
        }
      }
      lastTop = mt;
      lastBottom = mb;
    }
    if (rowStarted) {
      // The table goes on below the lowest cell on the page reached last.
      if (furthest != areaPage) {
        APage->HitAreas();
        areaPage->HitAreas()->AddByPaginate(std::move(area), rightmost + colOffs - ppx * tblMargL, BodyHeight(areaPage),
                                            r);
        area = furthest->HitAreas()->Start(ahatTable, ATable, x0, 0, r);
        areaPage = furthest;
      }
      APage = furthest;
      started = true;
      y = FHeadRoom;
      contentBottom = furthestBottom;
      row->FPixY1 = static_cast<float>(y);
    }
    const double minH = FGDI->PtToPixYF(row->FAHeight);
    const double content = std::max(minH, contentBottom - (y + lastTop));
    const double rowPix = exact ? minH - (y - row->FPixY1) : content + lastTop + lastBottom;
    // Vertical alignment inside cells that stayed on one page.
    if (!rowStarted)
      for (int c = 0; c < row->Count(); ++c) {
        TKDNTableCell *cell = row->GetCells(c);
        if (cell->FAlignVert != atcavCenter && cell->FAlignVert != atcavBottom) continue;
        const double text = cell->Paras()->PixHeight();
        double diff = rowPix - lastTop - lastBottom - text;
        if (diff <= 0) continue;
        if (cell->FAlignVert == atcavCenter) diff /= 2;
        TKDNLogParas *cp = cell->Paras();
        for (int k = 0; k < cp->Count(); ++k)
          if (auto *p = dynamic_cast<TKDNLogPara *>(cp->Items(k))) p->Rows()->OffsetRows(static_cast<float>(diff));
      }
    y += rowPix;
    row->FPixY2 = static_cast<float>(y);
  }
  areaPage->HitAreas()->AddByPaginate(std::move(area), rightmost + colOffs - ppx * tblMargL, y,
                                      std::max(0, ATable->Count() - 1));
  FHeadRoom = outerRoom;
  AY = y;
  return started;
}

void TKDNPaginatorDoc::DoFootnotesHeight(TKDNFootnotesView *AList) {
  if (!AList) return;
  double y = SeparatorHeight();
  for (int i = 0; i < AList->Count(); ++i) {
    TKDNFootnoteItem *note = AList->Items(i);
    TKDNLogPara *para = note->StartPara();
    for (int guard = 0; para && guard < 100000; ++guard) {
      if (TKDNPAPX *papx = para->PAPX())
        if (TKDNDocPropBorder *b = papx->GetBorderTop(); b && b->Assigned()) y += FGDI->PtToPixYF(b->Margin());
      TKDNPhyRows *rows = para->Rows();
      for (int r = 0; r < rows->Count(); ++r) {
        TKDNPhyRow *row = rows->Items(r);
        row->FY = static_cast<float>(y + row->FAscent);
        y += row->FAscent + row->FDescent;
      }
      y += ParaSpacing(para, y);
      if (para == note->EndPara()) break;
      para = para->Next();
    }
  }
}

}  // namespace kdn
