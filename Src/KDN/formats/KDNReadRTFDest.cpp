// The RTF reader's destinations: font and colour tables, stylesheet, fields, bookmarks,
// annotations, bullet groups and pictures.
#include <algorithm>
#include <cstdio>
#include <numbers>

#include "formats/KDNReadRTFPriv.h"
#include "foundation/KDNUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "gdi/KDNFontsLinux.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// A shape's or picture's side and its distance from where it is anchored, points: none is larger
// than the largest page, nor stands further off than that.
double ShapeSide(double APoints) {
  return std::clamp(APoints, 0.0, KDN_PAGE_SIDE_MAX);
}
double ShapeOffset(double APoints) {
  return std::clamp(APoints, -KDN_PAGE_SIDE_MAX, KDN_PAGE_SIDE_MAX);
}

// The shape type that draws its text along a straight path (WordArt's plain text, a watermark's),
// of the document's types: the one read before, else made as packages declare it.
TKDNShapeType *PlainTextType(TKDNShapeTypes *ATypes) {
  static constexpr StringView id = u"_x0000_t136";
  if (TKDNShapeType *type = ATypes->Find(id)) return type;
  TStringList formulas;
  for (const char16_t *f : {u"sum #0 0 10800", u"prod #0 2 1", u"sum 21600 0 @1", u"sum 0 0 @2", u"sum 21600 0 @3",
                            u"if @0 @3 0", u"if @0 21600 @1", u"if @0 0 @2", u"if @0 @4 21600", u"mid @5 @6",
                            u"mid @8 @5", u"mid @7 @8", u"mid @6 @7", u"sum @6 0 @5"})
    formulas.Add(f);
  TKDNShapeType *type = ATypes->Add(&formulas);
  type->SetId(String(id));
  type->SetCoordSize(u"21600,21600");
  type->Path()->SetAsString(u"m@7,l@8,m@5,21600l@6,21600e");
  type->Adjust()->Add(10800);
  return type;
}

}  // namespace

void TRtfDestination::ParseChar(TRtfRIS, uint8_t AByte) {
  TextRoom();
  FReader->DecodeByte(AByte, FText);
}

// ---------------------------------------------------------------------------------------------
// Colour table
// ---------------------------------------------------------------------------------------------

void TRtfDestColorTable::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  const auto b = static_cast<uint8_t>(AValue & 0xFF);
  if (AProp == ipropRed) FR = b;
  if (AProp == ipropGreen) FG = b;
  if (AProp == ipropBlue) FB = b;
}

void TRtfDestColorTable::EndComposedValue() {
  FColorTable.push_back(uint32_t(FR) * 65536 + uint32_t(FG) * 256 + FB);
}

uint32_t TRtfDestColorTable::Color(int32_t AIndex, uint32_t ADefault) const {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FColorTable.size()) return ADefault;
  return FColorTable[AIndex];
}

// ---------------------------------------------------------------------------------------------
// Font table
// ---------------------------------------------------------------------------------------------

void TRtfDestFontTable::ParseChar(TRtfRIS, uint8_t AByte) {
  // A font's name is the text of its entry group, or of the table itself when entries are not
  // in groups of their own; alternative names lie deeper and are not the name.
  if (FCurrFont && FGroupLevel <= 1) FDecoder.Feed(AByte, *FCurrFont);
}

void TRtfDestFontTable::ParseUnicode(Char AChar) {
  if (FCurrFont && FGroupLevel <= 1) FCurrFont->push_back(AChar);
}

void TRtfDestFontTable::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (AProp == ipropFontCharset) {
    if (!FCurrFont) return;
    // Shift-JIS, Hangul, Johab, GB2312, Big5.
    if (AValue == 128 || AValue == 129 || AValue == 130 || AValue == 134 || AValue == 136)
      FCjk.insert(FCurrId);
    else
      FCjk.erase(FCurrId);
    // A symbol font's bytes are its own signs, not letters of any code page.
    const Cardinal cp = AValue == 2 ? CP_SYMBOL : CharsetCodePage(AValue);
    if (cp == CP_SYMBOL || (cp && IsCodePageSupported(cp))) {
      FCodePages[FCurrId] = cp;
      FDecoder.SetCodePage(cp);
    } else {
      FCodePages.erase(FCurrId);
    }
    return;
  }
  if (AProp == ipropFontFamily) {
    if (FCurrFont) FKinds[FCurrId] = AValue;
    return;
  }
  if (AProp != ipropFontNum) return;
  FKinds.erase(AValue);
  FCjk.erase(AValue);
  String &name = FFonts[AValue];
  name.clear();
  FCurrFont = &name;
  FCurrId = AValue;
  FCodePages.erase(AValue);
  FDecoder.SetCodePage(FReader->AnsiCodePage());
}

void TRtfDestFontTable::EndDest() {
  TRtfDestination::EndDest();
  // The kinds are the document's own, under its master character record (which its runs resolve
  // their fonts from): another document's table never changes them.
  const void *owner = FReader->Doc()->GetMasterCHP();
  for (const auto &[id, name] : FFonts) {
    auto kind = FKinds.find(id);
    int32_t k = kind == FKinds.end() ? 0 : kind->second;
    // A fixed pitch of an East Asian font is its ideographs' (every one a full square): its Latin
    // letters are proportional, as a sans face's.
    if (k == 3 && FCjk.count(id)) k = 2;
    KDNSetFontKind(owner, Trim(name), k == 1 ? afkSerif : k == 2 ? afkSans : k == 3 ? afkFixed : afkAny);
  }
  // The default font (\deff) is the font of text that names none.
  if (FReader->FWholeDocument && FReader->DefFont() >= 0 && FFonts.count(FReader->DefFont())) {
    const String name = GetFont(FReader->DefFont());
    FReader->Doc()->GetMasterCHP()->FFontName = name;
  }
}

Cardinal TRtfDestFontTable::CodePage(int32_t AId) const {
  auto it = FCodePages.find(AId);
  return it == FCodePages.end() ? 0 : it->second;
}

void TRtfDestFontTable::EndGroup() {
  if (FGroupLevel == 1) FCurrFont = nullptr;
  TRtfDestination::EndGroup();
}

String TRtfDestFontTable::GetFont(int32_t AId) const {
  if (auto it = FFonts.find(AId); it != FFonts.end()) {
    String name = Trim(it->second);
    if (!name.empty()) return name;
  }
  return u"Arial";
}

// ---------------------------------------------------------------------------------------------
// Stylesheet
// ---------------------------------------------------------------------------------------------

TRtfStyle::TRtfStyle(TRtfReader *AReader, TRtfIPROP AKind, int32_t AId)
    : FReader(AReader), FKind(AKind), FId(AId), FCHPX(AReader->NewCHPX()), FPAPX(AReader->NewPAPX()) {}

TKDNStyle *TRtfStyle::Save(const String &AName) {
  const String name = Trim(AName);
  if (name.empty() || (FKind != ipropStyle && FKind != ipropCharStyle)) return nullptr;
  TKDNStyles *styles = FReader->Styles();
  TKDNLogDocEditor *doc = FReader->Doc();
  const bool para = FKind == ipropStyle;
  TKDNStyle *style = styles->FindByName(name, para ? astPara : astCharRun);
  const bool existed = style != nullptr;
  if (!style) style = para ? static_cast<TKDNStyle *>(styles->AddPara(name)) : styles->AddChar(name);
  if (!style) return nullptr;
  // A new style takes the entry's records; one the document has takes them over its own only
  // when the whole document is read, and never loses what it had.
  const bool take = !existed || FReader->FWholeDocument;
  FTaken = take;
  if (para) {
    auto *ps = static_cast<TKDNParaStyle *>(style);
    // A paragraph style is one with a paragraph record, empty as it may be.
    if (take && !ps->FPAPX) ps->FPAPX = std::make_unique<TKDNPAPX>(doc->GetMasterPAP());
    if (take && FPAPX->Count()) {
      if (!ps->FPAPX) ps->FPAPX = std::make_unique<TKDNPAPX>(doc->GetMasterPAP());
      ps->FPAPX->Merge(FPAPX.get());
    }
    if (take && FCHPX->Count()) {
      if (!ps->FCHPX) ps->FCHPX = std::make_unique<TKDNCHPX>(doc->GetMasterCHP());
      ps->FCHPX->Merge(FCHPX.get());
    }
  } else {
    auto *cs = static_cast<TKDNCharStyle *>(style);
    if (take && FCHPX->Count()) {
      if (!cs->FCHPX) cs->FCHPX = std::make_unique<TKDNCHPX>(doc->GetMasterCHP());
      cs->FCHPX->Merge(FCHPX.get());
    }
  }
  FReader->FStyles[FId] = style;
  return style;
}

void TRtfDestStylesheet::ParseChar(TRtfRIS ARIS, uint8_t AByte) {
  if (FGroupLevel >= 1) TRtfDestination::ParseChar(ARIS, AByte);
}

