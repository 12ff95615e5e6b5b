#pragma once
// The text of a loaded document as the reader tests compare it: paragraphs end with a line
// feed, a table gives its cells' paragraphs row by row, a tab is "\t", a break a line feed.
#include <string>

#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Unicode.h"

namespace kdn::test {

inline void AppendDocText(TKDNLogParas *AParas, std::string &AText) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      for (int r = 0; r < table->Count(); ++r) {
        TKDNTableRow *row = table->GetRows(r);
        for (int c = 0; c < row->Count(); ++c) AppendDocText(row->GetCells(c)->Paras(), AText);
      }
    } else if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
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
      AText += '\n';
    }
  }
}

inline std::string DocText(TKDNLogParas *AParas) {
  std::string text;
  AppendDocText(AParas, text);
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
