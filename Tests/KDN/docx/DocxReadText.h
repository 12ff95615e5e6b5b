#pragma once
// The text of a loaded document as the reader tests compare it: paragraphs end with a line
// feed, a table gives its cells' paragraphs row by row, a tab is "\t", a break a line feed. List
// labels, bullets and drop caps show as LibreOffice's text shows them, so that the corpus texts
// compare.
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// The list counters of one text walk: per list, the count of each level.
using ListCounters = std::map<const void *, std::array<int, 9>>;

inline std::string NumberText(int AValue, TKDNNumberingStyleType AStyle,
                              TKDNNumberingStyleExType AStyleEx = anstxNone) {
  auto roman = [](int v) {
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string r;
    for (const auto &[n, t] : parts)
      while (v >= n) r += t, v -= n;
    return r;
  };
  auto letters = [](int v) {
    if (v <= 0) return std::string();
    return std::string(static_cast<size_t>((v - 1) / 26 + 1), static_cast<char>('a' + (v - 1) % 26));
  };
  std::string t;
  switch (AStyle) {
    case anstNone:
      return "";
    case anstLowerRoman:
      return roman(AValue);
    case anstUpperRoman:
      t = roman(AValue);
      break;
    case anstLowerLetter:
    case anstLowerLetterParen:
      return letters(AValue);
    case anstUpperLetter:
      t = letters(AValue);
      break;
    default:
      if (AStyleEx == anstxDecimalZero) return (AValue >= 0 && AValue < 10 ? "0" : "") + std::to_string(AValue);
      if (AStyleEx == anstxOrdinal) {
        const int tens = AValue % 100, units = AValue % 10;
        const char *suffix = tens >= 11 && tens <= 13 ? "th"
                             : units == 1             ? "st"
                             : units == 2             ? "nd"
                             : units == 3             ? "rd"
                                                      : "th";
        return std::to_string(AValue) + suffix;
      }
      return std::to_string(AValue);
  }
  for (char &c : t) c = static_cast<char>(c - 'a' + 'A');
  return t;
}

// The list level of a paragraph: its own, else its style's own. (A style's "no list" is not
// kept, so the styles it rests on are not asked.)
inline TKDNNumbering *ParaNumbering(TKDNLogPara *APara) {
  TKDNPAPX *papx = APara->PAPX();
  if (!papx) return nullptr;
  if (papx->Find(kdpiNumbering) >= 0) return papx->GetNumbering();
  TKDNParaStyle *style = papx->GetStyle();
  return style && style->FPAPX ? style->FPAPX->GetNumbering() : nullptr;
}

// The label a list paragraph shows, counting it.
inline std::string ListLabel(TKDNNumbering *ALevel, ListCounters &ACounters) {
  int level = std::clamp<int>(ALevel->FLevel, 0, 8);
  if (ALevel->FStyle == anstBullet) {
    // LibreOffice's text shows every bullet, whatever its character or font, by its level.
    static const char *const shown[] = {"\u2022", "\u25E6", "\u25AA"};
    return shown[level % 3];
  }
  // A list that restyles or restarts another counts with it; a restart takes effect at its first
  // item on that level.
  TKDNNumberingsList *list = ALevel->FNumList;
  const void *counter = list;
  if (list && list->FCountsWithId >= 0 && list->FOwner && list->FOwner->FindList(list->FCountsWithId))
    counter = list->FOwner->FindList(list->FCountsWithId);
  auto &counts = ACounters[counter];
  if (list && (list->FRestartLevels >> level & 1)) {
    auto &restarted = ACounters[&list->FRestartLevels];
    if (!restarted[static_cast<size_t>(level)]) counts[static_cast<size_t>(level)] = 0;
    restarted[static_cast<size_t>(level)] = 1;
  }
  if (counts[static_cast<size_t>(level)] == 0)
    counts[static_cast<size_t>(level)] = ALevel->FStartVal > 0 ? ALevel->FStartVal : 1;
  else
    ++counts[static_cast<size_t>(level)];
  for (int l = level + 1; l < 9; ++l) counts[static_cast<size_t>(l)] = 0;
  std::string out;
  String t = ALevel->FText;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'%' && i + 1 < t.size() && t[i + 1] >= u'1' && t[i + 1] <= u'9') {
      int l = t[i + 1] - u'1';
      int value = counts[static_cast<size_t>(l)];
      if (value == 0) value = 1;
      TKDNNumbering *lv = l < ALevel->FNumList->Count() ? ALevel->FNumList->GetItems(l) : nullptr;
      out += NumberText(value, lv ? lv->FStyle : anstDecimal, lv ? lv->FStyleEx : anstxNone);
      ++i;
    } else {
      out += StringToUTF8(String(1, t[i]));
    }
  }
  return out;
}

inline void AppendDocText(TKDNLogParas *AParas, std::string &AText, ListCounters &ACounters) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) AppendDocText(row->GetCells(c)->Paras(), AText, ACounters);
      }
    } else if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      // The label and a blank after it (for a tab too), or nothing when the level says so.
      if (TKDNNumbering *level = ParaNumbering(para))
        AText += ListLabel(level, ACounters) + (level->FSuffix == 2 ? "" : " ");
      for (int k = 0; k < para->Count(); ++k) {
        TKDNCharRun *run = para->GetItems(k);
        if (run->Type_() == acrtBreak)
          AText += '\n';
        else if (run->Type_() == acrtTab)
          AText += '\t';
        else if (run->Type_() == acrtText || run->Type_() == acrtHyperlink || run->Type_() == acrtSimpleField)
          AText += StringToUTF8(run->RawText());  // as stored: capitals are a way of showing it
        else if (run->Type_() == acrtFootnote || run->Type_() == acrtFootnoteRef)
          AText += StringToUTF8(run->GetText());
      }
      // A drop cap (dropped or in the margin) is a framed paragraph of its own; LibreOffice's text
      // shows it as the start of the paragraph it drops into.
      const bool dropCap = para->Frame() && (para->Frame()->FDropCap == 1 || para->Frame()->FDropCap == 2) &&
                           i + 1 < AParas->Count() && dynamic_cast<TKDNLogPara *>(AParas->GetItems(i + 1));
      if (!dropCap) AText += '\n';
    }
  }
}

inline std::string DocText(TKDNLogParas *AParas) {
  std::string text;
  ListCounters counters;
  AppendDocText(AParas, text, counters);
  return text;
}

// Every run of white space (and the no-break space) as one blank, none at the ends.
inline std::string NormaliseSpace(const std::string &AText) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(AText[i]);
    bool ws = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
    if (ch == 0xC2 && i + 1 < AText.size() && static_cast<unsigned char>(AText[i + 1]) == 0xA0) {
      ws = true;
      ++i;
    }
    if (ch == 0xEF && i + 2 < AText.size() && static_cast<unsigned char>(AText[i + 1]) == 0xBB &&
        static_cast<unsigned char>(AText[i + 2]) == 0xBF) {
      i += 2;
      continue;
    }
    if (ws) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(ch);
  }
  return out;
}

}  // namespace kdn::test
