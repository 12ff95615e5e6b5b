// The HTML writer's body: paragraph lists as p, ul, ol, li and table elements, runs as text, span,
// a, br and img elements, tab positions as placed spans, text boxes as placed tables, pictures as
// files beside the page, and notes as numbered anchors.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/KDNKeptValue.h"
#include "formats/KDNSaveWarnings.h"
#include "formats/KDNWriteHTML.h"
#include "foundation/KDNDefs.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNGraphicTypes.h"
#include "foundation/KDNSafeFile.h"
#include "foundation/KDNUtils.h"
#include "foundation/xsbKDNPUtils.h"
#include "gdi/KDNPicturePNG.h"
#include "layout/KDNListLabels.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocData.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

TKDNNumbering *LevelOf(const TKDNLogParaItem *AItem) {
  if (AItem->Type_() != alptPara) return nullptr;
  const TKDNPAPX *papx = static_cast<const TKDNLogPara *>(AItem)->PAPX();
  return papx ? papx->GetStyledNumbering() : nullptr;
}

// Points to screen pixels, halves to the even number.
Integer ToPixels(double APoints, bool AVertical) {
  KDNPlatformStartup();
  const Integer ppi = AVertical ? (KDNScreenPPIY ? KDNScreenPPIY() : 96) : (KDNScreenPPIX ? KDNScreenPPIX() : 96);
  return static_cast<Integer>(Round(APoints * ppi / 72.0));
}

String IntText(Integer AValue) {
  return UTF8ToString(std::to_string(AValue));
}

// A picture kind every browser shows as it is.
bool BrowserShows(TKDNPictureType AType) {
  return AType == aptBMP || AType == aptJPG || AType == aptPNG || AType == aptGIF;
}

bool IsAbsolutePath(const String &APath) {
  if (!APath.empty() && APath[0] == u'/') return true;
  // An address with a scheme ("http:", "file:") is taken as it is.
  for (size_t i = 0; i < APath.size(); ++i) {
    const Char c = APath[i];
    if (c == u':') return i > 1;
    const bool schemeChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (i > 0 && c >= u'0' && c <= u'9') ||
                            c == u'+' || c == u'-' || c == u'.';
    if (!schemeChar) return false;
  }
  return false;
}

bool HasScheme(const String &APath) {
  return !APath.empty() && APath[0] != u'/' && IsAbsolutePath(APath);
}

// A browser indents a list's items by 40 pixels (30 points) from the list's own edge.
constexpr double ListIndent = 30;

// How many names a picture tries before its save gives up.
constexpr Integer MaxNameTries = 1000;

// The check-box form field a marker of its field stands for; nullptr for any other run.
TKDNComplexField *CheckBoxOf(TKDNCharRun *ARun) {
  if (ARun->Type_() != acrtLinked) return nullptr;
  auto *marker = static_cast<TKDNCharRunLinked *>(ARun);
  if (marker->LinkedType() != acrltComplexField) return nullptr;
  TKDNCharRunLinked *first = marker->GetFirst();
  TKDNComplexField *field = first ? first->AsComplex() : nullptr;
  return field && field->Type_() == acftFormCheckBox ? field : nullptr;
}

// Whether the file APath holds exactly these bytes.
bool HoldsBytes(const String &APath, const uint8_t *AData, size_t ASize) {
  try {
    TFileStream file(APath, fmOpenRead | fmShareDenyNone);
    if (file.Size() != static_cast<Int64>(ASize)) return false;
    std::vector<uint8_t> bytes(ASize);
    if (ASize > 0 && file.Read(bytes.data(), static_cast<Int64>(ASize)) != static_cast<Int64>(ASize)) return false;
    return ASize == 0 || std::equal(bytes.begin(), bytes.end(), AData);
  } catch (const Exception &) {
    return false;
  }
}

String WithSlash(const String &APath) {
  return APath.empty() || APath.back() == u'/' ? APath : APath + u'/';
}

// Whether a table's columns keep the widths it gives them whatever the text in them: the model
// holds that only as the property a package gave (kept for a DOCX save).
bool FixedLayout(TKDNTable *ATable) {
  const TKDNTAPX *tapx = ATable->TAPX();
  return tapx && KDNKeptValue(tapx->FKeptXml, "tblLayout", "w:type") == "fixed";
}

// Where a row stands across the text: its own alignment (kept as a package gave it), else its
// table's.
TKDNPapTextAlign RowAlignment(const TKDNTableRow *ARow, TKDNPapTextAlign ATable) {
  const std::string own = KDNKeptValue(ARow->FKeptXml, "jc", "w:val");
  if (own == "center") return kdptaCenter;
  if (own == "right" || own == "end") return kdptaRight;
  if (own == "left" || own == "start") return kdptaLeft;
  return ATable;
}

