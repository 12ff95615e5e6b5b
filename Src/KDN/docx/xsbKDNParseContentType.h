/*
 * Declares a tree shaped like the XML: the document owns a root, the root owns one Types object,
 * and that owns the lists of entries. Pointers handed out by the document or the lists are
 * borrowed, and the tree keeps ownership. Code that fills the fields by hand needs no marks of its
 * own, as saving through the document computes them.
 */
#pragma once
// The part "[Content_Types].xml" of a package as schema objects.
#include <memory>
#include <string>

#include "docx/xsbKDNParsePackageBase.h"

namespace kdn::xsbct {

using xsbpkg::TXSBBase;
using xsbpkg::TXSBDocBase;
using xsbpkg::TXSBReader;

// No enumerations are registered for content types.
const xsbpkg::TXsbEnumRegistry &Enums();

// The content type for parts whose name ends in FExtension.
class TCT_Default : public TXSBBase {
 public:
  explicit TCT_Default(TXSBDocBase *AOwner) : TXSBBase(AOwner, 0, 2) {}
  void Clear();
  int CheckAssigned() override;
  void AssignAttributes(TXSBReader *AReader) override;
  void WriteAttributes(TXsbWriteXML *AWriter);
  void WriteElement(TXsbWriteXML *AWriter, std::string_view AName);

  std::string FExtension;
  std::string FContentType;
};

// The content type of the single part named by FPartName, which takes precedence over a Default
// for its extension.
class TCT_Override : public TXSBBase {
 public:
  explicit TCT_Override(TXSBDocBase *AOwner) : TXSBBase(AOwner, 0, 2) {}
  void Clear();
  int CheckAssigned() override;
  void AssignAttributes(TXSBReader *AReader) override;
  void WriteAttributes(TXsbWriteXML *AWriter);
  void WriteElement(TXsbWriteXML *AWriter, std::string_view AName);

  std::string FContentType;
  std::string FPartName;
};

using TCT_DefaultXsbList = xsbpkg::TXSBBaseObjectList<TCT_Default>;
using TCT_OverrideXsbList = xsbpkg::TXSBBaseObjectList<TCT_Override>;

class TCT_Types : public TXSBBase {
 public:
  // The 2 and 0 are the numbers of element kinds and attributes the type knows.
  explicit TCT_Types(TXSBDocBase *AOwner) : TXSBBase(AOwner, 2, 0), FDefaultXsbList(AOwner), FOverrideXsbList(AOwner) {}
  void Clear();
  int CheckAssigned() override;
  TXSBBase *HandleElement(TXSBReader *AReader) override;
  // Every Default element before every Override element.
  void Write(TXsbWriteXML *AWriter);

  TCT_DefaultXsbList FDefaultXsbList;
  TCT_OverrideXsbList FOverrideXsbList;
};

// Stands above the top-level element and has no tag of its own in the output.
class T__ROOT__ : public TXSBBase {
 public:
  explicit T__ROOT__(TXSBDocBase *AOwner);
  void Clear();
  int CheckAssigned() override;
  TXSBBase *HandleElement(TXSBReader *AReader) override;
  void Write(TXsbWriteXML *AWriter);

  xsbpkg::TStringXsbList FRootAttributes;
  std::unique_ptr<TCT_Default> FDefault;  // lone top-level elements of each kind
  std::unique_ptr<TCT_Override> FOverride;
  std::unique_ptr<TCT_Types> FTypes;
};

class TXSBDocContentType : public xsbpkg::TXSBDoc<T__ROOT__> {
 public:
  // Not null even when nothing was read; Available tells whether the element was met.
  TCT_Default *GetDefault() { return FRoot->FDefault.get(); }
  TCT_Override *GetOverride() { return FRoot->FOverride.get(); }
  TCT_Types *GetTypes() { return FRoot->FTypes.get(); }
};

}  // namespace kdn::xsbct
