/*
 * Reads RTF strings into an editor and flattens the resulting model to text a test can match as a
 * whole. Load puts the string in a memory stream and lets the reader fill Doc; Body, Para and Run
 * then look at that same Doc, so they show what the last Load left there. DumpParas walks the
 * paragraph list, hands each run to DumpRun and calls itself for table cells.
 */
#include "KDNReadRTFTestSupport.h"

#include <cstdio>

#include "TestSupport.h"
#include "foundation/KDNFramework.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn::test {

std::string U8(const String &AText) {
  return StringToUTF8(AText);
}

namespace {

std::string Num(double AValue) {
  char buf[32];
  // With %g a whole number prints without decimals and at most six significant digits remain:
  // 100.0 gives "100", 12.5 gives "12.5".
  std::snprintf(buf, sizeof buf, "%g", AValue);
  return buf;
}

// The run's Type_() decides each static_cast below, so a new case must cast to the class that
// belongs to its type value.
std::string DumpRun(TKDNCharRun *ARun) {
  switch (ARun->Type_()) {
    case acrtTab:
      return "<tab>";
    case acrtBreak:
      switch (static_cast<TKDNCharRunBreak *>(ARun)->FBreakType) {
        case acrbtPageBreak:
          return "<page>";
        case acrbtColumn:
          return "<column>";
        default:
          return "<line>";
      }
    case acrtFldChar:
      switch (static_cast<TKDNCharRunFldChar *>(ARun)->FldCharType()) {
        case acrfctBegin:
          return "<{";
        case acrfctSeparate:
          return "|";
        default:
          return "}>";
      }
    case acrtInstrText:
      return "[" + U8(Trim(static_cast<TKDNCharRunInstrText *>(ARun)->InstrText())) + "]";
    case acrtGraphic: {
      TKDNGraphicObj *g = static_cast<TKDNCharRunGraphic *>(ARun)->Graphic();
      // A run without a graphic still leaves its mark, as <img 0x0>, so its place in the line
      // stays visible.
      return "<img " + Num(g ? g->Width() : 0) + "x" + Num(g ? g->Height() : 0) + ">";
    }
    case acrtHyperlink: {
      TKDNHyperlink *h = static_cast<TKDNCharRunHyperlink *>(ARun)->FHyperlink;
      std::string addr = h ? (h->Type_() == ahtBookmark ? "#" : "") + U8(h->Address()) : "?";
      return "<a " + addr + ">" + U8(ARun->GetText()) + "</a>";
    }
    case acrtSimpleField: {
      TKDNSimpleField *f = static_cast<TKDNCharRunSimpleField *>(ARun)->SimpField();
      return "<f " + (f ? U8(f->InstrText()) : std::string("?")) + ">" + U8(ARun->FText) + "</f>";
    }
    case acrtFootnote:
      return ARun->IsEndnote() ? "<en>" : "<fn>";
    case acrtFootnoteRef:
      return ARun->IsEndnoteRef() ? "<enref>" : "<fnref>";
    case acrtLinked: {
      auto *l = static_cast<TKDNCharRunLinked *>(ARun);
      if (l->FLinkedType == acrltBookmark) {
        // The bookmark is asked of the first marker in the chain, so a later marker of the same
        // bookmark prints the same name.
        TKDNBookmark *b = l->GetFirst()->AsBookmark();
        return "<bm " + (b ? U8(b->Name()) : "") + ">";
      }
      if (l->FLinkedType == acrltComment) return "<c>";
      if (l->FLinkedType == acrltComplexField) {
        // A field kept with its instruction: <F INSTRUCTION>, | before its result, </F> at its end.
        const TKDNCharRunLinkedPos pos = l->Position();
        // A marker that stands alone prints the opening form only; "</F>" comes just from a last
        // marker, and a position in between gives "|".
        if (pos == acrlpFirst || pos == acrlpSingle) {
          const TKDNComplexField *f = l->GetFirst()->AsComplex();
          return "<F " + (f ? U8(Trim(f->InstrText())) : std::string("?")) + ">";
        }
        return pos == acrlpLast ? "</F>" : "|";
      }
      return "<linked>";
    }
    default:
      return U8(ARun->GetText());
  }
}

}  // namespace

std::string DumpParas(TKDNLogParas *AParas, const char *ASeparator) {
  std::string out;
  for (int i = 0; i < AParas->Count(); ++i) {
    if (i) out += ASeparator;
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      for (int r = 0; r < para->Runs()->Count(); ++r) out += DumpRun(para->Runs()->GetItems(r));
    } else if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      out += "[";
      for (int r = 0; r < table->Rows()->Count(); ++r) {
        if (r) out += ";";
        TKDNTableRow *row = table->Rows()->GetItems(r);
        for (int c = 0; c < row->Count(); ++c) {
          if (c) out += "|";
          // The cell's paragraphs go through this same function, so a nested table appears as
          // brackets within brackets. A first row with cells a and b and a second row with one
          // cell of paragraphs c and d gives "[a|b;c/d]".
          out += DumpParas(row->Cells(c)->Paras(), "/");
        }
      }
      out += "]";
    }
  }
  return out;
}

RtfFixture::RtfFixture() {
  Doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &Errors, nullptr);
}

RtfFixture::~RtfFixture() {
  // The editor was given the address of Errors, so it has to go while Errors still exists.
  Doc.reset();
}

void RtfFixture::Load(const std::string &ARtf) {
  TMemoryStream stream;
  if (!ARtf.empty()) stream.Write(ARtf.data(), static_cast<Integer>(ARtf.size()));
  // Writing leaves the position at the end of the data; without the rewind the reader would start
  // there and find nothing.
  stream.SetPosition(0);
  TKDNReadRTF reader(Doc.get());
  reader.LoadFromStream(&stream, false);
}

std::string RtfFixture::LoadError(const std::string &ARtf) {
  return ThrownMessage([&] { Load(ARtf); });
}

TKDNLogPara *RtfFixture::Para(int AIndex) {
  return Doc->Paras()->GetParas(AIndex);
}

TKDNCharRun *RtfFixture::Run(int APara, int ARun) {
  return Para(APara)->Runs()->GetItems(ARun);
}

}  // namespace kdn::test
