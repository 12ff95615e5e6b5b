#pragma once
// The content part of an OpenDocument text package: its bytes and the automatic paragraph and
// text styles declared in it, with the properties the ODT reader uses held as typed values; and
// the package's styles part ("styles.xml", when there is one): its list styles, page layouts and
// master pages, whose headers and footers the reader reads from its bytes. Text is UTF-8, as in
// the parts.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TPruvZipArchiveIntf;
class TXsbXMLAttributeList;

// One named, typed property taken from an XML attribute.
class TKDNXmlProp : public TObject {
 public:
  explicit TKDNXmlProp(std::string_view AQName) : FQName(AQName) {}
  virtual void Assign(std::string_view AValue) = 0;

  std::string FQName;
  bool FAssigned = false;
};

class TKDNXmlPropString : public TKDNXmlProp {
 public:
  using TKDNXmlProp::TKDNXmlProp;
  void Assign(std::string_view AValue) override;
  std::string FValue;
};

class TKDNXmlPropFloat : public TKDNXmlProp {
 public:
  using TKDNXmlProp::TKDNXmlProp;
  // A number with '.' as decimal separator; 0 when it is none.
  void Assign(std::string_view AValue) override;
  double FValue = 0;
};

class TKDNXmlPropInteger : public TKDNXmlProp {
 public:
  using TKDNXmlProp::TKDNXmlProp;
  // A decimal integer; 0 when it is none.
  void Assign(std::string_view AValue) override;
  int32_t FValue = 0;
};

class TKDNXmlPropColor : public TKDNXmlPropInteger {
 public:
  using TKDNXmlPropInteger::TKDNXmlPropInteger;
  // "#RRGGBB" gives $RRGGBB, other text is read as a decimal number; 0 when it does not parse.
  void Assign(std::string_view AValue) override;
};

class TKDNXmlPropSize : public TKDNXmlPropFloat {
 public:
  using TKDNXmlPropFloat::TKDNXmlPropFloat;
  // A signed length in points: cm, mm, in, pt, pc and px are converted, a bare number is taken as
  // points; any other unit (a percentage, a font-relative size) gives 0, which means "not set".
  void Assign(std::string_view AValue) override;
};

// For each custom shape of APart ("draw:custom-shape", in the order their start tags stand),
// whether its geometry draws its text along a path ("draw:text-path" true: WordArt). The text of
// a shape comes before its geometry, so a reader walking the part needs this before the text.
std::vector<bool> KDNOdfTextPathShapes(TMemoryStream *APart);

// A length of an ODF attribute in points (see TKDNXmlPropSize::Assign).
double KDNOdfLengthToPt(std::string_view AValue);
// The first family of a font family list ("'Liberation Serif', serif" gives Liberation Serif).
std::string KDNOdfFontFamily(std::string_view AValue);

// The properties of one style, in the order they were added.
class TKDNXmlProps : public TKDNObjectList<TKDNXmlProp> {
 public:
  void AddString(std::string_view AQName) { Add(std::make_unique<TKDNXmlPropString>(AQName)); }
  void AddFloat(std::string_view AQName) { Add(std::make_unique<TKDNXmlPropFloat>(AQName)); }
  void AddInteger(std::string_view AQName) { Add(std::make_unique<TKDNXmlPropInteger>(AQName)); }
  void AddSize(std::string_view AQName) { Add(std::make_unique<TKDNXmlPropSize>(AQName)); }
  void AddColor(std::string_view AQName) { Add(std::make_unique<TKDNXmlPropColor>(AQName)); }
  // The first property of exactly that name, else nil.
  TKDNXmlProp *Find(std::string_view AQName) const;
  // Every attribute whose name is a property's gives that property its value; others are ignored.
  void Assign(const TXsbXMLAttributeList &AAttrs);
  // The value when the property of that name is of that kind (or derived from it), else empty or 0.
  std::string GetString(std::string_view AQName) const;
  double GetFloat(std::string_view AQName) const;
  int32_t GetInteger(std::string_view AQName) const;
  double GetSize(std::string_view AQName) const;
  int32_t GetColor(std::string_view AQName) const;
};

class TKDNAttributes : public TObject {
 public:
  TKDNAttributes() : FProps(std::make_unique<TKDNXmlProps>()) {}
  virtual std::string GetName() const = 0;

  std::unique_ptr<TKDNXmlProps> FProps;
};

