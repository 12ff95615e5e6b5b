// The holders of the WordprocessingML parts. The schema classes of those parts are not wired in
// yet: a holder keeps the bytes it read and writes them back, or, when it read nothing, the
// part's empty root element with its namespace declarations.
#include "docx/KDNDocxParts.h"

#include <vector>

#include "docx/KDNDocxWmlParts.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

class TDocxBytesPart : public TDocxPartHolder {
 public:
  explicit TDocxBytesPart(TDocxPartKind AKind) : TDocxPartHolder(AKind) {}

  void LoadFromStream(TStream *AStream) override {
    char buf[16384];
    for (Int64 n; (n = AStream->Read(buf, sizeof buf)) > 0;) FBytes.append(buf, static_cast<size_t>(n));
  }

  void SaveToStream(TStream *AStream) override {
    std::string text = FBytes;
    if (text.empty()) {
      static constexpr const char *Roots[] = {"w:document", "w:hdr",      "w:ftr",    "w:footnotes",
                                              "w:endnotes", "w:comments", "w:styles", "w:numbering"};
      const char *root = Roots[Kind()];
      text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<";
      text += root;
      for (const auto &[name, value] : FRootAttributes) {
        text += ' ' + name + "=\"";
        TXsbWriteXML::AppendEscaped(text, value);
        text += '"';
      }
      if (Kind() == dpkDocument)
        text += std::string("><w:body/></") + root + ">";
      else
        text += "/>";
    }
    AStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  }

  void Clear() override {
    FBytes.clear();
    FRootAttributes.clear();
  }
  void ClearRootAttributes() override { FRootAttributes.clear(); }
  void AddRootAttribute(std::string_view AName, std::string_view AValue) override {
    FRootAttributes.emplace_back(std::string(AName), std::string(AValue));
  }
  void SetOnRId(TDocxRIdEvent) override {}

 private:
  std::string FBytes;
  std::vector<std::pair<std::string, std::string>> FRootAttributes;
};

}  // namespace

std::unique_ptr<TDocxPartHolder> CreateDocxBytesPart(TDocxPartKind AKind) {
  return std::make_unique<TDocxBytesPart>(AKind);
}

}  // namespace kdn
