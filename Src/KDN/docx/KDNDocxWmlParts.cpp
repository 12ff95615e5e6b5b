// Every WordprocessingML part is parsed into its schema tree when read; the bytes are kept and
// written back unchanged, until the writer fills the holders itself.
#include "docx/KDNDocxWmlParts.h"

#include "rtl/Streams.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn {

namespace {

class TDocxWmlPart : public TDocxPartHolder {
 public:
  TDocxWmlPart(TDocxPartKind AKind, TXsbErrorEvent AOnError)
      : TDocxPartHolder(AKind), FBytes(CreateDocxBytesPart(AKind)), FOnError(std::move(AOnError)) {}

  void LoadFromStream(TStream *AStream) override {
    TMemoryStream copy;
    copy.CopyFrom(AStream, 0);
    copy.SetPosition(0);
    FBytes->LoadFromStream(&copy);
    copy.SetPosition(0);
    if (Kind() == dpkStyles) {
      FStyles = std::make_unique<wml::TDocxStyles>();
      FStyles->LoadFromStream(&copy);
    } else if (Kind() == dpkNumbering) {
      FNumbering = std::make_unique<wml::TDocxNumbering>();
      FNumbering->LoadFromStream(&copy);
    } else {
      FDocument = std::make_unique<wml::TDocxDocument>();
      FDocument->LoadFromStream(&copy);
    }
  }
  void SaveToStream(TStream *AStream) override { FBytes->SaveToStream(AStream); }
  void Clear() override {
    FBytes->Clear();
    FDocument.reset();
    FStyles.reset();
    FNumbering.reset();
  }
  void ClearRootAttributes() override { FBytes->ClearRootAttributes(); }
  void AddRootAttribute(std::string_view AName, std::string_view AValue) override {
    FBytes->AddRootAttribute(AName, AValue);
  }
  void SetOnRId(TDocxRIdEvent AEvent) override { FBytes->SetOnRId(std::move(AEvent)); }

  std::unique_ptr<TDocxPartHolder> FBytes;
  TXsbErrorEvent FOnError;
  std::unique_ptr<wml::TDocxDocument> FDocument;
  std::unique_ptr<wml::TDocxStyles> FStyles;
  std::unique_ptr<wml::TDocxNumbering> FNumbering;
};

wml::T__ROOT__ *RootOf(TDocxPartHolder *APart) {
  auto *part = dynamic_cast<TDocxWmlPart *>(APart);
  return part && part->FDocument ? part->FDocument->Root() : nullptr;
}

}  // namespace

std::unique_ptr<TDocxPartHolder> CreateDocxPart(TDocxPartKind AKind, TXsbErrorEvent AOnError) {
  return std::make_unique<TDocxWmlPart>(AKind, std::move(AOnError));
}

wml::TCT_Document *DocxPartDocument(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FDocument.get() : nullptr;
}
wml::TCT_HdrFtr *DocxPartHdrFtr(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  if (!root) return nullptr;
  return root->FHdr ? root->FHdr.get() : root->FFtr.get();
}
wml::TCT_Footnotes *DocxPartFootnotes(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FFootnotes.get() : nullptr;
}
wml::TCT_Endnotes *DocxPartEndnotes(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FEndnotes.get() : nullptr;
}
wml::TCT_Comments *DocxPartComments(TDocxPartHolder *APart) {
  wml::T__ROOT__ *root = RootOf(APart);
  return root ? root->FComments.get() : nullptr;
}
wml::TCT_Styles *DocxPartStyles(TDocxPartHolder *APart) {
  auto *part = dynamic_cast<TDocxWmlPart *>(APart);
  return part && part->FStyles ? part->FStyles->GetStyles() : nullptr;
}
wml::TCT_Numbering *DocxPartNumbering(TDocxPartHolder *APart) {
  auto *part = dynamic_cast<TDocxWmlPart *>(APart);
  return part && part->FNumbering ? part->FNumbering->GetNumbering() : nullptr;
}

}  // namespace kdn