// A row holding a cell that goes on with a merge from the row above: the two rows stay in one
// table of the page (a cell spans rows of its own table only).
bool ContinuesMerge(const TKDNTableRow *ARow) {
  for (int c = 0; c < ARow->Count(); ++c)
    if (ARow->GetCells(c)->Merged()) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Paragraph lists
// ---------------------------------------------------------------------------------------------

void TKDNWriteHTML::DoParas(TKDNLogParas *AParas, bool AInCell, TKDNGraphicRotate *AShape) {
  if (!AParas) return;
  // A list here (a cell, a text box) is placed from this block's own edge.
  const double listLeft = FListLeft;
  FListLeft = 0;
  bool columns = false;
  int i = 0;
  while (i < AParas->Count()) {
    TKDNLogParaItem *item = AParas->Items(i);
    if (item->Type_() == alptTable) {
      DoTable(static_cast<TKDNTable *>(item));
      ++i;
      continue;
    }
    auto *para = static_cast<TKDNLogPara *>(item);
    if (FOptions.Contains(aweoColumns) && para->SEP()) {
      if (columns) WEndTag("div");
      columns = false;
      TKDNSEP *sep = para->SEP();
      if (sep->FCols && sep->FCols->Count() > 0) {
        TKDNCSSSelector style;
        const Integer count = sep->FCols->Count();
        const double gap = sep->FCols->AverageColSpace();
        style.AddInteger(KDNCSSProp("column-count"), count);
        style.AddInteger(KDNCSSProp("-webkit-column-count"), count);
        style.AddInteger(KDNCSSProp("-moz-column-count"), count);
        style.AddSizePt(KDNCSSProp("column-gap"), gap);
        style.AddSizePt(KDNCSSProp("-webkit-column-gap"), gap);
        style.AddSizePt(KDNCSSProp("-moz-column-gap"), gap);
        WAttrStyle(style.AsStringProps());
        WTag("div");
        columns = true;
      }
    }
    // A dropped capital (in the text or in the margin) is a framed paragraph of its own that the
    // page shows as the start of the next paragraph.
    const Integer drop = para->Frame() ? para->Frame()->DropCap() : 0;
    if ((drop == 1 || drop == 2) && i + 1 < AParas->Count() && AParas->Items(i + 1)->Type_() == alptPara) {
      FDropCap = para;
      ++i;
      continue;
    }
    TKDNNumbering *level = LevelOf(para);
    if (!level) {
      DoPara(para, AInCell, AShape);
      ++i;
    } else if (level->FStyle == anstBullet) {
      DoNumberingBullet(AParas, i, AInCell);
    } else {
      DoNumberingNum(AParas, i, AInCell);
    }
  }
  if (columns) WEndTag("div");
  FListLeft = listLeft;
}

double TKDNWriteHTML::OpenItem(TKDNLogPara *APara, const TKDNNumbering *ALevel, const char *ATag) {
  if (TKDNCSSSelector *sel = ALevel ? LevelSelector(ALevel) : nullptr) WAttr("class", sel->NameNoTag());
  TKDNParaData data;
  APara->SetupParaData(&data);
  // The item's text stands at the paragraph's left indent and its marker just before it, in the
  // hanging indent; the lists around it supply that place but for the difference.
  const double shift = data.FIndentLeft - FListLeft;
  if (std::abs(shift) >= 0.05) {
    TKDNCSSSelector style;
    style.AddSizePt(KDNCSSProp("margin-left"), shift);
    WAttrStyle(style.AsStringProps());
  }
  WTagCR(ATag);
  return data.FIndentLeft;
}

void TKDNWriteHTML::DoNumberingBullet(TKDNLogParas *AParas, int &AIndex, bool AInCell) {
  const TKDNNumbering *first = LevelOf(AParas->Items(AIndex));
  const Integer depth = first->FLevel;
  const String &text = first->FText;
  const char *type = "disc";
  if (text.empty())
    type = "none";
  else if (text[0] == 0xF0A1)
    type = "circle";
  else if (text[0] == 0xF070)
    type = "square";
  WAttrStyle(std::string("list-style-type: ") + type + ";");
  WTagCR("ul");
  const double outer = FListLeft, items = outer + ListIndent;
  FListLeft = items;
  // A deeper level is a list inside the item before it, as in a numbered list, so that the page
  // keeps the levels (and the bullet each level shows).
  bool itemOpen = false;
  while (AIndex < AParas->Count()) {
    TKDNNumbering *level = LevelOf(AParas->Items(AIndex));
    if (!level || level->FLevel < depth) break;
    if (level->FLevel > depth) {
      if (!itemOpen) {
        WAttrStyle("list-style-type: none;");
        WTagCR("li");
        FListLeft = items;
        itemOpen = true;
      }
      if (level->FStyle == anstBullet)
        DoNumberingBullet(AParas, AIndex, AInCell);
      else
        DoNumberingNum(AParas, AIndex, AInCell);
      continue;
    }
    // A list of another mark at this level is a list of its own.
    if (level->FStyle != anstBullet || level->FText != first->FText) break;
    if (itemOpen) WEndTagCR("li");
    auto *para = static_cast<TKDNLogPara *>(AParas->Items(AIndex));
    FListLeft = items;
    FListLeft = OpenItem(para, level, "li");
    DoPara(para, AInCell, nullptr);
    itemOpen = true;
    ++AIndex;
  }
  if (itemOpen) WEndTagCR("li");
  FListLeft = outer;
  WEndTagCR("ul");
}

void TKDNWriteHTML::DoNumberingNum(TKDNLogParas *AParas, int &AIndex, bool AInCell) {
  const TKDNNumbering *first = LevelOf(AParas->Items(AIndex));
  const Integer depth = first->FLevel;
  const char *type = nullptr;
  switch (first->FStyle) {
    case anstNone:
      type = "none";
      break;
    case anstBullet:
      type = "disc";
      break;
    case anstDecimal:
      type = "decimal";
      break;
    case anstLowerRoman:
      type = "lower-roman";
      break;
    case anstUpperRoman:
      type = "upper-roman";
      break;
    case anstLowerLetter:
      type = "lower-latin";
      break;
    case anstUpperLetter:
      type = "upper-latin";
      break;
    default:
      break;
  }
  // A label a browser does not make from the item's number ("2.1", "(a)") stands in the item as
  // text, and the list and its items are blocks without marks: a reader of the page would number
  // any list anew.
  const bool ownMarks =
      first->FText.find(u'%') == String::npos || (type && first->FText == u"%" + IntText(depth + 1) + u".");
  const char *listTag = ownMarks ? "ol" : "div", *itemTag = ownMarks ? "li" : "div";
  if (!ownMarks) type = nullptr;
  // The list's numbers as the document shows them: a list split by other text, or one that starts
  // elsewhere, goes on from its own number.
  auto *firstPara = static_cast<TKDNLogPara *>(AParas->Items(AIndex));
  FLabels->Number(firstPara);
  const Integer firstValue = FLabels->LastValue();
  if (firstValue != 1 && ownMarks) WAttr("start", firstValue);
  if (type) WAttrStyle(std::string("list-style-type: ") + type + ";");
  WTagCR(listTag);
  const double outer = FListLeft, items = outer + (ownMarks ? ListIndent : 0);
  FListLeft = items;
  // A list inside the list stands in the item before it (an ol holds only li elements); a list
  // that comes first gets an item of its own without a marker.
  bool itemOpen = false;
  auto openForInner = [&] {
    if (itemOpen) return;
    if (ownMarks) WAttrStyle("list-style-type: none;");
    WTagCR(itemTag);
    FListLeft = items;
    itemOpen = true;
  };
  bool firstItem = true;
  Integer next = firstValue;  // the number a browser gives the next item
  while (AIndex < AParas->Count()) {
    TKDNNumbering *level = LevelOf(AParas->Items(AIndex));
    if (!level || level->FLevel < depth) break;
    if (level->FLevel > depth) {
      openForInner();
      if (level->FStyle == anstBullet)
        DoNumberingBullet(AParas, AIndex, AInCell);
      else
        DoNumberingNum(AParas, AIndex, AInCell);
    } else if (level->FStyle == anstBullet && !(firstItem && first->FStyle == anstBullet)) {
      // Bullets at this level are a list beside this one, which goes on from its number after them.
      break;
    } else if (level->FStyle != first->FStyle || level->FText != first->FText) {
      // A list of another kind of numbers at this level is a list of its own, with its own start.
      break;
    } else {
      if (itemOpen) WEndTagCR(itemTag);
      auto *para = static_cast<TKDNLogPara *>(AParas->Items(AIndex));
      if (para != firstPara) FLabels->Number(para);
      const Integer value = para == firstPara ? firstValue : FLabels->LastValue();
      if (level->FStyle != anstBullet && value != next && ownMarks) WAttr("value", value);
      if (level->FStyle != anstBullet) next = value + 1;
      FListLeft = items;
      // A deeper list that follows stands in this item, placed from its text's edge.
      FListLeft = OpenItem(para, level, itemTag);
      if (!ownMarks) FItemLabel = Trim(para->NumbText());
      DoPara(para, AInCell, nullptr);
      FItemLabel.clear();
      itemOpen = true;
      ++AIndex;
    }
    firstItem = false;
  }
  if (itemOpen) WEndTagCR(itemTag);
  FListLeft = outer;
  WEndTagCR(listTag);
}

void TKDNWriteHTML::DoNumberingItem(TKDNLogPara *APara, bool AInCell) {
  OpenItem(APara, LevelOf(APara), "li");
  DoPara(APara, AInCell, nullptr);
  WEndTagCR("li");
}

// ---------------------------------------------------------------------------------------------
// Paragraphs and runs
// ---------------------------------------------------------------------------------------------

void TKDNWriteHTML::DoPara(TKDNLogPara *APara, bool AInCell, TKDNGraphicRotate *AShape) {
  // The page cannot hold an imported chunk of another format that the item keeps for a DOCX save.
  FChunksLost += static_cast<Integer>(APara->FKeptAfter.size());
  // A field ends in its paragraph: a check box without its end marker hides no more.
  FInCheckBox = false;
  FTabIndex = 0;
  FTabSpans = 0;
  FSegmentBox = false;
  FSegmentKnown = false;
  FTextWritten = false;
  if (FOptions.Contains(aweoSaveTextBoxes)) {
    auto textBox = [this](TKDNGraphicObj *AGraphic) {
      if (!AGraphic || AGraphic->Type_() <= agtRotate) return;
      auto *rotate = dynamic_cast<TKDNGraphicRotate *>(AGraphic);
      TKDNGrTextBox *box = rotate ? rotate->TextBox() : nullptr;
      if (auto *sub = box ? dynamic_cast<TKDNLogDocEditor *>(box->Owner()) : nullptr) DoTextBox(sub);
    };
    if (TKDNGraphicObjList *graphics = APara->Graphics())
      for (int g = 0; g < graphics->Count(); ++g) textBox(graphics->Items(g));
    for (int r = 0; r < APara->Count(); ++r)
      if (APara->Items(r)->Type_() == acrtGraphic)
        textBox(static_cast<TKDNCharRunGraphic *>(APara->Items(r))->Graphic());
  }
  TKDNNumbering *level = LevelOf(APara);
  if (TKDNCSSSelector *sel = ParaSelector(APara)) WAttr("class", sel->NameNoTag());
  if (level) {
    // The item places the paragraph: it has no indent of its own.
    TKDNCSSSelector style;
    const TKDNPAPX *lp = level->FPAPX.get();
    style.AddSizePt(KDNCSSProp("margin-top"), 0);
    const double spacing = lp ? lp->GetLineSpacing() : FDoc->GetMasterPAP()->FLineSpacing;
    style.AddSizePt(KDNCSSProp("margin-bottom"), spacing - 1);
    WAttrStyle(style.AsStringProps());
  }
  if (APara->PAPX() && APara->PAPX()->FRTL) WAttr("dir", std::string("rtl"));
  // A paragraph of the outline is a heading of its level (a list item stays the item's paragraph).
  const char *heading = level ? nullptr : HeadingTag(APara);
  const char *tag = heading ? heading : "p";
  WTag(tag);
  if (TKDNLogPara *drop = FDropCap) {
    FDropCap = nullptr;
    WAttrStyle("float: left;");
    WTag("span");
    // Its runs are not the paragraph's: no boxes.
    FRunAt = -1;
    FSegmentKnown = false;
    for (int r = 0; r < drop->Count(); ++r) DoCharRun(drop, drop->Items(r), AShape);
    EndTabSpan(false);
    WEndTag("span");
    FTabIndex = 0;
  }
  if (TKDNGraphicObjList *graphics = APara->Graphics())
    for (int g = 0; g < graphics->Count(); ++g) DoGraphic(graphics->Items(g), false);
  bool skipRuns = false;
  if (AInCell) {
    // An empty cell paragraph shows a no-break space; one holding only a picture or a check box
    // is not empty.
    bool visible = !Trim(APara->GetPlainText()).empty();
    for (int r = 0; !visible && r < APara->Count(); ++r) {
      const TKDNCharRunType kind = APara->Items(r)->Type_();
      visible = kind == acrtPicture || kind == acrtGraphic || CheckBoxOf(APara->Items(r));
    }
    if (!visible) {
      WStrEncoded(String(1, u'\u00A0'));
      skipRuns = true;
    }
  }
  if (!skipRuns) {
    if (level) {
      WAttr("class", std::string("DefaultFont"));
      WTag("span");
    }
    // The first row starts at the first-line indent; a list item's text at the left indent.
    TKDNParaData data;
    APara->SetupParaData(&data);
    if (level && !FItemLabel.empty()) {
      // The label in the hanging indent before the text, as the document shows it; a longer one
      // moves the text on. The kept blank after it keeps label and text apart, also for a reader
      // of the text.
      const double hanging = data.FIndentHanging;
      if (hanging >= 0.05) {
        TKDNCSSSelector style;
        style.AddSizePt(KDNCSSProp("min-width"), hanging);
        style.AddSizePt(KDNCSSProp("margin-left"), -hanging);
        WAttrStyle("display: inline-block;white-space: pre;" + style.AsStringProps());
      }
      WTag("span");
      WStrEncoded(FItemLabel + u" ");
      WEndTag("span");
      FItemLabel.clear();
    }
    FRowStart = data.FIndentLeft;
    FSegmentStart = level ? FRowStart : FRowStart + data.FIndentFirstLine - data.FIndentHanging;
    FSegmentKnown = true;
    FTabIndex = 0;
    OpenTabSegment(APara, 0);
    const TKDNHyperlink *link = nullptr;
    bool linkOpen = false;
    for (int r = 0; r < APara->Count(); ++r) {
      TKDNCharRun *run = APara->Items(r);
      const bool isLink = run->Type_() == acrtHyperlink;
      const TKDNHyperlink *runLink = isLink ? static_cast<TKDNCharRunHyperlink *>(run)->Hyperlink() : nullptr;
      // Each link has an element of its own, also when two of them touch.
      if (linkOpen && (!isLink || runLink != link)) {
        WEndTag("a");
        linkOpen = false;
      }
      if (isLink && !linkOpen) {
        String href;
        if (runLink && runLink->Type_() == ahtBookmark)
          href = u"#" + runLink->Address();
        else if (runLink)
          href = runLink->Address();
        WAttr("href", UTF8ToString(KDNHTMLEncodeURL(href)));
        WTag("a");
        linkOpen = true;
        link = runLink;
      }
      FRunAt = r;
      DoCharRun(APara, run, AShape);
    }
    if (linkOpen) WEndTag("a");
    EndTabSpan(false);
    if (level) WEndTag("span");
  }
  EndTabSpan(false);
  if (!FTextWritten) WStrEncoded(String(1, u'\u00A0'));
  WEndTagCR(tag);
}

void TKDNWriteHTML::EndTabSpan(bool ALine) {
  if (FTabSpans <= 0) return;
  for (; FTabSpans > 0; --FTabSpans) WEndTag("span");
  if (ALine) WCRLF();
  FSegmentBox = false;
}

void TKDNWriteHTML::DoCharRun(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNGraphicRotate *AShape) {
  const TKDNCharRunType kind = ARun->Type_();
  // A check box's result is blanks that stand for the box: the input shows it, with its state.
  if (TKDNComplexField *field = CheckBoxOf(ARun)) {
    const TKDNCharRunLinkedPos pos = static_cast<TKDNCharRunLinked *>(ARun)->Position();
    if (pos == acrlpFirst) {
      const TKDNComplexFieldCheckBox *box = field->AsCheckBox();
      FAttrs.push_back("type=\"checkbox\"");
      if (!field->Name().empty()) WAttr("name", field->Name());
      if (box && box->Checked()) FAttrs.push_back("checked");
      WTag("input");
      FTextWritten = true;
      FInCheckBox = true;
    } else if (pos == acrlpLast) {
      FInCheckBox = false;
    }
    return;
  }
  if (FInCheckBox && (kind == acrtText || kind == acrtSimpleField)) return;
  const bool note = kind == acrtFootnote || kind == acrtFootnoteRef;
  // Only what writes something gets its class span.
  const bool shows = kind == acrtText || kind == acrtHyperlink || kind == acrtSimpleField || kind == acrtGraphic ||
                     kind == acrtPicture || (note && FOptions.Contains(aweoSaveFootnotes));
  TKDNCSSSelector *sel = shows ? RunSelector(ARun) : nullptr;
  if (kind == acrtText || kind == acrtHyperlink || kind == acrtSimpleField)
    if (ARun->RawText().empty()) sel = nullptr;
  // A tracked change shows as one: a deletion is never live text of the page.
  const char *change = nullptr;
  if (const TKDNRevisionData *rev = shows ? ARun->Revision() : nullptr) {
    if (rev->FRevType == artInsert || rev->FRevType == artMoveTo)
      change = "ins";
    else if (rev->FRevType == artDelete || rev->FRevType == artMoveFrom)
      change = "del";
  }
  if (change) WTag(change);
  if (sel) {
    WAttr("class", sel->NameNoTag());
    WTag("span");
  }
  switch (kind) {
    case acrtText:
    case acrtHyperlink:
    // A field's result is the text the document shows.
    case acrtSimpleField:
      WStrEncoded(ARun->RawText());
      // The page holds no equation: its text stands for it.
      if (kind != acrtSimpleField && KDNIsEquation(ARun)) ++FEquationsAsText;
      break;
    case acrtTab:
      DoTab(APara, ARun, AShape);
      break;
    case acrtBreak:
      EndTabSpan(true);
      if (static_cast<TKDNCharRunBreak *>(ARun)->BreakType() == acrbtLineBreak) WTag("br");
      FTabIndex = 0;
      // The next row starts at the left indent.
      FSegmentKnown = FRunAt >= 0;
      FSegmentStart = FRowStart;
      OpenTabSegment(APara, FRunAt + 1);
      break;
    case acrtGraphic:
      DoGraphic(static_cast<TKDNCharRunGraphic *>(ARun)->Graphic(), true);
      FTextWritten = true;
      break;
    case acrtPicture:
      DoPicture(static_cast<TKDNCharRunPicture *>(ARun));
      FTextWritten = true;
      break;
    case acrtLinked: {
      auto *marker = static_cast<TKDNCharRunLinked *>(ARun);
      if (marker->LinkedType() != acrltBookmark) break;
      const TKDNCharRunLinkedPos pos = marker->Position();
      if (pos != acrlpSingle && pos != acrlpFirst) break;
      const TKDNBookmark *bookmark = marker->GetFirst()->AsBookmark();
      if (!bookmark || bookmark->Name().empty() || bookmark->Name()[0] == u'_') break;
      WAttr("name", bookmark->Name());
      WTag("a");
      WEndTag("a");
      break;
    }
    case acrtFootnote:
    case acrtFootnoteRef:
      if (FOptions.Contains(aweoSaveFootnotes)) DoNoteRef(ARun);
      break;
    default:
      break;
  }
  if (sel) WEndTag("span");
  if (change) WEndTag(change);
}

void TKDNWriteHTML::DoNoteRef(TKDNCharRun *ARun) {
  auto *mark = static_cast<TKDNCharRunFootnote *>(ARun);
  TKDNFootnotesList *list = mark->FIsEndnote ? FDoc->EndnotesList() : FDoc->FootnotesList();
  auto *item = dynamic_cast<TKDNFootnoteItem *>(mark->Footnote());
  const int index = list && item ? list->IndexOf(item) : -1;
  const std::string n = std::to_string(index >= 0 ? index + 1 : 0);
  const std::string kindName = mark->FIsEndnote ? "enote" : "fnote";
  // The mark in the text and the mark in the note point at each other.
  if (mark->IsRef()) {
    WAttr("name", kindName + n);
    WAttr("href", "#" + kindName + "Ref" + n);
  } else {
    WAttr("name", kindName + "Ref" + n);
    WAttr("href", "#" + kindName + n);
  }
  // The mark as the document shows it, raised (unless its class raises it already): brackets
  // around it would join it to the word before it as other text.
  const TKDNCSSSelector *sel = RunSelector(ARun);
  const bool raised = sel && sel->Find(KDNCSSProp("vertical-align"));
  WTag("a");
  if (!raised) WTag("sup");
  WStrEncoded(ARun->GetText());
  if (!raised) WEndTag("sup");
  WEndTag("a");
}

// Where a tab takes the text after it. A browser does not know where the text before a tab ends,
// so a tab is never placed from the page's edge (the text before it could reach past that place
// and the two would print over each other): the text between two tabs flows, in a box that
// reaches at least to the next stop. Past a stop the text just goes on; default stops are the
// browser's own tab stops, which lie after the text before them as the document's do.
const TKDNTabStop *TKDNWriteHTML::StopOf(TKDNLogPara *APara, int ATab) const {
  TKDNTabStops *tabs = APara->GetTabStops();
  if (!tabs || ATab >= tabs->Count()) return nullptr;
  const TKDNTabStop *stop = tabs->GetItems(ATab);
  return stop->FAlignment == atsaClear ? nullptr : stop;
}

void TKDNWriteHTML::OpenTabSegment(TKDNLogPara *APara, int AFromRun) {
  FSegmentBox = false;
  if (!FSegmentKnown) return;
  // The next tab of this row.
  int tab = -1;
  for (int r = AFromRun; r < APara->Count(); ++r) {
    const TKDNCharRunType kind = APara->Items(r)->Type_();
    if (kind == acrtBreak) break;
    if (kind == acrtTab) {
      tab = r;
      break;
    }
  }
  const TKDNTabStop *stop = tab >= 0 ? StopOf(APara, FTabIndex) : nullptr;
  const double reach = stop ? stop->FPosition - FSegmentStart : 0;
  if (!stop || reach < 0.05) return;
  TKDNCSSSelector style;
  const bool after = stop->FAlignment == atsaRight || stop->FAlignment == atsaDecimal || stop->FAlignment == atsaNum;
  style.AddSizePt(KDNCSSProp("min-width"), reach);
  // A right stop: the text before the tab and the text after it at the two ends of the box.
  WAttrStyle(std::string(after ? "display: inline-flex;justify-content: space-between;" : "display: inline-block;") +
             style.AsStringProps());
  WTag("span");
  ++FTabSpans;
  if (after) {
    WTag("span");
    ++FTabSpans;
  }
  FSegmentBox = true;
  FSegmentAfter = after;
}

void TKDNWriteHTML::DoTab(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNGraphicRotate *AShape) {
  (void)AShape;
  const TKDNTabStop *stop = StopOf(APara, FTabIndex);
  const bool boxed = FSegmentBox;
  const bool after = boxed && FSegmentAfter;
  // The box of the text before: a right stop's box goes on over the text after the tab. A kept
  // blank ends it: the words on both sides of the tab stay apart when the text before passes the
  // stop, and for a reader of the text.
  if (boxed) {
    WAttrStyle("white-space: pre;");
    WTag("span");
    WStr(" ");
    WEndTag("span");
    WEndTag("span");
    --FTabSpans;
  }
  if (after) {
    WTag("span");
    ++FTabSpans;
  }
  if (!boxed) {
    // The browser's tab: to the next default stop after the text before it.
    double defTab = FDoc->DOP() ? FDoc->DOP()->FTabWidth : 36;
    if (!(defTab > 0)) defTab = 36;
    TKDNCSSSelector style;
    style.AddValue(KDNCSSProp("white-space"), KDNCSSValue("pre"));
    if (TKDNCSSSelector *sel = RunSelector(ARun)) WAttr("class", sel->NameNoTag());
    WAttrStyle(style.AsStringProps() + "tab-size: " + XmlFloatToStr(defTab, 1) + "pt;");
    WTag("span");
    WStr("\t");
    WEndTag("span");
  }
  ++FTabIndex;
  // The text after a left stop's box starts at the stop (or further right, when the text before
  // passed it); after a right stop or a browser's tab nobody knows where.
  FSegmentKnown = boxed && !after;
  if (FSegmentKnown) FSegmentStart = stop->FPosition;
  OpenTabSegment(APara, FRunAt + 1);
}

// ---------------------------------------------------------------------------------------------
// Tables and text boxes
// ---------------------------------------------------------------------------------------------

void TKDNWriteHTML::DoTable(TKDNTable *ATable) {
  FChunksLost += static_cast<Integer>(ATable->FKeptAfter.size());
  TKDNTAPX *tapx = ATable->TAPX();
  const TKDNPapTextAlign align = tapx ? tapx->GetAlignment() : kdptaLeft;
  const bool floats = tapx && tapx->FFloating;
  // A page's table aligns all its rows alike: rows aligned otherwise than those before them start
  // a table of their own that goes on with this one (a reader of ours joins them again). A
  // floating table keeps its rows together.
  int from = 0;
  do {
    const TKDNPapTextAlign rows =
        from < ATable->Count() && !floats ? RowAlignment(ATable->GetRows(from), align) : align;
    int to = from + 1;
    while (to < ATable->Count() &&
           (floats || ContinuesMerge(ATable->GetRows(to)) || RowAlignment(ATable->GetRows(to), align) == rows))
      ++to;
    DoTableRows(ATable, from, std::min(to, ATable->Count()), rows);
    from = to;
  } while (from < ATable->Count());
}

void TKDNWriteHTML::DoTableRows(TKDNTable *ATable, int AFrom, int ATo, TKDNPapTextAlign AAlign) {
  TKDNTAPX *tapx = ATable->TAPX();
  TKDNCSSSelector tableStyle;
  if (tapx && tapx->HasBorders()) {
    TKDNDocPropBordersView view;
    tapx->CopyTo(&view);
    CollectBordersData(&tableStyle, view);
  }
  if (tableStyle.Count() == 0) tableStyle.AddValue(KDNCSSProp("border"), KDNCSSValue("none"));
  if (FixedLayout(ATable)) tableStyle.AddValue(KDNCSSProp("table-layout"), KDNCSSValue("fixed"));
  if (const TTAPXFloating *fl = tapx ? tapx->FFloating.get() : nullptr) {
    // A floating table floats to the side it stands on, the text flowing beside it; its place is
    // its margins from the text's edge and from the text it stands in, and the room it keeps from
    // the text around it is its margin on the text's side and below. A place on the page or from
    // the margin's top, and the room on its own side, the page cannot say.
    const bool right = fl->FTblpXSpec == KDNHtmlTblpRight || fl->FTblpXSpec == KDNHtmlTblpOutside;
    WAttr("align", std::string(right ? "right" : "left"));
    tableStyle.AddValue(KDNCSSProp("float"), KDNCSSValue(right ? "right" : "left"));
    double x = fl->FTblpX / 20.0;
    if (fl->FHorzAnchor == KDNHtmlTblpPage && FDoc->SEP()) x -= FDoc->SEP()->GetMargLeft();
    if (right) {
      tableStyle.AddSizePt(KDNCSSProp("margin-left"), fl->FLeftFromText / 20.0);
    } else {
      tableStyle.AddSizePt(KDNCSSProp("margin-left"), fl->FTblpXSpec == KDN_TBLP_NOT_SET ? x : 0.0);
      tableStyle.AddSizePt(KDNCSSProp("margin-right"), fl->FRightFromText / 20.0);
    }
    if (fl->FVertAnchor == KDNHtmlTblpText && fl->FTblpYSpec == KDN_TBLP_NOT_SET)
      tableStyle.AddSizePt(KDNCSSProp("margin-top"), fl->FTblpY / 20.0);
    tableStyle.AddSizePt(KDNCSSProp("margin-bottom"), fl->FBottomFromText / 20.0);
  } else if (AAlign == kdptaCenter || AAlign == kdptaRight) {
    tableStyle.AddValue(KDNCSSProp("margin-left"), KDNCSSValue("auto"));
    if (AAlign == kdptaCenter) tableStyle.AddValue(KDNCSSProp("margin-right"), KDNCSSValue("auto"));
  }
  if (AFrom > 0) WAttr("class", std::string(KDNHtmlTableGoesOn));
  WAttrStyle(tableStyle.AsStringProps());
  WTagCR("table");
  TKDNCSSSelector *cls = TableSelector(ATable);
  for (int r = AFrom; r < ATo; ++r) {
    TKDNTableRow *row = ATable->GetRows(r);
    TKDNCSSSelector rowStyle;
    rowStyle.AddSizePt(KDNCSSProp("height"), row->GetHeight());
    // A row kept on one page.
    if (row->FCantSplit) rowStyle.AddValue(KDNCSSProp("page-break-inside"), KDNCSSValue("avoid"));
    WAttrStyle(rowStyle.AsStringProps());
    WTagCR("tr");
    for (int c = 0; c < row->Count(); ++c) {
      TKDNTableCell *cell = row->GetCells(c);
      if (cell->Merged()) continue;
      TKDNCSSSelector style;
      if (cell->FAlignVert == atcavTop)
        style.AddValue(KDNCSSProp("vertical-align"), KDNCSSValue("top"));
      else if (cell->FAlignVert == atcavBottom)
        style.AddValue(KDNCSSProp("vertical-align"), KDNCSSValue("bottom"));
      style.AddSizePt(KDNCSSProp("width"), cell->GetWidth());
      const uint32_t fill = cell->GetFillColor();
      if (fill != KDN_NO_COLOR && (fill & 0xFFFFFF) != 0xFFFFFF)
        style.AddHex(KDNCSSProp("background"), fill & 0xFFFFFF);
      TKDNTableCellProps *props = cell->Props();
      if (props && props->FBorders && props->FBorders->Assigned()) CollectBordersData(&style, props->FBorders->View());
      // Text from the top down runs in lines from the right; from the bottom up, its letters turned
      // to the left, in lines from the left.
      std::string css = style.AsStringProps();
      if (props && props->FTextDirection == 1) css += "writing-mode: vertical-rl;";
      if (props && props->FTextDirection == 2) css += "writing-mode: sideways-lr;";
      WAttrStyle(css);
      if (cell->FGridSpan > 1) WAttr("colspan", cell->FGridSpan);
      if (cell->MergedRoot()) WAttr("rowspan", cell->CalcRowSpan());
      if (cls) WAttr("class", cls->NameNoTag());
      WTagCR("td");
      DoParas(cell->Paras(), true, nullptr);
      WEndTagCR("td");
    }
    WEndTagCR("tr");
  }
  WEndTagCR("table");
}

void TKDNWriteHTML::DoTextBox(TKDNLogDocEditor *AEditor) {
  TKDNGrTextBox *box = AEditor->TextBox();
  TKDNGraphicRotate *shape = box ? box->GrObj() : nullptr;
  if (!shape) return;
  TKDNCSSSelector style;
  style.AddValue(KDNCSSProp("position"), KDNCSSValue("absolute"));
  if (shape->FWrap == agowBehind) style.AddInteger(KDNCSSProp("z-index"), -1);
  style.AddSizePt(KDNCSSProp("margin-left"), shape->FPosLeft);
  style.AddSizePt(KDNCSSProp("margin-top"), shape->FPosTop);
  style.AddSizePt(KDNCSSProp("width"), shape->FWidth);
  style.AddSizePt(KDNCSSProp("height"), shape->FHeight);
  style.AddBorder(shape->FStrokeWeight, KDNCSSValue("solid"), shape->FStrokeColor);
  style.AddHex(KDNCSSProp("background"), shape->FFillColor == KDN_NO_COLOR ? 0xFFFFFF : shape->FFillColor & 0xFFFFFF);
  style.AddPadding(0, 0, 0, 0);
  WAttrStyle(style.AsStringProps());
  WTagCR("table");
  WTagCR("tr");
  WAttrStyle("vertical-align: top;");
  WTagCR("td");
  TKDNCSSSelector inner;
  inner.AddPadding(box->FMargLeft, box->FMargTop, box->FMargRight, box->FMargBottom);
  WAttrStyle(inner.AsStringProps());
  WTagCR("div");
  DoParas(AEditor->Paras(), true, shape);
  WEndTagCR("div");
  WEndTagCR("td");
  WEndTagCR("tr");
  WEndTagCR("table");
}

// ---------------------------------------------------------------------------------------------
// Graphics and pictures
// ---------------------------------------------------------------------------------------------

String TKDNWriteHTML::PictureAddress(const String &AFileName) const {
  const String prefix = FImgPath.empty() ? FTempPath : FImgPath;
  const String page = WithSlash(FPageFolder);
  // Beside the page, below it or under a relative prefix: an address relative to the page, which
  // still holds when the page and its pictures move together.
  // A folder's or file's name may hold "#" or "?" (a page saved as "a#b.html" has its pictures in
  // "a#b_files"): encoded, they are no fragment or query of the address.
  if (prefix.empty() || (!page.empty() && WithSlash(prefix) == page)) return UTF8ToString(KDNHTMLEncodePath(AFileName));
  if (!page.empty() && prefix.rfind(page, 0) == 0)
    return UTF8ToString(KDNHTMLEncodePath(prefix.substr(page.size()) + AFileName));
  // A prefix the program gave as an address is one already.
  if (HasScheme(prefix)) return UTF8ToString(KDNHTMLEncodeURL(prefix) + KDNHTMLEncodePath(AFileName));
  if (!IsAbsolutePath(prefix)) return UTF8ToString(KDNHTMLEncodePath(prefix + AFileName));
  // Elsewhere on this machine: only a file address reaches it.
  KDNPlatformStartup();
  const String url = KDNPathToUrl ? KDNPathToUrl(prefix + AFileName) : prefix + AFileName;
  return UTF8ToString(KDNHTMLEncodeURL(url));
}

String TKDNWriteHTML::SavePicture(const String &AExt, const uint8_t *AData, size_t ASize) {
  if (FTempPath.empty()) return String();
  const String folder = WithSlash(FTempPath);
  if (!FPictFolderReady) {
    if (FWrittenFiles) {
      // The pictures are written into a folder of their own and put in place with the page
      // (KDNPlaceCreated as it is renamed), so a process killed on the way leaves none in the
      // pictures folder that no page names.
      FStagingPath = WithSlash(KDNCreateStagingFolder(folder));
      FWrittenFiles->push_back(FStagingPath);
    } else {
      // Without a list of what the save made, nobody removes it on a failure or a signal, nor
      // puts it in place: the pictures go straight where they belong.
      FStagingPath = folder;
      if (KDNCreateNewFolder(folder)) KDNKeepCreated({folder});
    }
    FPictFolderReady = true;
  }
  const String base = u"Pict" + IntText(FPictCnt);
  // A name another file holds is not taken over: the picture takes the next free one, unless that
  // file holds these very bytes (the page saved there before).
  for (Integer k = 1; k <= MaxNameTries; ++k) {
    const String name = base + (k > 1 ? u"_" + IntText(k) : String()) + u"." + AExt;
    if (FStagingPath != folder && KDNNameTaken(folder + name)) {
      if (HoldsBytes(folder + name, AData, ASize)) return name;
      continue;
    }
    const String path = FStagingPath + name;
    if (KDNCreateNewFile(path, AData, static_cast<int64_t>(ASize))) {
      if (FWrittenFiles)
        FWrittenFiles->push_back(path);
      else
        KDNKeepCreated({path});
      return name;
    }
    if (HoldsBytes(path, AData, ASize)) return name;
  }
  throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {folder + base + u"." + AExt, String(u"File exists")}));
}