// A text style, or the text properties of a paragraph style: name, font name (a font face's, or
// the family written out), size, colour, weight and place above or below the line.
class TKDNAutoTextStyle : public TKDNAttributes {
 public:
  TKDNAutoTextStyle();
  std::string GetName() const override { return FProps->GetString("style:name"); }
  std::string GetFontName() const { return FProps->GetString("style:font-name"); }
  std::string GetFontFamily() const { return FProps->GetString("fo:font-family"); }
  double GetFontSize() const { return FProps->GetSize("fo:font-size"); }
  int32_t GetFontColor() const { return FProps->GetColor("fo:color"); }
  // The numeric weight: "normal" 400, "bold" 700, "100" to "900" as written; 0 when not set.
  int32_t GetFontWeight() const;
  // Raised (1) or lowered (-1) text by "style:text-position" ("super 58%", "-33% 58%"); 0 on the
  // line or not set.
  int GetTextPosition() const;
};

// A paragraph style: name, margins, inner spacing, first-line indent, background, and the list
// style, parent style and master page it names; and the text properties it gives its text.
class TKDNAutoParaStyle : public TKDNAttributes {
 public:
  TKDNAutoParaStyle();
  std::unique_ptr<TKDNAutoTextStyle> FText;
  std::string GetName() const override { return FProps->GetString("style:name"); }
  std::string GetParentName() const { return FProps->GetString("style:parent-style-name"); }
  std::string GetListStyleName() const { return FProps->GetString("style:list-style-name"); }
  std::string GetMasterPageName() const { return FProps->GetString("style:master-page-name"); }
  // The number the page this paragraph starts takes ("auto", or empty: it counts on).
  std::string GetPageNumber() const { return FProps->GetString("style:page-number"); }
  double GetMargTop() const { return FProps->GetSize("fo:margin-top"); }
  double GetMargLeft() const { return FProps->GetSize("fo:margin-left"); }
  double GetMargRight() const { return FProps->GetSize("fo:margin-right"); }
  double GetMargBottom() const { return FProps->GetSize("fo:margin-bottom"); }
  double GetPaddingTop() const { return FProps->GetSize("fo:padding-top"); }
  double GetPaddingLeft() const { return FProps->GetSize("fo:padding-left"); }
  double GetPaddingRight() const { return FProps->GetSize("fo:padding-right"); }
  double GetPaddingBottom() const { return FProps->GetSize("fo:padding-bottom"); }
  double GetIndent() const { return FProps->GetSize("fo:text-indent"); }
  int32_t GetColor() const { return FProps->GetColor("fo:background-color"); }
};

// A graphic style (of frames): its name, the style it derives from, and the properties of its
// frames' wrap, place, border, inner spacing and fill as written (empty when not set here).
class TKDNAutoGraphicStyle : public TKDNAttributes {
 public:
  TKDNAutoGraphicStyle();
  std::string GetName() const override { return FProps->GetString("style:name"); }
  std::string GetParentName() const { return FProps->GetString("style:parent-style-name"); }
  // One of the properties listed in the constructor; empty when it is not set.
  std::string Get(std::string_view AQName) const { return FProps->GetString(AQName); }
};

// A table cell's style: its name and the direction its text runs in ("bt-lr" upwards, "tb-rl"
// downwards, "lr-tb" across): the extension's "loext:writing-mode", which names upwards, says
// more than "style:writing-mode".
class TKDNAutoCellStyle : public TKDNAttributes {
 public:
  TKDNAutoCellStyle();
  std::string GetName() const override { return FProps->GetString("style:name"); }
  std::string GetWritingMode() const {
    std::string mode = FProps->GetString("loext:writing-mode");
    return mode.empty() ? FProps->GetString("style:writing-mode") : mode;
  }
};

// A table's style: its name, the master page and page number a table of it starts a page with,
// as a paragraph style's, and where it stands across its area ("left", "center", "right",
// "margins", ...).
class TKDNAutoTableStyle : public TKDNAttributes {
 public:
  TKDNAutoTableStyle();
  std::string GetName() const override { return FProps->GetString("style:name"); }
  std::string GetMasterPageName() const { return FProps->GetString("style:master-page-name"); }
  std::string GetPageNumber() const { return FProps->GetString("style:page-number"); }
  std::string GetAlign() const { return FProps->GetString("table:align"); }
};

