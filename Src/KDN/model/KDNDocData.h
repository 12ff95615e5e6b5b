#pragma once
// The per-document context that every paragraph list and run list of one document shares, and the
// two flat records the layout works from: the resolved font of a run (render font) and the
// resolved measures of a paragraph.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/KDNModelStore.h"
#include "model/KDNPropText.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNDOP;
class TKDNTAP;
class TKDNPAP;
class TKDNCHP;
class TKDNSEP;
class TKDNCHPX;
class TKDNPAPX;
class TKDNStyle;
class TKDNStyles;
class TKDNNumberings;
class TKDNPictures;
class TKDNShapeTypes;
class TKDNErrorManager;
class TKDNHyperlinks;
class TKDNBookmarks;
class TKDNDocPropBorder;
class TKDNDocPropBordersView;
class TKDNRevisionData;

enum TKDNChpUnderline : uint8_t;
enum TKDNChpSubSuperscript : uint8_t;
enum TKDNPapTextAlign : uint8_t;
enum TKDNPAPLineSpacingType : uint8_t;

// A handler that every run list of a document takes a copy of: a copy shares the one stored
// callable (which is never changed in place) instead of copying it, so that a list holds a
// pointer where a whole callable would be.
class TKDNSharedNotifyEvent {
 public:
  using TEvent = std::function<void(TObject *Sender)>;
  TKDNSharedNotifyEvent() = default;
  TKDNSharedNotifyEvent(std::nullptr_t) {}
  TKDNSharedNotifyEvent &operator=(TEvent AValue) {
    FEvent = AValue ? std::make_shared<const TEvent>(std::move(AValue)) : nullptr;
    return *this;
  }
  TKDNSharedNotifyEvent &operator=(std::nullptr_t) {
    FEvent.reset();
    return *this;
  }
  explicit operator bool() const { return FEvent != nullptr; }
  void operator()(TObject *ASender) const { (*FEvent)(ASender); }
  TEvent Get() const { return FEvent ? *FEvent : TEvent(); }

 private:
  std::shared_ptr<const TEvent> FEvent;
};

// The kind of a (sub-)document.
enum TKDNLogDocType : uint8_t { aldtMain, aldtTextBox, aldtHeader, aldtFooter, aldtFootnotes, aldtEndnotes };

// The document-wide masters, stores and settings that code deep inside a paragraph needs. One per
// top-level document; sub-documents share it. Only the two pending-format records are owned.
class TKDNRootData : public TObject {
 public:
  Integer FPPIX = 0;
  Integer FPPIY = 0;
  TKDNDOP *FDOP = nullptr;
  TKDNTAP *FMasterTAP = nullptr;
  TKDNPAP *FMasterPAP = nullptr;
  TKDNCHP *FMasterCHP = nullptr;
  TKDNSEP *FMasterSEP = nullptr;
  // Pending character format for text appended as plain text (used when it holds a property).
  std::unique_ptr<TKDNCHPX> FTempCHPX;
  // Pending paragraph format for paragraphs the paragraph list creates (used when it holds one).
  std::unique_ptr<TKDNPAPX> FTempPAPX;
  TKDNErrorManager *FErrors = nullptr;
  TKDNHyperlinks *FHyperlinks = nullptr;
  TKDNNumberings *FNumberings = nullptr;
  TKDNBookmarks *FBookmarks = nullptr;
  TKDNStyles *FStyles = nullptr;
  TKDNPictures *FPictures = nullptr;
  TKDNShapeTypes *FShapeTypes = nullptr;
  bool FInheritCHPX = true;
  // Copied by every new run list into its delete event.
  TKDNSharedNotifyEvent FDeleteCREvent;

  TKDNRootData(TKDNTAP *AMasterTAP, TKDNPAP *AMasterPAP, TKDNCHP *AMasterCHP, TKDNSEP *AMasterSEP,
               TKDNHyperlinks *AHyperlinks, TKDNNumberings *ANumberings, TKDNBookmarks *ABookmarks, TKDNStyles *AStyles,
               TKDNPictures *APictures, TKDNShapeTypes *AShapeTypes, TKDNErrorManager *AErrors);
  ~TKDNRootData() override;
  TKDNRootData(const TKDNRootData &) = delete;
  TKDNRootData &operator=(const TKDNRootData &) = delete;
};

// The size of the smaller capitals of small capitals, as a share of the font's size.
inline constexpr double KDNSmallCapsScale = 0.8;
// A stretch of text as small capitals show it: in capitals, and whether at the smaller size.
struct TKDNCapsPart {
  String Text;
  bool Small = false;
};
// AText as small capitals show it, in text order: each stretch of lower-case letters in capitals at
// the smaller size, each stretch of anything else (capitals, digits, spaces, signs) at full size.
std::vector<TKDNCapsPart> KDNSmallCapsParts(const String &AText);