namespace {

// A rectangle that draws nothing inside its outline and holds no text, and stands for no drawing
// kept from a DOCX.
bool IsEmptyFrame(const TKDNGraphicObj *AGraphic) {
  if (AGraphic->Type_() != agtRectangle || AGraphic->FKept) return false;
  const auto *frame = static_cast<const TKDNGraphicRectangle *>(AGraphic);
  return !frame->FFilled && !frame->TextBox();
}

// Where a floating picture or frame stands: beside the text, or placed over or under it. One held
// by a run is a character of its line, as the layout shows it, whatever its wrap says.
void AddPlacement(TKDNCSSSelector &AStyle, const TKDNGraphicObj *AGraphic, bool AInLine) {
  if (AInLine) return;
  switch (AGraphic->FWrap) {
    case agow_ParaLeft:
      AStyle.AddValue(KDNCSSProp("float"), KDNCSSValue("left"));
      break;
    case agow_ParaRight:
      AStyle.AddValue(KDNCSSProp("float"), KDNCSSValue("right"));
      break;
    case agowBehind:
    case agowInFront:
      AStyle.AddValue(KDNCSSProp("position"), KDNCSSValue("absolute"));
      AStyle.AddSizePt(KDNCSSProp("margin-left"), AGraphic->FPosLeft);
      AStyle.AddSizePt(KDNCSSProp("margin-top"), AGraphic->FPosTop);
      AStyle.AddInteger(KDNCSSProp("z-index"), AGraphic->FWrap == agowBehind ? -2 : 2);
      break;
    default:
      break;
  }
}

}  // namespace

