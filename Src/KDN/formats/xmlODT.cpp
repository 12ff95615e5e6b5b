/*
 * Reads the XML parts of an OpenDocument text package into style tables, a record of document
 * properties and a flag for body text. OpenRead comes first, since the Read methods take their
 * parts from its archive; each checks that its part starts with markup and feeds it to an event
 * reader that finds its place by element depth. Styles go into one TKDNOdtStyles for content.xml
 * and another for styles.xml, where the Find methods look them up by name. A damaged content.xml
 * ends the load with an exception, while damage in styles.xml or meta.xml is swallowed there,
 * except for a memory budget exception.
 */
#include "xmlODT.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/xsbKDNPUtils.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

bool IsXmlBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// A missing attribute and one written empty both give an empty string; where the two must differ,
// ask HasAttr first. Names are compared with their prefix, exactly as written.
std::string AttrValue(const TXsbXMLAttributeList &AAttrs, std::string_view AName) {
  for (int i = 0; i < AAttrs.Count(); ++i)
    if (AAttrs.GetAttributes(i) == AName) return AAttrs.GetValues(i);
  return {};
}

bool HasAttr(const TXsbXMLAttributeList &AAttrs, std::string_view AName) {
  for (int i = 0; i < AAttrs.Count(); ++i)
    if (AAttrs.GetAttributes(i) == AName) return true;
  return false;
}

// Walks a part's style sections (automatic styles, named styles, master pages) and files what
// it finds; in the content part it stops at the body text, which comes after them.
class TKDNODTStyleReader : public TXsbReadXML {
 public:
  // Both arguments are borrowed: the style tables and the characters behind ARoot must outlive the
  // reader. The callers here pass string literals for the root.
  TKDNODTStyleReader(TKDNOdtStyles *AStyles, std::string_view ARoot) : FStyles(AStyles), FRoot(ARoot) {}
  // Set only by an office:text directly inside office:body, so a part whose body holds another
  // kind of document leaves it false.
  bool FHasText = false;
  // Set by the first element whatever its name. A root other than FRoot still counts as a root,
  // but FInRoot then stays false and nothing is filed.
  bool FHasRoot = false;

  // Depth 1 is the root, 2 a section, 3 a style or master page, 4 and deeper their children. The
  // depth is raised before any early return because EndTag lowers it for each element, read or
  // not.
  void BeginTag() override {
    std::string_view name = QNameView();
    ++FDepth;
    if (FDepth == 1) {
      FHasRoot = true;
      FInRoot = name == FRoot;
      return;
    }
    if (!FInRoot) return;
    if (FDepth == 2) {
      FSection = name == "office:automatic-styles" || name == "office:styles" ? kStyles
                 : name == "office:master-styles"                             ? kMasters
                 : name == "office:body"                                      ? kBody
                 : name == "office:font-face-decls"                           ? kFonts
                                                                              : kOther;
      return;
    }
    if (FSection == kBody) {
      if (FDepth == 3 && name == "office:text") {
        // Automatic styles come before the body: nothing after this point is read here.
        FHasText = true;
        Abort();
      }
      return;
    }
    if (FSection == kStyles) {
      if (FDepth == 3)
        BeginStyle(name);
      else
        BeginStyleChild(name);
    } else if (FSection == kMasters) {
      BeginMaster(name);
    } else if (FSection == kFonts && FDepth == 3 && name == "style:font-face") {
      const TXsbXMLAttributeList &a = *Attributes();
      // When a face name is declared twice, the first declaration stays.
      FStyles->FFontFaces.try_emplace(AttrValue(a, "style:name"), KDNOdfFontFamily(AttrValue(a, "svg:font-family")));
    }
  }
  // The tests see the depth of the element being closed, since the count drops last. Clearing the
  // pointers at depth 3 keeps the children of the next element from writing into the previous
  // style when that element opens no record of its own, as with an unknown style family.
  void EndTag() override {
    if (FDepth == 3) {
      FStyle = nullptr;
      FPara = nullptr;
      FList = nullptr;
      FLayout = nullptr;
      FMaster = nullptr;
    }
    if (FDepth == 4) FLevel = nullptr;
    if (FDepth == 2) FSection = kOther;
    if (FDepth > 0) --FDepth;
  }

 private:
  enum TSection { kOther, kStyles, kMasters, kBody, kFonts };

