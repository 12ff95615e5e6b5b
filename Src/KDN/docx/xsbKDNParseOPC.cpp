/*
 * Reads and writes the relationships by which a package or one of its parts refers to others. The
 * reader walks from the root object to TCT_Relationships and on to a new TCT_Relationship per
 * element, whose attributes fill its fields. Before writing, CheckAssigned has to turn those
 * fields into marks, since the write methods look at the marks to choose between full and empty
 * output.
 */
#include "docx/xsbKDNParseOPC.h"

namespace kdn::xsbopc {

const xsbpkg::TXsbEnumRegistry &Enums() {
  // The names carry the prefix "sttm", which AssignAttributes puts before the attribute's text for
  // the lookup.
  static const xsbpkg::TXsbEnumRegistry registry{{"sttmExternal", sttmExternal}, {"sttmInternal", sttmInternal}};
  return registry;
}

// ---- TCT_Relationship

void TCT_Relationship::Clear() {
  FAssigneds.Clear();
  FTargetMode = TargetModeNotGiven;
  FTarget.clear();
  FType.clear();
  FId.clear();
  FContent.clear();
}

int TCT_Relationship::CheckAssigned() {
  int n = 0;
  if (!FType.empty()) ++n;
  if (!FTarget.empty()) ++n;
  if (!FId.empty()) ++n;
  if (FTargetMode != TargetModeNotGiven) ++n;
  // Marked before the text is counted, so an entry with text alone gets xaContent but not
  // xaAttributes. An entry with Id, Type and Target gives 3.
  Mark(xaAttributes, n > 0);
  Mark(xaContent, !FContent.empty());
  if (!FContent.empty()) ++n;
  return n;
}

// A relationship has no child elements; any is taken in silently.
TXSBBase *TCT_Relationship::HandleElement(TXSBReader *) {
  return this;
}

void TCT_Relationship::AssignAttributes(TXSBReader *AReader) {
  TXsbXMLAttributeList *attrs = AReader->Attributes();
  for (int i = 0; i < attrs->Count(); ++i) {
    const std::string &name = attrs->GetAttributes(i);
    const std::string &value = attrs->GetValues(i);
    // A TargetMode of "Internal" is looked up as "sttmInternal" and stored as 1.
    if (name == "Id")
      FId = value;
    else if (name == "Type")
      FType = value;
    else if (name == "Target")
      FTarget = value;
    else if (name == "TargetMode")
      FTargetMode = static_cast<uint8_t>(Enums().StrToEnum("sttm" + value));
    else
      AReader->UnknownAttribute(name);
  }
}

void TCT_Relationship::WriteAttributes(TXsbWriteXML *AWriter) {
  // A mode that was not given is left out again; a reader then takes the target as internal, the
  // default of the format.
  if (FTargetMode != TargetModeNotGiven)
    AWriter->AddAttribute("TargetMode", FTargetMode == sttmExternal ? "External" : "Internal");
  if (!FTarget.empty()) AWriter->AddAttribute("Target", FTarget);
  if (!FType.empty()) AWriter->AddAttribute("Type", FType);
  if (!FId.empty()) AWriter->AddAttribute("Id", FId);
}

void TCT_Relationship::WriteElement(TXsbWriteXML *AWriter, std::string_view AName) {
  if (FAssigneds.Contains(xaAttributes)) WriteAttributes(AWriter);
  if (FAssigneds.Contains(xaContent)) AWriter->SetText(FContent);
  AWriter->SimpleTag(AName);
}

// ---- TCT_Relationships

void TCT_Relationships::Clear() {
  FAssigneds.Clear();
  FRelationshipXsbList.Clear();
}

int TCT_Relationships::CheckAssigned() {
  int n = FRelationshipXsbList.CheckAssigned();
  Mark(xaElements, n > 0);
  return n;
}

TXSBBase *TCT_Relationships::HandleElement(TXSBReader *AReader) {
  if (AReader->LocalName() == "Relationship") {
    // The list owns the entry and the reader only borrows it as the current object. Ids are not
    // compared, so entries with the same Id stay side by side.
    TCT_Relationship *r = FRelationshipXsbList.Add();
    // The text is fetched here because the entry's own AssignAttributes deals with attributes
    // alone.
    if (AReader->HasText()) r->FContent = AReader->Text();
    r->FAssigneds = {xaRead};
    return r;
  }
  AReader->UnknownElement();
  return this;
}

void TCT_Relationships::Write(TXsbWriteXML *AWriter) {
  if (FAssigneds.Contains(xaElements)) {
    AWriter->BeginTag("Relationships");
    FRelationshipXsbList.Write(AWriter, "Relationship");
    AWriter->EndTag();
  } else {
    AWriter->SimpleTag("Relationships");
  }
}

// ---- T__ROOT__

T__ROOT__::T__ROOT__(TXSBDocBase *AOwner)
    : TXSBBase(AOwner, 2, 0),
      FRelationships(std::make_unique<TCT_Relationships>(AOwner)),
      FRelationship(std::make_unique<TCT_Relationship>(AOwner)) {}

void T__ROOT__::Clear() {
  FAssigneds.Clear();
  FRootAttributes.Clear();
  // Destroys the entries of the list, so pointers to them end here, while the two objects held by
  // the root live on.
  FRelationships->Clear();
  FRelationship->Clear();
}

int T__ROOT__::CheckAssigned() {
  // The calls set the marks further down the tree, so both are made whatever the first returns.
  int n = FRelationships->CheckAssigned() + FRelationship->CheckAssigned();
  Mark(xaElements, n > 0);
  return n;
}

TXSBBase *T__ROOT__::HandleElement(TXSBReader *AReader) {
  FRootAttributes.AddAll(AReader->Attributes());
  std::string_view name = AReader->LocalName();
  TXSBBase *child = nullptr;
  if (name == "Relationships") {
    child = FRelationships.get();
  } else if (name == "Relationship") {
    child = FRelationship.get();
    if (AReader->HasText()) FRelationship->FContent = AReader->Text();
  } else {
    AReader->UnknownElement();
    return this;
  }
  // Replaces earlier marks; those for attributes and content come back with the next
  // CheckAssigned.
  child->FAssigneds = {xaRead};
  return child;
}

void T__ROOT__::Write(TXsbWriteXML *AWriter) {
  AWriter->SetAttributes(FRootAttributes.Text());
  // Assigned is also true for an element that was read but is empty, so it survives a load and
  // save.
  if (FRelationships->Assigned()) FRelationships->Write(AWriter);
  if (FRelationship->Assigned()) FRelationship->WriteElement(AWriter, "Relationship");
}

}  // namespace kdn::xsbopc