// A table row's style: its name, and whether its row is kept on one page ("fo:keep-together"
// "always").
class TKDNAutoRowStyle : public TKDNAttributes {
 public:
  TKDNAutoRowStyle();
  std::string GetName() const override { return FProps->GetString("style:name"); }
  bool GetKeepTogether() const { return FProps->GetString("fo:keep-together") == "always"; }
};

// Styles by name, compared without regard to case; the first of equal names is the one found.
class TKDNValues : public TObject {
 public:
  // The style takes the attributes (which name it), then is filed under its name.
  TKDNAttributes *Add(std::unique_ptr<TKDNAttributes> AAttributes, const TXsbXMLAttributeList &AAttrs);
  TKDNAttributes *Find(std::string_view AName) const;
  bool Empty() const { return FItems.Count() == 0; }
  TKDNAttributes *Last() const { return Empty() ? nullptr : FItems.Last(); }
  int Count() const { return FItems.Count(); }

 private:
  TKDNObjectList<TKDNAttributes> FItems;
  std::unordered_map<std::string, TKDNAttributes *> FIndex;
};

// One level of a list style (a number, bullet or picture level of "text:list-style").
struct TKDNOdtListLevel {
  bool Bullet = false;
  // "1", "a", "A", "i", "I" as style:num-format writes them; empty: no number of its own.
  std::string Format = "1";
  std::string Prefix, Suffix;
  std::string BulletChar;
  int32_t Start = 1;
  // How many levels' numbers the label shows (3 gives "1.2.3").
  int32_t DisplayLevels = 1;
  // What follows the label: 0 a tab, 1 a blank, 2 nothing.
  int32_t Follow = 0;
  // The text's left indent and the first line's indent relative to it, in points.
  double IndentLeft = 0;
  double IndentFirst = 0;
};

// A list style ("text:list-style"): up to ten levels.
class TKDNOdtListStyle : public TObject {
 public:
  static constexpr int kLevels = 10;
  std::string FName;
  TKDNOdtListLevel FLevels[kLevels];
  bool FDefined[kLevels] = {};
};

// A border as "fo:border" writes it ("0.74pt solid #000000"): its width in points, its style
// word ("solid", "double", ...) and its colour ($RRGGBB, -1 when not given). Off for "none",
// "hidden" or an empty value.
struct TKDNOdtBorder {
  bool On = false;
  double Width = 0;
  std::string Style;
  int32_t Color = -1;
};
TKDNOdtBorder KDNOdfBorder(std::string_view AValue);

// A page layout's page (lengths in points; 0 when not given) and its header and footer room.
struct TKDNOdtPageLayout {
  double Width = 0, Height = 0;
  double MargLeft = 0, MargRight = 0, MargTop = 0, MargBottom = 0;
  // The page's borders and the room between each and the text (left, top, right, bottom).
  TKDNOdtBorder Borders[4];
  double Padding[4] = {};
  // How page numbers show ("1", "i", "I", "a", "A"; empty when not given), and whether left and
  // right pages mirror each other's margins.
  std::string NumFormat;
  bool Mirrored = false;
  // The least height of the header (footer) and its distance from the body.
  double HeaderHeight = 0, HeaderSpacing = 0;
  double FooterHeight = 0, FooterSpacing = 0;
};

// A master page: its layout, the master page of the pages after its first (empty: its own), and
// which of its headers and footers it shows.
struct TKDNOdtMasterPage {
  std::string Name;
  std::string Layout;
  std::string Next;
  bool Header = false, HeaderLeft = false, HeaderFirst = false;
  bool Footer = false, FooterLeft = false, FooterFirst = false;
};

// The styles one part declares: paragraph, text, graphic, table, row and cell styles, list styles, page
// layouts and master pages.
class TKDNOdtStyles : public TObject {
 public:
  TKDNOdtStyles();
  ~TKDNOdtStyles() override;
  TKDNOdtStyles(const TKDNOdtStyles &) = delete;
  TKDNOdtStyles &operator=(const TKDNOdtStyles &) = delete;

  TKDNAutoParaStyle *FindParaStyle(std::string_view AName) const;
  TKDNAutoTextStyle *FindTextStyle(std::string_view AName) const;
  TKDNAutoGraphicStyle *FindGraphicStyle(std::string_view AName) const;
  TKDNAutoCellStyle *FindCellStyle(std::string_view AName) const;
  TKDNAutoTableStyle *FindTableStyle(std::string_view AName) const;
  TKDNAutoRowStyle *FindRowStyle(std::string_view AName) const;
  // The first list style of that name (names compare exactly), else nil.
  TKDNOdtListStyle *FindListStyle(std::string_view AName) const;
  TKDNOdtListStyle *AddListStyle(std::string_view AName);
  const TKDNOdtPageLayout *FindPageLayout(std::string_view AName) const;
  const TKDNOdtMasterPage *FindMasterPage(std::string_view AName) const;
  // The font family of a declared font face; empty when no face has that name.
  std::string FindFontFamily(std::string_view AFaceName) const;