  // Opens the record for a depth 3 element and notes in FPropsName which child may fill it. A
  // family not listed leaves FStyle null, so its children pass unread.
  void BeginStyle(std::string_view AName) {
    const TXsbXMLAttributeList &a = *Attributes();
    if (AName == "style:style") {
      std::string family = AttrValue(a, "style:family");
      if (family == "paragraph") {
        FStyle = FStyles->FParaStyles->Add(std::make_unique<TKDNAutoParaStyle>(), a);
        // The cast holds because Add returns the very object handed to it.
        FPara = static_cast<TKDNAutoParaStyle *>(FStyle);
        FPropsName = "style:paragraph-properties";
      } else if (family == "text") {
        FStyle = FStyles->FTextStyles->Add(std::make_unique<TKDNAutoTextStyle>(), a);
        FPropsName = "style:text-properties";
      } else if (family == "graphic") {
        FStyle = FStyles->FGraphicStyles->Add(std::make_unique<TKDNAutoGraphicStyle>(), a);
        FPropsName = "style:graphic-properties";
      } else if (family == "table") {
        FStyle = FStyles->FTableStyles->Add(std::make_unique<TKDNAutoTableStyle>(), a);
        FPropsName = "style:table-properties";
      } else if (family == "table-row") {
        FStyle = FStyles->FRowStyles->Add(std::make_unique<TKDNAutoRowStyle>(), a);
        FPropsName = "style:table-row-properties";
      } else if (family == "table-cell") {
        FStyle = FStyles->FCellStyles->Add(std::make_unique<TKDNAutoCellStyle>(), a);
        FPropsName = "style:table-cell-properties";
      }
      FPropsTaken = false;
      FTextTaken = false;
    } else if (AName == "style:default-style" && AttrValue(a, "style:family") == "paragraph" &&
               !FStyles->FDefaultPara) {
      // The default style is kept outside FParaStyles, so no lookup by name finds it. Only its
      // property children are taken, and a second default for paragraphs is ignored.
      FStyles->FDefaultPara = std::make_unique<TKDNAutoParaStyle>();
      FStyle = FPara = FStyles->FDefaultPara.get();
      FPropsName = "style:paragraph-properties";
      FPropsTaken = false;
      FTextTaken = false;
    } else if (AName == "text:list-style") {
      FList = FStyles->AddListStyle(AttrValue(a, "style:name"));
    } else if (AName == "style:page-layout") {
      std::string layout = AttrValue(a, "style:name");
      // A repeated layout name gets the record already there, so its values are written over the
      // earlier ones. This differs from the other styles, where the first of a name is the one
      // found.
      FLayout = &FStyles->FPageLayouts.try_emplace(layout).first->second;
      FLayout->Mirrored = AttrValue(a, "style:page-usage") == "mirrored";
    }
  }

  // At most one of FStyle, FList and FLayout is set at a time, since each depth 3 element opens
  // one and EndTag clears them; the branches therefore cannot take each other's children.
  void BeginStyleChild(std::string_view AName) {
    const TXsbXMLAttributeList &a = *Attributes();
    // A text style takes its style:text-properties here, because that is its FPropsName; a
    // paragraph style takes only its paragraph properties here and its text properties in the next
    // branch.
    if (FDepth == 4 && FStyle && !FPropsTaken && AName == FPropsName) {
      // Only the first such child counts, as for the first match of a path.
      FStyle->FProps->Assign(a);
      FPropsTaken = true;
    } else if (FDepth == 4 && FPara && !FTextTaken && AName == "style:text-properties") {
      // A paragraph style carries a nested text style for the look of its characters, so these
      // attributes go there and not into the paragraph's own set.
      FPara->FText->FProps->Assign(a);
      FTextTaken = true;
    } else if (FDepth == 4 && FList) {
      BeginListLevel(AName, a);
    } else if (FDepth >= 5 && FLevel) {
      // The test is for depth 5 or deeper because the label alignment element sits inside the
      // level properties, one step further down.
      if (AName == "style:list-level-properties") {
        // The older way of placing a label: the room before it and its least width.
        const double before = KDNOdfLengthToPt(AttrValue(a, "text:space-before"));
        const double width = KDNOdfLengthToPt(AttrValue(a, "text:min-label-width"));
        // In label-alignment mode the indents come from the nested alignment element, so the older
        // attributes must not set them.
        if (AttrValue(a, "text:list-level-position-and-space-mode") != "label-alignment") {
          // With 0.5in before and a least width of 0.25in this gives 36 + 18 = 54 for the left
          // indent and -18 for the first line, so the label starts at 36 pt and the text at 54 pt.
          FLevel->IndentLeft = before + width;
          FLevel->IndentFirst = -width;
        }
      } else if (AName == "style:list-level-label-alignment") {
        FLevel->IndentLeft = KDNOdfLengthToPt(AttrValue(a, "fo:margin-left"));
        FLevel->IndentFirst = KDNOdfLengthToPt(AttrValue(a, "fo:text-indent"));
        std::string follow = AttrValue(a, "text:label-followed-by");
        // 1 is a space and 2 is nothing; 0 covers all else, a missing attribute included.
        FLevel->Follow = follow == "space" ? 1 : follow == "nothing" ? 2 : 0;
      }
    } else if (FDepth == 4 && FLayout) {
      if (AName == "style:page-layout-properties") {
        FLayout->Width = KDNOdfLengthToPt(AttrValue(a, "fo:page-width"));
        FLayout->Height = KDNOdfLengthToPt(AttrValue(a, "fo:page-height"));
        FLayout->MargLeft = KDNOdfLengthToPt(AttrValue(a, "fo:margin-left"));
        FLayout->MargRight = KDNOdfLengthToPt(AttrValue(a, "fo:margin-right"));
        FLayout->MargTop = KDNOdfLengthToPt(AttrValue(a, "fo:margin-top"));
        FLayout->MargBottom = KDNOdfLengthToPt(AttrValue(a, "fo:margin-bottom"));
        FLayout->NumFormat = AttrValue(a, "style:num-format");
        // A side's own border or padding says more than the one of every side.
        static constexpr const char *kSides[] = {"left", "top", "right", "bottom"};
        // The common values are worked out once as a fallback. With "1pt solid #000000" for all
        // sides and "none" for the top, three sides get the line and the top gets an empty border,
        // because HasAttr finds its own attribute.
        const TKDNOdtBorder all = KDNOdfBorder(AttrValue(a, "fo:border"));
        const double padding = std::max(0.0, KDNOdfLengthToPt(AttrValue(a, "fo:padding")));
        for (int i = 0; i < 4; ++i) {
          const std::string border = std::string("fo:border-") + kSides[i];
          FLayout->Borders[i] = HasAttr(a, border) ? KDNOdfBorder(AttrValue(a, border)) : all;
          const std::string pad = std::string("fo:padding-") + kSides[i];
          FLayout->Padding[i] = HasAttr(a, pad) ? std::max(0.0, KDNOdfLengthToPt(AttrValue(a, pad))) : padding;
        }
      }
      // Worked out again for each child of the layout, so that header properties cannot be taken
      // for the footer's. It is 0 for any other child, which keeps the next branch shut.
      FHeaderStyle = AName == "style:header-style" ? 1 : AName == "style:footer-style" ? 2 : 0;
    } else if (FDepth == 5 && FLayout && FHeaderStyle && AName == "style:header-footer-properties") {
      double height = KDNOdfLengthToPt(AttrValue(a, "fo:min-height"));
      // The least height wins; the fixed height is used only when the least one is missing, zero,
      // negative or unreadable.
      if (height <= 0) height = KDNOdfLengthToPt(AttrValue(a, "svg:height"));
      if (FHeaderStyle == 1) {
        FLayout->HeaderHeight = height;
        // The spacing is the margin on the side of the body text: the bottom one for a header, the
        // top one for a footer.
        FLayout->HeaderSpacing = KDNOdfLengthToPt(AttrValue(a, "fo:margin-bottom"));
      } else {
        FLayout->FooterHeight = height;
        FLayout->FooterSpacing = KDNOdfLengthToPt(AttrValue(a, "fo:margin-top"));
      }
    }
  }

