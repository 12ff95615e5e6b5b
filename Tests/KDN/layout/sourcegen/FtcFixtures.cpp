/*
 * Builds the sample documents for the source generator's round trip and turns a document into
 * plain text that can be compared. BuildFixture clears the editor and picks one builder by name,
 * while LoadDocx fills the editor from a DOCX file instead. Describe then writes the file text
 * without list labels, followed by the body, header and footer paragraphs, going down into table
 * cells. Two documents count as equal when these strings are equal, so a property that Describe
 * leaves out cannot make a comparison fail. A new fixture needs its builder, a branch in
 * BuildFixture and an entry in FixtureNames.
 */
#include "FtcFixtures.h"

#include "docx/KDNReadDOCX.h"
#include "foundation/KDNGraphicTypes.h"
#include "layout/KDNFileToCode.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn::ftctest {

namespace {

// A 2 x 2 pixel 24-bit bitmap file of 70 bytes: more than two lines of the byte array.
std::string SmallBmp() {
  std::string f = "BM";
  // Appends the low n bytes of v, lowest byte first, as bitmap files store numbers: put(70, 4)
  // gives 46 00 00 00 in hexadecimal.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(char(v >> (8 * i)));
  };
  // The sizes must agree with what follows: 14 bytes of file header ("BM" and these three values)
  // plus 40 of info header put the pixels at 54, and two rows of 8 bytes end the file at 70.
  put(70, 4), put(0, 4), put(54, 4);
  put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2), put(0, 4), put(16, 4), put(2835, 4), put(2835, 4);
  put(0, 4), put(0, 4);
  // Two pixels of 3 bytes make 6, and bitmap rows are padded to a multiple of 4, hence the two
  // zero bytes at the end. The length 8 must be given because the literal starts with a zero byte,
  // which would otherwise end the string at once.
  for (int row = 0; row < 2; ++row) f += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
  return f;
}

// Gives a fresh property set based on the document's master properties. The static pointer owns
// it, and the next call destroys it, so a caller must be done with one set before asking for
// another.
TKDNCHPX *Props(TKDNLogDocEditor *ADoc) {
  static std::unique_ptr<TKDNCHPX> chpx;
  chpx = std::make_unique<TKDNCHPX>(ADoc->MasterCHP());
  return chpx.get();
}

void Text(TKDNLogDocEditor *ADoc) {
  TKDNLogPara *p = ADoc->Paras()->AppendPara();
  p->AppendPlainText(u"Plain, then ");
  TKDNCHPX *c = Props(ADoc);
  c->SetBold(true);
  c->SetColor(0x1F3864);
  c->SetUnderline(kdcuDouble);
  c->SetUnderlineColor(0xC00000);
  c->SetSize(12.5);
  c->SetFontName(u"Liberation Serif");
  p->AppendPlainText(c, u"bold \"quoted\" back\\slash ");
  // The same properties again: a second run that writes no property lines.
  p->AppendTab();
  p->AppendPlainText(c, u"tabbed");
  c = Props(ADoc);
  c->SetItalic(true);
  c->SetSubSuperscript(kdcssSuperscript);
  p->AppendPlainText(c, u"sup");
  // A property stored as false must stay false.
  c = Props(ADoc);
  c->SetBold(false);
  c->SetAllCaps(true);
  p->AppendPlainText(c, u"not bold");
  p = ADoc->Paras()->AppendPara();
  // Characters that are awkward inside a C++ literal: control characters, two question marks
  // before "=" (a trigraph, escaped here too), letters beyond ASCII, one outside the 16-bit range
  // and half a surrogate pair. The space after \xD800 also ends the hexadecimal escape.
  p->AppendPlainText(u"tab\there, bell\a, ?\?=, \u00e9\u65e5\U0001F600 and a lone \xD800 half");
  p->AppendBreak(acrbtLineBreak);
  p->AppendPlainText(kdn::String(300, u'x'));
  p = ADoc->Paras()->AppendPara();
  TKDNPAPX *x = p->AddPAPX();
  x->SetAlignment(kdptaCenter);
  x->SetIndentLeft(36);
  x->SetSpaceAfter(6.5);
  p->AppendPlainText(u"centred");
  ADoc->Paras()->AppendPara();
}