bool TKDNWriteHTML::WritePicture(TKDNGraphicObj *AGraphic, TKDNPicture *APicture, const double (&ACrop)[4],
                                 bool AInLine) {
  TMemoryStream *data = APicture ? APicture->OrigData() : nullptr;
  if (!data || data->Size() <= 0) return false;
  String ext = APicture->Ext();
  const auto *bytes = static_cast<const uint8_t *>(data->Memory());
  size_t size = static_cast<size_t>(data->Size());
  std::unique_ptr<TMemoryStream> png;
  if (!BrowserShows(APicture->OrigType()) &&
      (png = KDNPictureToPNG(data, APicture->OrigType(), nullptr, AGraphic->FWidth, AGraphic->FHeight))) {
    ext = u"png";
    bytes = static_cast<const uint8_t *>(png->Memory());
    size = static_cast<size_t>(png->Size());
  }
  if (ext.empty()) ext = String(KDNPictureTypeName[aptUnknown]);
  String name = SavePicture(ext, bytes, size);
  if (name.empty()) name = u"Pict" + IntText(FPictCnt) + u"." + ext;
  WAttr("src", PictureAddress(name));
  // The picture's own text: the object's title, else the picture's description; else none.
  WAttr("alt", !AGraphic->FTitle.empty() ? AGraphic->FTitle : APicture->Description());
  WAttr("width", ToPixels(AGraphic->FWidth, false));
  WAttr("height", ToPixels(AGraphic->FHeight, true));
  TKDNCSSSelector style;
  // The distance kept from the text around it is a floating object's; in the line a picture
  // takes its own width, as the layout gives it.
  const double keep = AInLine ? 0 : 1;
  const double padLeft = -ACrop[0] * AGraphic->FWidth + keep * AGraphic->FOMargLeft;
  const double padTop = -ACrop[1] * AGraphic->FHeight + keep * AGraphic->FOMargTop;
  const double padRight = -ACrop[2] * AGraphic->FWidth + keep * AGraphic->FOMargRight;
  const double padBottom = -ACrop[3] * AGraphic->FHeight + keep * AGraphic->FOMargBottom;
  if (padLeft > 0) style.AddSizePt(KDNCSSProp("padding-left"), padLeft);
  if (padTop > 0) style.AddSizePt(KDNCSSProp("padding-top"), padTop);
  if (padRight > 0) style.AddSizePt(KDNCSSProp("padding-right"), padRight);
  if (padBottom > 0) style.AddSizePt(KDNCSSProp("padding-bottom"), padBottom);
  AddPlacement(style, AGraphic, AInLine);
  if (style.Count() > 0) WAttrStyle(style.AsStringProps());
  // In the line no line end after it: it would be read as a space of the text.
  if (AInLine)
    WTag("img");
  else
    WTagCR("img");
  FTextWritten = true;
  return true;
}

