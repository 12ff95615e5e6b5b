#pragma once
// Stands between the DOCX package and the two conversions. On load it opens the package, parses
// the main document, styles and numbering, stores the pictures in the document's picture store,
// reads the few settings the library keeps, keeps theme and document properties as simple DOMs
// and collects the external hyperlinks; headers, footers, notes and comments are parsed when the
// reader asks. On save it writes the parts built from templates (properties, settings, theme),
// hands out empty part documents, writes each when filled and closes the package.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docx/KDNDocxParts.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNDOP;
class TKDNErrorManager;
class TKDNNumberings;
class TKDNHyperlinks;
class TKDNHyperlink;
class TKDNPictures;
class TKDNPicture;
class TKDNDocumentProperties;
struct TKDNPackagePart;
class TOPC_DOCX;
class TOPCItem;
class TStream;
class TStringList;
class TXsbSimpleDOM;
class TXsbPErrors;

struct TKDNKeptDrawing;

// The relationship ids that the attributes of a kept drawing's XML name (attributes of a prefix
// that AXml or ANamespaces declares for the relationships namespace), each once, in order.
std::vector<std::string> KeptRelationshipIds(const std::string &AXml, const std::string &ANamespaces);
// AXml with each relationship id of such an attribute replaced as AIds maps it (ids not in the
// map stay).
std::string MapKeptRelationshipIds(const std::string &AXml, const std::string &ANamespaces,
                                   const std::vector<std::pair<std::string, std::string>> &AIds);

// The relationship ids a diagram's data part names by its relId attributes, each once.
std::vector<std::string> KeptDataRelIds(const std::string &AData);

// Where the fragment (the place in the target) of link address AAddress begins: its '#', npos for
// none. A package's link names its target by a relationship and the place in it apart.
size_t DocxLinkFragment(const String &AAddress);

class TDocxManager : public TObject {
 public:
  // Keeps the editor's stores; none is owned.
  TDocxManager(TKDNDOP *ADOP, TKDNNumberings *ANumberings, TKDNHyperlinks *AHyperlinks, TKDNPictures *APictures);
  ~TDocxManager() override;

  void Clear();

  // ---- Loading
  void LoadFromFile(const String &AFilename);
  void LoadFromStream(TStream *AStream);
  // The parts of the package read that the model does not hold and a save carries through
  // unchanged (custom properties, custom XML data, the glossary document, the font table, web
  // settings, people, the thumbnail), each with the parts it relates to.
  void CollectPackageParts(std::vector<TKDNPackagePart> &AParts);
  // The parts that relationships AIds of the part being read (the header or footer being converted,
  // else the main document) name, each with the parts it relates to: what a kept drawing needs.
  void CollectRelated(const std::vector<String> &AIds, std::vector<TKDNPackagePart> &AParts);
  // The header (footer) part the main document's relationship ArId names, which becomes the
  // package's current item; nullptr when there is none. The caller owns the result.
  std::unique_ptr<TDocxPartHolder> ReadHeader(const String &ArId);
  std::unique_ptr<TDocxPartHolder> ReadFooter(const String &ArId);
  std::unique_ptr<TDocxPartHolder> ReadFootnotes();
  std::unique_ptr<TDocxPartHolder> ReadEndnotes();
  std::unique_ptr<TDocxPartHolder> ReadComments();
  // What the extended comments part says of each comment, by the comment's id: whether it is
  // resolved and which comment it answers. The part keys both to the id of the comment's last
  // paragraph in the comments part. Empty without the part.
  struct TCommentState {
    bool Done = false;
    std::optional<int32_t> Parent;  // the id of the comment answered
  };
  std::map<int32_t, TCommentState> ReadCommentStates();
  // The target of relationship ArId of the current item, or of the main document while there is
  // none; empty when absent.
  String FindPictTargetByRId(const String &ArId) const;
  // The name of the part (without a leading "/") that the main document's relationship ArId names;
  // empty when there is none.
  String MainPartNameOf(const String &ArId) const;
  void SaveCurrOPCItem();
  void ClearCurrOPCItem() { FCurrOPCItem = nullptr; }

