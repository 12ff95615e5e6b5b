#pragma once
// Stands between the DOCX package and the two conversions. On load it opens the package, parses
// the main document, styles and numbering, stores the pictures in the document's picture store,
// reads the few settings the library keeps, keeps theme and document properties as simple DOMs
// and collects the external hyperlinks; headers, footers, notes and comments are parsed when the
// reader asks. On save it writes the parts built from templates (properties, settings, theme),
// hands out empty part documents, writes each when filled and closes the package.
#include <memory>
#include <string>

#include "docx/KDNDocxParts.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNDOP;
class TKDNNumberings;
class TKDNHyperlinks;
class TKDNPictures;
class TKDNPicture;
class TKDNDocumentProperties;
class TOPC_DOCX;
class TOPCItem;
class TStream;
class TStringList;
class TXsbSimpleDOM;
class TXsbPErrors;

class TDocxManager : public TObject {
 public:
  // Keeps the editor's stores; none is owned.
  TDocxManager(TKDNDOP *ADOP, TKDNNumberings *ANumberings, TKDNHyperlinks *AHyperlinks, TKDNPictures *APictures);
  ~TDocxManager() override;

  void Clear();

  // ---- Loading
  void LoadFromFile(const String &AFilename);
  void LoadFromStream(TStream *AStream);
  // The header (footer) part the main document's relationship ArId names, which becomes the
  // package's current item; nullptr when there is none. The caller owns the result.
  std::unique_ptr<TDocxPart> ReadHeader(const String &ArId);
  std::unique_ptr<TDocxPart> ReadFooter(const String &ArId);
  std::unique_ptr<TDocxPart> ReadFootnotes();
  std::unique_ptr<TDocxPart> ReadEndnotes();
  std::unique_ptr<TDocxPart> ReadComments();
  // The target of relationship ArId of the current item, or of the main document while there is
  // none; empty when absent.
  String FindPictTargetByRId(const String &ArId) const;
  void SaveCurrOPCItem();
  void ClearCurrOPCItem() { FCurrOPCItem = nullptr; }

  // ---- Saving, in this order
  void BeginSaveToStream(TStream *AStream);
  // A new main document part whose root declares the nine namespaces of a document.
  std::unique_ptr<TDocxPart> CreateDocument();
  std::unique_ptr<TDocxPart> CreateHeaderFooter(bool AIsHeader, int AIndex, TOPCItem *&AItem);
  std::unique_ptr<TDocxPart> CreateFootnotes();
  std::unique_ptr<TDocxPart> CreateEndnotes();
  std::unique_ptr<TDocxPart> CreateComments();
  void CreateStyles();
  void CreateNumbering();
  void WriteHeaderFooter(TDocxPart *ADocument, TOPCItem *AItem, bool AIsHeader);
  void WriteFootnotes(TDocxPart *ADocument);
  void WriteEndnotes(TDocxPart *ADocument);
  void WriteComments(TDocxPart *ADocument);
  void WriteMainDocument();
  void WriteStyles();
  void WriteNumbering();
  // Closes the package: content types, relationship parts and the archive.
  void CommitSaveToStream();

  // The relationship id of an object the schema classes write: a picture's image relationship;
  // anything else raises "Unknown object in WriteRel".
  std::string WriteRel(TObject *AObject);
  String WriteImage(TKDNPicture *APicture);

  // What the conversions read and fill.
  TDocxPart *DocxDocument() const { return FDocxDocument.get(); }
  TDocxPart *DocxStyles() const { return FDocxStyles.get(); }
  TDocxPart *DocxNumbering() const { return FDocxNumbering.get(); }
  TXsbSimpleDOM *DocPropsCore() const { return FDocPropsCore.get(); }
  TXsbSimpleDOM *DocPropsApp() const { return FDocPropsApp.get(); }
  TXsbSimpleDOM *DocxSettings() const { return FDocxSettings.get(); }
  TXsbSimpleDOM *DocxTheme() const { return FDocxTheme.get(); }
  TOPC_DOCX *OPC() const { return FOPC.get(); }
  TOPCItem *CurrOPCItem() const { return FCurrOPCItem; }

  // Optional: schema messages and skipped pictures are appended here.
  TStringList *FErrorList = nullptr;
  // Optional, set by the writer: the document properties written into the property parts.
  TKDNDocumentProperties *FDocumentProps = nullptr;
  bool FEvenHeaders = false;
  bool FTrackRevisions = false;
  bool FUseAltZip = true;

 private:
  void Report(const String &AMessage);
  TXsbErrorEvent ErrorHandler();
  std::unique_ptr<TDocxPart> NewPart(TDocxPartKind AKind);
  std::unique_ptr<TDocxPart> ParsePart(TDocxPartKind AKind, std::unique_ptr<TStream> AStream);
  static void LoadDOM(TXsbSimpleDOM &ADOM, std::unique_ptr<TStream> AStream);
  // The bytes of a picture relationship, or nullptr (reported) when it cannot be stored.
  std::unique_ptr<TStream> PictureData(TOPCItem *AItem, String &AExt);
  void AddPicture(TOPCItem *AItem);
  void AddBulletPicture(TOPCItem *AItem);
  void ReadSettings();
  void WriteDOM(TXsbSimpleDOM &ADOM, void (TOPC_DOCX::*AAdd)(TStream *));
  void PatchCore(TXsbSimpleDOM &ADOM);
  void PatchApp(TXsbSimpleDOM &ADOM);
  void WriteSettings();
  void WritePart(TDocxPart *ADocument, TOPCItem *AItem, bool AWithRel);

  std::unique_ptr<TXsbSimpleDOM> FDocPropsCore;
  std::unique_ptr<TXsbSimpleDOM> FDocPropsApp;
  std::unique_ptr<TDocxPart> FDocxDocument;
  std::unique_ptr<TXsbSimpleDOM> FDocxSettings;
  std::unique_ptr<TXsbSimpleDOM> FDocxTheme;
  std::unique_ptr<TDocxPart> FDocxStyles;
  std::unique_ptr<TDocxPart> FDocxNumbering;
  TKDNDOP *FDOP;
  TKDNNumberings *FNumberings;
  TKDNHyperlinks *FHyperlinks;
  TKDNPictures *FPictures;
  std::unique_ptr<TOPC_DOCX> FOPC;
  TOPCItem *FOPCDoc = nullptr;
  TOPCItem *FCurrOPCItem = nullptr;
};

}  // namespace kdn