void TKDNWriteHTML::DoGraphic(TKDNGraphicObj *AGraphic, bool AInLine) {
  if (!AGraphic) return;
  ++FPictCnt;
  // A drawing the model keeps only for a DOCX save (a chart, an embedded object) is shown here by
  // the picture the file gives of it, when it gives one; the page cannot hold the drawing itself.
  // The further objects one drawing was read as are counted with it.
  const bool kept = AGraphic->FKept && (!AGraphic->FKept->Whole || !AGraphic->FKept->Xml.empty());
  bool written = false;
  // A picture in a link: the link around it (no text link is open where a graphic is written).
  const bool linked = !AGraphic->FURL.empty() && AGraphic->Type_() != agtHorizLine;
  if (linked) {
    WAttr("href", UTF8ToString(KDNHTMLEncodeURL(AGraphic->FURL)));
    WTag("a");
  }
  if (AGraphic->Type_() == agtPicture) {
    auto *graphic = static_cast<TKDNGraphicPicture *>(AGraphic);
    const double crop[4] = {graphic->FCropLeft, graphic->FCropTop, graphic->FCropRight, graphic->FCropBottom};
    written = WritePicture(AGraphic, graphic->Picture(), crop, AInLine);
  } else if (auto *shape = dynamic_cast<TKDNGraphicShape *>(AGraphic);
             shape && shape->Picture() && !shape->TextBox() && !shape->FIsWatermark) {
    // A shape filled by a picture (an embedded object's picture among them) shows that picture;
    // its text box, when it has one, is written as text boxes are.
    const double crop[4] = {0, 0, 0, 0};
    written = WritePicture(AGraphic, shape->Picture(), crop, AInLine);
  } else if (auto *art = dynamic_cast<TKDNGraphicShape *>(AGraphic); art && !art->FTextPath.empty()) {
    // WordArt (a watermark too) draws its text along its path, which a page cannot: its text
    // stands where the shape stands.
    TKDNCSSSelector style;
    AddPlacement(style, AGraphic, AInLine);
    if (style.Count() > 0) WAttrStyle(style.AsStringProps());
    WTag("span");
    WStrEncoded(art->FTextPath);
    // The shape's letters are no part of the words beside it.
    WStrEncoded(u" ");
    WEndTag("span");
    FTextWritten = true;
  } else if (IsEmptyFrame(AGraphic)) {
    // An empty frame stands where a picture was not there: a picture of no data, whose text is the
    // frame's title, as the page it came from had it. A reader finds no picture and makes the frame
    // again; a browser shows the text in its place.
    // Its address, when it had one, is kept: the picture shows where it is found again.
    if (AGraphic->FSource.empty())
      WAttr("src", std::string("data:,"));
    else
      WAttr("src", UTF8ToString(KDNHTMLEncodeURL(AGraphic->FSource)));
    WAttr("alt", AGraphic->FTitle);
    WAttr("width", ToPixels(AGraphic->FWidth, false));
    WAttr("height", ToPixels(AGraphic->FHeight, true));
    TKDNCSSSelector style;
    AddPlacement(style, AGraphic, AInLine);
    if (style.Count() > 0) WAttrStyle(style.AsStringProps());
    // No line after it: a line end in the paragraph would be read as a space of its text.
    WTag("img");
    FTextWritten = true;
  } else if (AGraphic->Type_() == agtHorizLine) {
    auto *line = static_cast<TKDNGraphicHorizLine *>(AGraphic);
    // A span shown as a block: a div would end the paragraph it stands in.
    TKDNCSSSelector style;
    style.AddValue(KDNCSSProp("display"), KDNCSSValue("block"));
    style.AddSizePt(KDNCSSProp("margin-left"), line->FPosLeft);
    style.AddSizePt(KDNCSSProp("width"), line->FWidth);
    style.AddSizePt(KDNCSSProp("height"), line->FHeight);
    style.AddHex(KDNCSSProp("background-color"), line->FFillColor & 0xFFFFFF);
    WAttrStyle(style.AsStringProps());
    WTag("span");
    WEndTagCR("span");
    FTextWritten = true;
  }
  if (linked) WEndTag("a");
  if (kept) ++(written ? FDrawingsAsPictures : FDrawingsLeftOut);
}