void TRtfDestStylesheet::BeginGroup() {
  if (FGroupLevel == 0) {
    // An entry without a style number is paragraph style 0.
    FCurrStyle = std::make_unique<TRtfStyle>(FReader, ipropStyle, 0);
    FText.clear();
  }
  TRtfDestination::BeginGroup();
}

void TRtfDestStylesheet::EndGroup() {
  if (FGroupLevel == 1) {
    if (FCurrStyle)
      if (TKDNStyle *style = FCurrStyle->Save(FText); style && FCurrStyle->FTaken) {
        FLinks.push_back({style, FCurrStyle->FBasedOn, FCurrStyle->FNext});
        if (FCurrStyle->FListGiven && style->Type_() == astPara)
          FReader->FStyleLists.push_back({style, FCurrStyle->FLs, FCurrStyle->FIlvl, FCurrStyle->FListGiven, false});
      }
    FCurrStyle.reset();
    FText.clear();
  }
  TRtfDestination::EndGroup();
}

void TRtfDestStylesheet::EndDest() {
  TRtfDestination::EndDest();
  auto find = [this](int32_t AId, TKDNStyleType AType) -> TKDNStyle * {
    auto it = FReader->FStyles.find(AId);
    return AId >= 0 && it != FReader->FStyles.end() && it->second->Type_() == AType ? it->second : nullptr;
  };
  for (const TLinks &link : FLinks) {
    const TKDNStyleType type = link.Style->Type_();
    TKDNStyle *base = find(link.BasedOn, type);
    // A base whose own chain leads back to the style would make a loop.
    for (TKDNStyle *s = base; s; s = s->FBasedOn)
      if (s == link.Style) {
        base = nullptr;
        break;
      }
    if (base) link.Style->FBasedOn = base;
    if (type == astPara)
      if (TKDNStyle *next = find(link.Next, astPara)) static_cast<TKDNParaStyle *>(link.Style)->FNext = next;
  }
  FLinks.clear();
  // The list tables may have come first.
  FReader->ResolveStyleLists();
}

void TRtfDestStylesheet::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (!FCurrStyle) return;
  switch (AProp) {
    case ipropBasedOn:
      FCurrStyle->FBasedOn = AValue;
      return;
    case ipropNextStyle:
      FCurrStyle->FNext = AValue;
      return;
    case ipropLs:
      FCurrStyle->FLs = AValue;
      FCurrStyle->FListGiven |= 1;
      return;
    case ipropIlvl:
      FCurrStyle->FIlvl = AValue;
      FCurrStyle->FListGiven |= 2;
      return;
    case ipropStyle:
    case ipropCharStyle:
    case ipropTableStyle:
    case ipropSectStyle:
      FCurrStyle->FKind = AProp;
      FCurrStyle->FId = AValue;
      return;
    default:
      break;
  }
  if (FCurrStyle->FKind == ipropStyle && FReader->ApplyParaKeyword(FCurrStyle->FPAPX.get(), AProp, AValue)) return;
  if (FCurrStyle->FKind == ipropStyle || FCurrStyle->FKind == ipropCharStyle)
    FReader->ApplyCharKeyword(FCurrStyle->FCHPX.get(), AProp, AValue);
}

// ---------------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------------

TRtfDestField::TRtfDestField(TRtfReader *AReader, TRtfIDEST AType, TRtfDestination *AParent, TPlace APlace)
    : TRtfDestination(AReader, AType, AParent), FPlace(APlace), FSaved(AReader->FieldState()) {}

TRtfDestField::~TRtfDestField() = default;

void TRtfDestField::ChangeType(TRtfIDEST ANewType) {
  if (FType == idestFieldInstr && ANewType == idestFieldResult && FPlace == fpText) ReadInstruction(true);
  TRtfDestination::ChangeType(ANewType);
}

void TRtfDestField::EndDest() {
  // A field inside an instruction or a value is its parent's: the parent takes what it holds.
  if (FPlace != fpText) {
    TRtfDestination::EndDest();
    return;
  }
  // A field without a result (a page count that writers leave to the reader) is a field with an
  // empty result, which layout fills in; a link without text has nothing to show.
  // An empty result is the same; a field that a result run took is done.
  if (FType != idestFieldResult) ReadInstruction(false);
  // A field inside the result of another gives the outer field's state back.
  FReader->FieldState() = FSaved;
  if (FFormKind >= 0)
    EndForm();
  else if (FRaw)
    EndRaw();
  else if (FComplex)
    EndComplex();
  // Only a field that layout fills in shows anything without a result.
  if (FField && FField->Type_() != asftUnknown && FField->Type_() != asftFormula && FField->Type_() != asftMergeField)
    FReader->AddFieldRun(std::move(FField));
  TRtfDestination::EndDest();
}

void TRtfDestField::ChildEndDest(TRtfDestination *AChild) {
  if (auto *form = dynamic_cast<TRtfDestFormField *>(AChild))
    FForm = std::make_unique<TRtfFormData>(std::move(form->FData));
  else if (auto *inner = dynamic_cast<TRtfDestField *>(AChild); inner && inner->FPlace == fpInstruction && !FInstrDone)
    FText += KInnerBegin + Trim(inner->FText) + KInnerEnd;
}

void TRtfDestField::BeginRaw(const String &AInstr, bool AHasResult) {
  TKDNLogPara *para = FReader->GetPara();
  TKDNCharRuns *runs = para->Runs();
  auto add = [&](std::unique_ptr<TKDNCharRun> ARun) { FReader->MarkRevision(runs->Add(std::move(ARun))); };
  auto fieldChar = [&](TKDNCharRunFldCharType AType) { add(std::make_unique<TKDNCharRunFldChar>(runs, AType)); };
  fieldChar(acrfctBegin);
  size_t from = 0;
  auto instr = [&](size_t ATo) {
    if (ATo <= from) return;
    auto run = std::make_unique<TKDNCharRunInstrText>(runs);
    run->SetInstrText(AInstr.substr(from, ATo - from));
    add(std::move(run));
  };
  for (size_t i = 0; i < AInstr.size(); ++i)
    if (AInstr[i] == KInnerBegin || AInstr[i] == KInnerEnd) {
      instr(i);
      from = i + 1;
      fieldChar(AInstr[i] == KInnerBegin ? acrfctBegin : acrfctEnd);
    }
  instr(AInstr.size());
  if (AHasResult) fieldChar(acrfctSeparate);
  FRaw = true;
}

void TRtfDestField::EndRaw() {
  // A result that ended its paragraph ends in it, as a complex field's does.
  TRtfStory &story = FReader->FS;
  TKDNLogPara *para = story.CurrPara ? story.CurrPara : story.LastPara ? story.LastPara : FReader->GetPara();
  TKDNCharRuns *runs = para->Runs();
  FReader->MarkRevision(runs->Add(std::make_unique<TKDNCharRunFldChar>(runs, acrfctEnd)));
  FField.reset();
}

void TRtfDestField::BeginComplex(const String &AInstr, bool AHasResult) {
  TKDNLogPara *para = FReader->GetPara();
  auto owned = std::make_unique<TKDNFieldSelectionImpl>();
  TKDNFieldSelectionImpl *range = owned.get();
  auto field = std::make_unique<TKDNComplexField>(std::move(owned));
  field->SetInstrText(AInstr);
  field->FLocked = FLocked;
  FComplex = field.get();
  // The begin marker owns the field.
  FBegin = para->Runs()->AddLinked(nullptr, field.release(), acrltComplexField);
  FReader->MarkRevision(FBegin);
  range->SetFirstPara(para);
  range->SetLastPara(para);
  range->SetFirstRun(FBegin);
  if (AHasResult) {
    FSeparator = FBegin->AddNext(nullptr, para->Runs());
    FReader->MarkRevision(FSeparator);
    range->SetFirstRun(FSeparator);
  }
}

void TRtfDestField::EndComplex() {
  TKDNCharRunLinked *last = FSeparator ? FSeparator : FBegin;
  // A field that layout fills in with an empty result is that field, as without a result.
  if (FField && FSeparator && FSeparator->Index() == FSeparator->FParent->Count() - 1) {
    for (TKDNCharRunLinked *m : {FSeparator, FBegin}) m->FParent->Detach(m->Index()).reset();
    FComplex = nullptr;
    FBegin = FSeparator = nullptr;
    return;
  }
  FField.reset();
  // A result that ended its paragraph ends in it: the field takes no paragraph of its own.
  TRtfStory &story = FReader->FS;
  TKDNLogPara *para = story.CurrPara ? story.CurrPara : story.LastPara ? story.LastPara : FReader->GetPara();
  TKDNCharRunLinked *end = last->AddNext(nullptr, para->Runs());
  FReader->MarkRevision(end);
  auto *range = static_cast<TKDNFieldSelectionImpl *>(FComplex->Selection());
  range->SetLastPara(para);
  range->SetLastRun(end);
  if (!FSeparator) range->SetFirstRun(end);
}

