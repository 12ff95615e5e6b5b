#pragma once
// The DrawingML enumeration registry and the adjust-value unions of the geometry.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xsbKDNCommon.h"

namespace kdn::dml {

// An angle or a coordinate: a number or the name of a geometry guide.
struct TST_AdjAngle {
  std::string Val2;   // the guide name
  int32_t nVal = -1;  // -1 absent, 0 number (Val1), 1 guide name (Val2)
  int32_t Val1 = 0;
};
using PST_AdjAngle = TST_AdjAngle *;
struct TST_AdjCoordinate {
  std::string Val2;
  int32_t nVal = -1;
  int32_t Val1 = 0;
};
using PST_AdjCoordinate = TST_AdjCoordinate *;

// A 32-bit integer is a number, any other non-empty text a guide name; empty text changes nothing.
void ReadUnionTST_AdjAngle(std::string_view AValue, PST_AdjAngle AResult);
void ReadUnionTST_AdjCoordinate(std::string_view AValue, PST_AdjCoordinate AResult);
// The number in decimal or the guide name; AText is left as it was for an absent value.
void WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue, std::string &AText);
void WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue, std::string &AText);
std::string WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue);
std::string WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue);

extern const TXsbValueOps XsbOps_TST_AdjAngle;
extern const TXsbValueOps XsbOps_TST_AdjCoordinate;

// ---------------------------------------------------------------------------------------------
// Children whose order carries meaning (runs of a paragraph, fills of a style list, segments of a
// path, members of a group): each kept with its kind, in the order read or added.
struct TXsbOrderedKind {
  const char *Name;  // as written ("a:r"); matched by its local name
  TXsbNewFunc New;
};

class TXsbOrdered {
 public:
  TXsbOrdered(const TXsbOrderedKind *AKinds, int ACount) : FKinds(AKinds), FKindCount(ACount) {}
  // The new item for the element that starts, or nil when its local name is no kind of the list.
  TXSBBase *Handle(TXSBDocBase *AOwner, TXsbReadXML *AReader);
  // Appends a new item of kind AKind.
  TXSBBase *Add(TXSBDocBase *AOwner, int AKind);
  // Deletes item AIndex; puts a new item of kind AKind in its place and returns it.
  void Delete(int AIndex);
  TXSBBase *Replace(TXSBDocBase *AOwner, int AIndex, int AKind);
  int CheckAssigned();
  void Write(TXsbWriteXML *AWriter);
  void Clear();
  int Count() const { return FItems.Count(); }
  TXSBBase *GetItems(int AIndex) const { return FItems.Items(AIndex); }
  int KindOf(int AIndex) const { return FItemKinds.at(static_cast<size_t>(AIndex)); }
  std::string_view NameOf(int AIndex) const { return FKinds[KindOf(AIndex)].Name; }

 private:
  const TXsbOrderedKind *FKinds;
  int FKindCount;
  TKDNObjectList<TXSBBase> FItems;
  std::vector<uint8_t> FItemKinds;
};

// Namespaces that written graphics declare where they begin.
constexpr const char *kMainNsText = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char *kPictureNsText = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// The kinds of the ordered lists of the units.
extern const TXsbOrderedKind XsbKinds_Path2D[6];
extern const TXsbOrderedKind XsbKinds_TextRun[3];
extern const TXsbOrderedKind XsbKinds_FillList[6];
extern const TXsbOrderedKind XsbKinds_WpgMembers[6];
extern const TXsbOrderedKind XsbKinds_Vml[11];

// Text box content for the DrawingML and VML text boxes: read into the object the reader makes
// for it (TXSBReader::SetTxbxContentNew, which the WordprocessingML part loader sets), with the
// WordprocessingML prefixes dropped, or kept verbatim. The reader alone decides, so that a part
// reads the same whatever the process read before.
class TXsbTxbxHolder {
 public:
  explicit TXsbTxbxHolder(TXSBDocBase *AOwner) : FAnyElements(AOwner), FOwner(AOwner) {}
  // Before a child element of the text box starts: WordprocessingML content is read without
  // prefixes when the reader makes an object for it.
  void BeforeTag(TXsbReadXML *AReader);
  void AfterTag(TXsbReadXML *AReader);
  TXSBBase *Handle(TXSBBase *ABox, TXsbReadXML *AReader);
  int CheckAssigned();
  void Write(TXsbWriteXML *AWriter);
  void Clear();

  std::unique_ptr<TXSBBase> FTxbxContent;  // read into the object the reader made
  TXSBAnyElements FAnyElements;            // kept as read otherwise

 private:
  TXSBDocBase *FOwner;
  TXsbReadXML *FReader = nullptr;
  TXsbNewFunc FContentNew = nullptr;  // the reader's, while its text box content is read
  bool FKeptPrefixes = false;
};

// The DrawingML registry: the 41 enumeration types and 31 further key groups, 930 keys.
TXsbEnumRegistry &G_XSB_DrawingEnums();
// The ordinal registered for AName (case ignored); raises "Can not find enum \"%s\"" otherwise.
// The generated classes look values up per type instead and report unknown texts.
int DrawingStrToEnum(std::string_view AName);

// ---------------------------------------------------------------------------------------------
// The bytes of elements as they were read (ABytes: all the bytes of the part being read), for
// content the document keeps without holding it. Each answers nullptr or empty when the bytes
// are not as asked.
// The '<' of the start tag of the element whose first child begins at AFirstChild.
const char *XsbStartTagBefore(std::string_view ABytes, const char *AFirstChild);
// The bytes of the run properties (an element of local name rPr, first in its run) that end just
// before the element whose '<' is at AOpen; empty when there are none.
std::string_view XsbRunPropsBefore(std::string_view ABytes, const char *AOpen);
// The byte after the end tag that follows AAfter, blanks between.
const char *XsbEndTagAfter(std::string_view ABytes, const char *AAfter);
// The bytes of the alternate content (mc:AlternateContent) whose fallback holds the element from
// AOpen (its '<') to AClose (the byte after its end tag) and nothing else; with AChoice, whose
// choice holds it.
std::string_view XsbAlternateAround(std::string_view ABytes, const char *AOpen, const char *AClose,
                                    bool AChoice = false);

// The part of a qualified XML name after its prefix.
inline std::string_view LocalOf(std::string_view AName) {
  size_t colon = AName.rfind(':');
  return colon == std::string_view::npos ? AName : AName.substr(colon + 1);
}

}  // namespace kdn::dml
