// The report run: band loops, group headers and footers, page breaks, table rows, and the copy of
// a band's paragraphs into the result with its fields filled.
#include <algorithm>
#include <cmath>
#include <vector>

#include "component/QuorvelCore.h"
#include "data/DB.h"
#include "data/DBClient.h"
#include "formula/KDNMask.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNBarcode.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNFields.h"
#include "model/KDNGraphics.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "reports/KDNReport.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "ui/KDNUiGraphics.h"

namespace kdn {

// Fills a report template from its data sets and writes the result into FDoc.
// TKDNReport::CreateReport drives the run and repeats the body while a band asks for a restart. A
// looping band goes through its records, printing group footers and headers that fall due, then
// its own row or paragraphs, then its child bands, while CopyPara sends template runs to the field
// writers or copies them as they stand. Report and bands share FCurrBand, FCurrBandDS and the page
// state in CurrData(), so code that prints a nested band has to set FCurrBand back. Page-count
// placeholders are filled last, once the count is final.
String KDNReportParameterText(TPruvUserFuncData *AData, Integer AParameter, bool &AFound);

// ---- The run

void TKDNReport::CreateReport() {
  if (Errors()->ErrorCount() > 0) {
    // The errors themselves, each once (the formula engine may record one several times), so that
    // the message says what to mend in the template.
    TStringList errors;
    Errors()->GetErrors(errors);
    std::vector<String> said;
    String text = u"Can not create report, there are errors";
    for (Integer i = 0; i < errors.Count(); ++i) {
      if (std::find(said.begin(), said.end(), errors[i]) != said.end()) continue;
      text += (said.empty() ? u": " : u"; ") + errors[i];
      said.push_back(errors[i]);
    }
    throw Exception(text);
  }
  CurrData()->FCurrPage = 1;
  if (FDataSet) FDataSet->Open();
  FDoc->BeginUpdate();
  try {
    // A fresh result holds one empty paragraph, which would stand before the report; a second
    // run appends to what the first wrote.
    TKDNLogParas *body = FDoc->Paras();
    if (body->Count() == 1 && body->First() && body->First()->Count() <= 1 && body->First()->GetPlainText().empty())
      body->Clear();
    FDoc->AssignProps(FTemplate->Editor());
    // Set so that the loop runs at least once. SetRestart raises the flag again when a filled
    // table has no free row left, and the next pass carries on from the record that did not fit.
    FRestart = true;
    while (FRestart) {
      FRestart = false;
      if (FSubPages->Count() > 0) FSubPages->CreateReport();
      if (FRptHdrBands->Count() > 0) FRptHdrBands->CreateReport();
      if (FPgHdrBands->Count() > 0) FPgHdrBands->CreateReport();
      FMainBands->CreateReport();
      // Group footers, report footers and page footers wait for the final pass: a body about to
      // restart has not finished its groups.
      if (FRestart) continue;
      for (Integer m = 0; m < FMainBands->Count(); ++m) {
        TKDNReportBand *main = FMainBands->Items(m);
        // From the last header back to the first, so inner groups close before the groups around
        // them. Only the last group of each level is still pending here; CreateReportHeaders
        // printed the earlier footers as the groups changed.
        for (Integer h = main->FHeaders->Count() - 1; h >= 0; --h) {
          TKDNReportBand *header = main->FHeaders->Items(h);
          if (TKDNReportBand *footer = header->FPending) {
            // Cleared before the footer prints, so that one pending footer cannot print twice.
            header->FPending = nullptr;
            footer->CreateReportSingle();
          }
        }
      }
      // Report footers close the body: after the main bands and the group footers they left.
      if (FRptFtrBands->Count() > 0) FRptFtrBands->CreateReport();
      if (FPgFtrBands->Count() > 0) FPgFtrBands->CreateReport();
      for (Integer s = 0; s < FSubPages->Count(); ++s) {
        TKDNReportBand *sub = FSubPages->Items(s);
        TKDNLogParas *own = sub->FParas;
        // The page break needs a paragraph to sit in, even when the sub page printed nothing.
        // Index 0 puts the sub page in front of the body, and the break makes what follows it
        // start on a new page.
        if (own->Count() == 0) own->AppendPara();
        if (TKDNLogPara *last = own->Last()) last->AppendBreak(acrbtPageBreak);
        FDoc->Paras()->Insert(0, own);
      }
    }
    FDoc->Headers()->Assign(FTemplate->Editor()->Headers());
    FDoc->Footers()->Assign(FTemplate->Editor()->Footers());
    // Runs after all bands, because a field printed on the first page may show a page count that
    // is known only now. It also comes before Paginate, so the layout measures the final text.
    DoPostProcess();
    FDoc->Paras()->Validate();
    Paginate(FDoc);
  } catch (...) {
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
}

// Replaces %%pages%% in the runs that OutputField put into FPostProcess. The list holds plain
// pointers, so those runs have to stay in the document until this call; the manager is cleared
// afterwards.
void TKDNReport::DoPostProcess() {
  String pages = IntToStr(CurrData()->FCurrPage);
  for (TKDNCharRun *run : FFmlaManager->FPostProcess)
    run->SetText(StringReplace(run->RawText(), u"%%pages%%", pages, {rfReplaceAll}));
  FFmlaManager->Clear();
}

// The height that body bands may fill on a page. Room for the page footers is taken off
// beforehand, since CheckPageBreak prints them only after it has decided to break.
double TKDNReport::ClientHeight() const {
  TKDNSEP *sep = FDoc->SEP();
  double h = sep ? sep->GetClientHeight() : 0;
  if (FPgFtrBands->Count() > 0) h -= FPgFtrBands->Height();
  return h;
}

// Lets a formula print a band by name. The band's name is the last argument, and the result is
// already true when the name is looked up, so an unknown band gives a warning but still returns
// true.
void TKDNReport::ExecuteBandFunction(const String &AName, TPruvUserFuncData *AData, bool ALoop) {
  if (AData->ArgCount() == 0) {
    Errors()->Warning(AName, 3520);
    return;
  }
  String bandName = AData->GetAsString(AData->ArgCount() - 1);
  TKDNReportBand *band = FBands->Find(bandName, true);
  AData->SetResultAsBoolean(true);
  if (!band) {
    Errors()->Warning({bandName, FFmlaManager->FCurrFormula}, 3519);
    return;
  }
  // A text-box band writes into the text box its caller has just copied; without one it has no
  // place to write and does not run.
  if (band->FMode == arbmTextBox) {
    TKDNGraphicShape *shape = nullptr;
    TKDNLogParas *written = FCurrBand ? FCurrBand->FParas : nullptr;
    // Searched from the end, because each printed record may have copied the same box and the
    // newest copy is the one to fill.
    for (Integer i = written ? written->Count() - 1 : -1; i >= 0 && !shape; --i)
      if (auto *p = dynamic_cast<TKDNLogPara *>(written->Items(i)); p && p->Graphics())
        shape = p->Graphics()->FindShapeById(band->FTextboxId);
    auto *doc = shape && shape->TextBox() ? dynamic_cast<TKDNLogDocEditor *>(shape->TextBox()->Owner()) : nullptr;
    if (!doc) return;
    band->FParas = doc->Paras();
    // The copied box still holds the template's text (the band's own fields unfilled): the band's
    // output takes its place.
    band->FParas->Clear();
  }
  // The nested band overwrites both fields as it prints; the caller's remaining fields need its
  // own band and data set back.
  TKDNReportBand *caller = FCurrBand;
  TDataSet *callerDS = FCurrBandDS;
  band->ExecuteBand(AData, ALoop);
  FCurrBand = caller;
  FCurrBandDS = callerDS;
}

// ---- Band loops

void TKDNReportBand::BeginBand() {
  FSrcRow = nullptr;
  FLoopLines = 0;
  FReport->FCurrBand = this;
  if (FMode == arbmTableRow && FRptTable) {
    FRptTable->FDestRow = nullptr;
    TKDNLogPara *first = FirstPara();
    FSrcRow = first && first->Cell() ? first->Cell()->Row() : nullptr;
    TKDNTable *dest = FParas->AddTable();
    // The whole template table is copied, then the band's row is taken out unless the band fills
    // existing rows. With a heading, a record row and a total row, the copy keeps heading and
    // total, and the record rows are later inserted at index 1 between them.
    dest->Assign(FRptTable->FSrcTable, true);
    FRptTable->FDestTable = dest;
    if (!FFillTable && FSrcRow) dest->Rows()->Delete(FSrcRow->Index());
  }
  if (FMode == arbmTableCell && FRptTable && FRptTable->FSrcRow1) {
    // CreateReportLoop points FParas at a new cell for each record, so the list that holds the
    // tables is remembered here the first time.
    if (!FBaseParas) FBaseParas = FParas;
    if (!FRptTable->FDestTable && FBaseParas) FRptTable->InitTable(FBaseParas->AddTable());
  }
  // On a restart the data set is neither reopened nor moved to its first record: the pass goes on
  // with the current one.
  if (FDataSet && !FRestart) {
    FDataSet->Open();
    FDataSet->First();
  }
  FDone = false;
}

bool TKDNReportBand::BandDone() {
  // With FMaxRows set, the count replaces whatever FDone the last print left, so a band without a
  // data set can repeat until it has printed FMaxRows times. A data set that runs out first still
  // ends the loop.
  if (FMaxRows > 0) {
    FDone = FLoopLines >= FMaxRows;
    if (FRptTable && FRptTable->FDestTable && FFillTable && FRptTable->FDestTable->Rows()->Count() < FLoopLines + 1)
      FDone = true;
  }
  if (FDone) return true;
  return FDataSet && FDataSet->Eof();
}

// Prints the band until BandDone or a restart, then fills the table cells outside the record row.
// Those come last because totals are complete only after the final record.
void TKDNReportBand::CreateReportLoop() {
  BeginBand();
  FRestart = false;
  FLoopCount = 0;
  FPageloops = 0;
  // A band of a text box writes only where EXECUTEBAND hands it the text box's paragraphs.
  if (!FParas) return;
  // FTotalLines runs on across loops, while BeginBand zeroes FLoopLines, so the difference shows
  // whether this loop printed anything.
  Integer printedBefore = FTotalLines;
  while (!BandDone() && !FRestart) {
    if (FMode == arbmTableCell && FRptTable && FRptTable->FDestTable) {
      if (FIsMainBand) FRptTable->FLoopInit = false;
      TKDNLogParas *cell = FRptTable->CopyCells(FirstPara() ? FirstPara()->Cell() : nullptr);
      if (!cell) break;
      FParas = cell;
    }
    CreateReport();
    ++FLoopCount;
    ++FPageloops;
    // The report is restarting at the request of a band that is not below this one, since
    // SetRestart marks the asking band and its parents only.
    if (FReport->FRestart && !FRestart) break;
  }
  // A restart that printed nothing would start the same body again for ever.
  if (FRestart && FTotalLines == printedBefore) {
    FReport->FRestart = false;
    for (TKDNReportBand *b = this; b; b = b->FParent) b->FRestart = false;
  }
  CreateReportTableCells();
}

// Prints the band once, without BeginBand: the data set is not rewound and the loop counters stay
// as they are. Group headers, group footers and bands called without a loop come this way.
void TKDNReportBand::CreateReportSingle() {
  if (!FParas) return;
  CreateReport();
  CreateReportTableCells();
}

// One pass of the band for the current record. A false condition or a veto from FBeforePrintBand
// skips the output and the child bands, yet the data set still moves on.
void TKDNReportBand::CreateReport() {
  bool prints = true;
  if (FExpression) {
    const TPruvFormulaValue &v = FExpression->Evaluate();
    // A number or a text is no condition: the band would never print, and the report would end
    // as if its data held nothing.
    if (v.ValType == xfvtFloat || v.ValType == xfvtString)
      throw Exception(Format(u"The expression of %s is not a condition: %s gives %s, not true or false",
                             {FReport->BandContext(FName), FExpression->Formula(),
                              String(v.ValType == xfvtFloat ? u"a number" : u"a text")}));
    // A value that is neither boolean, number nor text simply does not print the band.
    prints = v.ValType == xfvtBoolean && v.vBool;
  }
  bool printed = false;
  if (prints) {
    FReport->FCurrBandDS = FDataSet;
    bool print = true;
    if (FReport->FBeforePrintBand) FReport->FBeforePrintBand(FReport, this, print);
    if (print) {
      printed = true;
      ++FLoopLines;
      ++FTotalLines;
      // A band fed by the event has no data set until its first print. The event fills the sets,
      // the first one becomes FDataSet, and from then on the loop walks it like an ordinary one;
      // the event is not asked again.
      if (!FDataSet && FUserDataSets.Count() > 0) {
        DoUserDataSets();
        FDataSet = FUserDataSets.Items(0);
        FDataSet->First();
      }
      CreateReportHeaders();
      if (FMode == arbmNormal && FReport->FOptPageBreaks) CheckPageBreak();
      if (FMode == arbmTableRow) {
        CreateReportTableRow();
      } else {
        TKDNLogPara *first = FirstPara();
        TKDNLogPara *last = LastPara();
        if (first && last && FParas) {
          TKDNLogParas *src = first->Paras();
          Integer i1 = first->Index(), i2 = last->Paras() == src ? last->Index() : i1;
          // The first FHeaderParas paragraphs print only on the loop's first pass, the rest for
          // each record. With the band on paragraphs 4 to 8 and FHeaderParas at 2, paragraphs 4
          // and 5 are copied once and 6 to 8 each time. FLoopCount starts at 0 again after a
          // restart, so they are repeated there.
          Integer n = FHeaderParas;
          if (FLoopCount == 0 && n > 0) {
            for (Integer i = i1; i < i1 + n && i <= i2 && i < src->Count(); ++i)
              if (auto *p = dynamic_cast<TKDNLogPara *>(src->Items(i))) FParas->AppendPara()->Assign(p, true);
          }
          CreateReportParas(src, FParas, i2, i1 + std::max(n, 0));
          // Counts the template's height for the band, not that of the filled text, so a long
          // value that wraps does not change where the break falls.
          if (FReport->FOptPageBreaks) FReport->CurrData()->IncHeight(Height());
        }
      }
      FReport->FUsedAggs->ClearAndZero();
      FReport->FCurrBandDS = nullptr;
      for (Integer i = 0; i < FAfterPrint->Count(); ++i) {
        FReport->FCurrBand = this;
        if (TKDNReportFormula *f = FAfterPrint->Items(i)) f->Evaluate();
      }
      // A full table sets FDone in CreateReportTableRow. Leaving here skips Next, so the record
      // that found no row stays current and opens the next pass.
      if (FDone) return;
      FChilds->CreateReport();
      FReport->FCurrBand = this;
    }
  }
  if (!FDataSet) FDone = true;
  if (printed && FReport->FAfterPrintBand) FReport->FAfterPrintBand(FReport, this);
  // No step forward when a child asked for a restart: the next pass needs the same parent record
  // for the child records still to print.
  if (FDataSet && !FRestart) FDataSet->Next();
}

void TKDNReportBand::DoUserDataSets() {
  if (!FReport->FUserDSEvent) return;
  for (Integer i = 0; i < FUserDataSets.Count(); ++i) {
    TClientDataSet *ds = FUserDataSets.Items(i);
    ds->Edit();
    FReport->FUserDSEvent(FReport, this, ds);
    ds->Post();
  }
}

// Starts the groups whose condition value has changed. It runs before the band's own record is
// written, so the footer of the old group prints ahead of the first record of the new one.
void TKDNReportBand::CreateReportHeaders() {
  Integer count = FHeaders->Count();
  // Every condition first, so that the height of the headers about to print is known before the
  // first of them prints.
  std::vector<bool> changed(static_cast<size_t>(count), false);
  double headersHeight = 0;
  for (Integer i = 0; i < count; ++i) {
    TKDNReportBand *h = FHeaders->Items(i);
    if (!h->FCondition) continue;
    h->FCondition->Evaluate();
    changed[static_cast<size_t>(i)] = h->FCondition->ResChanged();
    if (changed[static_cast<size_t>(i)]) headersHeight += h->Height();
  }
  bool breakChecked = false;
  for (Integer i = 0; i < count; ++i) {
    if (!changed[static_cast<size_t>(i)]) continue;
    TKDNReportBand *h = FHeaders->Items(i);
    if (h->FPending) {
      // A group that ends also ends the groups inside it, and their footers have to come before
      // its own.
      for (Integer j = i + 1; j < count; ++j) {
        TKDNReportBand *inner = FHeaders->Items(j);
        if (TKDNReportBand *f = inner->FPending) {
          inner->FPending = nullptr;
          f->CreateReportSingle();
        }
      }
      TKDNReportBand *f = h->FPending;
      h->FPending = nullptr;
      f->CreateReportSingle();
    }
    // A group header never stands alone at a page's foot: when the headers and this band's first
    // record do not fit below the footers just printed, the break comes before the headers.
    if (!breakChecked && FMode == arbmNormal && FReport->FOptPageBreaks) {
      breakChecked = true;
      CheckPageBreak(headersHeight);
    }
    Integer footers = FFooters->Count();
    // Footers pair with headers in reverse. With two of each, header 0 gets footer 1 and header 1
    // gets footer 0, which matches a template whose inner footer stands above the outer one. A
    // header with no partner leaves nothing pending.
    if (i < footers) h->FPending = FFooters->Items(footers - 1 - i);
    h->CreateReportSingle();
  }
  FReport->FCurrBand = this;
}

// The band's template height in points: 192 pixels at 96 per inch give 144. A band without
// paragraphs, or whose first and last paragraph lie in different lists, counts as 0.
double TKDNReportBand::Height() const {
  TKDNLogPara *first = FirstPara();
  TKDNLogPara *last = LastPara();
  if (!first || !last || first->Paras() != last->Paras()) return 0;
  TKDNLogParas *src = first->Paras();
  double pix = 0;
  for (Integer i = first->Index(); i <= last->Index(); ++i) pix += src->Items(i)->PixHeight();
  Integer ppi = src->PPIY() > 0 ? src->PPIY() : 96;
  return pix / ppi * 72;
}

// Ends the page or column when the next print would not fit; AAbove is the height of headers to be
// printed before the band. With 40 above, a band of 60 and 620 already used, 720 exceeds a client
// height of 700 and the break is due. When FMaxPageloops is set, only the number of prints counts
// and heights are ignored.
void TKDNReportBand::CheckPageBreak(double AAbove) {
  TKDNReportData *data = FReport->CurrData();
  bool due =
      FMaxPageloops > 0 ? FPageloops >= FMaxPageloops : AAbove + Height() + data->FCurrHeight > FReport->ClientHeight();
  if (!due) return;
  // Zeroed before the footers, as a footer band goes through the same check when it prints and
  // would otherwise find the page still full. It is zeroed again afterwards so that their height
  // does not count on the new page, whereas the page headers printed after the break do count.
  data->FCurrHeight = 0;
  FReport->FPgFtrBands->CreateReport();
  data->FCurrHeight = 0;
  if (FParas->Count() == 0) FParas->AppendPara();
  TKDNLogPara *last = FParas->Last();
  TKDNSEP *sep = FReport->FDoc->SEP();
  // Columns are used up before a page is. With three, the breaks at columns 0 and 1 are column
  // breaks, and the one at column 2 starts a page and goes back to column 0.
  Integer columns = sep && sep->FCols ? std::max(1, static_cast<Integer>(sep->FCols->Count())) : 1;
  if (columns > 1 && data->FCurrCol < columns - 1) {
    last->AppendBreak(acrbtColumn);
    data->IncCol();
  } else {
    last->AppendBreak(acrbtPageBreak);
    data->FCurrCol = 0;
    data->IncPage();
  }
  FReport->FPgHdrBands->CreateReport();
  FPageloops = 0;
  FReport->FCurrBand = this;
}

// Marks the whole chain of parents, so that their loops stop too, keep their current records and
// do not rewind when the body runs again.
void TKDNReportBand::SetRestart() {
  for (TKDNReportBand *b = this; b; b = b->FParent) b->FRestart = true;
  FReport->FRestart = true;
}

// Runs the band with the caller's arguments. A root band with its own FData has it on the stack
// for the length of the run; the push and the parameters are undone on both the normal and the
// failing way out, so the next call starts clear. The parameters must last until the output is
// written, because OutputField reads link addresses from them.
void TKDNReportBand::ExecuteBand(TPruvUserFuncData *AData, bool ALoop) {
  FParameters->Assign(*AData);
  TKDNReportBand *root = RootBand();
  bool pushed = root->FData != nullptr;
  if (pushed) FReport->FDataStack->Push(root->FData.get());
  try {
    if (ALoop)
      CreateReportLoop();
    else
      CreateReportSingle();
  } catch (...) {
    if (pushed) FReport->FDataStack->Pop();
    FParameters->Clear();
    throw;
  }
  if (pushed) FReport->FDataStack->Pop();
  FParameters->Clear();
}

// ---- Table rows

void TKDNReportBand::CreateReportTableRow() {
  TKDNReportTable *t = FRptTable;
  if (!t || !t->FDestTable || !FSrcRow) return;
  TKDNTableRows *rows = t->FDestTable->Rows();
  TKDNTableRow *dest = nullptr;
  if (!FFillTable) {
    // The first record takes the template row's index, later ones the place after the row last
    // written. Without FFillTable each insertion pushes the rows below further down; with it, the
    // rows of the table copy are used in turn.
    Integer at = t->FDestRow ? t->FDestRow->Index() + 1 : FSrcRow->Index();
    dest = rows->Insert(at);
    dest->Assign(FSrcRow, false);
  } else {
    Integer at = t->FDestRow ? t->FDestRow->Index() + 1 : FSrcRow->Index();
    if (at >= rows->Count()) {
      FDone = true;
      return;
    }
    dest = rows->Items(at);
    // The first row is exempt, because the copied template row has text of its own. A later row
    // with text, such as a total, marks the end of the free rows: the body restarts and continues
    // in a new copy of the table.
    if (t->FDestRow && dest->HasText()) {
      FDone = true;
      SetRestart();
      return;
    }
    dest->AssignWidthHeight(FSrcRow);
  }
  t->FDestRow = dest;
  TKDNLogPara *first = FirstPara();
  TKDNLogPara *last = LastPara();
  Integer c1 = first->Cell()->Index(), c2 = last->Cell()->Index();
  for (Integer c = c1; c <= c2 && c < dest->Count() && c < FSrcRow->Count(); ++c) {
    TKDNTableCell *src = FSrcRow->Cells(c);
    TKDNTableCell *cell = dest->Cells(c);
    if (!FFillTable) cell->Assign(src, false);
    cell->Paras()->Clear();
    if (!FColors.empty()) cell->SetFillColor(FColors[static_cast<size_t>(FCurrColor)]);
    CreateReportParas(src->Paras(), cell->Paras(), src->Paras()->Count() - 1, 0);
    // A cell has to keep at least one paragraph, even when nothing was output into it.
    if (cell->Paras()->Count() == 0) cell->Paras()->AppendPara();
  }
  RotateColors();
}

// Fills the cells that hold this band's fields outside the record row, once the records are
// through. A cell with several fields is filled a single time.
void TKDNReportBand::CreateReportTableCells() {
  TKDNReportTable *t = FRptTable;
  if (FMode != arbmTableRow || !t || !t->FDestTable || !FSrcRow) return;
  // Rows below the record row have moved by this much. A table of three rows with the record row
  // at 1 has six rows after four records, so extra is 3 and the total row moves from 2 to 5. With
  // no records extra is -1 and it moves to 1.
  Integer extra = t->FDestTable->Rows()->Count() - t->FSrcTable->Rows()->Count();
  std::vector<TKDNTableCell *> done;
  for (Integer i = 0; i < Count(); ++i) {
    TKDNTableCell *src = Items(i)->FCell;
    if (!src || std::find(done.begin(), done.end(), src) != done.end()) continue;
    done.push_back(src);
    Integer r = src->Row()->Index();
    if (r > FSrcRow->Index()) r += extra;
    if (r < 0 || r >= t->FDestTable->Rows()->Count()) continue;
    TKDNTableRow *row = t->FDestTable->Rows()->Items(r);
    if (src->Index() >= row->Count()) continue;
    FillCell(src, row->Cells(src->Index()));
  }
  // The totals shown here are done with: the next print (after a restart, on a fresh copy of
  // the table) starts them from zero instead of adding its first record and then clearing.
  if (!done.empty()) FReport->FUsedAggs->ClearAndZero();
}

void TKDNReportBand::FillCell(TKDNTableCell *ASrc, TKDNTableCell *ADest) {
  ADest->Paras()->Clear();
  CreateReportParas(ASrc->Paras(), ADest->Paras(), ASrc->Paras()->Count() - 1, 0);
  if (ADest->Paras()->Count() == 0) ADest->Paras()->AppendPara();
}

// Copies a table that stands inside the band's text. Its cells go back through FillCell and
// CreateReportParas, so tables within cells are handled to any depth. Rows with ReportData stay as
// Assign made them.
void TKDNReportBand::CreateReportTable(TKDNTable *ASrc, TKDNTable *ADest) {
  ADest->Assign(ASrc, false);
  for (Integer r = 0; r < ASrc->Rows()->Count() && r < ADest->Rows()->Count(); ++r) {
    TKDNTableRow *src = ASrc->Rows()->Items(r);
    if (src->ReportData()) continue;
    TKDNTableRow *dest = ADest->Rows()->Items(r);
    for (Integer c = 0; c < src->Count() && c < dest->Count(); ++c) FillCell(src->Cells(c), dest->Cells(c));
  }
}

// ---- Band output

void TKDNReportBand::CreateReportParas(TKDNLogParas *ASrc, TKDNLogParas *ADest, Integer ALast, Integer AFirst) {
  // Set again here because CreateReport sets it to null after each print, and the total cells are
  // filled after that.
  FReport->FCurrBandDS = FDataSet;
  bool inCell = ASrc->Cell() != nullptr;
  for (Integer i = std::max(AFirst, 0); i <= ALast && i < ASrc->Count(); ++i) {
    TKDNLogParaItem *item = ASrc->Items(i);
    if (auto *table = dynamic_cast<TKDNTable *>(item)) {
      CreateReportTable(table, ADest->AddTable());
    } else if (auto *para = dynamic_cast<TKDNLogPara *>(item)) {
      CopyPara(para, ADest, inCell);
    }
  }
  // Inside cells the colour must not move on, or the cells of one row would differ;
  // CreateReportTableRow turns it once per row.
  if (!inCell) RotateColors();
}

namespace {

// The run after a field that starts at ARun: after a simple field, after a linked field's last
// marker, or after the end of a field written as begin/separate/end characters. AResult receives
// the run that holds the field's shown text, whose formatting the output takes.
Integer FieldEnd(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNCharRun *&AResult) {
  AResult = nullptr;
  Integer i = ARun->Index();
  if (auto *linked = dynamic_cast<TKDNCharRunLinked *>(ARun)) {
    TKDNCharRunLinked *last = linked->GetLast();
    Integer end = last && last->Parent() == APara->Runs() ? last->Index() : i;
    for (Integer k = i + 1; k < end; ++k) {
      TKDNCharRun *r = APara->Items(k);
      if (r->Type_() == acrtText && r->CHPX()) {
        AResult = r;
        break;
      }
    }
    return end + 1;
  }
  if (dynamic_cast<TKDNCharRunFldChar *>(ARun)) {
    Integer depth = 0;
    bool shown = false;
    // Depth keeps the end of a nested field from closing the outer one. With begin, code,
    // separator, text and end at 3 to 7, the result is 8 and AResult is run 6. A field with no end
    // in this paragraph takes up the rest of it.
    for (Integer k = i; k < APara->Count(); ++k) {
      TKDNCharRun *r = APara->Items(k);
      if (auto *fc = dynamic_cast<TKDNCharRunFldChar *>(r)) {
        if (fc->FldCharType() == acrfctBegin) ++depth;
        if (fc->FldCharType() == acrfctSeparate && depth == 1) shown = true;
        if (fc->FldCharType() == acrfctEnd && --depth == 0) return k + 1;
      } else if (shown && depth == 1 && !AResult && r->Type_() == acrtText && r->CHPX()) {
        AResult = r;
      }
    }
    return APara->Count();
  }
  return i + 1;
}

bool IsFieldStart(TKDNCharRun *ARun) {
  return ARun->Type_() == acrtSimpleField || ARun->Type_() == acrtLinked || dynamic_cast<TKDNCharRunFldChar *>(ARun);
}

}  // namespace

// Starts a paragraph with the source's properties but none of its text, then goes through the
// source runs one by one. Each is dropped, replaced by a field's output, or copied.
void TKDNReportBand::CopyPara(TKDNLogPara *ASrc, TKDNLogParas *ADest, bool AInCell) {
  TKDNLogPara *para = ADest->AppendPara();
  para->Assign(ASrc, false);
  FReport->FCurrPara = para;
  if (!AInCell && !FColors.empty()) {
    uint32_t colour = FColors[static_cast<size_t>(FCurrColor)];
    if (colour != 0xFF000000u) {
      if (!para->PAPX()) para->AddPAPX();
      para->PAPX()->SetColor(colour);
    }
  }
  if (TKDNReportField *g = FindByPara(ASrc))
    CreateReportGraphic(g, para, static_cast<TKDNReportFieldGraphic *>(g)->FWrap == agow_ParaRight);
  // A floating barcode box is not copied; its barcode takes its place at the paragraph's start.
  for (Integer k = 0; k < Count(); ++k)
    if (auto *bc = dynamic_cast<TKDNReportFieldBarcode *>(Items(k)); bc && bc->FSrcPara == ASrc)
      CreateReportBarcode(bc, para);
  Integer i = 0;
  while (i < ASrc->Count()) {
    TKDNCharRun *t = ASrc->Items(i);
    if (t->GetDoNotCopy()) {
      ++i;
      continue;
    }
    TKDNReportField *f = Find(t);
    // Evaluated ahead of the field's own output, so that the value shown can depend on what this
    // formula does.
    if (f && f->FBefore) f->FBefore->Evaluate();
    if (f && IsFieldStart(t)) {
      TKDNCharRun *shown = nullptr;
      Integer next = FieldEnd(ASrc, t, shown);
      // The output takes the format of the shown text, or of the field's first run if there is
      // none. OutputField may replace para with a new paragraph when the value has line breaks,
      // and the remaining runs then follow in that one.
      OutputField(f, shown ? shown : t, para);
      i = next;
      continue;
    }
    if (auto *gr = dynamic_cast<TKDNCharRunGraphic *>(t)) {
      if (f) {
        if (auto *bc = dynamic_cast<TKDNReportFieldBarcode *>(f))
          CreateReportBarcode(bc, para);
        else
          CreateReportGraphic(f, para, false);
        ++i;
        continue;
      }
      if (gr->Graphic() && gr->Graphic()->FDoNotCopy) {
        ++i;
        continue;
      }
    }
    // Bookmarks, comments, permissions and revision markers are not copied.
    if (t->Type_() == acrtLinked) {
      ++i;
      continue;
    }
    // CreateSame gives a run of the source's kind, which Assign then fills; the new paragraph
    // takes ownership.
    auto copy = para->Runs()->CreateSame(t);
    copy->Assign(t);
    para->Runs()->Add(std::move(copy));
    ++i;
  }
}

// Writes one field and returns its run, or null when the output is a picture or was split over
// several paragraphs.
TKDNCharRun *TKDNReportBand::OutputField(TKDNReportField *AField, TKDNCharRun *ARun, TKDNLogPara *&APara) {
  auto *db = dynamic_cast<TKDNReportFieldDb *>(AField);
  if (db && db->FDataField && db->FDataField->IsBlob()) {
    // A merge field over a picture places the picture where the field stands.
    CreateReportGraphic(AField, APara, false);
    return nullptr;
  }
  if (AField->FImageIndex) return CreateImageFromList(APara, ARun, AField);
  TKDNCharRun *out = nullptr;
  int hyperlink = -1;
  // A link of the form #3 takes its address from the band's third argument, index 2. A text that
  // is not a number, a number below 1 or a missing argument leaves the field as plain text.
  if (AField->FHyperlink.size() > 1 && AField->FHyperlink[0] == u'#') {
    Integer n = 0;
    if (TryStrToInt(AField->FHyperlink.substr(1), n)) hyperlink = n;
  }
  if (hyperlink >= 1) {
    bool found = false;
    String address = KDNReportParameterText(FParameters.get(), hyperlink - 1, found);
    if (found) out = APara->AppendHyperlink(address, String());
  }
  // The run is added empty, so that the calculated character format can be applied before the
  // value is read.
  if (!out) out = APara->AppendTextUncond(ARun->CHPX(), String());
  if (AField->FCHPX) {
    TKDNCHPX *chpx = out->CHPX();
    if (!chpx) {
      out->SetCHPX(ARun->CHPX());
      chpx = out->CHPX();
    }
    if (chpx) AField->FCHPX->Calculate(chpx);
  }
  String text = AField->AsString();
  TKDNCharRun *result = out;
  if (text.find_first_of(u"\r\n") != String::npos) {
    out->SetText(String());
    CreateReportTextCRLF(APara, ARun, text);
    result = nullptr;
  } else {
    out->SetText(text);
  }
  auto *evaluator = FReport->FmlaManager()->Evaluator();
  // Checked after AsString, since it concerns the formula just evaluated. The flag is cleared even
  // when the text was split and no single run can be queued; otherwise the next formula field
  // would be queued in its place.
  if (AField->Type_() == arftFormula && evaluator->PostProcess()) {
    if (result) FReport->FmlaManager()->FPostProcess.push_back(result);
    evaluator->SetPostProcess(false);
  }
  // Applied last, so the mask's colour wins over one calculated through FCHPX.
  if (result && AField->FMask && AField->FMask->FColor != 0xFF000000u) {
    if (!result->CHPX()) result->SetCHPX(ARun->CHPX());
    if (result->CHPX()) result->CHPX()->SetColor(AField->FMask->FColor);
  }
  AField->UpdateAggregate();
  return result;
}

// Splits a value at its line breaks and leaves APara on the last paragraph made. CR LF between A
// and B, then two LF before C, give four paragraphs: A, B, an empty one and C.
void TKDNReportBand::CreateReportTextCRLF(TKDNLogPara *&APara, const TKDNCharRun *AFormat, const String &AText) {
  size_t pos = 0;
  // The equal sign matters: a value that ends in a break comes round once more and leaves an empty
  // last paragraph.
  while (pos <= AText.size()) {
    size_t brk = AText.find_first_of(u"\r\n", pos);
    String piece = AText.substr(pos, brk == String::npos ? String::npos : brk - pos);
    APara->AppendTextUncond(AFormat->CHPX(), piece);
    if (brk == String::npos) break;
    size_t next = brk + 1;
    // CR LF and LF CR are one break; CR CR and LF LF are two, so a blank line stays.
    if (next < AText.size() && (AText[next] == u'\r' || AText[next] == u'\n') && AText[next] != AText[brk]) ++next;
    pos = next;
    TKDNLogParas *list = APara->Paras();
    TKDNLogPara *fresh = list->AppendPara();
    // Copied before the old paragraph loses its bottom border, so the new one still has it.
    // Removing the borders where they meet leaves one frame around all the pieces.
    fresh->Assign(APara, false);
    if (APara->PAPX()) APara->PAPX()->DeleteBorderBottom();
    if (fresh->PAPX()) fresh->PAPX()->DeleteBorderTop();
    APara = fresh;
  }
}

// Places a field's picture. A null value, an empty stream or a picture without size leaves nothing
// in the paragraph.
void TKDNReportBand::CreateReportGraphic(TKDNReportField *AField, TKDNLogPara *APara, bool AWrapRight) {
  auto *db = dynamic_cast<TKDNReportFieldDb *>(AField);
  if (!db || !db->FDataField || db->FDataField->IsNull()) return;
  TMemoryStream stream;
  db->FDataField->SaveToStream(&stream);
  // Writing leaves the position at the end of the stream; the picture has to be read from the
  // start.
  stream.SetPosition(0);
  TKDNPictures *store = FReport->FDoc->Pictures();
  TKDNPicture *picture = store && stream.Size() > 0 ? store->AddPicture(&stream) : nullptr;
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0) return;
  auto *g = dynamic_cast<TKDNReportFieldGraphic *>(AField);
  TKDNGraphicObj *obj = nullptr;
  // A field tied to a paragraph uses the paragraph's own AddPicture, with right alignment on
  // request; otherwise the picture becomes a run in the text.
  if (g && g->FSrcPara) {
    TKDNGraphicPicture *pic = APara->AddPicture(picture, !AWrapRight);
    if (pic && AWrapRight) pic->FAlign = agoaRight;
    obj = pic;
  } else {
    obj = APara->Runs()->AddGraphic(std::make_unique<TKDNGraphicPicture>(picture))->Graphic();
  }
  if (!obj) return;
  // Comes before the sizes, which then replace those of the template graphic.
  if (g && g->FSrcGraphic) obj->Assign(g->FSrcGraphic);
  double pw = picture->Width(), ph = picture->Height();
  double w = pw, h = ph;
  double fw = g ? static_cast<double>(Round(g->FWidth)) : 0, fh = g ? static_cast<double>(Round(g->FHeight)) : 0;
  // Both sizes given are used as they are, even if that distorts the picture; one alone keeps the
  // proportions. A picture of 200 by 100 with a width of 50 gets a height of 25, and with a height
  // of 50 a width of 100. With neither it keeps its own size.
  if (fw > 0 && fh > 0) {
    w = fw;
    h = fh;
  } else if (fw > 0) {
    w = fw;
    h = static_cast<double>(Round(fw * ph / pw));
  } else if (fh > 0) {
    h = fh;
    w = static_cast<double>(Round(fh * pw / ph));
  }
  obj->SetWidth(w);
  obj->SetHeight(h);
}

// Shows the list image whose index is the field's value. Returns null once a picture is placed;
// with no list, an index out of range or a failed load, a text marker is written instead and its
// run returned.
TKDNCharRun *TKDNReportBand::CreateImageFromList(TKDNLogPara *APara, TKDNCharRun *ARun, TKDNReportField *AField) {
  TImageList *images = FReport->FImageList;
  const Integer n = AField->AsInteger();
  if (images && n >= 0 && n < images->Count()) {
    TBitmap bitmap;
    if (images->GetBitmap(n, &bitmap)) {
      TMemoryStream stream;
      bitmap.SaveToStream(&stream);
      stream.SetPosition(0);
      // One stored picture per image, however many records show it.
      TKDNPicture *picture = FReport->FDoc->Pictures()->AddPicture(&stream, u"bmp", u"ReportImage" + IntToStr(n));
      if (picture && picture->Width() > 0 && picture->Height() > 0) {
        TKDNGraphicObj *obj = APara->Runs()->AddGraphic(std::make_unique<TKDNGraphicPicture>(picture))->Graphic();
        const double ppi = FReport->FGDI->PixelsPerInchX() > 0 ? FReport->FGDI->PixelsPerInchX() : 96;
        // From pixels to points: 48 pixels at 96 per inch become 36.
        obj->SetWidth(picture->Width() / ppi * 72);
        obj->SetHeight(picture->Height() / ppi * 72);
        return nullptr;
      }
    }
  }
  TKDNCharRun *out = APara->AppendTextUncond(ARun->CHPX(), u"<<Image>>");
  return out;
}

namespace {

// The picture a saved barcode carries for other readers: its bars drawn into a canvas of its own
// (barcodes of one size share one canvas, which nothing draws, so every saved barcode would show
// the same empty picture). Nil when the text cannot be encoded.
TKDNGraphicBMPCanvas *BarcodePicture(TKDNPictures *AStore, TKDNGraphicBMPCanvas *AShared, TKDNBarcodeType AType,
                                     const String &AText) {
  if (!AStore || !AShared || AType == abctQR) return nullptr;
  TKDNBarcode code;
  code.FType = AType == abctUnknown ? abctEAN13 : AType;
  code.SetText(AText);
  std::vector<int32_t> lines;
  code.DoLines(code.MakeData(), lines);
  const auto n = static_cast<Integer>(lines.size());
  TKDNBitmap *shared = AShared->Bitmap();
  const Integer w = shared ? shared->GetPixWidth() : 0, h = shared ? shared->GetPixHeight() : 0;
  if (!code.FValid || n <= 1 || w <= 0 || h <= 0) return nullptr;
  // The key joins canvas, type and text, so records with the same code at the same size share one
  // drawn picture.
  const String name = AShared->IdName() + u"/" + KDNBarcodeNames[code.FType].Name + u"/" + AText;
  if (auto *found = dynamic_cast<TKDNGraphicBMPCanvas *>(AStore->FindByIdName(name))) {
    found->Use();
    return found;
  }
  TKDNGraphicBMPCanvas *canvas = AStore->AddIfNotHas(name, w, h);
  TKDNBitmap *bmp = canvas->Bitmap();
  if (!bmp || !bmp->BeginScanlines()) return canvas;
  // Two units more than the code has leave a white one on each side. For 95 units on 200 pixels, m
  // is 2: the bars start at pixel 2 and end at 191, and the rest stays white. On a canvas narrower
  // than the code m is 1, and the right end is cut off.
  const Integer m = std::max<Integer>(1, w / (n + 2));
  const Integer full = h * 9 / 10;
  for (Integer y = 0; y < h; ++y) {
    auto *row = static_cast<uint32_t *>(bmp->GetScanline(y));
    for (Integer x = 0; x < w; ++x) {
      const Integer i = x / m - 1;
      bool bar = false;
      if (i >= 0 && i < n) {
        const int32_t v = lines[static_cast<size_t>(i)];
        // The bottom tenth stays white. At a height of 50, units of 255 are drawn over rows 0 to
        // 44 and units of 127 over rows 30 to 44 only.
        bar = (v == 255 && y < full) || (v == 127 && y >= h * 6 / 10 && y < full);
      }
      row[x] = bar ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  bmp->EndScanlines();
  return canvas;
}

}  // namespace

// Adds a barcode run for the field's current value, at the end of what APara holds so far.
void TKDNReportBand::CreateReportBarcode(TKDNReportFieldBarcode *AField, TKDNLogPara *APara) {
  String text = AField->FDataField ? AField->FDataField->AsString() : String();
  if (text.empty()) {
    // No value, no barcode: the symbol's own stand-in text would print a code nobody asked for.
    AField->UpdateAggregate();
    return;
  }
  TKDNGraphicBMPCanvas *own = BarcodePicture(FReport->FDoc->Pictures(), AField->FCanvas, AField->FBarcodeType, text);
  // With no picture of its own, as for a QR code or a text that cannot be encoded, the barcode
  // uses the template's canvas.
  auto barcode = std::make_unique<TKDNGraphicBarcode>(own ? own : AField->FCanvas, AField->FBarcodeType);
  barcode->FFontsize = AField->FFontsize;
  barcode->SetText(text);
  if (AField->FCanvas) {
    barcode->SetWidth(AField->FCanvas->Width());
    barcode->SetHeight(AField->FCanvas->Height());
  }
  APara->Runs()->AddGraphic(std::move(barcode));
  // Called on both ways out, so a record without a barcode value reaches the aggregates too.
  AField->UpdateAggregate();
}

}  // namespace kdn