// The resolved font of a run as layout and the graphics device use it.
class TKDNFontData : public TObject {
 public:
  // Shared with the character record it comes from: a run's font record does not copy the name.
  TKDNPropText FName;
  double FSize = 12.0;
  Integer FRotation = 0;
  bool FBold = false;
  bool FItalic = false;
  TKDNChpUnderline FUnderline{};
  Cardinal FULColor = 0;
  double FULPos = 0.0;
  double FULSize = 0.0;
  Byte FCharSet = 0;
  bool FStrikeOut = false;
  // Hidden text: kept in the document and in its plain text, neither shown nor given room on a page.
  bool FHidden = false;
  // Two strike lines instead of one; set with or without FStrikeOut.
  bool FDoubleStrike = false;
  // Text shown in capitals; small capitals show the lower-case letters as capitals at
  // KDNSmallCapsScale of the size, the rest at the full size (the device does, KDNSmallCapsParts).
  bool FAllCaps = false;
  bool FSmallCaps = false;
  // Vertical offset of the text in points, positive downwards: sub- or superscript's, less the
  // run's raised position.
  double FSubSuperOffs = 0.0;
  // Points the run's baseline is raised (negative: lowered), as the character properties say.
  double FPosition = 0.0;
  bool FSuperscript = false;
  TKDNChpSubSuperscript FSubSuperscript{};
  Cardinal FColor = 0;
  Cardinal FFillColor = 0;
  Cardinal FHighlightColor = 0;
  TKDNDocPropBorder *FBorder = nullptr;   // not owned
  TKDNRevisionData *FRevision = nullptr;  // not owned
  // The document (its master character record) whose font table says of what kind (serif, sans,
  // fixed) a font that is not installed is, so that the face stood in for it is its own document's.
  const void *FKindOwner = nullptr;  // not owned

  TKDNFontData();
  ~TKDNFontData() override;

  void Clear();
  // Copies everything but the revision reference (and the unused superscript flag).
  void Assign(const TKDNFontData *AFontData);
  // Black for the automatic colour.
  Cardinal GetVisibleColor() const;
  // AText as this font hands it to the device: in capitals for capitals; for small capitals as it
  // is, the device telling the letters it shows smaller by their case. A tab character inside the
  // text stands as a space.
  String ShownText(const String &AText) const;
  // Small capitals without capitals: what the device shows through KDNSmallCapsParts.
  bool ShowsSmallCaps() const { return FSmallCaps && !FAllCaps; }

  const String &Name() const { return FName; }
  void SetName(const String &AValue) { FName = AValue; }
  double Size() const { return FSize; }
  void SetSize(double AValue) { FSize = AValue; }
  Integer Rotation() const { return FRotation; }
  void SetRotation(Integer AValue) { FRotation = AValue; }
  bool Bold() const { return FBold; }
  void SetBold(bool AValue) { FBold = AValue; }
  bool Italic() const { return FItalic; }
  void SetItalic(bool AValue) { FItalic = AValue; }
  TKDNChpUnderline Underline() const { return FUnderline; }
  void SetUnderline(TKDNChpUnderline AValue) { FUnderline = AValue; }
  Cardinal ULColor() const { return FULColor; }
  void SetULColor(Cardinal AValue) { FULColor = AValue; }
  double UnderlinePos() const { return FULPos; }
  void SetUnderlinePos(double AValue) { FULPos = AValue; }
  double UnderlineSize() const { return FULSize; }
  void SetUnderlineSize(double AValue) { FULSize = AValue; }
  Byte CharSet() const { return FCharSet; }
  void SetCharSet(Byte AValue) { FCharSet = AValue; }
  bool StrikeOut() const { return FStrikeOut; }
  void SetStrikeOut(bool AValue) { FStrikeOut = AValue; }
  bool DoubleStrike() const { return FDoubleStrike; }
  void SetDoubleStrike(bool AValue) { FDoubleStrike = AValue; }
  double SubsSuperOffs() const { return FSubSuperOffs; }
  void SetSubsSuperOffs(double AValue) { FSubSuperOffs = AValue; }
  TKDNChpSubSuperscript SubSuperscript() const { return FSubSuperscript; }
  void SetSubSuperscript(TKDNChpSubSuperscript AValue) { FSubSuperscript = AValue; }
  Cardinal Color() const { return FColor; }
  void SetColor(Cardinal AValue) { FColor = AValue; }
  Cardinal VisibleColor() const { return GetVisibleColor(); }
  Cardinal FillColor() const { return FFillColor; }
  void SetFillColor(Cardinal AValue) { FFillColor = AValue; }
  Cardinal HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(Cardinal AValue) { FHighlightColor = AValue; }
  TKDNDocPropBorder *Border() const { return FBorder; }
  void SetBorder(TKDNDocPropBorder *AValue) { FBorder = AValue; }
  TKDNRevisionData *Revision() const { return FRevision; }
  void SetRevision(TKDNRevisionData *AValue) { FRevision = AValue; }