  // Fills one level of the open list style. FLevel is set only when the level is accepted, and
  // that is what lets BeginStyleChild read the indents below it.
  void BeginListLevel(std::string_view AName, const TXsbXMLAttributeList &A) {
    const bool number = AName == "text:list-level-style-number";
    const bool bullet = AName == "text:list-level-style-bullet" || AName == "text:list-level-style-image";
    if (!number && !bullet) return;
    // Levels count from 1 in the file and from 0 here. A missing or unreadable level becomes the
    // first, and one beyond kLevels lands in the last slot, so the index stays in range.
    const int level = std::clamp(XmlStrToIntDef(AttrValue(A, "text:level"), 1), 1, TKDNOdtListStyle::kLevels) - 1;
    // Leaving before FLevel is set also makes the children of a repeated level pass unread, so its
    // indents cannot replace those of the first.
    if (FList->FDefined[level]) return;  // the first definition of a level counts
    FList->FDefined[level] = true;
    FLevel = &FList->FLevels[level];
    FLevel->Bullet = bullet;
    FLevel->Prefix = AttrValue(A, "style:num-prefix");
    FLevel->Suffix = AttrValue(A, "style:num-suffix");
    if (bullet) {
      FLevel->Format.clear();
      // A picture bullet shows as the usual bullet.
      FLevel->BulletChar = AName == "text:list-level-style-image" ? "\u2022" : AttrValue(A, "text:bullet-char");
    } else {
      FLevel->Format = AttrValue(A, "style:num-format");
      // Without the attribute the level keeps its default start; reading it anyway would put 1
      // there.
      if (HasAttr(A, "text:start-value"))
        // A count far beyond any document's would only run over.
        FLevel->Start = std::clamp(XmlStrToIntDef(AttrValue(A, "text:start-value"), 1), 0, 1 << 30);
      // A level can show its own number and those above it, no more: a level 2 that asks for 5
      // gets 2, as level is 1 here.
      if (HasAttr(A, "text:display-levels"))
        FLevel->DisplayLevels = std::clamp(XmlStrToIntDef(AttrValue(A, "text:display-levels"), 1), 1, level + 1);
    }
  }

  void BeginMaster(std::string_view AName) {
    const TXsbXMLAttributeList &a = *Attributes();
    if (FDepth == 3 && AName == "style:master-page") {
      FStyles->FMasterPages.push_back(
          {AttrValue(a, "style:name"), AttrValue(a, "style:page-layout-name"), AttrValue(a, "style:next-style-name")});
      // This points into a vector and holds only until the next push_back. That comes with the
      // next master page, after EndTag has cleared FMaster.
      FMaster = &FStyles->FMasterPages.back();
      // The index stores a position and not a pointer, since the vector may move its items as it
      // grows. The first page of a name keeps the entry.
      FStyles->FMasterIndex.try_emplace(FMaster->Name, FStyles->FMasterPages.size() - 1);
      return;
    }
    // Only direct children of a master page are headers and footers; what lies within them is
    // passed over.
    if (FDepth != 4 || !FMaster) return;
    // A header or footer that is not displayed is kept by the file but shows nowhere.
    const bool shown = AttrValue(a, "style:display") != "false";
    if (AName == "style:header") FMaster->Header = shown;
    if (AName == "style:header-left") FMaster->HeaderLeft = shown;
    if (AName == "style:header-first" || AName == "loext:header-first") FMaster->HeaderFirst = shown;
    if (AName == "style:footer") FMaster->Footer = shown;
    if (AName == "style:footer-left") FMaster->FooterLeft = shown;
    if (AName == "style:footer-first" || AName == "loext:footer-first") FMaster->FooterFirst = shown;
  }