void Tables(TKDNLogDocEditor *ADoc) {
  ADoc->Paras()->AppendPara(u"before");
  TKDNTable *t = ADoc->Paras()->AddTable();
  for (int r = 0; r < 2; ++r) {
    TKDNTableRow *row = t->Add();
    for (int c = 0; c < 2; ++c) {
      TKDNTableCell *cell = row->Add();
      cell->SetWidth(100);
      TKDNLogPara *p = cell->Paras()->AppendPara();
      p->AppendPlainText(u"r" + IntToStr(r) + u"c" + IntToStr(c));
      // Only the top right cell gets the fill, the border and the nested table, so the other three
      // show that nothing leaks into plain cells.
      if (r == 0 && c == 1) {
        cell->SetFillColor(0xFFEE00);
        cell->Props()->AddBorderLeft()->SetVals(1.5, 0xFF0000, stbSingle, 0);
        // A table in a cell, followed by more of the outer table.
        TKDNTable *inner = cell->Paras()->AddTable();
        TKDNTableCell *ic = inner->Add()->Add();
        ic->SetWidth(40);
        ic->Paras()->AppendPara(u"inner");
        cell->Paras()->AppendPara(u"after inner");
      }
    }
  }
  ADoc->Paras()->AppendPara(u"after");
}

void Pictures(TKDNLogDocEditor *ADoc) {
  const std::string bmp = SmallBmp();
  TMemoryStream s;
  s.WriteBuffer(bmp.data(), Int64(bmp.size()));
  // Writing leaves the position at the end, byte 70. The stream is rewound here and again before
  // each later use, since a read would otherwise start where the last one stopped.
  s.SetPosition(0);
  TKDNLogPara *p = ADoc->Paras()->AppendPara(u"a picture: ");
  p->AppendPicture(&s, aptBMP);
  p->AppendPlainText(u" and a rule");
  p->AppendHorizontalLine(agohatCentered, 2.0);
  // Pictures of the store, without a name: inline, and floating beside the paragraph.
  p = ADoc->Paras()->AppendPara(u"stored: ");
  s.SetPosition(0);
  TKDNGraphicPicture *inl = p->AppendPicture(ADoc->Pictures()->AddPicture(&s, u"bmp"));
  inl->FCropLeft = 0.25;
  s.SetPosition(0);
  TKDNGraphicPicture *fl = p->AddPicture(ADoc->Pictures()->AddPicture(&s, u"bmp"), true);
  fl->FPosLeft = 20;
  // Floating pictures named by a caption rather than a file name, two of them by the same one, one
  // by two lines ending in a backslash (written in a comment): each is saved as a file of its own,
  // found again under the name the source gives it.
  const String names[] = {u"A caption, not a file.", u"A caption, not a file.", u"line one\nline two\\"};
  for (int i = 0; i < 3; ++i) {
    s.SetPosition(0);
    TKDNPicture *captioned = ADoc->Pictures()->AddPicture(&s, u"bmp");
    captioned->SetUserName(names[i]);
    // The lefts 40, 41 and 42 keep the three apart in the description, which writes a floating
    // object as its type and left position only.
    p->AddPicture(captioned, false)->FPosLeft = 40 + i;
  }
}

