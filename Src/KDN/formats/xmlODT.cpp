#include "xmlODT.h"

#include <cctype>

#include "docx/KDNReadWriteZIP5.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"

namespace kdn {

namespace {

std::string LowerAscii(std::string_view S) {
  std::string out(S);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsXmlBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// Walks the content part up to its body text and files the automatic paragraph and text styles.
class TKDNODTStyleReader : public TXsbReadXML {
 public:
  TKDNODTStyleReader(TKDNValues *AParaStyles, TKDNValues *ATextStyles)
      : FParaStyles(AParaStyles), FTextStyles(ATextStyles) {}
  bool FHasText = false;
  bool FHasRoot = false;

  void BeginTag() override {
    std::string_view name = QNameView();
    ++FDepth;
    if (FDepth == 1) {
      FHasRoot = true;
      FInRoot = name == "office:document-content";
    } else if (FDepth == 2 && FInRoot) {
      FSection = name == "office:automatic-styles" ? kStyles : name == "office:body" ? kBody : kOther;
    } else if (FDepth == 3 && FInRoot && FSection == kStyles && name == "style:style") {
      FStyle = nullptr;
      FPropsName = {};
      std::string family = FindValue("style:family");
      if (family == "paragraph") {
        FStyle = FParaStyles->Add(std::make_unique<TKDNAutoParaStyle>(), *Attributes());
        FPropsName = "style:paragraph-properties";
      } else if (family == "text") {
        FStyle = FTextStyles->Add(std::make_unique<TKDNAutoTextStyle>(), *Attributes());
        FPropsName = "style:text-properties";
      }
      FPropsTaken = false;
    } else if (FDepth == 4 && FStyle && !FPropsTaken && name == FPropsName) {
      // Only the first such child counts, as for the first match of a path.
      FStyle->FProps->Assign(*Attributes());
      FPropsTaken = true;
    } else if (FDepth == 3 && FInRoot && FSection == kBody && name == "office:text") {
      // Automatic styles come before the body: nothing after this point is read here.
      FHasText = true;
      Abort();
    }
  }
  void EndTag() override {
    if (FDepth == 3) FStyle = nullptr;
    if (FDepth == 2) FSection = kOther;
    if (FDepth > 0) --FDepth;
  }

 private:
  enum TSection { kOther, kStyles, kBody };
  std::string FindValue(std::string_view AName) const {
    const TXsbXMLAttributeList &a = *Attributes();
    for (int i = 0; i < a.Count(); ++i)
      if (a.GetAttributes(i) == AName) return a.GetValues(i);
    return {};
  }

  TKDNValues *FParaStyles;
  TKDNValues *FTextStyles;
  int FDepth = 0;
  bool FInRoot = false;
  TSection FSection = kOther;
  TKDNAttributes *FStyle = nullptr;
  std::string_view FPropsName;
  bool FPropsTaken = false;
};

}  // namespace

// ---- properties

void TKDNXmlPropString::Assign(std::string_view AValue) {
  FValue.assign(AValue);
  FAssigned = true;
}

void TKDNXmlPropFloat::Assign(std::string_view AValue) {
  FValue = XmlStrToFloat(AValue);
  FAssigned = true;
}

void TKDNXmlPropInteger::Assign(std::string_view AValue) {
  FValue = XmlStrToIntDef(AValue, 0);
}

void TKDNXmlPropColor::Assign(std::string_view AValue) {
  FValue = XmlStrHexToIntDef(AValue, 0);
}

double KDNOdfLengthToPt(std::string_view AValue) {
  size_t i = 0;
  while (i < AValue.size() && IsXmlBlank(AValue[i])) ++i;
  bool negative = false;
  if (i < AValue.size() && (AValue[i] == '-' || AValue[i] == '+')) negative = AValue[i++] == '-';
  size_t start = i;
  while (i < AValue.size() && (AValue[i] == '.' || (AValue[i] >= '0' && AValue[i] <= '9'))) ++i;
  double number = XmlStrToFloatDef(AValue.substr(start, i - start), 0);
  size_t end = AValue.size();
  while (end > i && IsXmlBlank(AValue[end - 1])) --end;
  std::string unit = LowerAscii(AValue.substr(i, end - i));
  double factor;
  if (unit == "cm")
    factor = 72 / 2.54;
  else if (unit == "mm")
    factor = 72 / 25.4;
  else if (unit == "in" || unit == "inch")
    factor = 72;
  else if (unit == "pt" || unit.empty())
    factor = 1;
  else if (unit == "pc")
    factor = 12;
  else if (unit == "px")
    factor = 72.0 / 96;  // a CSS pixel: 1/96 inch
  else
    return 0;
  return negative ? -number * factor : number * factor;
}

void TKDNXmlPropSize::Assign(std::string_view AValue) {
  FValue = KDNOdfLengthToPt(AValue);
  FAssigned = true;
}

TKDNXmlProp *TKDNXmlProps::Find(std::string_view AQName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FQName == AQName) return Items(i);
  return nullptr;
}

void TKDNXmlProps::Assign(const TXsbXMLAttributeList &AAttrs) {
  for (int i = 0; i < AAttrs.Count(); ++i)
    if (TKDNXmlProp *p = Find(AAttrs.GetAttributes(i))) p->Assign(AAttrs.GetValues(i));
}

std::string TKDNXmlProps::GetString(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropString *>(Find(AQName));
  return p ? p->FValue : std::string();
}

double TKDNXmlProps::GetFloat(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropFloat *>(Find(AQName));
  return p ? p->FValue : 0;
}

int32_t TKDNXmlProps::GetInteger(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropInteger *>(Find(AQName));
  return p ? p->FValue : 0;
}

double TKDNXmlProps::GetSize(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropSize *>(Find(AQName));
  return p ? p->FValue : 0;
}

int32_t TKDNXmlProps::GetColor(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropColor *>(Find(AQName));
  return p ? p->FValue : 0;
}

// ---- styles

TKDNAutoParaStyle::TKDNAutoParaStyle() {
  FProps->AddString("style:name");
  FProps->AddSize("fo:margin-top");
  FProps->AddSize("fo:margin-left");
  FProps->AddSize("fo:margin-right");
  FProps->AddSize("fo:margin-bottom");
  FProps->AddSize("fo:padding-top");
  FProps->AddSize("fo:padding-left");
  FProps->AddSize("fo:padding-right");
  FProps->AddSize("fo:padding-bottom");
  FProps->AddSize("fo:text-indent");
  FProps->AddColor("fo:background-color");
}

TKDNAutoTextStyle::TKDNAutoTextStyle() {
  FProps->AddString("style:name");
  FProps->AddString("style:font-name");
  FProps->AddSize("fo:font-size");
  FProps->AddColor("fo:color");
  FProps->AddString("fo:font-weight");
}

int32_t TKDNAutoTextStyle::GetFontWeight() const {
  std::string w = LowerAscii(FProps->GetString("fo:font-weight"));
  if (w == "normal") return 400;
  if (w == "bold") return 700;
  return XmlStrToIntDef(w, 0);
}

TKDNAttributes *TKDNValues::Add(std::unique_ptr<TKDNAttributes> AAttributes, const TXsbXMLAttributeList &AAttrs) {
  AAttributes->FProps->Assign(AAttrs);
  TKDNAttributes *style = FItems.AddNew(std::move(AAttributes));
  FIndex.try_emplace(LowerAscii(style->GetName()), style);
  return style;
}

TKDNAttributes *TKDNValues::Find(std::string_view AName) const {
  auto it = FIndex.find(LowerAscii(AName));
  return it == FIndex.end() ? nullptr : it->second;
}

// ---- the content model

TKDNODT::TKDNODT()
    : FContent(std::make_unique<TMemoryStream>()),
      FParaStyles(std::make_unique<TKDNValues>()),
      FTextStyles(std::make_unique<TKDNValues>()) {}

TKDNODT::~TKDNODT() = default;

void TKDNODT::OpenRead(TStream *AStream, bool AUseAlternateZip) {
  FZIP.reset();
  FZIP = CreateZipArchiveIntf(AUseAlternateZip);
  FZIP->LoadFromStream(AStream);
}

void TKDNODT::ReadContent() {
  if (!FZIP || FZIP->Find(u"content.xml") < 0) throw Exception(String(u"Can not open file. content.xml is missing"));
  try {
    std::unique_ptr<TStream> entry = FZIP->OpenStream(u"content.xml");
    FContent->LoadFromStream(entry.get());
  } catch (const Exception &e) {
    // An encrypted part does not inflate; the zip layer's message alone would not say which file.
    throw Exception(String(u"Can not open file. content.xml can not be read: ") + e.Message());
  }
  DoContent();
}

void TKDNODT::DoContent() {
  // An encrypted or damaged part is not text that starts with markup; the XML reader would take
  // what bytes it can as elements and text, so it is refused here with a plain message.
  const uint8_t *p = FContent->Memory();
  size_t n = static_cast<size_t>(FContent->Size());
  size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
  while (i < n && IsXmlBlank(static_cast<char>(p[i]))) ++i;
  if (i >= n || p[i] != '<') throw Exception(String(u"Can not open file. content.xml is not XML"));
  TKDNODTStyleReader reader(FParaStyles.get(), FTextStyles.get());
  FContent->SetPosition(0);
  try {
    reader.LoadFromStream(FContent.get());
  } catch (const Exception &e) {
    throw Exception(String(u"Can not open file. content.xml is not XML: ") + e.Message());
  }
  if (!reader.FHasRoot) throw Exception(String(u"Can not open file. content.xml is not XML"));
  FHasText = reader.FHasText;
}

TKDNAutoTextStyle *TKDNODT::FindTextStyle(std::string_view AName) const {
  return static_cast<TKDNAutoTextStyle *>(FTextStyles->Find(AName));
}

TKDNAutoParaStyle *TKDNODT::FindParaStyle(std::string_view AName) const {
  return static_cast<TKDNAutoParaStyle *>(FParaStyles->Find(AName));
}

}  // namespace kdn
