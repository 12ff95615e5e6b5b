// The holders of the WordprocessingML parts over the schema binding's part wrappers.
#include "docx/KDNDocxParts.h"

#include "docx/KDNDocxSchemaParts.h"
#include "rtl/Streams.h"

namespace kdn {

template <>
void TDocxSchemaHolder<wml::TDocxDocument>::MakeTop() {
  wml::T__ROOT__ *root = FPart.FRoot.get();
  switch (Kind()) {
    case dpkHeader:
      root->Create_Hdr();
      break;
    case dpkFooter:
      root->Create_Ftr();
      break;
    case dpkFootnotes:
      root->Create_Footnotes();
      break;
    case dpkEndnotes:
      root->Create_Endnotes();
      break;
    case dpkComments:
      root->Create_Comments();
      break;
    default:
      // A document always has its body.
      root->Create_Document()->Create_Body();
      break;
  }
}

template <>
void TDocxSchemaHolder<wml::TDocxStyles>::MakeTop() {
  FPart.FRoot->Create_Styles();
}

template <>
void TDocxSchemaHolder<wml::TDocxNumbering>::MakeTop() {
  FPart.FRoot->Create_Numbering();
}

std::unique_ptr<TDocxPartHolder> CreateDocxPart(TDocxPartKind AKind, TXsbErrorEvent AOnError) {
  switch (AKind) {
    case dpkStyles:
      return std::make_unique<TDocxSchemaHolder<wml::TDocxStyles>>(AKind, std::move(AOnError));
    case dpkNumbering:
      return std::make_unique<TDocxSchemaHolder<wml::TDocxNumbering>>(AKind, std::move(AOnError));
    default:
      return std::make_unique<TDocxSchemaHolder<wml::TDocxDocument>>(AKind, std::move(AOnError));
  }
}

namespace {

template <typename W>
W *PartOf(TDocxPartHolder *AHolder) {
  auto *h = dynamic_cast<TDocxSchemaHolder<W> *>(AHolder);
  return h ? h->Part() : nullptr;
}

}  // namespace

wml::TDocxDocument *DocxDocumentOf(TDocxPartHolder *AHolder) {
  return PartOf<wml::TDocxDocument>(AHolder);
}

wml::TDocxStyles *DocxStylesOf(TDocxPartHolder *AHolder) {
  return PartOf<wml::TDocxStyles>(AHolder);
}

wml::TDocxNumbering *DocxNumberingOf(TDocxPartHolder *AHolder) {
  return PartOf<wml::TDocxNumbering>(AHolder);
}

}  // namespace kdn