void TextBoxAndParts(TKDNLogDocEditor *ADoc) {
  TKDNLogPara *p = ADoc->Paras()->AppendPara(u"box: ");
  TKDNGraphicShape *box = p->AppendTextBox();
  // A text box holds a document of its own. It is cleared first, as the header and footer parts
  // below are, so that it contains just the paragraphs added here.
  TKDNLogDocEditor *sub = GetTextboxEditor(box);
  sub->Paras()->Clear();
  sub->Paras()->AppendPara(u"in the box");
  p->AppendPlainText(u" after the box");
  TKDNLogDocEditor *h = ADoc->Headers()->AddDefault();
  h->Paras()->Clear();
  h->Paras()->AppendPara(u"header text");
  TKDNTable *t = h->Paras()->AddTable();
  t->Add()->Add()->Paras()->AppendPara(u"header cell");
  TKDNLogDocEditor *f = ADoc->Footers()->AddFirst();
  f->Paras()->Clear();
  f->Paras()->AppendPara(u"first footer");
}

// A text box registered with the main document, as a reader does wherever its anchor lies.
TKDNLogDocEditor *Box(TKDNLogDocEditor *ADoc, TKDNLogPara *APara, bool AInline, const String &AText) {
  auto shape = std::make_unique<TKDNGraphicShape>(ADoc->ShapeTypes()->AddIfNotHasTextBox());
  // Kept because shape is empty once it has been moved into the paragraph, while the text box is
  // still to be added to the same object.
  TKDNGraphicShape *s = shape.get();
  if (AInline)
    APara->Runs()->AddGraphic(std::move(shape));
  else
    APara->AddGraphic(std::move(shape));
  TKDNLogDocEditor *sub = ADoc->AddTextBox(APara, s->AddTextBox());
  sub->Paras()->Clear();
  sub->Paras()->AppendPara(AText);
  return sub;
}

// Text boxes where the paragraph's own calls cannot make them: in a footer, in a table cell and in
// another text box (whose paragraphs follow the inner one).
void Boxes(TKDNLogDocEditor *ADoc) {
  TKDNLogDocEditor *f = ADoc->Footers()->AddDefault();
  f->Paras()->Clear();
  TKDNLogPara *p = f->Paras()->AppendPara(u"footer ");
  Box(ADoc, p, true, u"in the footer");
  p->AppendPlainText(u" after");
  TKDNTable *t = ADoc->Paras()->AddTable();
  p = t->Add()->Add()->Paras()->AppendPara(u"cell ");
  Box(ADoc, p, false, u"floating in a cell");
  p = ADoc->Paras()->AppendPara(u"outer: ");
  TKDNLogDocEditor *outer = Box(ADoc, p, true, u"outer box ");
  // Box cleared the outer box and appended one paragraph, so item 0 is that paragraph and the cast
  // holds.
  Box(ADoc, static_cast<TKDNLogPara *>(outer->Paras()->GetItems(0)), true, u"inner box");
  outer->Paras()->AppendPara(u"after the inner box");
  p->AppendPlainText(u" after the outer box");
}

void Styles(TKDNLogDocEditor *ADoc) {
  TKDNParaStyle *base = ADoc->Styles()->AddPara(u"Base", u"Base style");
  base->FPAPX->SetSpaceAfter(3);
  TKDNParaStyle *derived = ADoc->Styles()->AddPara(u"Derived", u"Derived \"style\"");
  derived->FCHPX->SetItalic(true);
  // The base style has to exist before this link can be set, so it is added first.
  derived->FBasedOn = base;
  TKDNCharStyle *strong = ADoc->Styles()->AddChar(u"Strong", u"Strong");
  strong->FCHPX->SetBold(true);
  TKDNLogPara *p = ADoc->Paras()->AppendPara();
  p->AddPAPX()->SetStyle(derived);
  TKDNCHPX *c = Props(ADoc);
  c->SetStyle(strong);
  p->AppendPlainText(c, u"styled");
}