  // ---- Saving, in this order
  void BeginSaveToStream(TStream *AStream);
  // A new main document part whose root declares the nine namespaces of a document.
  std::unique_ptr<TDocxPartHolder> CreateDocument();
  std::unique_ptr<TDocxPartHolder> CreateHeaderFooter(bool AIsHeader, int AIndex, TOPCItem *&AItem);
  std::unique_ptr<TDocxPartHolder> CreateFootnotes();
  std::unique_ptr<TDocxPartHolder> CreateEndnotes();
  std::unique_ptr<TDocxPartHolder> CreateComments();
  void CreateStyles();
  void CreateNumbering();
  void WriteHeaderFooter(TDocxPartHolder *ADocument, TOPCItem *AItem, bool AIsHeader);
  void WriteFootnotes(TDocxPartHolder *ADocument);
  void WriteEndnotes(TDocxPartHolder *ADocument);
  void WriteComments(TDocxPartHolder *ADocument);
  // The comments' states and threads: for each comment, in the order written, the id given to
  // its last paragraph, whether it is resolved, and the index of the comment it answers (-1 for
  // none).
  struct TCommentEx {
    int32_t ParaId = 0;
    bool Done = false;
    int Parent = -1;
  };
  void WriteCommentsExtended(const std::vector<TCommentEx> &AComments);
  void WriteMainDocument();
  void WriteStyles();
  void WriteNumbering();
  // The carried parts, after the document's own: a part of the same name the writer made wins.
  void WritePackageParts(const std::vector<TKDNPackagePart> &AParts);
  // Part names a save must leave to the parts of kept drawings: the writer's own pictures take
  // other names.
  void ReserveNames(const std::vector<String> &ANames);
  // The parts a kept drawing relates to, related from the part being written (a header or footer
  // while one is made, else the main document); the result is the drawing's XML naming the
  // relationships as this package numbers them; AHeld: ids the drawing read and the ids the save
  // gave what the model holds of it (its picture).
  std::string WriteKept(const TKDNKeptDrawing &AKept, std::vector<std::pair<std::string, std::string>> AHeld = {});
  // Closes the package: content types, relationship parts and the archive.
  void CommitSaveToStream();

  // The relationship id of an object the schema classes write: a picture's image relationship;
  // anything else raises "Unknown object in WriteRel".
  std::string WriteRel(TObject *AObject);
  String WriteImage(TKDNPicture *APicture);
  // The relationship id of link ALink (an address outside the document) in the part being written
  // (a header, footer, notes or comments part while one is made, else the main document): a link
  // names its target through its own part's relationships. One relationship per link and part.
  String LinkRelId(TKDNHyperlink *ALink);
  // The same for an address a graphic links to (a picture one clicks): one relationship per
  // address and part.
  String UrlRelId(const String &AUrl);
  // The id of the relationship of the part being written to a picture outside the package (a
  // linked picture), made once per part and address.
  String LinkedImageRelId(const String &AUrl);

  // What the conversions read and fill.
  TDocxPartHolder *DocxDocument() const { return FDocxDocument.get(); }
  TDocxPartHolder *DocxStyles() const { return FDocxStyles.get(); }
  TDocxPartHolder *DocxNumbering() const { return FDocxNumbering.get(); }
  TXsbSimpleDOM *DocPropsCore() const { return FDocPropsCore.get(); }
  TXsbSimpleDOM *DocPropsApp() const { return FDocPropsApp.get(); }
  TXsbSimpleDOM *DocxSettings() const { return FDocxSettings.get(); }
  // The Latin typefaces of the theme's font scheme, when the package has a theme part (each absent
  // where the theme does not name it).
  struct TThemeFonts {
    std::optional<std::string> Major, Minor;
  };
  const TThemeFonts *ThemeFonts() const { return FThemeFonts ? &*FThemeFonts : nullptr; }
  TOPC_DOCX *OPC() const { return FOPC.get(); }
  TOPCItem *CurrOPCItem() const { return FCurrOPCItem; }