void TRtfDestField::EndForm() {
  TKDNLogPara *para = FResultPara;
  if (!para) {
    para = FReader->GetPara();
    FResultFirst = para->Runs()->Count();
  } else if (FReader->FS.CurrPara != para || FResultFirst > para->Runs()->Count()) {
    // A result that ended in another paragraph stays text.
    return;
  }
  TKDNCharRuns *runs = para->Runs();
  // The result read gives the shown text and its properties; markers of ranges read inside it
  // stay in the paragraph, before the field.
  std::vector<std::unique_ptr<TKDNCharRun>> result;
  while (runs->Count() > FResultFirst) result.emplace(result.begin(), runs->Detach(runs->Count() - 1));
  for (auto &run : result)
    if (const auto *linked = dynamic_cast<const TKDNCharRunLinked *>(run.get());
        linked && linked->LinkedType() != acrltComplexField && linked->LinkedType() != acrltRevision)
      runs->Add(std::move(run));
  String shown;
  TKDNCHPX *chpx = nullptr;
  for (const auto &run : result) {
    if (!run || run->Type_() != acrtText) continue;
    shown += run->RawText();
    if (!chpx) chpx = run->CHPX();
  }
  // A field without a shown text (a check box) looks as its code does, as word processors draw it.
  if (!chpx && FInstrProps) chpx = FInstrProps.get();
  if (!chpx) chpx = FReader->RunProps();
  const TRtfFormData data = FForm ? *FForm : TRtfFormData();
  const String &name = data.Texts[0];
  TKDNComplexField *field = nullptr;
  if (FFormKind == 1) {
    // 25 (and none) is the default's state.
    const bool def = data.DefRes == 1;
    field = para->AppendFormFieldCheckBox(chpx, name, def);
    TKDNComplexFieldCheckBox *box = field->AsCheckBox();
    box->SetChecked(data.Res == 1 || (data.Res != 0 && def));
    if (data.Hps > 0) box->SetSize(data.Hps / 2.0);
    box->SetAutoSize(!data.ExactSize);
  } else if (FFormKind == 2) {
    TStringList values;
    for (const String &entry : data.Entries) values.Add(entry);
    const int count = values.Count();
    const int def = data.DefRes >= 0 && data.DefRes < count ? data.DefRes : -1;
    const int res = data.Res >= 0 && data.Res < count ? data.Res : -1;
    field = para->AppendFormFieldComboBox(chpx, name, &values, res >= 0 ? res : def < 0 ? 0 : def);
    field->AsComboBox()->SetDefault_(def);
    if (res >= 0) field->AsComboBox()->SetResult(res);
  } else {
    field = para->AppendFormFieldText(chpx, name, std::max(data.MaxLen, 0), shown);
    TKDNComplexFieldText *text = field->AsText();
    text->SetDefault_(data.Texts[1]);
    text->SetFormat(data.Texts[2]);
    // Current date and current time are 3 and 4 here, the other way round from the model.
    static constexpr int kinds[] = {0, 1, 2, 4, 3, 5};
    if (data.TypeTxt >= 0 && data.TypeTxt < static_cast<int32_t>(std::size(kinds)))
      text->SetTextType(static_cast<TKDNComplexFieldTextType>(kinds[data.TypeTxt]));
  }
  if (!field) return;
  field->SetCalcOnExit(data.Recalc);
  field->SetEnabled(!data.Prot);
  field->SetHelpText(data.Texts[3]);
  field->SetStatusText(data.Texts[4]);
  field->SetEntryMacro(data.Texts[5]);
  field->SetExitMacro(data.Texts[6]);
}

// ---- a form field's data

void TRtfDestFormField::ParseChar(TRtfRIS, uint8_t AByte) {
  if (FTextTo) FReader->DecodeByte(AByte, *FTextTo);
}

void TRtfDestFormField::ParseUnicode(Char AChar) {
  if (FTextTo) FTextTo->push_back(AChar);
}

void TRtfDestFormField::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropFfRes:
      FData.Res = AValue;
      break;
    case ipropFfDefRes:
      FData.DefRes = AValue;
      break;
    case ipropFfTypeTxt:
      FData.TypeTxt = AValue;
      break;
    case ipropFfMaxLen:
      FData.MaxLen = AValue;
      break;
    case ipropFfProt:
      FData.Prot = AValue != 0;
      break;
    case ipropFfRecalc:
      FData.Recalc = AValue != 0;
      break;
    case ipropFfSize:
      FData.ExactSize = AValue == 1;
      break;
    case ipropFfHps:
      FData.Hps = AValue;
      break;
    case ipropFfText:
      if (AValue == 7) {
        // A drop-down's entries come one group each; a form has few.
        if (FData.Entries.size() >= 1000) return;
        FData.Entries.emplace_back();
        FTextTo = &FData.Entries.back();
      } else if (AValue >= 0 && AValue < static_cast<int32_t>(FData.Texts.size())) {
        FTextTo = &FData.Texts[static_cast<size_t>(AValue)];
        FTextTo->clear();
      } else {
        return;
      }
      FTextGroup = FGroupLevel;
      break;
    default:
      break;
  }
}

void TRtfDestFormField::EndGroup() {
  if (FGroupLevel == FTextGroup) {
    FTextTo = nullptr;
    FTextGroup = -1;
  }
  TRtfDestination::EndGroup();
}

void TRtfDestField::ParseChar(TRtfRIS ARIS, uint8_t AByte) {
  if (FType == idestFieldResult) {
    // The result of a field in a value is that value's text.
    if (FPlace == fpValue && FParentDest) FParentDest->ParseChar(ARIS, AByte);
    return;
  }
  if (!FInstrDone) {
    NoteInstrProps(AByte == ' ' || AByte == '\t');
    TRtfDestination::ParseChar(ARIS, AByte);
  }
}

void TRtfDestField::NoteInstrProps(bool ABlank) {
  if (FInstrSeen || ABlank || FType != idestFieldInstr) return;
  FInstrSeen = true;
  const TKDNCHPX *props = FInstrLetters ? FInstrLetters.get() : FReader->RunProps();
  if (props && props->Count() > 0) {
    FInstrProps = FReader->NewCHPX();
    FInstrProps->Assign(props, nullptr);
  }
  FInstrLetters.reset();
}

void TRtfDestField::ParseUnicode(Char AChar) {
  if (FType == idestFieldResult) {
    if (FPlace == fpValue && FParentDest) FParentDest->ParseUnicode(AChar);
    return;
  }
  if (!FInstrDone) {
    NoteInstrProps(AChar == u' ' || AChar == u'\t');
    TextRoom();
    FText.push_back(AChar);
  }
}

void TRtfDestField::BeginGroup() {
  TRtfDestination::BeginGroup();
  if (FType == idestFieldResult && FPlace == fpValue && FParentDest) {
    ++FValueGroups;
    FParentDest->BeginGroup();
  }
}

void TRtfDestField::EndGroup() {
  if (FValueGroups > 0 && FParentDest) {
    --FValueGroups;
    FParentDest->EndGroup();
  }
  TRtfDestination::EndGroup();
}

void TRtfDestField::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (FType == idestFieldResult && FPlace == fpValue && FParentDest) {
    FParentDest->ApplyKeyword(AProp, AValue);
    return;
  }
  if (AProp == ipropDataField) FInstrDone = true;
  if (AProp == ipropFldLock) FLocked = AValue != 0;
  if (FType == idestFieldInstr && !FInstrSeen && !FInstrDone) {
    if (!FInstrLetters) {
      FInstrLetters = FReader->NewCHPX();
      if (const TKDNCHPX *props = FReader->RunProps()) FInstrLetters->Assign(props, nullptr);
    }
    FReader->ApplyCharKeyword(FInstrLetters.get(), AProp, AValue);
  }
}

namespace {

bool IsBlank(Char c) {
  return c == u' ' || c == u'\t' || c == 0xA0;
}

// The words of an instruction; a quoted word keeps its blanks and loses its quotes (a quote in it
// is written \").
struct TInstrWord {
  String Text;
  bool Quoted;
};

std::vector<TInstrWord> InstructionWords(const String &AInstr) {
  std::vector<TInstrWord> words;
  size_t i = 0;
  const size_t n = AInstr.size();
  while (i < n) {
    while (i < n && IsBlank(AInstr[i])) ++i;
    if (i >= n) break;
    const Char q = AInstr[i];
    if (q == u'"' || q == 0x201C || q == 0x201D) {
      size_t j = i + 1;
      String text;
      for (; j < n && AInstr[j] != u'"' && AInstr[j] != 0x201C && AInstr[j] != 0x201D; ++j) {
        if (AInstr[j] == u'\\' && j + 1 < n && AInstr[j + 1] == u'"') ++j;
        text += AInstr[j];
      }
      words.push_back({std::move(text), true});
      i = j + 1;
    } else {
      size_t j = i;
      while (j < n && !IsBlank(AInstr[j])) ++j;
      words.push_back({AInstr.substr(i, j - i), false});
      i = j;
    }
  }
  return words;
}

}  // namespace

