/*
 * Holds the reader that routes XML events to schema objects, the root attribute list and the
 * enumeration lookup. The reader keeps the current object and a stack of its ancestors, so an
 * object handles its own children and needs no knowledge of its depth.
 */
#include "docx/xsbKDNParsePackageBase.h"

namespace kdn::xsbpkg {

namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  // Changes ASCII letters only, whatever the locale; bytes of other characters pass unchanged.
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

}  // namespace

TXSBReader::TXSBReader(TXsbPErrors *AErrors, TXSBBase *ARoot) : FCurrent(ARoot), FErrors(AErrors) {
  FErrors->SetNoDuplicates(true);
}

std::string_view TXSBReader::LocalName() const {
  std::string_view q = QNameView();
  size_t p = q.rfind(':');
  // "w:p" gives "p"; a name without a prefix is returned whole.
  return p == std::string_view::npos ? q : q.substr(p + 1);
}

void TXSBReader::BeginTag() {
  // Pushed even when HandleElement returns the same object, so that every end tag has an entry to
  // pop. HandleElement must not return null, as the result is used at once.
  FStack.push_back(FCurrent);
  FCurrent = FCurrent->HandleElement(this);
  FCurrent->AssignAttributes(this);
}

void TXSBReader::EndTag() {
  // An end tag without its start tag changes nothing.
  if (FStack.empty()) return;
  FCurrent = FStack.back();
  FStack.pop_back();
  // Called on the parent just restored, not on the object whose element ended.
  FCurrent->AfterTag();
}

void TStringXsbList::AddNameValue(std::string_view AName, std::string_view AValue) {
  std::string s(AName);
  s += "=\"";
  TXsbWriteXML::AppendEscaped(s, AValue);
  s += "\" ";
  FItems.push_back(std::move(s));
}

void TStringXsbList::AddAll(TXsbXMLAttributeList *AAttributes) {
  for (int i = 0; i < AAttributes->Count(); ++i) {
    std::string s = AAttributes->GetAttributes(i) + "=\"";
    TXsbWriteXML::AppendEscaped(s, AAttributes->GetValues(i));
    FItems.push_back(s + "\"");
  }
}

std::string TStringXsbList::Text() const {
  std::string r;
  for (const std::string &s : FItems) {
    r += s;
    r += "\r\n";
  }
  return r;
}

TXsbEnumRegistry::TXsbEnumRegistry(std::initializer_list<std::pair<std::string_view, int>> AItems) {
  // If two names differ only in case, the first one is kept.
  for (const auto &[name, value] : AItems) FMap.emplace(Lower(name), value);
}

int TXsbEnumRegistry::StrToEnumDef(std::string_view AText, int ADefault) const {
  auto it = FMap.find(Lower(AText));
  return it == FMap.end() ? ADefault : it->second;
}

bool TXsbEnumRegistry::TryStrToEnum(std::string_view AText, std::string_view AName,
                                    const std::vector<std::string_view> &AValues, int &AResult) const {
  auto it = FMap.find(Lower(AText));
  // The range is tested before the value serves as an index. With two values, a registered 2 fails
  // here and AResult stays untouched.
  if (it == FMap.end() || it->second < 0 || static_cast<size_t>(it->second) >= AValues.size() ||
      AValues[static_cast<size_t>(it->second)] != AName)
    return false;
  AResult = it->second;
  return true;
}

}  // namespace kdn::xsbpkg