  // Optional: damage the reader recovers from (a part not matching its CRC-32, a missing part, a
  // part cut short, elements nested too deep) is recorded here as a warning naming the part;
  // without it a part not matching its CRC-32 is refused.
  TKDNErrorManager *FErrors = nullptr;
  // Optional: schema messages and skipped pictures are appended here.
  TStringList *FErrorList = nullptr;
  // Optional, set by the writer: the document properties written into the property parts.
  TKDNDocumentProperties *FDocumentProps = nullptr;
  // Even pages have headers and footers of their own (read from the settings, or set by the writer).
  bool FEvenHeaders = false;
  bool FTrackRevisions = false;
  // Reading: the theme part as read (empty when there is none, or one relating other parts);
  // saving: the theme part to write in place of the default one, when not empty.
  std::string FThemeXml;
  // Set for a save of a package that had no theme part: none is written either, so that the theme
  // references it holds name no faces they did not name.
  bool FNoTheme = false;
  bool FUseAltZip = true;

 private:
  void Report(const String &AMessage);
  // A warning that the part read last is damaged in the way AWhat says, once per part and way.
  void Damaged(const String &AWhat);
  TXsbErrorEvent ErrorHandler();
  std::unique_ptr<TDocxPartHolder> NewPart(TDocxPartKind AKind);
  std::unique_ptr<TDocxPartHolder> ParsePart(TDocxPartKind AKind, std::unique_ptr<TStream> AStream);
  // What the top element of part APart, just read, declared, kept with the model for a save.
  void KeepRoot(TDocxPartHolder *APart);
  static void LoadDOM(TXsbSimpleDOM &ADOM, std::unique_ptr<TStream> AStream);
  static TThemeFonts ReadThemeFonts(TStream *AStream);
  // The bytes of a picture relationship, or nullptr (reported) when it cannot be stored.
  std::unique_ptr<TStream> PictureData(TOPCItem *AItem, String &AExt);
  void AddPicture(TOPCItem *AItem);
  void AddBulletPicture(TOPCItem *AItem);
  void ReadSettings();
  void WriteDOM(TXsbSimpleDOM &ADOM, void (TOPC_DOCX::*AAdd)(TStream *));
  void PatchCore(TXsbSimpleDOM &ADOM);
  void PatchApp(TXsbSimpleDOM &ADOM);
  void WriteSettings();
  void WritePart(TDocxPartHolder *ADocument, TOPCItem *AItem, bool AWithRel);
  // A relationship to carry and the part it starts from: empty for the package, "*" for the main
  // document, else the name of a carried part (Top: the relationship is made anew, under the id it
  // had when KeepId).
  struct TCarry {
    TOPCItem *Item;
    String Owner;
    bool Top;
    bool KeepId = false;
  };
  // The parts of ATodo's relationships, breadth first, with the parts they relate to.
  void CollectParts(std::vector<TCarry> &ATodo, std::vector<TKDNPackagePart> &AParts);

  std::unique_ptr<TXsbSimpleDOM> FDocPropsCore;
  std::unique_ptr<TXsbSimpleDOM> FDocPropsApp;
  std::unique_ptr<TDocxPartHolder> FDocxDocument;
  std::unique_ptr<TXsbSimpleDOM> FDocxSettings;
  std::optional<TThemeFonts> FThemeFonts;
  std::unique_ptr<TDocxPartHolder> FDocxStyles;
  std::unique_ptr<TDocxPartHolder> FDocxNumbering;
  TKDNDOP *FDOP;
  TKDNNumberings *FNumberings;
  TKDNHyperlinks *FHyperlinks;
  TKDNPictures *FPictures;
  std::unique_ptr<TOPC_DOCX> FOPC;
  TOPCItem *FOPCDoc = nullptr;
  TOPCItem *FCurrOPCItem = nullptr;
  // The notes or comments part being made: made before its content, so that what its content
  // relates to (pictures, links) is related from it.
  TOPCItem *FPendingItem = nullptr;
  TOPCItem *FNumberingItem = nullptr;  // made by CreateNumbering, written by WriteNumbering
  // The relationship ids links were given, by the part and the link.
  std::map<std::pair<TOPCItem *, TKDNHyperlink *>, String> FLinkIds;
  std::map<std::pair<TOPCItem *, String>, String> FUrlIds;
  std::map<std::pair<TOPCItem *, String>, String> FLinkedImageIds;
  // While the main part is read, and whether it was cut short.
  bool FReadingMain = false;
  bool FMainCutShort = false;
};

}  // namespace kdn