void Marks(TKDNLogDocEditor *ADoc) {
  // As a reader leaves them: runs without properties after formatted ones, which the rebuilt
  // document must not give the properties of the run before.
  ADoc->Paras()->SetInheritCHPX(false);
  TKDNLogPara *p = ADoc->Paras()->AppendPara();
  TKDNCHPX *c = Props(ADoc);
  c->SetItalic(true);
  // Overlapping ranges: each end closes its own start.
  TKDNBookmark *outer = p->AppendBookmark(u"outer");
  p->AppendPlainText(c, u"italic");
  TKDNBookmark *inner = p->AppendBookmark(u"inner");
  p->AppendPlainText(u" plain");
  p->EndBookmark(outer);
  TKDNComment *first = p->AppendComment(u"Ann", u"first");
  TKDNComment *second = p->AppendComment(u"Bob", u"second");
  p->AppendPlainText(u" commented");
  p->EndBookmark(inner);
  p->EndComment(first);
  // No EndBookmark follows for this one: it marks a point, not a range. The next bookmark, "span",
  // runs across the empty paragraph and ends in the third.
  p->AppendBookmark(u"point");
  TKDNBookmark *span = p->AppendBookmark(u"span");
  ADoc->Paras()->AppendPara();
  p = ADoc->Paras()->AppendPara();
  p->AppendPlainText(u"the span ends");
  p->EndBookmark(span);
  p->EndComment(second);
  // Still the set made at the top of the function. Another call of Props in between would have
  // destroyed it.
  p->AppendPlainText(c, u" here");
  ADoc->Paras()->AppendPara(u"");
  ADoc->Paras()->SetInheritCHPX(true);
}

// Uses the generator's own number format, so both descriptions spell a value the way the source
// does.
std::string Num(double v) {
  return TKDNFileToCode::Num(v, 2);
}

// Writes the properties stored on a run as "id=value;" in their stored order, so the same
// properties in another order give another string. A run without a property set gives an empty
// string, the same as one whose set holds nothing that is compared.
std::string RunProps(TKDNCharRun *ACR) {
  TKDNCHPX *c = ACR->CHPX();
  if (!c) return {};
  std::string s;
  for (int i = 0; i < c->Count(); ++i) {
    const TKDNPropItem *item = c->GetItems(i);
    s += std::to_string(item->Id) + "=";
    switch (item->Id) {
      case kdciBold:
      case kdciItalic:
      case kdciStrikeThrough:
      case kdciHidden:
      case kdciShadow:
      case kdciOutline:
      case kdciEmboss:
      case kdciEngrave:
      case kdciSmallCaps:
      case kdciAllCaps:
        // A stored false is written as 0, while a property that is not stored writes nothing, so
        // the two stay distinct.
        s += item->ValBool() ? "1" : "0";
        break;
      case kdciColor:
      case kdciFillColor:
      case kdciUnderlineColor:
        s += TKDNFileToCode::Color(item->ValDWord());
        break;
      case kdciUnderline:
      case kdciSubSuperscript:
        s += std::to_string(item->ValInt());
        break;
      case kdciSize:
        s += Num(item->ValFloat());
        break;
      case kdciStyle:
        // The style is named by its id because each document has style objects of its own and
        // pointers could not match.
        if (auto *st = dynamic_cast<TKDNStyle *>(item->ValObj())) s += StringToUTF8(st->FId);
        break;
      case kdciBorder:
        if (auto *b = dynamic_cast<const TKDNDocPropBorder *>(item->ValOwnedObj()))
          s += Num(b->FWidth) + "/" + std::to_string(b->FColor) + "/" + std::to_string(b->FStyle);
        break;
      case kdciFontName:
        s += StringToUTF8(item->Str);
        break;
      // The "id=" written before the switch is taken off again: for an id of two digits that is 2
      // + 1 = 3 characters.
      default:
        // Properties the generator does not write are not compared.
        s.resize(s.size() - std::to_string(item->Id).size() - 1);
        // Goes on with the for loop, not just out of the switch, so the ";" below is skipped as
        // well.
        continue;
    }
    s += ";";
  }
  return s;
}

