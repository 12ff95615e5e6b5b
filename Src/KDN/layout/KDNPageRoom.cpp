#include "layout/KDNPageRoom.h"

#include <cmath>
#include <vector>

#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

// A page size in points to the hundredth, as the page setters say it ("841.89 pt", not all the
// digits a size converted from millimetres or twips has).
String PointsText(double AValue) {
  if (std::isfinite(AValue) && std::fabs(AValue) < 1e12) AValue = static_cast<double>(Round(AValue * 100)) / 100;
  return FloatToStr(AValue) + u" pt";
}

// Whether the error manager holds the warning already (an editor's update ends more than once
// while a load runs: a paste into it ends one too).
bool Said(const TKDNErrorManager &AErrors, const String &AText) {
  struct TFind {
    const String &Text;
    bool Found = false;
    void Add(const String &AWarning) { Found = Found || AWarning == Text; }
  } find{AText};
  AErrors.GetWarnings(find);
  return find.Found;
}

}  // namespace

void KDNWarnPagesWithoutRoom(TKDNLogDocEditor *AEditor) {
  TKDNErrorManager *errors = AEditor ? AEditor->Errors() : nullptr;
  if (!errors) return;
  std::vector<const TKDNSEP *> sections;
  TKDNLogParas *paras = AEditor->Paras();
  for (int i = 0; paras && i < paras->Count(); ++i)
    if (paras->Items(i)->Type_() == alptPara)
      if (const TKDNSEP *own = static_cast<TKDNLogPara *>(paras->Items(i))->SEP()) sections.push_back(own);
  if (AEditor->SEP()) sections.push_back(AEditor->SEP());
  for (size_t i = 0; i < sections.size(); ++i) {
    const TKDNSEP *sep = sections[i];
    const double width = sep->GetPageWidth(), height = sep->GetPageHeight();
    std::vector<String> faults;
    if (!(width > 0) || !(height > 0)) {
      faults.push_back(u"a page " + PointsText(width) + u" wide and " + PointsText(height) + u" high");
    } else {
      const double left = sep->GetMargLeft(), right = sep->GetMargRight();
      const double top = sep->GetMargTop(), bottom = sep->GetMargBottom();
      if (!(width - left - right > 0))
        faults.push_back(u"left and right margins of " + PointsText(left) + u" and " + PointsText(right) +
                         u" on a page " + PointsText(width) + u" wide");
      if (!(height - top - bottom > 0))
        faults.push_back(u"top and bottom margins of " + PointsText(top) + u" and " + PointsText(bottom) +
                         u" on a page " + PointsText(height) + u" high");
    }
    if (faults.empty()) continue;
    String text = Format(u"page without room for text: section %d has ", {static_cast<Integer>(i + 1)});
    for (size_t f = 0; f < faults.size(); ++f) text += (f > 0 ? u" and " : u"") + faults[f];
    text += u", kept as read";
    if (!Said(*errors, text)) errors->Warning(text, 3601);
  }
}

}  // namespace kdn
