#pragma once
// The WordprocessingML parts as the part manager holds them: each holder wraps the binding's part
// wrapper of its kind. The conversions reach the schema classes through the accessors below.
#include <memory>

#include "docx/KDNDocxParts.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

// The relationship object of a drawing that shows a picture of the document: the writer sets a
// blip's FRelObj to one, and the part asks the manager for the picture's relationship id.
class TDocxPictureRel : public TXSBBase {
 public:
  explicit TDocxPictureRel(TObject *APicture) : FPicture(APicture) {}
  TObject *FPicture;
};

template <typename W>
class TDocxSchemaHolder : public TDocxPartHolder {
 public:
  TDocxSchemaHolder(TDocxPartKind AKind, TXsbErrorEvent AOnError) : TDocxPartHolder(AKind) {
    if (AOnError) FPart.Sink()->SetErrorEvent(std::move(AOnError));
    // The property elements whose unknown children a reader keeps with its model items, for a
    // save to give back as read.
    FPart.FKeepUnknownOf = {&wml::TCT_RPr::FDesc,       &wml::TCT_ParaRPr::FDesc, &wml::TCT_PPr::FDesc,
                            &wml::TCT_TblPrBase::FDesc, &wml::TCT_TrPr::FDesc,    &wml::TCT_TcPr::FDesc,
                            &wml::TCT_SectPr::FDesc,    &wml::TCT_Lvl::FDesc,     &wml::TCT_Style::FDesc,
                            &wml::TCT_AbstractNum::FDesc, &wml::TCT_Num::FDesc};
    MakeTop();
  }
  void LoadFromStream(TStream *AStream) override { FPart.LoadFromStream(AStream); }
  void SaveToStream(TStream *AStream) override { FPart.SaveToStream(AStream); }
  void Clear() override {
    FPart.FRoot->Clear();
    FPart.FRoot->FRootAttributes.Clear();
    MakeTop();
  }
  void ClearRootAttributes() override { FPart.FRoot->FRootAttributes.Clear(); }
  bool HasRootAttributes() const override { return FPart.FRoot->FRootAttributes.Count() > 0; }
  void AddRootAttribute(std::string_view AName, std::string_view AValue) override {
    FPart.FRoot->FRootAttributes.Add(AName, AValue);
  }
  // Any other relationship object reaches the callback as nothing, which it refuses.
  void SetOnRId(TDocxRIdEvent AEvent) override {
    FOnRId = std::move(AEvent);
    FPart.SetOnRId([this](TXSBBase *AObject) {
      auto *rel = dynamic_cast<TDocxPictureRel *>(AObject);
      return FOnRId(rel ? rel->FPicture : nullptr);
    });
  }

  W *Part() { return &FPart; }
  // The relationship id of a picture that the part being written refers to.
  const TDocxRIdEvent &OnRId() const { return FOnRId; }

 private:
  // The part's top element, so that a part made for writing has it.
  void MakeTop();

  W FPart;
  TDocxRIdEvent FOnRId;
};

template <>
void TDocxSchemaHolder<wml::TDocxDocument>::MakeTop();
template <>
void TDocxSchemaHolder<wml::TDocxStyles>::MakeTop();
template <>
void TDocxSchemaHolder<wml::TDocxNumbering>::MakeTop();

// The binding's wrapper of a holder; nullptr for a holder of another kind or none.
wml::TDocxDocument *DocxDocumentOf(TDocxPartHolder *AHolder);
wml::TDocxStyles *DocxStylesOf(TDocxPartHolder *AHolder);
wml::TDocxNumbering *DocxNumberingOf(TDocxPartHolder *AHolder);

}  // namespace kdn