namespace {

// The form fields by kind: a text field, a check box, a drop-down.
constexpr const char16_t *KFormWords[] = {u"FORMTEXT", u"FORMCHECKBOX", u"FORMDROPDOWN"};

}  // namespace

void TRtfDestField::ReadInstruction(bool AHasResult) {
  const String instr = Trim(FText);
  // Fields inside the instruction: the field is kept as field characters and instruction runs,
  // whatever its kind, so that each inner field stands where it stood.
  if (instr.find(KInnerBegin) != String::npos) {
    BeginRaw(instr, AHasResult);
    FReader->FieldState() = TRtfFieldState();
    return;
  }
  const std::vector<TInstrWord> words = InstructionWords(instr);
  if (words.empty() || words[0].Text.empty()) return;
  const String name = UpperCase(words[0].Text);
  TRtfFieldState &state = FReader->FieldState();
  if (name == u"HYPERLINK" && !AHasResult) return;
  if (name == u"HYPERLINK" && words.size() > 1) {
    // The target is the first argument that is no switch nor a switch's value; a link with only a
    // location (\l) goes to that bookmark.
    String address, location, tooltip, frame;
    for (size_t i = 1; i < words.size(); ++i) {
      const TInstrWord &w = words[i];
      if (!w.Quoted && w.Text.size() >= 2 && w.Text[0] == u'\\') {
        const Char sw = static_cast<Char>(w.Text[1] | 0x20);
        const bool takesValue = sw == u'l' || sw == u'o' || sw == u't';
        if (takesValue && i + 1 < words.size()) {
          if (sw == u'l') location = words[i + 1].Text;
          if (sw == u'o') tooltip = words[i + 1].Text;
          if (sw == u't') frame = words[i + 1].Text;
          ++i;
        }
        continue;
      }
      if (address.empty()) address = w.Text;
    }
    const bool bookmark = address.empty();
    if (bookmark) address = location;
    if (!address.empty()) {
      state.Hyperlink = FReader->Doc()->Hyperlinks()->Add(address, bookmark ? ahtBookmark : ahtURL);
      // The tooltip and the frame the link opens in are kept as a package's link element gives
      // them, where every writer finds them.
      std::string kept;
      if (!tooltip.empty()) kept += " w:tooltip=\"" + TXsbWriteXML::Escaped(StringToUTF8(tooltip), true) + "\"";
      if (!frame.empty()) kept += " w:tgtFrame=\"" + TXsbWriteXML::Escaped(StringToUTF8(frame), true) + "\"";
      if (!kept.empty()) state.Hyperlink->FKeptXml = "<w:hyperlink" + kept + "/>";
      state.RunType = acrtHyperlink;
      state.Field = nullptr;
      state.FieldOwner = nullptr;
      return;
    }
  }
  const auto form = std::find(std::begin(KFormWords), std::end(KFormWords), name);
  if (form != std::end(KFormWords)) {
    // A form field: its result is shown text until the field ends.
    FFormKind = static_cast<int>(form - std::begin(KFormWords));
    if (AHasResult) {
      FResultPara = FReader->GetPara();
      FResultFirst = FResultPara->Runs()->Count();
    }
    state = TRtfFieldState();
    return;
  }
  // Any other instruction, switches and all, is one field.
  const size_t rest = instr.find_first_of(u" \t");
  String text = name;
  if (rest != String::npos) {
    text += u' ';
    text += Trim(instr.substr(rest));
  }
  FField = CreateSimpleField(text);
  if (!FField) return;
  FField->SetLocked(FLocked);
  const TKDNSimpleFieldType kind = FField->Type_();
  // The page's number, the count of pages and the file's name are made by layout; a field
  // without a result that layout makes is that field.
  const bool computed = kind != asftUnknown && kind != asftFormula && kind != asftMergeField;
  if ((AHasResult && (kind == asftPage || kind == asftNumpages || kind == asftFilename)) || (!AHasResult && computed)) {
    state.RunType = acrtSimpleField;
    state.Field = FField.get();
    state.FieldOwner = &FField;
    state.Hyperlink = nullptr;
    return;
  }
  // Every other field keeps its instruction and shows its result as read (none, if none came),
  // whatever paragraphs the result spans. A field layout makes stays at hand for an empty result.
  if (!computed) FField.reset();
  BeginComplex(instr, AHasResult);
  state = TRtfFieldState();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------------------------

void TRtfDestBookmark::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (AProp == ipropBkmkColF) FColFirst = AValue;
  if (AProp == ipropBkmkColL) FColLast = AValue;
}

void TRtfDestBookmark::EndDest() {
  TRtfDestination::EndDest();
  const String name = Trim(FText);
  if (name.empty()) return;
  const String key = LowerCase(name);
  // Another word processor writes an editing permission range as a bookmark of this name
  // ("permission-for-group:ID:GROUP", "permission-for-user:ID:USER"): it is that range.
  for (const std::u16string_view prefix : {std::u16string_view(u"permission-for-group:"), std::u16string_view(u"permission-for-user:")})
    if (key.starts_with(prefix)) {
      const size_t colon = name.find(u':', prefix.size());
      if (FType == idestBkmkStart)
        FReader->OpenPermission(key, colon == String::npos ? String() : name.substr(colon + 1));
      else
        FReader->ClosePermission(key);
      return;
    }
  if (FType == idestBkmkStart) {
    TKDNBookmark *bm = FReader->GetPara()->AppendBookmark(name);
    if (!bm) return;
    if (FColFirst >= 0) bm->SetFirstCol(FColFirst);
    if (FColLast >= 0) bm->SetLastCol(FColLast);
    FReader->FBookmarks.emplace(key, TRtfReader::TRtfInStory<TKDNBookmark>{bm, FReader->FS.Paras});
    return;
  }
  auto it = FReader->FBookmarks.find(key);
  if (it == FReader->FBookmarks.end()) return;
  TKDNBookmark *bm = it->second.Item;
  FReader->FBookmarks.erase(it);
  auto *sel = dynamic_cast<TKDNFieldSelectionImpl *>(bm->Selection());
  TKDNLogPara *para = FReader->GetPara();
  // A bookmark with nothing in it stays a single marker.
  if (sel && sel->FirstPara() == para && para->Runs()->Count() > 0 &&
      para->Runs()->GetItems(para->Runs()->Count() - 1) == sel->FirstRun())
    return;
  para->EndBookmark(bm);
}

// ---------------------------------------------------------------------------------------------
// Editing permission ranges
// ---------------------------------------------------------------------------------------------

void TRtfDestBackground::ApplyKeyword(TRtfIPROP AProp, int32_t) {
  if (AProp != ipropShpName && AProp != ipropShpValue) return;
  FPart = AProp == ipropShpName ? fpName : fpValue;
  FPartLevel = FGroupLevel;
  FText.clear();
}

void TRtfDestBackground::EndGroup() {
  if (FPart != fpNone && FGroupLevel == FPartLevel) {
    if (FPart == fpName) FName = Trim(FText);
    if (FPart == fpValue && FName == u"fillColor") FFill = Trim(FText);
    FPart = fpNone;
    FText.clear();
  }
  TRtfDestination::EndGroup();
}

void TRtfDestBackground::EndDest() {
  TRtfDestination::EndDest();
  // The fill as shapes give colours, red in the low byte.
  TKDNDOP *dop = FReader->Doc()->DOP();
  if (!dop || !FReader->WholeDocument() || FFill.empty()) return;
  int64_t value = 0;
  for (Char c : FFill) {
    if (c < u'0' || c > u'9' || value > 0xFFFFFF) return;
    value = value * 10 + (c - u'0');
  }
  if (value > 0xFFFFFF) return;
  const uint32_t bgr = static_cast<uint32_t>(value);
  dop->FColor = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  dop->FPageColor = true;
}

void TRtfDestProtUsers::BeginDest() {
  TRtfDestination::BeginDest();
  FReader->FProtUsers.clear();
}

void TRtfDestProtUsers::EndComposedValue() {
  if (FReader->FProtUsers.size() < 10000) FReader->FProtUsers.push_back(Trim(FText));
  FText.clear();
}

void TRtfDestProtUsers::EndGroup() {
  // An entry in a group of its own needs no ';'.
  if (!Trim(FText).empty()) EndComposedValue();
  TRtfDestination::EndGroup();
}

void TRtfReader::StartPermission(int32_t AUser) {
  const String who = AUser >= 0 && static_cast<size_t>(AUser) < FProtUsers.size() ? FProtUsers[AUser] : String();
  OpenPermission(u"#" + IntToStr(AUser), who);
}

void TRtfReader::EndPermission(int32_t AUser) {
  ClosePermission(u"#" + IntToStr(AUser));
}