  // Borrowed, as are the record pointers below, which point into its tables; the reader frees none
  // of them.
  TKDNOdtStyles *FStyles;
  std::string_view FRoot;
  int FDepth = 0;
  bool FInRoot = false;
  TSection FSection = kOther;
  // The record that takes the properties child, of whatever family. For a paragraph style FPara
  // points to the same object under its own type.
  TKDNAttributes *FStyle = nullptr;
  // Names the one child that fills FStyle. It views a string literal and is not cleared between
  // styles, so it means something only while FStyle is set.
  std::string_view FPropsName;
  bool FPropsTaken = false;
  // The paragraph style being read, whose text properties are taken too.
  TKDNAutoParaStyle *FPara = nullptr;
  bool FTextTaken = false;
  TKDNOdtListStyle *FList = nullptr;
  TKDNOdtListLevel *FLevel = nullptr;
  TKDNOdtPageLayout *FLayout = nullptr;
  // 1 inside the header style of a layout, 2 inside the footer style, 0 elsewhere.
  int FHeaderStyle = 0;
  TKDNOdtMasterPage *FMaster = nullptr;
};

// The properties of "office:document-meta/office:meta": each child's text, by its name.
class TKDNODTMetaReader : public TXsbReadXML {
 public:
  // Text may be split by elements inside a property and its blanks belong to the value, so both
  // settings are needed to gather it whole.
  explicit TKDNODTMetaReader(TKDNOdtMeta *AMeta) : FMeta(AMeta) {
    SetMixedContent(true);
    SetPreserveSpaces(true);
  }
  bool FHasRoot = false;

  // Depth and field are brought up to date before the text is taken, because the text is counted
  // as what follows the tag. In a title written as A, an inner element around B, then C, the A
  // comes with the title's start, B with the inner start and C with the inner end.
  void BeginTag() override {
    const std::string_view name = QNameView();
    ++FDepth;
    if (FDepth == 1) {
      FHasRoot = true;
      FInRoot = name == "office:document-meta";
    } else if (FDepth == 2) {
      FInMeta = FInRoot && name == "office:meta";
    } else if (FDepth == 3 && FInMeta) {
      // An unlisted name gives null, and its text is dropped. Keywords "a" and "b" in two elements
      // become "a, b".
      FField = Field(name);
      // Each keyword is one of the list.
      if (FField == &FMeta->Keywords && !FMeta->Keywords.empty()) FMeta->Keywords += ", ";
      // The template's name stands in an attribute, so it is read here and not through the field
      // table.
      if (name == "meta:template") FMeta->Template = AttrValue(*Attributes(), "xlink:title");
    }
    if (HasText()) AddText();
  }
  // Closing a property clears FField before AddText runs, so blanks between two properties go
  // nowhere. Closing an element inside a property leaves it set, and the text after that element
  // is still added.
  void EndTag() override {
    if (FDepth == 3) FField = nullptr;
    if (FDepth > 0) --FDepth;
    if (HasText()) AddText();
  }

 private:
  std::string *Field(std::string_view AName) const {
    // Maps an element name to the member that collects its text; a further property of this kind
    // needs a row here and a member in TKDNOdtMeta.
    static constexpr std::pair<std::string_view, std::string TKDNOdtMeta::*> kFields[] = {
        {"dc:title", &TKDNOdtMeta::Title},
        {"dc:subject", &TKDNOdtMeta::Subject},
        {"dc:description", &TKDNOdtMeta::Description},
        {"meta:initial-creator", &TKDNOdtMeta::InitialCreator},
        {"dc:creator", &TKDNOdtMeta::Creator},
        {"meta:keyword", &TKDNOdtMeta::Keywords},
        {"meta:editing-cycles", &TKDNOdtMeta::EditingCycles},
        {"meta:creation-date", &TKDNOdtMeta::CreationDate},
        {"dc:date", &TKDNOdtMeta::Date},
        {"meta:print-date", &TKDNOdtMeta::PrintDate}};
    for (const auto &[name, field] : kFields)
      if (name == AName) return &(FMeta->*field);
    return nullptr;
  }
  // Text of the field being read, and of the elements within it.
  void AddText() {
    // Text is appended, never assigned, as one value may arrive in several pieces.
    if (FField && FDepth >= 3) *FField += Text();
  }

  TKDNOdtMeta *FMeta;
  std::string *FField = nullptr;
  int FDepth = 0;
  bool FInRoot = false;
  bool FInMeta = false;
};

}  // namespace

// ---- properties

void TKDNXmlPropString::Assign(std::string_view AValue) {
  FValue.assign(AValue);
  // Tells a value written empty from one the file never gave.
  FAssigned = true;
}

void TKDNXmlPropFloat::Assign(std::string_view AValue) {
  FValue = XmlStrToFloat(AValue);
  FAssigned = true;
}

void TKDNXmlPropInteger::Assign(std::string_view AValue) {
  // Text that is no number is stored as 0, the same value a written 0 gives.
  FValue = XmlStrToIntDef(AValue, 0);
}

void TKDNXmlPropColor::Assign(std::string_view AValue) {
  FValue = XmlStrHexToIntDef(AValue, 0);
}

