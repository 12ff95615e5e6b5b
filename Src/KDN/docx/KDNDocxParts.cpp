// The holders of the WordprocessingML parts over the schema binding's part wrappers.
#include "docx/KDNDocxParts.h"

#include <algorithm>

#include "docx/KDNDocxSchemaParts.h"
#include "rtl/Streams.h"

namespace kdn {

// A value outside the enumeration matches no case and yields an empty string, not a null pointer.
const char *DocxPartKindName(TDocxPartKind AKind) {
  switch (AKind) {
    case dpkDocument:
      return "document";
    case dpkHeader:
      return "header";
    case dpkFooter:
      return "footer";
    case dpkFootnotes:
      return "footnotes";
    case dpkEndnotes:
      return "endnotes";
    case dpkComments:
      return "comments";
    case dpkStyles:
      return "styles";
    case dpkNumbering:
      return "numbering";
  }
  return "";
}

// Calls accumulate in ARoot, so attributes from several parts merge into one set. The first value
// given for a prefix stays; a later declaration of the same prefix is dropped even if its value
// differs.
void DocxKeepRootAttribute(TDocxRootAttributes &ARoot, std::string_view AName, std::string_view AValue) {
  auto held = [&](auto APred) {
    return std::find_if(ARoot.begin(), ARoot.end(), [&](const auto &AHeld) { return APred(AHeld.first); });
  };
  if (AName.starts_with("xmlns:")) {
    if (held([&](const std::string &AHeld) { return AHeld == AName; }) == ARoot.end())
      ARoot.emplace_back(std::string(AName), std::string(AValue));
    return;
  }
  // A default namespace declaration, plain "xmlns", has no colon and is dropped here.
  if (const size_t colon = AName.find(':'); colon == std::string_view::npos || AName.substr(colon + 1) != "Ignorable")
    return;
  // Matching by suffix keeps a single list even when a later part binds the compatibility
  // namespace to another prefix; the first attribute name stays.
  auto ignorable = held([](const std::string &AHeld) { return AHeld.ends_with(":Ignorable"); });
  // emplace_back may reallocate the vector, so the iterator is taken again afterwards.
  if (ignorable == ARoot.end()) {
    ARoot.emplace_back(std::string(AName), std::string());
    ignorable = ARoot.end() - 1;
  }
  // The prefixes, each once, in the order first given.
  std::string &prefixes = ignorable->second;
  // With "w14 w15" held, a value of " w15  wp14" skips w15 and leaves "w14 w15 wp14".
  for (size_t at = 0; at < AValue.size();) {
    const size_t from = AValue.find_first_not_of(" \t\r\n", at);
    if (from == std::string_view::npos) break;
    // The last prefix has no blank after it, so npos is capped to the length, which also ends the
    // loop.
    at = std::min(AValue.find_first_of(" \t\r\n", from), AValue.size());
    const std::string_view prefix = AValue.substr(from, at - from);
    bool named = false;
    // Whole names are compared, so "w1" is not taken as present because "w14" is.
    for (size_t p = 0; p < prefixes.size() && !named;) {
      const size_t end = std::min(prefixes.find(' ', p), prefixes.size());
      named = std::string_view(prefixes).substr(p, end - p) == prefix;
      p = end + 1;
    }
    if (named) continue;
    if (!prefixes.empty()) prefixes += ' ';
    prefixes += prefix;
  }
}

// One wrapper class serves six kinds of part, so the kind chosen at construction decides the top
// element. Clear runs this again after emptying the root.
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

// A null holder also gives nullptr, since dynamic_cast passes null through.
template <typename W>
W *PartOf(TDocxPartHolder *AHolder) {
  auto *h = dynamic_cast<TDocxSchemaHolder<W> *>(AHolder);
  return h ? h->Part() : nullptr;
}

}  // namespace

// Headers, footers, notes and comments share this wrapper, so a non-null result doesn't prove the
// main document; Kind() tells them apart.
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