void TRtfReader::OpenPermission(const String &AKey, const String &AWho) {
  if (!FDoc->Permissions() || FOpenPermissions.size() >= 10000) return;
  TKDNPermission *perm = GetPara()->AppendPermission(FDoc->Permissions(), IntToStr(++FPermissionCount));
  if (!perm) return;
  // A group by its name; anyone else is a user. A range that names nobody is everyone's.
  static constexpr std::pair<const char16_t *, TKDNPermEditGrp> groups[] = {
      {u"everyone", apegEveryone}, {u"administrators", apegAdministrators}, {u"contributors", apegContributors},
      {u"editors", apegEditors},   {u"owners", apegOwners},                 {u"current", apegCurrent}};
  const String lower = LowerCase(Trim(AWho));
  perm->SetEditGroup(lower.empty() ? apegEveryone : apegNone);
  for (const auto &[name, group] : groups)
    if (lower == name) perm->SetEditGroup(group);
  if (perm->EditGroup() == apegNone) perm->SetEditBy(Trim(AWho));
  FOpenPermissions.push_back({AKey, perm, FS.Paras});
}

void TRtfReader::ClosePermission(const String &AKey) {
  for (auto it = FOpenPermissions.rbegin(); it != FOpenPermissions.rend(); ++it)
    if (it->Key == AKey) {
      TKDNPermission *perm = it->Item;
      FOpenPermissions.erase(std::next(it).base());
      GetPara()->EndPermission(perm);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// Table-of-contents and index entries
// ---------------------------------------------------------------------------------------------

void TRtfReader::AddFieldWithoutResult(const String &AInstr) {
  AddText();
  TKDNLogPara *para = GetPara();
  auto owned = std::make_unique<TKDNFieldSelectionImpl>();
  TKDNFieldSelectionImpl *range = owned.get();
  auto field = std::make_unique<TKDNComplexField>(std::move(owned));
  field->SetInstrText(AInstr);
  // The begin marker owns the field; the end marker follows it at once.
  TKDNCharRunLinked *begin = para->Runs()->AddLinked(nullptr, field.release(), acrltComplexField);
  MarkRevision(begin);
  TKDNCharRunLinked *end = begin->AddNext(nullptr, para->Runs());
  MarkRevision(end);
  range->SetFirstPara(para);
  range->SetLastPara(para);
  range->SetFirstRun(end);
  range->SetLastRun(end);
}

void TRtfDestEntry::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropEntryKind:
      FKind = AValue;
      break;
    case ipropEntryLevel:
      FLevel = AValue;
      break;
    case ipropEntrySwitch:
      if (AValue == 1) FNoPage = true;
      if (AValue == 2) FBold = true;
      if (AValue == 3) FItalic = true;
      break;
    default:
      break;
  }
}

void TRtfDestEntry::ChildEndDest(TRtfDestination *AChild) {
  if (AChild->FType == idestIndexText) FSee = Trim(AChild->FText);
  if (AChild->FType == idestIndexRange) FRange = Trim(AChild->FText);
  if (AChild->FType == idestBkmkEnd && FBookmarkEnds.size() < 1000) FBookmarkEnds.push_back(AChild->FText);
}

void TRtfDestEntry::EndDest() {
  TRtfDestination::EndDest();
  String text = Trim(FText);
  // Kinds are letters; a kind of C is the default of a table of contents.
  const bool toc = FType == idestTocEntry;
  String instr = (toc ? u"TC " : u"XE ") + KDNFieldQuoted(text);
  if (FKind > u' ' && FKind < 0x7F && !(toc && FKind == u'C')) instr += Format(u" \\f %s", {String(1, Char(FKind))});
  if (toc && FLevel > 0) instr += Format(u" \\l %d", {std::min(FLevel, 9)});
  if (toc && FNoPage) instr += u" \\n";
  if (!toc && FBold) instr += u" \\b";
  if (!toc && FItalic) instr += u" \\i";
  if (!toc && !FSee.empty()) instr += u" \\t " + KDNFieldQuoted(FSee);
  if (!toc && !FRange.empty()) instr += u" \\r " + KDNFieldQuoted(FRange);
  FReader->AddFieldWithoutResult(instr);
  for (const String &name : FBookmarkEnds) {
    TRtfDestBookmark end(FReader, idestBkmkEnd);
    end.FText = name;
    end.EndDest();
  }
}

// ---------------------------------------------------------------------------------------------
// The document's information
// ---------------------------------------------------------------------------------------------

void TRtfDestInfoEntry::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  if (AProp >= ipropYear && AProp <= ipropSecond) FTime[AProp - ipropYear] = AValue;
}

void TRtfDestInfoEntry::EndDest() {
  TRtfDestination::EndDest();
  // Only a whole document has properties of its own: a part read into another keeps that one's.
  TKDNDocumentProperties *props = FReader->FWholeDocument ? FReader->Doc()->DocumentProps() : nullptr;
  if (!props) return;
  if (FType >= idestInfoCreated) {
    TDateTime when = 0;
    auto part = [this](size_t AIndex, int32_t AMost) { return static_cast<Word>(std::clamp(FTime[AIndex], 0, AMost)); };
    if (!TryEncodeDateTime(part(0, 9999), part(1, 12), part(2, 31), part(3, 23), part(4, 59), part(5, 59), 0, when))
      return;
    (FType == idestInfoCreated   ? props->FCreated
     : FType == idestInfoRevised ? props->FLastModified
                                 : props->FLastPrinted) = when;
    return;
  }
  String *to = nullptr;
  switch (FType) {
    case idestInfoTitle:
      to = &props->FTitle;
      break;
    case idestInfoSubject:
      to = &props->FSubject;
      break;
    case idestInfoAuthor:
      to = &props->FAuthor;
      break;
    case idestInfoManager:
      to = &props->FManager;
      break;
    case idestInfoCompany:
      to = &props->FCompany;
      break;
    case idestInfoOperator:
      to = &props->FLastModifiedBy;
      break;
    case idestInfoCategory:
      to = &props->FCategories;
      break;
    case idestInfoKeywords:
      to = &props->FTags;
      break;
    case idestInfoComment:
      to = &props->FComment;
      break;
    case idestInfoLinkBase:
      to = &props->FHyperlinkBase;
      break;
    default:
      return;
  }
  *to = Trim(FText);
}

// ---------------------------------------------------------------------------------------------
// Annotations
// ---------------------------------------------------------------------------------------------

namespace {

TKDNComment *NewComment(TRtfReader *AReader) {
  TKDNComment *comment = AReader->GetPara()->AppendComment(nullptr, AReader->FAnnAuthor, String());
  comment->SetInitials(AReader->FAnnInitials);
  if (AReader->Doc()->Comments()) AReader->Doc()->Comments()->Add(comment);
  AReader->FLastComment = {comment, AReader->FS.Paras};
  return comment;
}

}  // namespace

void TRtfDestAnnRange::EndDest() {
  TRtfDestination::EndDest();
  const String id = Trim(FText);
  if (FType == idestAnnStart) {
    NewComment(FReader);
    FReader->FComments[id] = FReader->FLastComment;
    FReader->FUnannotated.push_back(FReader->FLastComment);
    return;
  }
  auto it = FReader->FComments.find(id);
  if (it == FReader->FComments.end()) return;
  FReader->GetPara()->EndComment(it->second.Item);
}

void TRtfDestComment::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropPar:
      FText.push_back(u'\r');
      break;
    case ipropPlain:
      FLook = TLook();
      break;
    case ipropBold:
      FLook.Bold = AValue != 0;
      break;
    case ipropItalic:
      FLook.Italic = AValue != 0;
      break;
    case ipropForeColor:
      FLook.Color = std::max(AValue, 0);
      break;
    default:
      break;
  }
}

void TRtfDestComment::BeginGroup() {
  TRtfDestination::BeginGroup();
  FOuterLooks.push_back(FLook);
  FGroupStarts.push_back(FText.size());
}

void TRtfDestComment::EndGroup() {
  if (!FOuterLooks.empty()) {
    FLook = FOuterLooks.back();
    FOuterLooks.pop_back();
  }
  if (!FGroupStarts.empty()) FGroupStarts.pop_back();
  TRtfDestination::EndGroup();
}

void TRtfDestComment::MarkLook() {
  if (FLooks.empty() ? !(FLook == TLook()) : !(FLooks.back().second == FLook)) FLooks.emplace_back(FText.size(), FLook);
}

void TRtfDestComment::ParseChar(TRtfRIS ARIS, uint8_t AByte) {
  MarkLook();
  TRtfDestination::ParseChar(ARIS, AByte);
}

void TRtfDestComment::ParseUnicode(Char AChar) {
  MarkLook();
  TRtfDestination::ParseUnicode(AChar);
}