// Gives one flag per custom shape, in the order of their opening tags, true where the shape's own
// geometry asks for a text path. It scans the bytes for tags without parsing the XML. A plain
// shape holding another whose geometry has the flag gives false, true.
std::vector<bool> KDNOdfTextPathShapes(TMemoryStream *APart) {
  std::vector<bool> shapes;
  if (!APart || APart->Size() <= 0) return shapes;
  const std::string_view bytes(reinterpret_cast<const char *>(APart->Memory()), static_cast<size_t>(APart->Size()));
  // The shapes open around the place read, innermost last: a geometry is its innermost shape's.
  std::vector<size_t> open;
  for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    const std::string_view rest = bytes.substr(at);
    // The name is 18 characters long, bracket included; the character after it must end the name,
    // or a longer element name with the same start would count as a shape and shift all later
    // flags.
    if (rest.starts_with("<draw:custom-shape") && rest.size() > 18 &&
        (IsXmlBlank(rest[18]) || rest[18] == '>' || rest[18] == '/')) {
      const size_t end = rest.find('>');
      shapes.push_back(false);
      // A shape written empty ("<draw:custom-shape .../>") holds no geometry.
      if (end != std::string_view::npos && end > 0 && rest[end - 1] != '/') open.push_back(shapes.size() - 1);
    } else if (rest.starts_with("</draw:custom-shape>")) {
      // A closing tag without an open shape is passed over, as popping an empty vector is
      // undefined.
      if (!open.empty()) open.pop_back();
    } else if (rest.starts_with("<draw:enhanced-geometry") && !open.empty()) {
      const size_t end = rest.find('>');
      const std::string_view tag = rest.substr(0, end);
      // The attribute is looked for as exact text, in either kind of quotes, within this one tag
      // only.
      for (std::string_view yes : {"draw:text-path=\"true\"", "draw:text-path='true'"})
        if (tag.find(yes) != std::string_view::npos) shapes[open.back()] = true;
    }
  }
  return shapes;
}

// Turns a length into points: "2.54cm" gives 72, "-0.5in" gives -36, and a bare "12" counts as
// points. A unit not listed, such as a percentage, gives 0, which callers cannot tell from a true
// zero. Blanks around the value are skipped, but one between number and unit becomes part of the
// unit, so "1 cm" gives 0.
double KDNOdfLengthToPt(std::string_view AValue) {
  size_t i = 0;
  while (i < AValue.size() && IsXmlBlank(AValue[i])) ++i;
  bool negative = false;
  // The sign is taken off here because the digit scan below accepts only digits and dots; it is
  // put back at the end.
  if (i < AValue.size() && (AValue[i] == '-' || AValue[i] == '+')) negative = AValue[i++] == '-';
  size_t start = i;
  while (i < AValue.size() && (AValue[i] == '.' || (AValue[i] >= '0' && AValue[i] <= '9'))) ++i;
  double number = XmlStrToFloatDef(AValue.substr(start, i - start), 0);
  size_t end = AValue.size();
  while (end > i && IsXmlBlank(AValue[end - 1])) --end;
  std::string unit = LowerCase(AValue.substr(i, end - i));
  double factor;
  if (unit == "cm")
    factor = 72 / 2.54;
  else if (unit == "mm")
    factor = 72 / 25.4;
  else if (unit == "in" || unit == "inch")
    factor = 72;
  else if (unit == "pt" || unit.empty())
    factor = 1;
  else if (unit == "pc")
    factor = 12;
  else if (unit == "px")
    factor = 72.0 / 96;  // a CSS pixel: 1/96 inch
  else
    return 0;
  return negative ? -number * factor : number * factor;
}

std::string KDNOdfFontFamily(std::string_view AValue) {
  // The first family of a list, without the quotes a name with blanks is written in.
  std::string_view v = AValue.substr(0, std::min(AValue.find(','), AValue.size()));
  while (!v.empty() && IsXmlBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsXmlBlank(v.back())) v.remove_suffix(1);
  // Only a matching pair of quotes is removed, and the length test keeps a lone quote character
  // from counting as both ends.
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Splits the value at blanks and sorts each word by its first character, so the order does not
// matter: "0.5pt solid #ff0000" gives width 0.5, style "solid" and that colour. An empty value
// returns the default record, with On left as it was.
TKDNOdtBorder KDNOdfBorder(std::string_view AValue) {
  TKDNOdtBorder b;
  size_t at = 0;
  while (at < AValue.size()) {
    size_t end = AValue.find_first_of(" \t\r\n", at);
    if (end == std::string_view::npos) end = AValue.size();
    std::string_view word = AValue.substr(at, end - at);
    // This may step past the end after the last word; the loop test then stops before another
    // search.
    at = end + 1;
    if (word.empty()) continue;
    // Either word cancels the whole border, including any width or colour read before it.
    if (word == "none" || word == "hidden") return TKDNOdtBorder();
    if (word[0] == '#') {
      // Only the form with six digits is taken; a colour of another length leaves the default
      // colour, though the border still counts as on.
      if (word.size() == 7) b.Color = XmlStrHexToIntDef(word, -1);
    } else if ((word[0] >= '0' && word[0] <= '9') || word[0] == '.') {
      const double w = KDNOdfLengthToPt(word);
      // A width no border has is no width.
      b.Width = std::isfinite(w) ? std::clamp(w, 0.0, 1000.0) : 0;
    } else {
      b.Style = LowerCase(word);
    }
    b.On = true;
  }
  return b;
}

void TKDNXmlPropSize::Assign(std::string_view AValue) {
  FValue = KDNOdfLengthToPt(AValue);
  FAssigned = true;
}

// The names are those a style's constructor registered, compared exactly; any other gives null.
TKDNXmlProp *TKDNXmlProps::Find(std::string_view AQName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FQName == AQName) return Items(i);
  return nullptr;
}