 protected:
  // The size before the sub/superscript reduction while FSize holds a reduced size, else 0; lets
  // every Apply leave the reduction applied exactly once however many records were merged.
  double FUnreducedSize = 0.0;
};

// The render font filled from the master record, a style chain and property lists.
class TKDNFontDataDoc : public TKDNFontData {
 public:
  // A full record: everything it holds, baseline text, no border or revision.
  void Apply(const TKDNCHP *ACHP);
  // The BasedOn chain (root first), then the style's own character properties.
  void Apply(const TKDNStyle *AStyle);
  // The list's character style, then every property the list holds; then the sub/superscript
  // reduction of the merged result.
  void Apply(const TKDNCHPX *ACHPX);
  // Last, for the text of a run: a right-to-left run, or one holding a letter of a complex script
  // (Hebrew, Arabic, Thai, Devanagari...), is set in the complex-script size, bold and italic that
  // the records applied give, the Latin ones standing for those none gives.
  void ApplyScript(StringView AText);
  // Whether text of these records is set in the complex-script values.
  bool ComplexScript(StringView AText) const;
  // What a run's text asks of ApplyScript, to be kept with the run and given back as a letter of
  // its kind: 1 complex script, 2 East-Asian letters only (with spaces, digits and punctuation),
  // else 0.
  int8_t TextScript(StringView AText) const;
  // The complex-script size (before a sub- or superscript's reduction), bold and italic the
  // records applied give, the Latin ones where none does.
  double SizeCs() const { return FSizeCs ? *FSizeCs : FUnreducedSize > 0 ? FUnreducedSize : FSize; }
  bool BoldCs() const { return FBoldCs.value_or(FBold); }
  // The faces named for complex-script and East-Asian text, nullptr where none is.
  const String *NameCs() const { return FNameCs.empty() ? nullptr : &FNameCs.Get(); }
  const String *NameEastAsia() const { return FNameEastAsia.empty() ? nullptr : &FNameEastAsia.Get(); }
  bool ItalicCs() const { return FItalicCs.value_or(FItalic); }

 private:
  void ApplyStyleChain(const TKDNStyle *AStyle, int ADepth);
  void ApplyList(const TKDNCHPX *ACHPX, int ADepth);
  void ApplySubSuperscript();
  // The sub/superscript reduction of this record applied to a size (and its unreduced size, 0
  // for none): the size, the unreduced size and the offset it gives.
  void SubSuperscriptOf(double &ASize, double &AUnreducedSize, double &AOffs) const;
  bool ScriptChanges() const;

  // The run's direction and the complex-script values as the records applied give them; none
  // given: the Latin ones stand.
  bool FRTL = false;
  std::optional<double> FSizeCs;
  std::optional<bool> FBoldCs, FItalicCs;
  // The faces the records name for complex-script and East-Asian text, shared with the records as
  // the Latin name is; none named (empty): the Latin face stands.
  TKDNPropText FNameCs, FNameEastAsia;
};

// The resolved measures of a paragraph kept by its layout rows.
class TKDNParaData : public TObject {
 public:
  KDN_MODEL_STORED
  TKDNPapTextAlign FAlignment{};
  double FIndentLeft = 0.0;
  double FIndentRight = 0.0;
  double FIndentFirstLine = 0.0;
  double FIndentHanging = 0.0;
  double FLineSpacing = 0.0;
  TKDNPAPLineSpacingType FLineSpacingType{};
  double FSpaceBefore = 0.0;
  double FSpaceAfter = 0.0;
  // Four references into property lists; never creates or frees a side.
  std::unique_ptr<TKDNDocPropBordersView> FBorders;
  Cardinal FColor = 0;

  TKDNParaData();
  ~TKDNParaData() override;
  TKDNParaData(const TKDNParaData &) = delete;
  TKDNParaData &operator=(const TKDNParaData &) = delete;

  void Reset(const TKDNPAP *APAP);
  void Apply(const TKDNStyle *AStyle);
  void Apply(const TKDNPAPX *APAPX);
  // White for no colour.
  Cardinal GetVisibleColor() const;
  bool HasBorders() const;
  double MargLeft() const;
  double MargRight() const;
  double MargHoriz() const { return MargLeft() + MargRight(); }

 private:
  void ApplyStyleChain(const TKDNStyle *AStyle, int ADepth);
  void ApplyList(const TKDNPAPX *APAPX, int ADepth);
};

// The font of line numbers: Helvetica 8 pt.
TKDNFontData *G_FontDataLineNum();

}  // namespace kdn