void TRtfDestComment::EndField(const String &AInstr, bool AHasResult, size_t AFrom) {
  const size_t to = FText.size();
  AFrom = std::min(AFrom, to);
  // A link with a result holds that result; one without shows nothing and is a field.
  if (AHasResult && AInstr.find(TRtfDestField::KInnerBegin) == String::npos) {
    const std::vector<TInstrWord> words = InstructionWords(AInstr);
    if (words.size() > 1 && UpperCase(words[0].Text) == u"HYPERLINK") {
      String address, location;
      for (size_t i = 1; i < words.size(); ++i) {
        const TInstrWord &w = words[i];
        if (!w.Quoted && w.Text.size() >= 2 && w.Text[0] == u'\\') {
          const Char sw = static_cast<Char>(w.Text[1] | 0x20);
          if ((sw == u'l' || sw == u'o' || sw == u't') && i + 1 < words.size()) {
            if (sw == u'l') location = words[i + 1].Text;
            ++i;
          }
          continue;
        }
        if (address.empty()) address = w.Text;
      }
      if (!address.empty() || !location.empty()) {
        FMarks.push_back({TMark::mkLinkBegin, AFrom, address, location});
        FMarks.push_back({TMark::mkLinkEnd, to, String(), String()});
        return;
      }
    }
  }
  FMarks.push_back({TMark::mkFieldBegin, AFrom, AInstr, String()});
  if (AHasResult) FMarks.push_back({TMark::mkFieldSeparate, AFrom, String(), String()});
  FMarks.push_back({TMark::mkFieldEnd, to, String(), String()});
}

namespace {

// A field's instruction as instruction runs, the fields inside it as fields of their own (their
// results left to the outer field, which computes them again).
std::string InstructionXml(const String &AInstr) {
  std::string xml;
  size_t from = 0;
  auto text = [&](size_t ATo) {
    if (ATo > from)
      xml += "<w:r><w:instrText xml:space=\"preserve\"> " +
             TXsbWriteXML::Escaped(StringToUTF8(AInstr.substr(from, ATo - from))) + " </w:instrText></w:r>";
  };
  for (size_t i = 0; i < AInstr.size(); ++i)
    if (AInstr[i] == TRtfDestField::KInnerBegin || AInstr[i] == TRtfDestField::KInnerEnd) {
      text(i);
      from = i + 1;
      xml += std::string("<w:r><w:fldChar w:fldCharType=\"") +
             (AInstr[i] == TRtfDestField::KInnerBegin ? "begin" : "end") + "\"/></w:r>";
    }
  text(AInstr.size());
  return xml;
}

}  // namespace

std::string TRtfDestComment::KeptXml(const String &AText, size_t AFrom, TKDNKeptDrawing &ARelated) const {
  if (FLooks.empty() && FMarks.empty()) return std::string();
  // The look at each place of the text, by the look that began last before it.
  size_t next = 0, nextMark = 0;
  TLook look;
  std::string xml = "<w:p><w:r><w:annotationRef/></w:r>";
  String piece;
  TLook pieceLook;
  // The link open at a paragraph's end goes on in the next paragraph.
  std::string link;
  auto flush = [&]() {
    if (piece.empty()) return;
    xml += "<w:r>";
    if (!(pieceLook == TLook())) {
      xml += "<w:rPr>";
      if (pieceLook.Bold) xml += "<w:b/>";
      if (pieceLook.Italic) xml += "<w:i/>";
      if (pieceLook.Color > 0) {
        const uint32_t rgb = FReader->Color(pieceLook.Color, 0) & 0xFFFFFF;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", rgb);
        xml += std::string("<w:color w:val=\"") + hex + "\"/>";
      }
      xml += "</w:rPr>";
    }
    xml += "<w:t xml:space=\"preserve\">" + TXsbWriteXML::Escaped(StringToUTF8(piece)) + "</w:t></w:r>";
    piece.clear();
  };
  auto marksTo = [&](size_t AAt) {
    for (; nextMark < FMarks.size() && FMarks[nextMark].At <= AAt; ++nextMark) {
      const TMark &m = FMarks[nextMark];
      flush();
      switch (m.Kind) {
        case TMark::mkFieldBegin:
          xml += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + InstructionXml(m.Text);
          break;
        case TMark::mkFieldSeparate:
          xml += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
          break;
        case TMark::mkFieldEnd:
          xml += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
          break;
        case TMark::mkLinkBegin: {
          link = "<w:hyperlink";
          if (!m.Text.empty()) {
            TKDNPackagePart part;
            part.Id = u"rId" + IntToStr(static_cast<Integer>(ARelated.Parts.size()) + 1);
            part.Type = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
            part.Target = m.Text;
            part.External = true;
            link += " r:id=\"" + StringToUTF8(part.Id) + "\"";
            ARelated.Parts.push_back(std::move(part));
          }
          if (!m.Location.empty())
            link += " w:anchor=\"" + TXsbWriteXML::Escaped(StringToUTF8(m.Location), true) + "\"";
          link += ">";
          xml += link;
          break;
        }
        case TMark::mkLinkEnd:
          if (!link.empty()) xml += "</w:hyperlink>";
          link.clear();
          break;
      }
    }
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    while (next < FLooks.size() && FLooks[next].first <= AFrom + i) look = FLooks[next++].second;
    marksTo(AFrom + i);
    if (AText[i] == u'\r') {
      flush();
      xml += link.empty() ? "</w:p><w:p>" : "</w:hyperlink></w:p><w:p>" + link;
      continue;
    }
    if (!(look == pieceLook)) flush();
    pieceLook = look;
    piece.push_back(AText[i]);
  }
  flush();
  marksTo(std::string::npos);
  if (!link.empty()) xml += "</w:hyperlink>";
  return xml + "</w:p>";
}

void TRtfDestComment::ChildEndDest(TRtfDestination *AChild) {
  // The group the child opened ended as the child's: it ends here as the text's too.
  size_t from = FText.size();
  if (!FGroupStarts.empty()) from = FGroupStarts.back();
  EndGroup();
  if (auto *field = dynamic_cast<TRtfDestField *>(AChild)) {
    EndField(Trim(field->FText), field->FType == idestFieldResult, from);
    return;
  }
  if (AChild->FType == idestAnnDate) {
    // A packed date, which writers give as a signed or an unsigned 32-bit number.
    const Int64 packed = StrToInt64Def(Trim(AChild->FText), 0);
    FDate = RtfDttmToDateTime(static_cast<int32_t>(static_cast<uint32_t>(packed)));
    return;
  }
  if (AChild->FType != idestAnnRef) return;
  FRef = Trim(AChild->FText);
  FHasRef = true;
}

void TRtfDestComment::EndDest() {
  TRtfDestination::EndDest();
  TKDNComment *comment = nullptr;
  // A range is annotated once: a later annotation naming it again (ids are reused from one story to
  // the next) is one of its own.
  if (FHasRef)
    if (auto it = FReader->FComments.find(FRef); it != FReader->FComments.end()) {
      comment = it->second.Item;
      FReader->FComments.erase(it);
    }
  // An annotation without a range of its own marks the place where it stands.
  if (!comment) comment = NewComment(FReader);
  std::erase_if(FReader->FUnannotated, [comment](const auto &AEntry) { return AEntry.Item == comment; });
  // The author and initials given before the annotation are its own (a range opened earlier took
  // those of the annotation before it).
  if (!FReader->FAnnAuthor.empty()) comment->SetAuthor(FReader->FAnnAuthor);
  if (!FReader->FAnnInitials.empty()) comment->SetInitials(FReader->FAnnInitials);
  if (FDate > 0) comment->SetDateTime(FDate);
  String text = Trim(FText);
  String lines;
  for (Char c : text) {
    if (c == u'\r')
      lines += u"\r\n";
    else
      lines.push_back(c);
  }
  comment->Text()->SetText(lines);
  // Where the trimmed text starts in the text read.
  size_t from = 0;
  while (from < FText.size() && FText[from] <= u' ') ++from;
  auto related = std::make_shared<TKDNKeptDrawing>();
  comment->FKeptXml = KeptXml(text, from, *related);
  comment->FKeptText = comment->FKeptXml.empty() ? String() : comment->Text()->Text();
  comment->FKeptRelated.reset();
  // Its links' addresses are relationships of the part a save writes it in.
  if (!related->Parts.empty()) {
    related->Xml = comment->FKeptXml;
    related->Namespaces = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    comment->FKeptRelated = std::move(related);
  }
  // What follows belongs to the next annotation.
  FReader->FLastComment = {};
}

void TRtfDestStringParam::EndDest() {
  TRtfDestination::EndDest();
  const String text = Trim(FText);
  switch (FType) {
    case idestAnnAuthor:
      FReader->FAnnAuthor = text;
      if (FReader->FLastComment.Item) FReader->FLastComment.Item->SetAuthor(text);
      break;
    case idestAnnInitials:
      FReader->FAnnInitials = text;
      if (FReader->FLastComment.Item) FReader->FLastComment.Item->SetInitials(text);
      break;
    case idestGenerator:
      FReader->FGenerator = text;
      break;
    default:
      break;
  }
}

