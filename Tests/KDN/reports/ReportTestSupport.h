#pragma once
// Templates built in code for the report tests: paragraphs, band comments over paragraph ranges
// and merge fields, in the report's own template document; and datasets with a few rows.
#include <string>
#include <vector>

#include "component/QuorvelCore.h"
#include "data/DBClient.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNFields.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "reports/KDNReport.h"
#include "rtl/Unicode.h"

namespace kdn::test {

inline std::string U8(const String &s) {
  return StringToUTF8(s);
}

// A template under construction: each Para call adds a paragraph of text pieces, where a piece
// "{name \* switch: value}" becomes a merge field with that instruction.
class TemplateBuilder {
 public:
  explicit TemplateBuilder(TKDNReport *AReport) : FReport(AReport) {
    FParas = AReport->Template()->Editor()->Paras();
    FParas->SetEmpty();
    FFirst = true;
  }

  TKDNLogPara *Para(const String &AText) {
    TKDNLogPara *p = FFirst ? FParas->First() : FParas->AppendPara();
    FFirst = false;
    size_t pos = 0;
    while (pos < AText.size()) {
      size_t open = AText.find(u'{', pos);
      if (open == String::npos) {
        p->AppendTextUncond(nullptr, AText.substr(pos));
        break;
      }
      if (open > pos) p->AppendTextUncond(nullptr, AText.substr(pos, open - pos));
      size_t close = AText.find(u'}', open);
      String inside = AText.substr(open + 1, close - open - 1);
      size_t sw = inside.find(u'\\');
      String name = sw == String::npos ? inside : inside.substr(0, sw);
      while (!name.empty() && name.back() == u' ') name.pop_back();
      String instr = u"MERGEFIELD " + (name.find(u' ') != String::npos ? u"\"" + name + u"\"" : name) +
                     (sw == String::npos ? String() : u" " + inside.substr(sw));
      p->AppendField(u"\u00AB" + name + u"\u00BB", instr);
      pos = close + 1;
    }
    return p;
  }

  // A band comment from the paragraph AFirst to the paragraph ALast (indexes in the body).
  TKDNComment *Band(Integer AFirst, Integer ALast, const String &ALines) {
    TKDNLogPara *first = FParas->GetParas(AFirst);
    TKDNComment *c = first->AppendComment(u"test", ALines);
    FParas->GetParas(ALast)->EndComment(c);
    FReport->Template()->Editor()->Comments()->Add(c);
    return c;
  }

 private:
  TKDNReport *FReport;
  TKDNLogParas *FParas;
  bool FFirst;
};

// The result document's paragraphs as text, one string each.
inline std::vector<std::string> ResultLines(TKDNReport *AReport) {
  std::vector<std::string> r;
  TKDNLogParas *paras = AReport->DOCX()->Editor()->Paras();
  for (int i = 0; i < paras->Count(); ++i) {
    std::string line = U8(paras->Items(i)->GetPlainText());
    // A page or column break ends a paragraph's text with a line break.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    r.push_back(line);
  }
  return r;
}

// The recorded warnings and errors, with their numbers.
inline std::vector<std::string> Messages(TKDNReport *AReport) {
  std::vector<std::string> r;
  for (const TKDNErrorEntry &e : AReport->Errors()->Entries()) r.push_back(std::to_string(e.Number) + " " + U8(e.Text));
  return r;
}

}  // namespace kdn::test
