#include "schema/opc/xsbKDNOPCTypes.h"

#include <cstring>

#include "xsbgen/contenttypes.h"
#include "xsbgen/opc.h"

namespace kdn {

namespace {

bool IsInternal(std::string_view s) {
  constexpr std::string_view word = "internal";
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != word[i]) return false;
  }
  return true;
}

bool ReadTargetMode(void *AField, std::string_view AText) {
  uint8_t v = IsInternal(AText) ? xsbopc::sttmInternal : xsbopc::sttmExternal;
  std::memcpy(AField, &v, 1);
  return true;
}

bool WriteTargetMode(const void *AField, std::string &AText) {
  uint8_t v;
  std::memcpy(&v, AField, 1);
  if (v == xsbopc::TargetModeNotGiven) return false;
  AText = v == xsbopc::sttmExternal ? "External" : "Internal";
  return true;
}

void ResetTargetMode(void *AField) {
  std::memcpy(AField, &xsbopc::TargetModeNotGiven, 1);
}

// The top-level element's attributes as name="value", the value escaped again for writing.
void KeepRootAttributes(TStringXsbList &AList, TXsbReadXML *AReader) {
  TXsbXMLAttributeList *attrs = AReader->Attributes();
  for (int i = 0; i < attrs->Count(); ++i) {
    std::string s = attrs->GetAttributes(i) + "=\"";
    TXsbWriteXML::AppendEscaped(s, attrs->GetValues(i));
    AList.Add(s + "\"");
  }
}

// A single child as an element when it holds something to write.
void WriteIfAssigned(TXsbWriteXML *AWriter, TXSBBase *AChild, std::string_view AName) {
  if (AChild && AChild->Assigned()) XsbWriteElement(AWriter, AChild, AName);
}

// The list holder: with its items, or empty when it holds nothing to write, so that the part
// always has its document element.
void WriteHolder(TXsbWriteXML *AWriter, TXSBBase *AHolder, std::string_view AName) {
  if (AHolder && AHolder->Assigned())
    XsbWriteElement(AWriter, AHolder, AName);
  else
    AWriter->SimpleTag(AName);
}

}  // namespace

namespace xsbopc {

constinit const TXsbValueOps XsbOps_TST_TargetMode = {ReadTargetMode, WriteTargetMode, ResetTargetMode};

void XsbRegisterOPCEnums() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int i = 0; i < XsbEnumCount_opc; ++i) G_XSB_Enums().AddEnum(*XsbEnums_opc[i]);
}

TXSBBase *T__ROOT__::HandleElement(TXsbReadXML *AReader) {
  KeepRootAttributes(FRootAttributes, AReader);
  return TXsbGenerated::HandleElement(AReader);
}

void T__ROOT__::Write(TXsbWriteXML *AWriter) {
  AWriter->AddAttr(FRootAttributes.Text());
  WriteHolder(AWriter, FRelationships.get(), "Relationships");
  WriteIfAssigned(AWriter, FRelationship.get(), "Relationship");
}

void T__ROOT__::Clear() {
  TXsbGenerated::Clear();
  FRootAttributes.Clear();
}

TXSBBase *TCT_Relationship::HandleElement(TXsbReadXML *AReader) {
  // A relationship defines no child elements; one found is absorbed with its attributes.
  if (auto *reader = dynamic_cast<TXSBReader *>(AReader)) reader->SkipAttributes();
  return this;
}

}  // namespace xsbopc

namespace xsbct {

TXSBBase *T__ROOT__::HandleElement(TXsbReadXML *AReader) {
  KeepRootAttributes(FRootAttributes, AReader);
  return TXsbGenerated::HandleElement(AReader);
}

void T__ROOT__::Write(TXsbWriteXML *AWriter) {
  AWriter->AddAttr(FRootAttributes.Text());
  WriteIfAssigned(AWriter, FDefault.get(), "Default");
  WriteIfAssigned(AWriter, FOverride.get(), "Override");
  WriteHolder(AWriter, FTypes.get(), "Types");
}

void T__ROOT__::Clear() {
  TXsbGenerated::Clear();
  FRootAttributes.Clear();
}

}  // namespace xsbct

}  // namespace kdn