void DescribeParas(std::string &AOut, TKDNLogParas *AParas);

// Writes one paragraph as "P[...]": floating objects first, then the runs in order. Neighbouring
// text runs with equal properties are joined, so "ab" and "cd" come out as one "{...}abcd|"
// however the document splits them. Paragraph properties such as alignment are not written.
void DescribePara(std::string &AOut, TKDNLogPara *APara) {
  AOut += "P[";
  std::string text, props;
  bool open = false;
  // Writes the text gathered so far with its properties. When nothing is open it writes nothing,
  // so calling it twice in a row does no harm.
  auto flush = [&] {
    if (open) AOut += "{" + props + "}" + text + "|";
    open = false;
    text.clear();
  };
  if (TKDNGraphicObjList *g = APara->Graphics())
    for (int i = 0; i < g->Count(); ++i)
      AOut += "float" + std::to_string(g->GetItems(i)->Type_()) + "@" + Num(g->GetItems(i)->FPosLeft) + ";";
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *cr = APara->GetItems(i);
    if (cr->Type_() != acrtText) {
      // Anything but text ends the gathered piece, so text on its two sides is never joined, even
      // with equal properties.
      flush();
      AOut += "<" + std::to_string(cr->Type_());
      // A marker by its kind and its place in its group (bookmark 0, comment 2 ...; single, first ...).
      if (cr->Type_() == acrtLinked) {
        auto *l = static_cast<TKDNCharRunLinked *>(cr);
        AOut += ":" + std::to_string(l->FLinkedType) + "." + std::to_string(l->Position());
      }
      AOut += ">";
      // Embedded data is compared by its size only; the 70-byte sample bitmap would show as "70b".
      if (cr->Type_() == acrtPicture && static_cast<TKDNCharRunPicture *>(cr)->Origdata())
        AOut += std::to_string(static_cast<TKDNCharRunPicture *>(cr)->Origdata()->Size()) + "b";
      if (cr->Type_() == acrtGraphic)
        if (TKDNGraphicObj *g = static_cast<TKDNCharRunGraphic *>(cr)->Graphic()) {
          AOut += "g" + std::to_string(g->Type_()) + ":" + Num(g->FWidth) + "x" + Num(g->FHeight);
          if (auto *pic = dynamic_cast<TKDNGraphicPicture *>(g); pic && pic->Picture() && pic->Picture()->OrigData())
            AOut += ":" + std::to_string(pic->Picture()->OrigData()->Size()) + "b";
          if (auto *shape = dynamic_cast<TKDNGraphicShape *>(g); shape && shape->TextBox())
            AOut += "{" + StringToUTF8(GetTextboxEditor(shape)->FileText()) + "}";
        }
      continue;
    }
    const std::string p = RunProps(cr);
    // The flush must come before props is replaced, because it writes the old properties with the
    // old text.
    if (open && p != props) flush();
    props = p;
    open = true;
    text += StringToUTF8(cr->FText);
  }
  // Writes the last piece, which no later run has pushed out.
  flush();
  AOut += "]\n";
}

// Describes paragraphs and tables in order, calling itself for the contents of each cell, so
// nested tables appear inside the cell that holds them.
void DescribeParas(std::string &AOut, TKDNLogParas *AParas) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      DescribePara(AOut, static_cast<TKDNLogPara *>(item));
      continue;
    }
    // Every item that is not a paragraph is taken to be a table.
    auto *t = static_cast<TKDNTable *>(item);
    AOut += "T{\n";
    for (int r = 0; r < t->Count(); ++r) {
      AOut += " R{\n";
      for (int c = 0; c < t->GetRows(r)->Count(); ++c) {
        AOut += "  C{\n";
        DescribeParas(AOut, static_cast<TKDNTableCell *>(t->GetRows(r)->GetItems(c))->Paras());
        AOut += "  }\n";
      }
      AOut += " }\n";
    }
    AOut += "}\n";
  }
}

