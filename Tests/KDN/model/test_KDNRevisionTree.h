#pragma once
// The test paragraph tree with a revision manager over its body, and builders of paragraphs whose runs carry
// tracked changes. Shared by the revision and selection tests.
#include <initializer_list>
#include <memory>

#include "TreeTestDoc.h"
#include "model/KDNCharRun.h"
#include "model/KDNDocProps.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "model/KDNLogTable.h"
#include "model/KDNRevision.h"

namespace kdn::test {

// One run of a built paragraph: its text and, unless artUnknown, the tracked change it carries.
// artFormatCHPX makes the run bold and records "not bold" as the properties before the change.
struct Piece {
  String Text;
  TKDNRevisionType Kind = artUnknown;
  String Author = u"Ann";
  Integer Id = 1;
};

struct RevisionDoc {
  TreeTestDoc Tree;
  ModelTestDoc &Doc = Tree.Model;
  TKDNLogParas &Paras = Tree.Body;
  TKDNRevision Rev{&Tree.Body};

  RevisionDoc() = default;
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
