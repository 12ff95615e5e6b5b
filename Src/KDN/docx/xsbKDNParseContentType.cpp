/*
 * Reads and writes the table that gives the parts of a package their content types. On reading,
 * the reader asks the current object's HandleElement for the object of a new element, then has
 * that object take the attributes, so entries end up in the two lists of TCT_Types. On writing,
 * CheckAssigned must run before Write: it turns filled fields into the marks in FAssigneds that
 * the write methods go by. TXSBDoc::SaveToStream keeps that order.
 */
#include "docx/xsbKDNParseContentType.h"

namespace kdn::xsbct {

const xsbpkg::TXsbEnumRegistry &Enums() {
  static const xsbpkg::TXsbEnumRegistry registry{};
  return registry;
}

namespace {

// Counts the non-empty fields of a Default or Override and marks it.
int CheckTwo(TXSBBase &e, const std::string &a, const std::string &b) {
  // With an extension "xml" and no content type this gives 1 and the attributes are marked. With
  // both empty it gives 0 and takes that mark away, while xaRead stays.
  int n = (a.empty() ? 0 : 1) + (b.empty() ? 0 : 1);
  e.Mark(xaAttributes, n > 0);
  return n;
}

}  // namespace

// ---- TCT_Default

void TCT_Default::Clear() {
  // Drops xaRead as well, so Available and Assigned are false until the entry is read or checked
  // again.
  FAssigneds.Clear();
  FExtension.clear();
  FContentType.clear();
}

int TCT_Default::CheckAssigned() {
  return CheckTwo(*this, FExtension, FContentType);
}

void TCT_Default::AssignAttributes(TXSBReader *AReader) {
  TXsbXMLAttributeList *attrs = AReader->Attributes();
  for (int i = 0; i < attrs->Count(); ++i) {
    // Names must match exactly, case included. An attribute that is not given leaves its field as
    // it was.
    const std::string &name = attrs->GetAttributes(i);
    if (name == "Extension")
      FExtension = attrs->GetValues(i);
    else if (name == "ContentType")
      FContentType = attrs->GetValues(i);
    else
      AReader->UnknownAttribute(name);
  }
}

void TCT_Default::WriteAttributes(TXsbWriteXML *AWriter) {
  if (!FExtension.empty()) AWriter->AddAttribute("Extension", FExtension);
  if (!FContentType.empty()) AWriter->AddAttribute("ContentType", FContentType);
}

void TCT_Default::WriteElement(TXsbWriteXML *AWriter, std::string_view AName) {
  // An entry without the mark still becomes an empty tag, since the list writes its items without
  // asking Assigned.
  if (FAssigneds.Contains(xaAttributes)) WriteAttributes(AWriter);
  AWriter->SimpleTag(AName);
}

// ---- TCT_Override

void TCT_Override::Clear() {
  FAssigneds.Clear();
  FContentType.clear();
  FPartName.clear();
}

int TCT_Override::CheckAssigned() {
  return CheckTwo(*this, FContentType, FPartName);
}

void TCT_Override::AssignAttributes(TXSBReader *AReader) {
  TXsbXMLAttributeList *attrs = AReader->Attributes();
  for (int i = 0; i < attrs->Count(); ++i) {
    const std::string &name = attrs->GetAttributes(i);
    if (name == "PartName")
      FPartName = attrs->GetValues(i);
    else if (name == "ContentType")
      FContentType = attrs->GetValues(i);
    else
      AReader->UnknownAttribute(name);
  }
}

void TCT_Override::WriteAttributes(TXsbWriteXML *AWriter) {
  if (!FContentType.empty()) AWriter->AddAttribute("ContentType", FContentType);
  if (!FPartName.empty()) AWriter->AddAttribute("PartName", FPartName);
}

void TCT_Override::WriteElement(TXsbWriteXML *AWriter, std::string_view AName) {
  if (FAssigneds.Contains(xaAttributes)) WriteAttributes(AWriter);
  AWriter->SimpleTag(AName);
}

// ---- TCT_Types

void TCT_Types::Clear() {
  FAssigneds.Clear();
  FDefaultXsbList.Clear();
  FOverrideXsbList.Clear();
}

int TCT_Types::CheckAssigned() {
  // Both lists have to be checked even if the first has entries, because the calls also set the
  // marks of the entries themselves.
  int n = FDefaultXsbList.CheckAssigned() + FOverrideXsbList.CheckAssigned();
  Mark(xaElements, n > 0);
  return n;
}

TXSBBase *TCT_Types::HandleElement(TXSBReader *AReader) {
  std::string_view name = AReader->LocalName();
  TXSBBase *child;
  if (name == "Default")
    child = FDefaultXsbList.Add();
  else if (name == "Override")
    child = FOverrideXsbList.Add();
  else {
    AReader->UnknownElement();
    // Staying current means the children of the unknown element are offered to this object too, so
    // a Default nested in it is still added.
    return this;
  }
  child->FAssigneds = {xaRead};
  return child;
}

void TCT_Types::Write(TXsbWriteXML *AWriter) {
  if (FAssigneds.Contains(xaElements)) {
    AWriter->BeginTag("Types");
    FDefaultXsbList.Write(AWriter, "Default");
    FOverrideXsbList.Write(AWriter, "Override");
    AWriter->EndTag();
  } else {
    // Without entries the element is written as a single empty tag, not left out.
    AWriter->SimpleTag("Types");
  }
}

// ---- T__ROOT__

T__ROOT__::T__ROOT__(TXSBDocBase *AOwner)
    : TXSBBase(AOwner, 3, 0),
      FDefault(std::make_unique<TCT_Default>(AOwner)),
      FOverride(std::make_unique<TCT_Override>(AOwner)),
      FTypes(std::make_unique<TCT_Types>(AOwner)) {}

void T__ROOT__::Clear() {
  FAssigneds.Clear();
  // The three child objects are emptied, not replaced, so pointers got from the document stay
  // valid.
  FRootAttributes.Clear();
  FDefault->Clear();
  FOverride->Clear();
  FTypes->Clear();
}

int T__ROOT__::CheckAssigned() {
  int n = FDefault->CheckAssigned() + FOverride->CheckAssigned() + FTypes->CheckAssigned();
  Mark(xaElements, n > 0);
  return n;
}

TXSBBase *T__ROOT__::HandleElement(TXSBReader *AReader) {
  // Taken before the name is looked at, so the attributes of an unknown root element are kept as
  // well.
  FRootAttributes.AddAll(AReader->Attributes());
  std::string_view name = AReader->LocalName();
  TXSBBase *child;
  if (name == "Types")
    child = FTypes.get();
  else if (name == "Default")
    child = FDefault.get();
  else if (name == "Override")
    child = FOverride.get();
  else {
    AReader->UnknownElement();
    return this;
  }
  // The read mark alone makes Assigned true, so a Types element read without entries is written
  // again.
  child->FAssigneds = {xaRead};
  return child;
}

void T__ROOT__::Write(TXsbWriteXML *AWriter) {
  AWriter->SetAttributes(FRootAttributes.Text());
  if (FDefault->Assigned()) FDefault->WriteElement(AWriter, "Default");
  if (FOverride->Assigned()) FOverride->WriteElement(AWriter, "Override");
  if (FTypes->Assigned()) FTypes->Write(AWriter);
}

}  // namespace kdn::xsbct
