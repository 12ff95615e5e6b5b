#pragma once
// The part wrappers of the two kinds of package part: a relationship part and the content-types
// part, each a root object with an error sink, read from and written to streams.
#include <memory>

#include "foundation/xsbKDNCommon.h"
#include "rtl/Streams.h"
#include "xsbgen/contenttypes.h"
#include "xsbgen/opc.h"

namespace kdn {

template <typename TRoot>
class TXsbPackagePart : public TXSBDocBase {
 public:
  TXsbPackagePart() : FRoot(std::make_unique<TRoot>(this)) {
    FErrors = &FSink;
    FSink.SetNoDuplicates(true);
    xsbopc::XsbRegisterOPCEnums();
  }
  // Adds what the part holds to what the document holds.
  void LoadFromStream(TStream *AStream) {
    TXSBReader reader(&FSink, FRoot.get(), xrmCore);
    reader.LoadFromStream(AStream);
  }
  void LoadFromFile(const String &AFilename) {
    TFileStream f(AFilename, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
  }
  // The declaration, then the root's tree.
  void SaveToStream(TStream *AStream) {
    TXsbWriteXML writer;
    writer.SaveToStream(AStream);
    FRoot->CheckAssigned();
    FRoot->Write(&writer);
  }
  void SaveToFile(const String &AFilename) {
    TFileStream f(AFilename, fmCreate);
    SaveToStream(&f);
  }

  TXsbPErrors FSink;
  std::unique_ptr<TRoot> FRoot;
};

class TXSBDocOPC : public TXsbPackagePart<xsbopc::T__ROOT__> {
 public:
  xsbopc::TCT_Relationships *GetRelationships() const { return FRoot->FRelationships.get(); }
  xsbopc::TCT_Relationship *GetRelationship() const { return FRoot->FRelationship.get(); }
};

class TXSBDocContentType : public TXsbPackagePart<xsbct::T__ROOT__> {
 public:
  xsbct::TCT_Default *GetDefault() const { return FRoot->FDefault.get(); }
  xsbct::TCT_Override *GetOverride() const { return FRoot->FOverride.get(); }
  xsbct::TCT_Types *GetTypes() const { return FRoot->FTypes.get(); }
};

}  // namespace kdn