  std::unique_ptr<TKDNValues> FParaStyles;
  std::unique_ptr<TKDNValues> FTextStyles;
  std::unique_ptr<TKDNValues> FGraphicStyles;
  std::unique_ptr<TKDNValues> FCellStyles;
  std::unique_ptr<TKDNValues> FTableStyles;
  std::unique_ptr<TKDNValues> FRowStyles;
  TKDNObjectList<TKDNOdtListStyle> FListStyles;
  std::unordered_map<std::string, TKDNOdtListStyle *> FListIndex;
  std::unordered_map<std::string, TKDNOdtPageLayout> FPageLayouts;
  std::vector<TKDNOdtMasterPage> FMasterPages;
  // The first master page of each name, by name.
  std::unordered_map<std::string, size_t> FMasterIndex;
  // The default style of paragraphs (nil when the part declares none).
  std::unique_ptr<TKDNAutoParaStyle> FDefaultPara;
  // Font faces by name: their first font family, unquoted.
  std::unordered_map<std::string, std::string> FFontFaces;
};

// The master page a page that names AName shows: the one of that name, else the usual one
// ("Standard"), else the first; nil when the part has none.
const TKDNOdtMasterPage *KDNOdtResolveMaster(const TKDNOdtStyles *AStyles, std::string_view AName);

// The document's properties as the package's "meta.xml" gives them (UTF-8; empty when not given).
struct TKDNOdtMeta {
  std::string Title, Subject, Description, InitialCreator, Creator, Keywords, EditingCycles;
  std::string CreationDate, Date, PrintDate, Template;
};

class TKDNODT : public TObject {
 public:
  TKDNODT();
  ~TKDNODT() override;
  TKDNODT(const TKDNODT &) = delete;
  TKDNODT &operator=(const TKDNODT &) = delete;

  // Opens the package (any archive open before is freed). AStream is not owned and must stay
  // open while the content is read.
  void OpenRead(TStream *AStream, bool AUseAlternateZip);
  // Reads "content.xml": its bytes and its automatic styles. Raises "Can not open file.
  // content.xml is missing" without that part, and a clear error when the part is not XML
  // (an encrypted or damaged package).
  void ReadContent();
  TKDNAutoTextStyle *FindTextStyle(std::string_view AName) const;
  TKDNAutoParaStyle *FindParaStyle(std::string_view AName) const;
  // Reads "styles.xml" when the package has one that can be read; a damaged or missing styles
  // part leaves the document without its named styles, page setup and headers, not unread.
  void ReadStyles();
  // Reads "meta.xml" when the package has one; a damaged or missing part gives no properties
  // (what was read before the damage stays).
  void ReadMeta();
  const TKDNOdtMeta &Meta() const { return FMeta; }

  // The bytes of "content.xml", as read.
  TMemoryStream *Content() const { return FContent.get(); }
  // The bytes of "styles.xml" (empty when there is none).
  TMemoryStream *StylesPart() const { return FStylesPart.get(); }
  // The part has a body text element ("office:document-content/office:body/office:text").
  bool HasText() const { return FHasText; }
  TKDNValues *ParaStyles() const { return FContentStyles->FParaStyles.get(); }
  TKDNValues *TextStyles() const { return FContentStyles->FTextStyles.get(); }
  // The automatic styles of the content part, and the styles of the styles part.
  TKDNOdtStyles *ContentStyles() const { return FContentStyles.get(); }
  TKDNOdtStyles *SharedStyles() const { return FSharedStyles.get(); }

 private:
  void DoContent();

  std::unique_ptr<TPruvZipArchiveIntf> FZIP;
  std::unique_ptr<TMemoryStream> FContent;
  std::unique_ptr<TMemoryStream> FStylesPart;
  bool FHasText = false;
  std::unique_ptr<TKDNOdtStyles> FContentStyles;
  std::unique_ptr<TKDNOdtStyles> FSharedStyles;
  TKDNOdtMeta FMeta;
};

}  // namespace kdn
