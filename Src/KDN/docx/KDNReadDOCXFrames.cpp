// Paragraph frames and run formatting revisions as the reader reads them.
#include "docx/KDNReadDOCX.h"
#include "docx/KDNReadDOCXPriv.h"
#include "foundation/xsbKDNCommon.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNRevision.h"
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
  frame->FAnchorLock = lock == stooTrue || lock == stooOn || lock == stoo1 ? 1 : 0;
}

void TKDNReadDOCX::DoRPrChange(const TCT_RPrChange *AChange, TKDNCHPX *ACHPX) {
  if (!AChange || !ACHPX) return;
  std::unique_ptr<TKDNRevisionData> data = FDoc->Revision()->FileAdd(
      AChange->FId == XSB_ABSENT_INT ? 0 : AChange->FId, AChange->FDate, UTF8ToString(AChange->FAuthor), artFormatCHPX);
  auto *revision = dynamic_cast<TKDNRevisionDataCHPX *>(data.get());
  if (!revision) return;
  data.release();
  std::unique_ptr<TKDNRevisionDataCHPX> owned(revision);
  // The properties the run had before the change.
  if (AChange->FRPr) ReadRPrOriginal(AChange->FRPr.get(), owned->AddCHPX(FDoc->MasterCHP()));
  ACHPX->AddRevision(std::move(owned));
}

}  // namespace kdn
