#include "layout/KDNListLabels.h"

#include <algorithm>

#include "layout/KDNLogEditor.h"
#include "layout/KDNPaginateDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

void ReplaceAll(String &AText, const String &AFrom, const String &ATo) {
  if (AFrom.empty()) return;
  size_t at = 0;
  while ((at = AText.find(AFrom, at)) != String::npos) {
    AText.replace(at, AFrom.size(), ATo);
    at += ATo.size();
  }
}

String Placeholder(Integer AIndex) {
  String s(1, u'%');
  s += IntToStr(AIndex);
  return s;
}

// A number in the style of the level it counts.
String NumberText(TKDNNumberingStyleType AStyle, Integer AValue) {
  switch (AStyle) {
    case anstLowerRoman:
      return AValue > 0 ? LowerCase(IntToRoman(AValue)) : IntToStr(AValue);
    case anstUpperRoman:
      return AValue > 0 ? UpperCase(IntToRoman(AValue)) : IntToStr(AValue);
    case anstLowerLetter:
    case anstLowerLetterParen:
      return KDNNumberToLetters(AValue);
    case anstUpperLetter:
      return UpperCase(KDNNumberToLetters(AValue));
    default:
      return IntToStr(AValue);
  }
}

}  // namespace

void TKDNListLabels::Number(TKDNLogPara *APara) {
  TKDNNumbering *numb = APara->PAPX() ? APara->PAPX()->GetStyledNumbering() : nullptr;
  if (!numb || numb->FStyle == anstBullet) return;
  TKDNNumberingsList *list = numb->FNumList;
  const Integer level = std::clamp<Integer>(numb->FLevel, 0, 8);
  // The level of the same list that a placeholder names, or this level without a list.
  auto levelOf = [&](Integer AIndex) -> const TKDNNumbering * {
    return list && AIndex < list->Count() && list->GetItems(AIndex) ? list->GetItems(AIndex) : numb;
  };
  auto startOf = [&](Integer AIndex) -> Integer {
    const Integer v = levelOf(AIndex)->FStartVal;
    return v > 0 ? v : 1;
  };
  // Each list counts on its own: another list in between, or nested in it, leaves its counts as
  // they were. A deeper level starts again after an item of a higher one.
  // A list that restyles or restarts another one shares that list's counts.
  const TKDNNumberingsList *counter = list;
  if (list && list->FCountsWithId >= 0 && list->FOwner)
    if (const TKDNNumberingsList *base = list->FOwner->FindList(list->FCountsWithId)) counter = base;
  TListCount &count = FCounts[counter ? static_cast<const void *>(counter) : numb];
  if (list && (list->FRestartLevels >> level & 1) && FRestarted.insert({list, level}).second)
    count.Started[level] = false;
  if (count.Started[level])
    ++count.Value[level];
  else
    count.Value[level] = startOf(level);
  count.Started[level] = true;
  for (Integer k = 0; k < level; ++k)
    if (!count.Started[k]) {
      count.Value[k] = startOf(k);
      count.Started[k] = true;
    }
  for (Integer k = level + 1; k < 9; ++k) count.Started[k] = false;
  FLastValue = count.Value[level];
  // Each number in the style of the level it counts; the label text around it stays as written.
  String text = numb->FText;
  if (numb->FStyle == anstNone) {
    // the pattern as written
  } else if ((numb->FStyle == anstDecimal || numb->FStyle == anstDecimalParen) && numb->FStyleEx != anstxNone &&
             FMainDoc && FMainDoc->OnNumbering()) {
    String own;
    FMainDoc->OnNumbering()(FSender, numb->FStyleEx, count.Value[level], own);
    text = own;
  } else {
    // The level's own number; a pattern without its own placeholder shows it at the first one.
    Integer own = level + 1;
    if (text.find(Placeholder(own)) == String::npos)
      for (Integer k = 1; k <= 9; ++k)
        if (text.find(Placeholder(k)) != String::npos) {
          own = k;
          break;
        }
    ReplaceAll(text, Placeholder(own), NumberText(numb->FStyle, count.Value[level]));
    for (Integer k = 0; k < level; ++k) {
      if (k + 1 == own) continue;
      const TKDNNumbering *l = levelOf(k);
      // A higher level without a number style of its own shows its count in decimals.
      const TKDNNumberingStyleType style = l->FStyle == anstBullet || l->FStyle == anstNone ? anstDecimal : l->FStyle;
      ReplaceAll(text, Placeholder(k + 1), NumberText(style, count.Value[k]));
    }
  }
  APara->SetNumbText(text);
}

void TKDNListLabels::NumberAll(TKDNLogParas *AParas) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptTable) {
      auto *table = static_cast<TKDNTable *>(item);
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) NumberAll(row->GetCells(c)->Paras());
      }
    } else {
      Number(static_cast<TKDNLogPara *>(item));
    }
  }
}

}  // namespace kdn
