// Paragraph frames, form fields and run formatting revisions as the reader reads them.
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"
#include "xsbgen/wml.h"

namespace kdn {

using namespace wml;

void TKDNReadDOCX::DoFrame(const TCT_FramePr *AFramePr, TKDNLogPara *APara) {
  TKDNParaFrame *frame = APara->Frame() ? APara->Frame() : APara->AddFrame();
  // Kept as the file gives them (twips and enumeration ordinals), so that they are written back;
  // an absent number is the frame's unset value, an absent choice stays absent.
  auto num = [](int32_t AValue) {
    return AValue == XSB_ABSENT_INT ? TKDNParaFrame::KDN_FRAME_UNSET : static_cast<Integer>(AValue);
  };
  frame->FDropCap = AFramePr->FDropCap;
  frame->FLines = num(AFramePr->FLines);
  frame->FW = num(AFramePr->FW);
  frame->FH = num(AFramePr->FH);
  frame->FVSpace = num(AFramePr->FVSpace);
  frame->FHSpace = num(AFramePr->FHSpace);
  frame->FWrap = AFramePr->FWrap;
  frame->FHAnchor = AFramePr->FHAnchor;
  frame->FVAnchor = AFramePr->FVAnchor;
  frame->FX = num(AFramePr->FX);
  frame->FXAlign = AFramePr->FXAlign;
  frame->FY = num(AFramePr->FY);
  frame->FYAlign = AFramePr->FYAlign;
  frame->FHRule = AFramePr->FHRule;
  const TST_OnOff lock = AFramePr->FAnchorLock;
  frame->FAnchorLock = IsOnValue(lock) ? 1 : 0;
}

void TKDNReadDOCX::BeginFormField(const TCT_FFData *AData, TKDNLogPara *APara, size_t ADepth) {
  // A form field inside another one's result is read as its text.
  if (FFormField.Data) return;
  FFormField = {AData, APara, APara->Runs()->Count(), ADepth};
}

void TKDNReadDOCX::EndFormField(TKDNLogPara *APara, size_t ADepth, const TCT_RPr *AEndProps) {
  if (!FFormField.Data || ADepth != FFormField.Depth) return;
  const TCT_FFData *data = FFormField.Data;
  const int first = FFormField.FirstRun;
  TKDNLogPara *para = FFormField.Para;
  FFormField = TFormField();
  // A field that ends in another paragraph keeps its result as plain text.
  if (APara != para || first > APara->Runs()->Count()) return;
  TKDNCharRuns *runs = APara->Runs();
  // The result read since the field began gives the shown text and its properties.
  std::vector<std::unique_ptr<TKDNCharRun>> result;
  String shown;
  while (runs->Count() > first) result.emplace(result.begin(), runs->Detach(runs->Count() - 1));
  // Bookmark, comment and permission markers read inside the field stay in the paragraph, before
  // the field: their ranges are still open and are closed by markers read later.
  for (auto &run : result)
    if (const auto *linked = dynamic_cast<const TKDNCharRunLinked *>(run.get());
        linked && linked->LinkedType() != acrltComplexField && linked->LinkedType() != acrltRevision)
      runs->Add(std::move(run));
  TKDNCHPX *chpx = nullptr;
  for (const auto &run : result) {
    if (!run || run->Type_() != acrtText) continue;
    shown += run->RawText();
    if (!chpx) chpx = run->CHPX();
  }
  // A field that shows no text (a check box always) has the properties of its markers' runs: its
  // size, its font. The end marker's run holds them as every marker's does (some writers leave
  // the begin marker's run without any).
  TKDNCHPX markerProps(FDoc->MasterCHP());
  if (!chpx && AEndProps) {
    DoCHPX(AEndProps, &markerProps);
    chpx = &markerProps;
  }
  auto text = [](const TXsbChild<TCT_String> &AValue) { return AValue ? UTF8ToString(AValue->FVal) : String(); };
  auto on = [](const TXsbChild<TCT_OnOff> &AValue, bool ADefault) { return AValue ? AValue->GetIsOn() : ADefault; };
  const String name = text(data->FName);
  TKDNComplexField *field = nullptr;
  if (const TCT_FFCheckBox *box = data->FCheckBox.get()) {
    field = APara->AppendFormFieldCheckBox(chpx, name, on(box->FDefault, false));
    TKDNComplexFieldCheckBox *check = field->AsCheckBox();
    check->SetChecked(on(box->FChecked, check->Default_()));
    if (box->FEG_FFCheckBoxSize) {
      if (box->FEG_FFCheckBoxSize->FSize && box->FEG_FFCheckBoxSize->FSize->FVal != XSB_ABSENT_INT)
        check->SetSize(box->FEG_FFCheckBoxSize->FSize->FVal / 2.0);
      check->SetAutoSize(on(box->FEG_FFCheckBoxSize->FSizeAuto, false));
    }
  } else if (const TCT_FFDDList *list = data->FDdList.get()) {
    TStringList values;
    if (list->FListEntryXsbList)
      for (int i = 0; i < list->FListEntryXsbList->Count(); ++i)
        values.Add(UTF8ToString(list->FListEntryXsbList->GetItems(i)->FVal));
    auto number = [](const TXsbChild<TCT_DecimalNumber> &AValue) {
      return AValue && AValue->FVal != XSB_ABSENT_INT ? AValue->FVal : -1;
    };
    const int def = number(list->FDefault), res = number(list->FResult);
    // The entry shown is the chosen one, else the default.
    field = APara->AppendFormFieldComboBox(chpx, name, &values, res >= 0 ? res : def < 0 ? 0 : def);
    field->AsComboBox()->SetDefault_(def);
    if (res >= 0) field->AsComboBox()->SetResult(res);
  } else {
    const TCT_FFTextInput *input = data->FTextInput.get();
    const int maxLength =
        input && input->FMaxLength && input->FMaxLength->FVal != XSB_ABSENT_INT ? input->FMaxLength->FVal : 0;
    field = APara->AppendFormFieldText(chpx, name, maxLength, shown);
    if (input) {
      TKDNComplexFieldText *t = field->AsText();
      t->SetDefault_(text(input->FDefault));
      t->SetFormat(text(input->FFormat));
      if (input->FType && input->FType->FVal <= stffttCalculated)
        t->SetTextType(static_cast<TKDNComplexFieldTextType>(input->FType->FVal));
    }
  }
  if (!field) return;
  field->SetCalcOnExit(on(data->FCalcOnExit, false));
  field->SetEnabled(on(data->FEnabled, true));
  field->SetEntryMacro(text(data->FEntryMacro));
  field->SetExitMacro(text(data->FExitMacro));
  if (data->FHelpText) field->SetHelpText(UTF8ToString(data->FHelpText->FVal));
  if (data->FStatusText) field->SetStatusText(UTF8ToString(data->FStatusText->FVal));
}

void TKDNReadDOCX::DoRPrChange(const TCT_RPrChange *AChange, TKDNCHPX *ACHPX) {
  if (!AChange || !ACHPX) return;
  std::unique_ptr<TKDNRevisionData> data = FDoc->Revision()->FileAdd(
      AChange->FId == XSB_ABSENT_INT ? 0 : AChange->FId, AChange->FDate, UTF8ToString(AChange->FAuthor), artFormatCHPX);
  auto *revision = dynamic_cast<TKDNRevisionDataCHPX *>(data.get());
  if (!revision) return;
  data.release();
  std::unique_ptr<TKDNRevisionDataCHPX> owned(revision);
  // The properties the run had before the change; a change that lists none had none (an empty
  // w:rPr may be written as nothing), so rejecting it makes the run plain.
  TKDNCHPX *before = owned->AddCHPX(FDoc->MasterCHP());
  if (AChange->FRPr) {
    ReadRPrOriginal(AChange->FRPr.get(), before, FDoc->Styles());
    // What the model does not hold of them goes back with them as read.
    if (std::string xml = DocxKeptXml(const_cast<TCT_RPrOriginal *>(AChange->FRPr.get())); !xml.empty())
      before->SetAsString(kdciKeptXml, UTF8ToString(xml));
  }
  ACHPX->AddRevision(std::move(owned));
}

}  // namespace kdn