void TRtfDestRevTbl::BeginDest() {
  TRtfDestination::BeginDest();
  FReader->FRevAuthors.clear();
}

void TRtfDestRevTbl::EndComposedValue() {
  FReader->FRevAuthors.push_back(Trim(FText));
  FText.clear();
}

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------

namespace {

void PutWord(TMemoryStream &AStream, uint16_t AValue) {
  const uint8_t b[2] = {static_cast<uint8_t>(AValue & 0xFF), static_cast<uint8_t>(AValue >> 8)};
  AStream.Write(b, 2);
}

// The placeable header a metafile from RTF lacks: key, handle, an empty box, 96 units to the
// inch, reserved, and the checksum of the ten words before it.
void WritePlaceableHeader(TMemoryStream &AStream) {
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 0, 0, 96, 0, 0};
  uint16_t sum = 0;
  for (uint16_t w : words) {
    PutWord(AStream, w);
    sum ^= w;
  }
  PutWord(AStream, sum);
}

}  // namespace

void TRtfDestPict::ParseChar(TRtfRIS ARIS, uint8_t AByte) {
  if (ARIS == risBin) {
    FStream.Write(&AByte, 1);
    return;
  }
  // Blanks and anything else between the digits are no data.
  const int d = HexDigit(AByte);
  if (d < 0) return;
  if (FCurrByteUpper) {
    FCurrByte = static_cast<uint8_t>(d << 4);
  } else {
    FCurrByte = static_cast<uint8_t>(FCurrByte | d);
    FStream.Write(&FCurrByte, 1);
  }
  FCurrByteUpper = !FCurrByteUpper;
}

void TRtfDestPict::WriteRaw(const uint8_t *AData, size_t ACount) {
  if (ACount) FStream.Write(AData, static_cast<Integer>(ACount));
}

void TRtfDestPict::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropPictType:
      if (AValue < 0 || AValue > aptRAW) return;
      FPictType = static_cast<TKDNPictureType>(AValue);
      if (FPictType == aptWMF && FStream.Size() == 0) WritePlaceableHeader(FStream);
      break;
    case ipropPicW:
      FWidth = AValue / 20;
      break;
    case ipropPicH:
      FHeight = AValue / 20;
      break;
    case ipropPicWGoal:
      FGoalWidth = AValue / 20.0;
      break;
    case ipropPicHGoal:
      FGoalHeight = AValue / 20.0;
      break;
    case ipropPicScaleX:
      FScaleX = AValue / 100.0;
      break;
    case ipropPicScaleY:
      FScaleY = AValue / 100.0;
      break;
    case ipropPicCropT:
      FCropTop = AValue;
      break;
    case ipropPicCropB:
      FCropBottom = AValue;
      break;
    case ipropPicCropL:
      FCropLeft = AValue;
      break;
    case ipropPicCropR:
      FCropRight = AValue;
      break;
    case ipropBlipTag:
      FTag = AValue;
      break;
    default:
      break;
  }
}

void TRtfDestPict::EndDest() {
  const bool onlyHeader = FPictType == aptWMF && FStream.Size() <= 22;
  if (FStream.Size() > 0 && !onlyHeader && FPictType != aptUnknown) {
    FStream.SetPosition(0);
    try {
      FPicture = FReader->Doc()->Pictures()->AddPicture(&FStream, KDNPictureTypeName[FPictType]);
    } catch (const Exception &) {
      FPicture = nullptr;  // bytes the store cannot read make no picture
    }
    FShownWidth = FGoalWidth * FScaleX;
    FShownHeight = FGoalHeight * FScaleY;
    if (FShownWidth <= 0) FShownWidth = FWidth;
    if (FShownHeight <= 0) FShownHeight = FHeight;
    FShownWidth = ShapeSide(FShownWidth);
    FShownHeight = ShapeSide(FShownHeight);
  }
  FStream.Clear();
  // A shape's picture goes to the shape (its ChildEndDest).
  TRtfDestination::EndDest();
  if (FParentDest || !FPicture) return;
  TKDNCharRunGraphic *run = FReader->GetPara()->Runs()->AddGraphic(FPicture);
  if (TKDNGraphicObj *graphic = run ? run->Graphic() : nullptr) {
    if (FShownWidth > 0) graphic->SetWidth(FShownWidth);
    if (FShownHeight > 0) graphic->SetHeight(FShownHeight);
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------

void TRtfDestShape::ParseChar(TRtfRIS ARIS, uint8_t AByte) {
  if (FPart != fpNone) TRtfDestination::ParseChar(ARIS, AByte);
}

void TRtfDestShape::ParseUnicode(Char AChar) {
  if (FPart != fpNone) TRtfDestination::ParseUnicode(AChar);
}

void TRtfDestShape::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropShpLeft:
      FLeft = AValue;
      break;
    case ipropShpTop:
      FTop = AValue;
      break;
    case ipropShpRight:
      FRight = AValue;
      break;
    case ipropShpBottom:
      FBottom = AValue;
      break;
    case ipropShpWrap:
      FWrap = AValue;
      break;
    case ipropShpWrapSide:
      FWrapSide = AValue;
      break;
    case ipropShpBehind:
      FBehind = AValue != 0;
      break;
    // \shpbxignore and \shpbyignore hand the reference to the properties: the keyword before them
    // still counts where no property gives one.
    case ipropShpHorizRel:
      if (AValue >= 0) FHorizRel = AValue;
      break;
    case ipropShpVertRel:
      if (AValue >= 0) FVertRel = AValue;
      break;
    case ipropShpName:
    case ipropShpValue:
      FPart = AProp == ipropShpName ? fpName : fpValue;
      FPartLevel = FGroupLevel;
      FText.clear();
      break;
    default:
      break;
  }
}

void TRtfDestShape::EndGroup() {
  if (FPart != fpNone && FGroupLevel == FPartLevel) {
    if (FPart == fpName)
      FName = Trim(FText);
    else if (!FName.empty())
      FProps[FName] = FText;
    FPart = fpNone;
    FText.clear();
  }
  TRtfDestination::EndGroup();
}

Integer TRtfDestShape::Prop(const char16_t *AName, Integer ADefault) const {
  auto it = FProps.find(AName);
  return it == FProps.end() ? ADefault : StrToIntDef(Trim(it->second), ADefault);
}

void TRtfDestShape::ApplyProps(TKDNGraphicRotate *AObj) const {
  AObj->FWidth = ShapeSide((double(FRight) - FLeft) / 20);
  AObj->FHeight = ShapeSide((double(FBottom) - FTop) / 20);
  // Colours are written blue first.
  auto rgb = [](Integer AColor) {
    const auto c = static_cast<uint32_t>(AColor);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  };
  // A picture frame has neither fill nor outline unless it says so.
  AObj->FFilled = Prop(u"fFilled", FPicture ? 0 : 1) != 0;
  AObj->FFillColor = rgb(Prop(u"fillColor", 0xFFFFFF));
  AObj->FStroked = Prop(u"fLine", FPicture ? 0 : 1) != 0;
  AObj->FStrokeColor = rgb(Prop(u"lineColor", 0));
  AObj->FStrokeWeight = std::clamp(Prop(u"lineWidth", 9525) / 12700.0, 0.0, 1000.0);
  if (auto it = FProps.find(u"wzDescription"); it != FProps.end()) AObj->FTitle = it->second;
  if (AObj->FWrap == agowInLine) return;
  // What the place counts from: the properties posrelh and posrelv, else the keywords (margin,
  // page, column or paragraph), else the column and the paragraph. The properties count as the
  // model does: margin, page, column (paragraph), character (line), then the margins' own areas.
  const Integer horizRel = std::clamp(Prop(u"posrelh", FHorizRel < 0 ? agohprColumn : FHorizRel), 0, 7);
  const Integer vertRel = std::clamp(Prop(u"posrelv", FVertRel < 0 ? agovprParagraph : FVertRel), 0, 7);
  AObj->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(horizRel);
  AObj->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(vertRel);
  // A text box beside its paragraph or with text only above and below it keeps the file's place,
  // wrap and alignment for the layout and a save (the model's place stays the file's offsets, as
  // a picture's beside its paragraph does).
  if (AObj->FFileAnchor && AObj->TextBox()) {
    TKDNGrObjFileAnchor *file = AObj->FFileAnchor.get();
    file->PosLeft = ShapeOffset(FLeft / 20.0);
    file->PosTop = ShapeOffset(FTop / 20.0);
    file->HorizPosRel = AObj->FHorizPosRel;
    file->VertPosRel = AObj->FVertPosRel;
    file->HorizPos = static_cast<TKDNGrObjHorizPos>(std::clamp(Prop(u"posh", 0), 0, 5));
    file->VertPos = static_cast<TKDNGrObjVertPos>(std::clamp(Prop(u"posv", 0), 0, 5));
  }
  AObj->FPosLeft = ShapeOffset(FLeft / 20.0);
  AObj->FPosTop = ShapeOffset(FTop / 20.0);
}

