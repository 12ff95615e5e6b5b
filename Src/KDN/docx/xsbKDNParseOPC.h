#pragma once
// The relationship parts of a package ("_rels/.rels" and each part's own) as schema objects.
#include <memory>
#include <string>

#include "docx/xsbKDNParsePackageBase.h"

namespace kdn::xsbopc {

using xsbpkg::TXSBBase;
using xsbpkg::TXSBDocBase;
using xsbpkg::TXSBReader;

enum TST_TargetMode : uint8_t { sttmExternal, sttmInternal };
// The target mode of a relationship that did not give one.
constexpr uint8_t TargetModeNotGiven = 255;

// "sttmExternal" 0, "sttmInternal" 1.
const xsbpkg::TXsbEnumRegistry &Enums();

class TCT_Relationship : public TXSBBase {
 public:
  explicit TCT_Relationship(TXSBDocBase *AOwner) : TXSBBase(AOwner, 0, 4) {}
  void Clear();
  int CheckAssigned() override;
  TXSBBase *HandleElement(TXSBReader *AReader) override;
  void AssignAttributes(TXSBReader *AReader) override;
  void WriteAttributes(TXsbWriteXML *AWriter);
  // Attributes, text and an empty element of the given name.
  void WriteElement(TXsbWriteXML *AWriter, std::string_view AName);

  uint8_t FTargetMode = TargetModeNotGiven;  // TST_TargetMode or TargetModeNotGiven
  std::string FTarget;
  std::string FType;
  std::string FId;
  std::string FContent;
};

using TCT_RelationshipXsbList = xsbpkg::TXSBBaseObjectList<TCT_Relationship>;

class TCT_Relationships : public TXSBBase {
 public:
  explicit TCT_Relationships(TXSBDocBase *AOwner) : TXSBBase(AOwner, 1, 0), FRelationshipXsbList(AOwner) {}
  void Clear();
  int CheckAssigned() override;
  TXSBBase *HandleElement(TXSBReader *AReader) override;
  void Write(TXsbWriteXML *AWriter);

  TCT_RelationshipXsbList FRelationshipXsbList;
};

class T__ROOT__ : public TXSBBase {
 public:
  explicit T__ROOT__(TXSBDocBase *AOwner);
  void Clear();
  int CheckAssigned() override;
  TXSBBase *HandleElement(TXSBReader *AReader) override;
  void Write(TXsbWriteXML *AWriter);

  xsbpkg::TStringXsbList FRootAttributes;
  std::unique_ptr<TCT_Relationships> FRelationships;
  std::unique_ptr<TCT_Relationship> FRelationship;  // a lone top-level relationship
};

class TXSBDocOPC : public xsbpkg::TXSBDoc<T__ROOT__> {
 public:
  TCT_Relationships *GetRelationships() { return FRoot->FRelationships.get(); }
  TCT_Relationship *GetRelationship() { return FRoot->FRelationship.get(); }
};

}  // namespace kdn::xsbopc