// Attributes without a registered property are dropped. Nothing is reset first, so calls add up: a
// style takes its element's attributes in TKDNValues::Add and later those of its properties child.
void TKDNXmlProps::Assign(const TXsbXMLAttributeList &AAttrs) {
  for (int i = 0; i < AAttrs.Count(); ++i)
    if (TKDNXmlProp *p = Find(AAttrs.GetAttributes(i))) p->Assign(AAttrs.GetValues(i));
}

// An unknown name, a property of another kind and an unset value all look alike to the caller: the
// cast gives null for the first two, and the result is empty. The number getters below do the same
// with 0.
std::string TKDNXmlProps::GetString(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropString *>(Find(AQName));
  return p ? p->FValue : std::string();
}

double TKDNXmlProps::GetFloat(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropFloat *>(Find(AQName));
  return p ? p->FValue : 0;
}

int32_t TKDNXmlProps::GetInteger(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropInteger *>(Find(AQName));
  return p ? p->FValue : 0;
}

double TKDNXmlProps::GetSize(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropSize *>(Find(AQName));
  return p ? p->FValue : 0;
}

int32_t TKDNXmlProps::GetColor(std::string_view AQName) const {
  auto *p = dynamic_cast<TKDNXmlPropColor *>(Find(AQName));
  return p ? p->FValue : 0;
}

// ---- styles

TKDNAutoParaStyle::TKDNAutoParaStyle() : FText(std::make_unique<TKDNAutoTextStyle>()) {
  // This one set holds attributes of the style element and of its properties child. An attribute
  // that is to be read must be registered here first, with the kind its getter expects, or Assign
  // passes it over.
  FProps->AddString("style:name");
  FProps->AddString("style:parent-style-name");
  FProps->AddString("style:list-style-name");
  FProps->AddString("style:master-page-name");
  FProps->AddString("style:page-number");
  FProps->AddSize("fo:margin-top");
  FProps->AddSize("fo:margin-left");
  FProps->AddSize("fo:margin-right");
  FProps->AddSize("fo:margin-bottom");
  FProps->AddSize("fo:padding-top");
  FProps->AddSize("fo:padding-left");
  FProps->AddSize("fo:padding-right");
  FProps->AddSize("fo:padding-bottom");
  FProps->AddSize("fo:text-indent");
  FProps->AddColor("fo:background-color");
}

TKDNAutoTextStyle::TKDNAutoTextStyle() {
  FProps->AddString("style:name");
  FProps->AddString("style:font-name");
  FProps->AddString("fo:font-family");
  FProps->AddSize("fo:font-size");
  FProps->AddColor("fo:color");
  FProps->AddString("fo:font-weight");
  FProps->AddString("style:text-position");
}

// Gives the weight as a number: 400 for "normal", 700 for "bold", the number itself for a value
// such as "600", and 0 when nothing usable is set.
int32_t TKDNAutoTextStyle::GetFontWeight() const {
  std::string w = LowerCase(FProps->GetString("fo:font-weight"));
  if (w == "normal") return 400;
  if (w == "bold") return 700;
  return XmlStrToIntDef(w, 0);
}

// Returns 1 for raised, -1 for lowered and 0 for text on the line. "super 58%" and "33% 58%" give
// 1, "-33% 58%" gives -1, and "0% 100%" or no value gives 0; the second word, the size, is not
// used.
int TKDNAutoTextStyle::GetTextPosition() const {
  const std::string position = LowerCase(FProps->GetString("style:text-position"));
  // The first word: "super", "sub", or the raise as a percentage of the font's height.
  const std::string first = position.substr(0, position.find(' '));
  if (first == "super") return 1;
  if (first == "sub") return -1;
  const double raise = XmlStrToFloatDef(first.substr(0, first.find('%')), 0);
  return raise > 0 ? 1 : raise < 0 ? -1 : 0;
}

TKDNAutoGraphicStyle::TKDNAutoGraphicStyle() {
  // Everything is registered as text, paddings, borders and colours too, so these must be read
  // with GetString and converted by the caller; GetSize or GetColor would give 0.
  for (const char *name :
       {"style:name", "style:parent-style-name", "style:wrap", "style:run-through", "style:horizontal-pos",
        "style:horizontal-rel", "style:vertical-pos", "style:vertical-rel", "fo:border", "fo:border-top", "fo:padding",
        "fo:padding-left", "fo:padding-top", "fo:padding-right", "fo:padding-bottom", "fo:background-color",
        "draw:fill", "draw:fill-color"})
    FProps->AddString(name);
}

TKDNAutoTableStyle::TKDNAutoTableStyle() {
  FProps->AddString("style:name");
  FProps->AddString("style:master-page-name");
  FProps->AddString("style:page-number");
  FProps->AddString("table:align");
}

TKDNAutoRowStyle::TKDNAutoRowStyle() {
  FProps->AddString("style:name");
  FProps->AddString("fo:keep-together");
}

TKDNAutoCellStyle::TKDNAutoCellStyle() {
  FProps->AddString("style:name");
  FProps->AddString("style:writing-mode");
  FProps->AddString("loext:writing-mode");
}