void TRtfDestShape::Place(std::unique_ptr<TKDNGraphicRotate> AObj, TKDNLogPara *APara) const {
  const bool inLine = Prop(u"fPseudoInline", 0) != 0;
  // A picture with the text above and below it only stands beside its paragraph at the place the
  // file gave, kept as the file's anchor: the layout sets the paragraph's text below it, and a
  // save writes it back as it was read.
  const bool alone = !inLine && FPicture && FWrap == 1;
  // A text box with text beside it (on both sides, one side or the wider; square, tight or
  // through), or above and below it only, stands beside its paragraph and keeps the file's anchor.
  const bool box = !inLine && !FPicture && AObj->TextBox() && (FWrap == 1 || FWrap == 2 || FWrap == 4 || FWrap == 5);
  if (inLine)
    AObj->FWrap = agowInLine;
  else if (alone || (box && FWrap == 1))
    AObj->FWrap = agow_ParaLeft;
  else
    AObj->FWrap = FWrap == 2 || FWrap == 4 || FWrap == 5 ? (FWrapSide == 1 ? agow_ParaRight : agow_ParaLeft)
                  : FBehind                              ? agowBehind
                                                         : agowInFront;
  if (box) {
    auto file = std::make_unique<TKDNGrObjFileAnchor>();
    file->ModelWrap = AObj->FWrap;
    file->Wrap = FWrap == 1 ? agofwTopAndBottom : FWrap == 4 ? agofwTight : FWrap == 5 ? agofwThrough : agofwSquare;
    file->WrapText = FWrapSide == 0   ? agowtBothSides
                     : FWrapSide == 1 ? agowtLeft
                     : FWrapSide == 2 ? agowtRight
                                      : agowtLargest;
    AObj->FFileAnchor = std::move(file);
  }
  ApplyProps(AObj.get());
  if (alone) {
    auto file = std::make_unique<TKDNGrObjFileAnchor>();
    file->ModelWrap = agow_ParaLeft;
    file->Wrap = agofwTopAndBottom;
    file->PosLeft = AObj->FPosLeft;
    file->PosTop = AObj->FPosTop;
    file->HorizPosRel = AObj->FHorizPosRel;
    file->VertPosRel = AObj->FVertPosRel;
    AObj->FFileAnchor = std::move(file);
    AObj->FPosLeft = 0;
    AObj->FPosTop = 0;
  }
  APara->PlaceGraphicAtEnd(std::move(AObj));
}

TKDNGraphicRotate *TRtfDestShape::AddTextBox(TKDNLogPara *APara) {
  std::unique_ptr<TKDNGraphicRotate> obj;
  if (Prop(u"shapeType", 202) == 1) {
    obj = std::make_unique<TKDNGraphicRectangle>();
  } else {
    // A text box, and any other outline holding text, is drawn as a box.
    TKDNShapeType *type = FReader->Doc()->ShapeTypes()->AddIfNotHasTextBox();
    type->Release();  // the shape counts its own use
    obj = std::make_unique<TKDNGraphicShape>(type);
  }
  TKDNGraphicRotate *box = obj.get();
  box->AddTextBox();
  Place(std::move(obj), APara);
  FBox = box;
  return box;
}

void TRtfDestShape::ChildEndDest(TRtfDestination *AChild) {
  auto *pict = dynamic_cast<TRtfDestPict *>(AChild);
  if (!pict || !pict->FPicture || FPicture) return;
  FPicture = pict->FPicture;
  FPictureWidth = pict->FShownWidth;
  FPictureHeight = pict->FShownHeight;
}

void TRtfDestShape::EndDest() {
  TRtfDestination::EndDest();
  FReader->FSkipShapeResult = FBox != nullptr;
  // Properties that came after the text still count.
  if (FBox) ApplyProps(FBox);
  if (FHasText) return;
  if (FPicture) {
    // A picture frame: its picture stands where the shape does; what the shape shows a reader
    // without shapes is the same picture again.
    auto obj = FPictureWidth > 0 && FPictureHeight > 0
                   ? std::make_unique<TKDNGraphicPicture>(FPicture, ShapeSide(FPictureWidth), ShapeSide(FPictureHeight))
                   : std::make_unique<TKDNGraphicPicture>(FPicture);
    TKDNGraphicPicture *picture = obj.get();
    const double width = obj->FWidth, height = obj->FHeight;
    Place(std::move(obj), FReader->GetPara());
    // A frame without a box of its own is as large as its picture.
    if (picture->FWidth <= 0) picture->FWidth = width;
    if (picture->FHeight <= 0) picture->FHeight = height;
    FReader->FSkipShapeResult = true;
    return;
  }
  if (auto text = FProps.find(u"gtextUNICODE"); text != FProps.end() && !text->second.empty() && Prop(u"fGtext", 1)) {
    PlaceTextPath(text->second);
    // What the shape shows a reader without shapes is its text again.
    FReader->FSkipShapeResult = true;
    return;
  }
  if (Prop(u"shapeType", 0) == 20) {
    PlaceLine();
    // What the shape shows a reader without shapes is the line again.
    FReader->FSkipShapeResult = true;
    return;
  }
  // Only an empty rectangle: what a picture that was not there left.
  if (Prop(u"shapeType", 0) != 1 || FProps.count(u"pib")) return;
  Place(std::make_unique<TKDNGraphicRectangle>(), FReader->GetPara());
}

void TRtfDestShape::PlaceTextPath(const String &AText) const {
  TKDNShapeTypes *types = FReader->Doc()->ShapeTypes();
  if (!types) return;
  TKDNShapeType *type = PlainTextType(types);
  auto obj = std::make_unique<TKDNGraphicShape>(type);
  if (type->Adjust()->Count() > 0) obj->AddAdjust(type->Adjust());
  obj->FTextPath = AText;
  if (auto name = FProps.find(u"wzName"); name != FProps.end()) obj->FShapeId = Trim(name->second);
  obj->FIsWatermark = obj->FShapeId.starts_with(u"PowerPlusWaterMarkObject");
  // Degrees clockwise in 16.16 fixed point; the model turns the other way, in radians.
  obj->FAngle = -std::clamp(Prop(u"rotation", 0) / 65536.0, -360.0, 360.0) * std::numbers::pi / 180;
  obj->FHorizPos = static_cast<TKDNGrObjHorizPos>(std::clamp(Prop(u"posh", 0), 0, 5));
  obj->FVertPos = static_cast<TKDNGrObjVertPos>(std::clamp(Prop(u"posv", 0), 0, 5));
  TKDNGraphicShape *shape = obj.get();
  Place(std::move(obj), FReader->GetPara());
  // A text path is drawn in its fill: one the file leaves unsaid is black.
  if (!FProps.count(u"fillColor")) shape->FFillColor = 0;
}

void TRtfDestShape::PlaceLine() const {
  // The line runs across its box from the top left, from the right when flipped across and from
  // the bottom when flipped down; the model's from its place across its width and down its height.
  const double left = ShapeOffset(FLeft / 20.0), right = ShapeOffset(FRight / 20.0);
  const double top = ShapeOffset(FTop / 20.0), bottom = ShapeOffset(FBottom / 20.0);
  const bool flipH = Prop(u"fFlipH", 0) != 0, flipV = Prop(u"fFlipV", 0) != 0;
  auto line = std::make_unique<TKDNGraphicLine>();
  const bool inLine = Prop(u"fPseudoInline", 0) != 0;
  line->FWrap = inLine ? agowInLine : FBehind ? agowBehind : agowInFront;
  if (!inLine) {
    line->FPosLeft = flipH ? right : left;
    line->FPosTop = flipV ? bottom : top;
    const Integer horizRel = std::clamp(Prop(u"posrelh", FHorizRel < 0 ? agohprColumn : FHorizRel), 0, 7);
    const Integer vertRel = std::clamp(Prop(u"posrelv", FVertRel < 0 ? agovprParagraph : FVertRel), 0, 7);
    line->FHorizPosRel = static_cast<TKDNGrObjHorizPosRelative>(horizRel);
    line->FVertPosRel = static_cast<TKDNGrObjVertPosRelative>(vertRel);
  }
  line->FWidth = (flipH ? -1 : 1) * (right - left);
  line->FHeight = (flipV ? -1 : 1) * (bottom - top);
  // Colours are written blue first.
  const auto color = static_cast<uint32_t>(Prop(u"lineColor", 0));
  line->FStroked = Prop(u"fLine", 1) != 0;
  line->FStrokeColor = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
  line->FStrokeWeight = std::clamp(Prop(u"lineWidth", 9525) / 12700.0, 0.0, 1000.0);
  if (auto it = FProps.find(u"wzDescription"); it != FProps.end()) line->FTitle = it->second;
  FReader->GetPara()->PlaceGraphicAtEnd(std::move(line));
}

}  // namespace kdn
