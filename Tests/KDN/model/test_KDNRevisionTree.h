#pragma once
// A body paragraph list with a revision manager over it, and builders of paragraphs whose runs carry
// tracked changes. Shared by the revision and selection tests.
#include <initializer_list>
#include <memory>

#include "ModelTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParaItem.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"

namespace kdn::test {

// The top-level container: navigation over the body list only.
class BodyContainer : public TKDNLogParaIterator {
 public:
  TKDNLogParas *Paras = nullptr;

  void DoAddTextBox(TKDNLogPara *, TKDNGrTextBox *, TKDNGrTextBox *) override {}
  TKDNLogPara *FirstPara() override { return Paras->First(); }
  TKDNLogPara *LastPara() override { return Paras->Last(); }
  TKDNLogPara *NextPara(TKDNLogParaItem *AItem) override { return Paras->Next(AItem); }
  TKDNLogPara *PrevPara(TKDNLogParaItem *AItem) override { return Paras->Prev(AItem); }
  TKDNLogPara *NextRow(TKDNLogParaItem *AItem) override { return Paras->Next(AItem); }
  TKDNLogPara *PrevRow(TKDNLogParaItem *AItem) override { return Paras->Prev(AItem); }
  TKDNTableCell *NextCell() override { return nullptr; }
  TKDNTableCell *PrevCell() override { return nullptr; }
  TKDNTableCell *NextCellDown() override { return nullptr; }
  TKDNTableCell *NextCellUp() override { return nullptr; }
  TKDNTableCell *NextCellLeft() override { return nullptr; }
  TKDNTableCell *NextCellRight() override { return nullptr; }
};

// One run of a built paragraph: its text and, unless artUnknown, the tracked change it carries.
// artFormatCHPX makes the run bold and records "not bold" as the properties before the change.
struct Piece {
  String Text;
  TKDNRevisionType Kind = artUnknown;
  String Author = u"Ann";
  Integer Id = 1;
};

struct RevisionDoc {
  ModelTestDoc Doc;
  BodyContainer Body;
  TKDNLogParas Paras{&Body, &Doc.Root};
  TKDNRevision Rev{&Paras};

  RevisionDoc() { Body.Paras = &Paras; }
  RevisionDoc(const RevisionDoc &) = delete;
  RevisionDoc &operator=(const RevisionDoc &) = delete;

  // Appends runs to a paragraph.
  void AddPieces(TKDNLogPara *APara, std::initializer_list<Piece> APieces) {
    for (const Piece &p : APieces) {
      TKDNCharRun *cr = APara->Runs()->Add();
      cr->SetText(p.Text);
      AddChange(cr, p);
    }
  }

  void AddChange(TKDNCharRun *ACR, const Piece &APiece) {
    if (APiece.Kind == artUnknown) return;
    std::unique_ptr<TKDNRevisionData> d = Rev.FileAdd(APiece.Id, 45000.0, APiece.Author, APiece.Kind);
    if (APiece.Kind == artFormatCHPX) {
      ACR->AddCHPX()->SetBold(true);
      auto *c = static_cast<TKDNRevisionDataCHPX *>(d.release());
      c->AddCHPX(&Doc.MasterCHP)->SetBold(false);
      ACR->CHPX()->AddRevision(std::unique_ptr<TKDNRevisionDataCHPX>(c));
    } else {
      ACR->AddRevision(std::move(d));
    }
  }

  TKDNLogPara *Para(std::initializer_list<Piece> APieces) {
    TKDNLogPara *para = Paras.AppendPara();
    AddPieces(para, APieces);
    return para;
  }

  TKDNLogPara *Para(const String &AText) { return Para({Piece{AText}}); }

  // Paragraph texts joined by "|".
  String Text() {
    String s;
    for (int i = 0; i < Paras.Count(); ++i) {
      if (i > 0) s += u"|";
      auto *p = dynamic_cast<TKDNLogPara *>(Paras.Items(i));
      s += p ? p->GetPlainText() : String(u"<table>");
    }
    return s;
  }
};

}  // namespace kdn::test