// Takes ownership of the style and returns a borrowed pointer. The attributes are assigned first
// because the index key is the style's name. With two styles of one name, compared without case,
// both stay in the list but Find gives the first, while the caller still gets the one just added.
TKDNAttributes *TKDNValues::Add(std::unique_ptr<TKDNAttributes> AAttributes, const TXsbXMLAttributeList &AAttrs) {
  AAttributes->FProps->Assign(AAttrs);
  TKDNAttributes *style = FItems.AddNew(std::move(AAttributes));
  FIndex.try_emplace(LowerCase(style->GetName()), style);
  return style;
}

TKDNAttributes *TKDNValues::Find(std::string_view AName) const {
  auto it = FIndex.find(LowerCase(AName));
  return it == FIndex.end() ? nullptr : it->second;
}

// ---- the styles of a part

TKDNOdtStyles::TKDNOdtStyles()
    : FParaStyles(std::make_unique<TKDNValues>()),
      FTextStyles(std::make_unique<TKDNValues>()),
      FGraphicStyles(std::make_unique<TKDNValues>()),
      FCellStyles(std::make_unique<TKDNValues>()),
      FTableStyles(std::make_unique<TKDNValues>()),
      FRowStyles(std::make_unique<TKDNValues>()) {}

TKDNOdtStyles::~TKDNOdtStyles() = default;

// The cast, like those in the finders below, relies on each table holding one style type only.
// BeginStyle keeps to that, and anything else that adds styles must too. A null result passes
// through.
TKDNAutoParaStyle *TKDNOdtStyles::FindParaStyle(std::string_view AName) const {
  return static_cast<TKDNAutoParaStyle *>(FParaStyles->Find(AName));
}

TKDNAutoTextStyle *TKDNOdtStyles::FindTextStyle(std::string_view AName) const {
  return static_cast<TKDNAutoTextStyle *>(FTextStyles->Find(AName));
}

TKDNAutoGraphicStyle *TKDNOdtStyles::FindGraphicStyle(std::string_view AName) const {
  return static_cast<TKDNAutoGraphicStyle *>(FGraphicStyles->Find(AName));
}

TKDNAutoCellStyle *TKDNOdtStyles::FindCellStyle(std::string_view AName) const {
  return static_cast<TKDNAutoCellStyle *>(FCellStyles->Find(AName));
}

TKDNAutoTableStyle *TKDNOdtStyles::FindTableStyle(std::string_view AName) const {
  return static_cast<TKDNAutoTableStyle *>(FTableStyles->Find(AName));
}

TKDNAutoRowStyle *TKDNOdtStyles::FindRowStyle(std::string_view AName) const {
  return static_cast<TKDNAutoRowStyle *>(FRowStyles->Find(AName));
}

// List styles, page layouts, master pages and font faces are matched with case, unlike the styles
// kept in TKDNValues.
TKDNOdtListStyle *TKDNOdtStyles::FindListStyle(std::string_view AName) const {
  auto it = FListIndex.find(std::string(AName));
  return it == FListIndex.end() ? nullptr : it->second;
}

// Makes a new record even for a name already filed; the index keeps the first, so levels read into
// the later one are not found by name.
TKDNOdtListStyle *TKDNOdtStyles::AddListStyle(std::string_view AName) {
  auto style = std::make_unique<TKDNOdtListStyle>();
  style->FName.assign(AName);
  TKDNOdtListStyle *added = FListStyles.AddNew(std::move(style));
  FListIndex.try_emplace(added->FName, added);
  return added;
}

const TKDNOdtPageLayout *TKDNOdtStyles::FindPageLayout(std::string_view AName) const {
  auto it = FPageLayouts.find(std::string(AName));
  return it == FPageLayouts.end() ? nullptr : &it->second;
}

const TKDNOdtMasterPage *TKDNOdtStyles::FindMasterPage(std::string_view AName) const {
  auto it = FMasterIndex.find(std::string(AName));
  // The position is checked against the vector because the two are public to the reader and kept
  // in step only by it.
  return it == FMasterIndex.end() || it->second >= FMasterPages.size() ? nullptr : &FMasterPages[it->second];
}

// Tries the asked name, or "Standard" when it is empty, then "Standard", then the first page in
// the file. The result is null only without styles or master pages. It points into AStyles and
// must not be kept beyond it.
const TKDNOdtMasterPage *KDNOdtResolveMaster(const TKDNOdtStyles *AStyles, std::string_view AName) {
  if (!AStyles || AStyles->FMasterPages.empty()) return nullptr;
  const TKDNOdtMasterPage *master = AStyles->FindMasterPage(AName.empty() ? "Standard" : AName);
  if (!master) master = AStyles->FindMasterPage("Standard");
  return master ? master : &AStyles->FMasterPages.front();
}

std::string TKDNOdtStyles::FindFontFamily(std::string_view AFaceName) const {
  auto it = FFontFaces.find(std::string(AFaceName));
  return it == FFontFaces.end() ? std::string() : it->second;
}

// ---- the content model

TKDNODT::TKDNODT()
    : FContent(std::make_unique<TMemoryStream>()),
      FStylesPart(std::make_unique<TMemoryStream>()),
      FContentStyles(std::make_unique<TKDNOdtStyles>()),
      FSharedStyles(std::make_unique<TKDNOdtStyles>()) {}