// The list labels of the paragraphs, in the order the text save writes them.
void CollectLabels(std::vector<String> &ALabels, TKDNLogParas *AParas) {
  for (int i = 0; i < AParas->Count(); ++i) {
    TKDNLogParaItem *item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      ALabels.push_back(static_cast<TKDNLogPara *>(item)->ListLabelText());
      continue;
    }
    auto *t = static_cast<TKDNTable *>(item);
    for (int r = 0; r < t->Count(); ++r)
      for (int c = 0; c < t->GetRows(r)->Count(); ++c)
        CollectLabels(ALabels, static_cast<TKDNTableCell *>(t->GetRows(r)->GetItems(c))->Paras());
  }
}

// The document's text save without the list labels: the generated program rebuilds paragraphs
// and their text, not the list definitions the labels are counted from.
String TextWithoutLabels(TKDNLogDocEditor *ADoc) {
  // Removes the labels by searching for each in turn from where the last was cut. With the text
  // "1.a 1.b" and the labels "1." and "1.", the first cut gives "a 1.b" and the second, found at
  // 2, gives "a b".
  String text = ADoc->FileText();
  std::vector<String> labels;
  CollectLabels(labels, ADoc->Paras());
  size_t at = 0;
  for (const String &label : labels) {
    if (label.empty()) continue;
    size_t found = text.find(label, at);
    // A label that is not found leaves the position alone, so the search for the next one starts
    // from the same place.
    if (found == String::npos) continue;
    text.erase(found, label.size());
    // After the cut, the text that followed the label begins at found.
    at = found;
  }
  return text;
}

}  // namespace

const std::vector<std::string> &FixtureNames() {
  static const std::vector<std::string> names = {"text", "tables", "pictures", "parts", "styles", "marks", "boxes"};
  return names;
}

bool IsDocx(const std::string &AName) {
  // The length test comes first so that size() - 5 cannot wrap around; ".docx" alone does not
  // count as a file name. The comparison is case-sensitive, so "A.DOCX" is treated as a fixture
  // name.
  return AName.size() > 5 && AName.compare(AName.size() - 5, 5, ".docx") == 0;
}

bool LoadDocx(const std::string &APath, TKDNLogDocEditor *ADoc) {
  try {
    TKDNReadDOCX reader(ADoc);
    reader.LoadFromFile(UTF8ToString(APath));
    return true;
  } catch (const std::exception &) {
    // Drops whatever was read before the exception. A caller that carries on regardless, as
    // ftc_generate does, then works on an empty document.
    ADoc->Clear();
    return false;
  }
}

// The names here must match FixtureNames. An unknown name raises no error and leaves the document
// cleared.
void BuildFixture(const std::string &AName, TKDNLogDocEditor *ADoc) {
  ADoc->Clear();
  if (AName == "text") Text(ADoc);
  if (AName == "tables") Tables(ADoc);
  if (AName == "pictures") Pictures(ADoc);
  if (AName == "parts") TextBoxAndParts(ADoc);
  if (AName == "styles") Styles(ADoc);
  if (AName == "marks") Marks(ADoc);
  if (AName == "boxes") Boxes(ADoc);
}

std::string Describe(TKDNLogDocEditor *ADoc) {
  std::string out = "text: " + StringToUTF8(TextWithoutLabels(ADoc)) + "\n";
  DescribeParas(out, ADoc->Paras());
  for (auto *set : {ADoc->Headers(), ADoc->Footers()}) {
    if (!set) continue;
    for (TKDNLogDocEditor *part : {set->Default_(), set->Even(), set->First()}) {
      // Written even when the part is missing, so default, even and first keep their places: a
      // lone first footer gives two bare "part:" lines before its own.
      out += "part:\n";
      if (part) DescribeParas(out, part->Paras());
    }
  }
  return out;
}

}  // namespace kdn::ftctest