void TKDNWriteHTML::WarnDrawingsLost() {
  KDNWarnDrawingsLost(FDoc->Errors(), FDrawingsAsPictures, FDrawingsLeftOut, u"the page");
  KDNWarnChunksLost(FDoc->Errors(), FChunksLost, u"the page");
}

void TKDNWriteHTML::DoPicture(TKDNCharRunPicture *ARun) {
  ++FPictCnt;
  TKDNPictureType type = ARun->OrigType();
  TMemoryStream *data = ARun->Origdata();
  const uint8_t *bytes = data ? static_cast<const uint8_t *>(data->Memory()) : nullptr;
  size_t size = data ? static_cast<size_t>(data->Size()) : 0;
  std::unique_ptr<TMemoryStream> png;
  if ((!BrowserShows(type) || size == 0) && (png = KDNPictureToPNG(size > 0 ? data : nullptr, type, ARun->Bitmap()))) {
    type = aptPNG;
    bytes = static_cast<const uint8_t *>(png->Memory());
    size = static_cast<size_t>(png->Size());
  }
  const size_t typeIndex = type < KDNPictureTypeName.size() ? type : aptUnknown;
  const String ext(KDNPictureTypeName[typeIndex]);
  String name = SavePicture(ext, bytes, size);
  if (name.empty()) name = u"Pict" + IntText(FPictCnt) + u"." + ext;
  TKDNBitmap *bitmap = ARun->Bitmap();
  // The bitmap's pixels at the screen's 96 per inch, as points.
  const double w = bitmap ? bitmap->GetPixWidth() * 0.75 : 0;
  const double h = bitmap ? bitmap->GetPixHeight() * 0.75 : 0;
  WAttr("src", PictureAddress(name));
  // A picture run keeps no description.
  WAttr("alt", String());
  WAttr("width", ToPixels(w, false));
  WAttr("height", ToPixels(h, true));
  WTagCR("img");
}

}  // namespace kdn