TKDNODT::~TKDNODT() = default;

// The old archive is let go before the new one is made, so a failure on the way cannot leave the
// former file open here.
void TKDNODT::OpenRead(TStream *AStream, bool AUseAlternateZip) {
  FZIP.reset();
  FZIP = CreateZipArchiveIntf(AUseAlternateZip);
  FZIP->LoadFromStream(AStream);
}

// This part is required: a missing archive, a missing entry and an entry that cannot be unpacked
// all end in an exception.
void TKDNODT::ReadContent() {
  if (!FZIP || FZIP->Find(u"content.xml") < 0) throw Exception(String(u"Can not open file. content.xml is missing"));
  try {
    std::unique_ptr<TStream> entry = FZIP->OpenStream(u"content.xml");
    FContent->LoadFromStream(entry.get());
  } catch (const Exception &e) {
    // An encrypted part does not inflate; the zip layer's message alone would not say which file.
    throw Exception(String(u"Can not open file. content.xml can not be read: ") + e.Message());
  }
  DoContent();
}

void TKDNODT::DoContent() {
  // An encrypted or damaged part is not text that starts with markup; the XML reader would take
  // what bytes it can as elements and text, so it is refused here with a plain message.
  const uint8_t *p = FContent->Memory();
  size_t n = static_cast<size_t>(FContent->Size());
  // A UTF-8 byte order mark and blanks may stand before the first tag. The length is tested first,
  // so an empty or very short part is not read past its end.
  size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
  while (i < n && IsXmlBlank(static_cast<char>(p[i]))) ++i;
  if (i >= n || p[i] != '<') throw Exception(String(u"Can not open file. content.xml is not XML"));
  TKDNODTStyleReader reader(FContentStyles.get(), "office:document-content");
  FContent->SetPosition(0);
  // The order of the handlers matters: the budget exception must be caught first, or the wider
  // handler would wrap it as a fault of the part.
  try {
    reader.LoadFromStream(FContent.get());
  } catch (const EKDNMemoryBudget &) {
    throw;  // the budget ends the load; the part is not at fault
  } catch (const Exception &e) {
    throw Exception(String(u"Can not open file. content.xml is not XML: ") + e.Message());
  }
  // Catches a part in which no element was met at all. A root of another name passes, with no
  // styles filed and FHasText false.
  if (!reader.FHasRoot) throw Exception(String(u"Can not open file. content.xml is not XML"));
  FHasText = reader.FHasText;
}

// Looks only among the styles of content.xml; those of styles.xml are in FSharedStyles.
TKDNAutoTextStyle *TKDNODT::FindTextStyle(std::string_view AName) const {
  return FContentStyles->FindTextStyle(AName);
}

TKDNAutoParaStyle *TKDNODT::FindParaStyle(std::string_view AName) const {
  return FContentStyles->FindParaStyle(AName);
}

// Starts from an empty part and empty tables, so a package without styles.xml leaves no remains of
// an earlier read. Pointers into the former FSharedStyles are invalid after this call.
void TKDNODT::ReadStyles() {
  FStylesPart->Clear();
  FSharedStyles = std::make_unique<TKDNOdtStyles>();
  if (!FZIP || FZIP->Find(u"styles.xml") < 0) return;
  try {
    std::unique_ptr<TStream> entry = FZIP->OpenStream(u"styles.xml");
    FStylesPart->LoadFromStream(entry.get());
    const uint8_t *p = FStylesPart->Memory();
    size_t n = static_cast<size_t>(FStylesPart->Size());
    size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    while (i < n && IsXmlBlank(static_cast<char>(p[i]))) ++i;
    // Thrown only to reach the last handler below, which empties the part; the caller does not see
    // it.
    if (i >= n || p[i] != '<') throw Exception(String(u"styles.xml is not XML"));
    TKDNODTStyleReader reader(FSharedStyles.get(), "office:document-styles");
    FStylesPart->SetPosition(0);
    reader.LoadFromStream(FStylesPart.get());
  } catch (const EKDNMemoryBudget &) {
    // The budget ends the load, whatever part it was reading.
    throw;
  } catch (const Exception &) {
    // What was filed before the damage stays; the part's bytes do not, so that no header is
    // read from a part that does not parse.
    FStylesPart->Clear();
  }
}

// Properties are optional, so a missing part or one that is not markup just leaves the fresh,
// empty record.
void TKDNODT::ReadMeta() {
  FMeta = TKDNOdtMeta();
  if (!FZIP || FZIP->Find(u"meta.xml") < 0) return;
  try {
    std::unique_ptr<TStream> entry = FZIP->OpenStream(u"meta.xml");
    TMemoryStream part;
    part.LoadFromStream(entry.get());
    // The bytes are already copied into part, so the zip entry can be closed before parsing.
    entry.reset();
    const uint8_t *p = part.Memory();
    size_t n = static_cast<size_t>(part.Size());
    size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    while (i < n && IsXmlBlank(static_cast<char>(p[i]))) ++i;
    if (i >= n || p[i] != '<') return;
    TKDNODTMetaReader reader(&FMeta);
    part.SetPosition(0);
    reader.LoadFromStream(&part);
  } catch (const EKDNMemoryBudget &) {
    throw;
  } catch (const Exception &) {
    // The properties are no part of the text: a damaged part leaves what it gave.
  }
}

}  // namespace kdn
