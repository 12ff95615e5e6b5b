// Paragraph properties: the master record, the sparse list over it and its save stack.
#include <algorithm>
#include <typeinfo>

#include "foundation/KDNUtils.h"
#include "model/KDNDocProps.h"
#include "model/KDNDocPropsPriv.h"
#include "rtl/StringList.h"

namespace kdn {

// Indexed by the alignment value; the debug lists check that it is below 4 before they look it up.
const char16_t *const KDNPapTextAlignName[4] = {u"Left", u"Center", u"Right", u"Justify"};

// Rests on the order of the ids: each test covers the run of ids up to its limit, so a new id must
// be put inside the run of its type. The last two ids lie past the runs and are tested one by one.
TKDNPropIdType PapxVarType(TKDNPapId AId) {
  if (AId <= kdpiKeepNext) return kdcitBoolean;
  if (AId <= kdpiLineSpacingType) return kdcitInteger;
  if (AId <= kdpiSpaceAfter) return kdcitFloat;
  if (AId <= kdpiNumbering) return kdcitObject;
  if (AId <= kdpiRevision) return kdcitOwnedObject;
  if (AId == kdpiPageBreakBefore) return kdcitBoolean;
  if (AId == kdpiKeptXml) return kdcitString;
  return kdcitUnknown;
}

namespace {
// Takes any int: ids below 0 or past kdpiKeptXml are sorted out before the cast and count as
// unknown.
TKDNPropIdType PapKind(int AId) {
  return AId < 0 || AId > kdpiKeptXml ? kdcitUnknown : PapxVarType(static_cast<TKDNPapId>(AId));
}

// Indexed by id - kdpiIndentLeft, so the fields must stand in the order of the ids from
// kdpiIndentLeft to kdpiSpaceAfter. Index 0 is FIndentLeft and index 6 is FSpaceAfter.
double TKDNPAP::*const MasterFloat[] = {&TKDNPAP::FIndentLeft,    &TKDNPAP::FIndentRight, &TKDNPAP::FIndentFirstLine,
                                        &TKDNPAP::FIndentHanging, &TKDNPAP::FLineSpacing, &TKDNPAP::FSpaceBefore,
                                        &TKDNPAP::FSpaceAfter};
}  // namespace

// ---------------------------------------------------------------------------------------------
// TKDNPAP
// ---------------------------------------------------------------------------------------------

TKDNPAP::TKDNPAP() {
  // Set here because Clear does not touch it.
  FInheritPAPX = true;
  Clear();
}

void TKDNPAP::Clear() {
  FIndentLeft = FIndentRight = FIndentFirstLine = FIndentHanging = 0.0;
  FLineSpacing = 1.08;
  FSpaceBefore = 0.0;
  FSpaceAfter = 8.0;
  FAlignment = kdptaLeft;
  FColor = KDN_NO_COLOR;
  FNoWrap = false;
  FOutlineLevel = 0;
  FLineSpacingType = aplstMultiple;
  // The hook goes with the values: after Clear or SetDefault, lists made over this master are no
  // longer reported until the event is set again.
  FCreatePAPXEvent = nullptr;
}

// With ASetToZero, lines are single and nothing follows a paragraph; without it, the spacing is
// the 1.08 multiple with 8 after.
void TKDNPAP::SetDefault(bool ASetToZero) {
  Clear();
  if (ASetToZero) {
    FLineSpacing = 1.0;
    FLineSpacingType = aplstSingle;
    FSpaceAfter = 0.0;
  } else {
    FLineSpacing = 1.08;
    FLineSpacingType = aplstMultiple;
    FSpaceAfter = 8.0;
  }
}

// FInheritPAPX and FCreatePAPXEvent stay those of the target, so a master that receives values
// keeps its own hook.
void TKDNPAP::Assign(const TKDNPAP *APAP) {
  if (!APAP || APAP == this) return;
  FIndentLeft = APAP->FIndentLeft;
  FIndentRight = APAP->FIndentRight;
  FIndentFirstLine = APAP->FIndentFirstLine;
  FIndentHanging = APAP->FIndentHanging;
  FLineSpacing = APAP->FLineSpacing;
  FLineSpacingType = APAP->FLineSpacingType;
  FSpaceBefore = APAP->FSpaceBefore;
  FSpaceAfter = APAP->FSpaceAfter;
  FContextualSpacing = APAP->FContextualSpacing;
  FAlignment = APAP->FAlignment;
  FColor = APAP->FColor;
  FNoWrap = APAP->FNoWrap;
}

// Writes what the list holds into the master. A field whose id is not in the list keeps its value,
// and items without a case below are passed over.
void TKDNPAP::Merge(const TKDNPAPX *APAPX) {
  if (!APAPX) return;
  for (int i = 0; i < APAPX->Count(); ++i) {
    const TKDNPropItem *p = APAPX->GetItems(i);
    auto id = static_cast<TKDNPapId>(p->Id);
    switch (id) {
      case kdpiNoWrap:
        FNoWrap = p->ValBool();
        break;
      case kdpiAlignment:
        FAlignment = static_cast<TKDNPapTextAlign>(p->ValInt() & 0xFF);
        break;
      case kdpiColor:
        FColor = p->ValDWord();
        break;
      case kdpiOutlineLevel:
        FOutlineLevel = p->ValInt();
        break;
      case kdpiLineSpacingType:
        FLineSpacingType = static_cast<TKDNPAPLineSpacingType>(p->ValInt() & 0xFF);
        break;
      case kdpiIndentLeft:
      case kdpiIndentRight:
      case kdpiIndentFirstLine:
      case kdpiIndentHanging:
      case kdpiLineSpacing:
      case kdpiSpaceBefore:
      case kdpiSpaceAfter:
        // The id picks the field by its distance from kdpiIndentLeft; the cases above keep the
        // index inside the table.
        this->*MasterFloat[id - kdpiIndentLeft] = p->ValFloat();
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNPAPX
// ---------------------------------------------------------------------------------------------

namespace {
// Raised by every change of any paragraph list, of any document: what is resolved from the lists
// is kept with the count it was resolved at. Starts above 0, the count of nothing resolved.
uint64_t G_PAPXGeneration = 1;
}  // namespace

// StyledNumbering keeps this value with its answer, and NumberingKept compares the two. An equal
// value means that no list has reported a change in between.
uint64_t TKDNPAPX::Generation() {
  return G_PAPXGeneration;
}
void TKDNPAPX::Changed() {
  ++G_PAPXGeneration;
}

// The master is referred to, not owned, and must outlive the list. It may be null while only held
// values are read, but the getters that fall back to it do not check. FPAP is set before the event
// runs, so the handler can already read through it.
TKDNPAPX::TKDNPAPX(TKDNPAP *APAP) : FPAP(APAP) {
  if (FPAP && FPAP->FCreatePAPXEvent) FPAP->FCreatePAPXEvent(this);
}

// A style's list that goes away (or is replaced) changes what its paragraphs resolve to.
TKDNPAPX::~TKDNPAPX() {
  ReleaseAll();
  Changed();
}

// This and the methods after it that change the list hand the work to TKDNPropList and then raise
// the generation. A change that skipped this step could leave StyledNumbering with an old answer.
// Raising it when nothing really changed costs no more than a new walk.
void TKDNPAPX::Remove(int AId) {
  TKDNPropList::Remove(AId);
  Changed();
}
void TKDNPAPX::AfterChanged() {
  Changed();
}
void TKDNPAPX::AddBoolean(int AId, bool AValue) {
  TKDNPropList::AddBoolean(AId, AValue);
  Changed();
}
void TKDNPAPX::AddInteger(int AId, int32_t AValue) {
  TKDNPropList::AddInteger(AId, AValue);
  Changed();
}
void TKDNPAPX::AddFloat(int AId, double AValue) {
  TKDNPropList::AddFloat(AId, AValue);
  Changed();
}
void TKDNPAPX::AddObject(int AId, TObject *AValue) {
  TKDNPropList::AddObject(AId, AValue);
  Changed();
}
void TKDNPAPX::AddString(int AId, const String &AValue) {
  TKDNPropList::AddString(AId, AValue);
  Changed();
}
void TKDNPAPX::AddOwnedObject(int AId, const TKDNDocPropOwnedObj *AValue) {
  TKDNPropList::AddOwnedObject(AId, AValue);
  Changed();
}
void TKDNPAPX::AddEmpty(int AId) {
  TKDNPropList::AddEmpty(AId);
  Changed();
}
void TKDNPAPX::SetAsBoolean(int AId, bool AValue) {
  TKDNPropList::SetAsBoolean(AId, AValue);
  Changed();
}
void TKDNPAPX::SetAsInteger(int AId, int32_t AValue) {
  TKDNPropList::SetAsInteger(AId, AValue);
  Changed();
}
void TKDNPAPX::SetAsFloat(int AId, double AValue) {
  TKDNPropList::SetAsFloat(AId, AValue);
  Changed();
}
void TKDNPAPX::SetAsObject(int AId, TObject *AValue) {
  TKDNPropList::SetAsObject(AId, AValue);
  Changed();
}
void TKDNPAPX::SetAsString(int AId, const String &AValue) {
  TKDNPropList::SetAsString(AId, AValue);
  Changed();
}
// Ownership of the object passes to the list, so a caller that still needs it takes the raw
// pointer before the move, as AddBorderSide does.
void TKDNPAPX::SetAsOwnedObject(int AId, std::unique_ptr<TKDNDocPropOwnedObj> AValue) {
  TKDNPropList::SetAsOwnedObject(AId, std::move(AValue));
  Changed();
}
// Works by position, not by id. The object may be a style or a numbering level, so it counts as a
// change like the others.
void TKDNPAPX::SetObjectVal(int AIndex, TObject *AValue) {
  TKDNPropList::SetObjectVal(AIndex, AValue);
  Changed();
}

// This and the tests below answer from the id alone; they do not tell whether the list holds the
// property.
bool TKDNPAPX::IsBoolean(int AId) const {
  return PapKind(AId) == kdcitBoolean;
}
bool TKDNPAPX::IsString(int AId) const {
  // The kept XML is text: copying a paragraph's properties copies it too.
  return PapKind(AId) == kdcitString;
}
bool TKDNPAPX::IsInteger(int AId) const {
  return PapKind(AId) == kdcitInteger;
}
bool TKDNPAPX::IsFloat(int AId) const {
  return PapKind(AId) == kdcitFloat;
}
// True for the whole run of object ids, so kdpiNumbering answers true as well as a style.
bool TKDNPAPX::IsStyle(int AId) const {
  return PapKind(AId) == kdcitObject;
}
bool TKDNPAPX::IsOwnedObject(int AId) const {
  return PapKind(AId) == kdcitOwnedObject;
}

// Like most plain getters here, takes the list's own value or else the master's and leaves the
// styles out. GetStyledContextualSpacing also asks the styles.
bool TKDNPAPX::GetContextualSpacing() const {
  bool v;
  return GetValue(kdpiContextualSpacing, v) ? v : FPAP->FContextualSpacing;
}
bool TKDNPAPX::GetNoWrap() const {
  bool v;
  return GetValue(kdpiNoWrap, v) ? v : FPAP->FNoWrap;
}
// No master value stands behind this one: the answer comes from this list alone.
bool TKDNPAPX::GetKeepNext() const {
  return GetAsBoolean(kdpiKeepNext);
}

bool TKDNPAPX::GetPageBreakBefore() const {
  return GetAsBoolean(kdpiPageBreakBefore);
}
TKDNPapTextAlign TKDNPAPX::GetAlignment() const {
  int32_t v;
  return GetValue(kdpiAlignment, v) ? static_cast<TKDNPapTextAlign>(v & 0xFF) : FPAP->FAlignment;
}
// A colour is stored as a 32-bit integer and read back without a sign, the reverse of the cast in
// SetColor.
uint32_t TKDNPAPX::GetColor() const {
  uint32_t v;
  return GetValue(kdpiColor, v) ? v : FPAP->FColor;
}
int32_t TKDNPAPX::GetOutlineLevel() const {
  int32_t v;
  return GetValue(kdpiOutlineLevel, v) ? v : FPAP->FOutlineLevel;
}
TKDNPAPLineSpacingType TKDNPAPX::GetLineSpacingType() const {
  int32_t v;
  return GetValue(kdpiLineSpacingType, v) ? static_cast<TKDNPAPLineSpacingType>(v & 0xFF) : FPAP->FLineSpacingType;
}
double TKDNPAPX::GetIndentLeft() const {
  double v;
  return GetValue(kdpiIndentLeft, v) ? v : FPAP->FIndentLeft;
}
double TKDNPAPX::GetIndentRight() const {
  double v;
  return GetValue(kdpiIndentRight, v) ? v : FPAP->FIndentRight;
}
double TKDNPAPX::GetIndentFirstLine() const {
  double v;
  return GetValue(kdpiIndentFirstLine, v) ? v : FPAP->FIndentFirstLine;
}
double TKDNPAPX::GetIndentHanging() const {
  double v;
  return GetValue(kdpiIndentHanging, v) ? v : FPAP->FIndentHanging;
}
// Differs from the getters around it: a paragraph without a spacing of its own asks its style
// before the master.
double TKDNPAPX::GetLineSpacing() const {
  return LineSpacingAt(0);
}

// Styles may refer to each other in a circle; the walk gives up at a fixed depth.
double TKDNPAPX::LineSpacingAt(int ADepth) const {
  double v;
  // The step goes to the style named in the list itself by kdpiStyle, not to FBasedOn as in
  // ForEachStyle.
  if (GetValue(kdpiLineSpacing, v)) return v;
  if (ADepth < docprops::MaxStyleDepth)
    if (const TKDNParaStyle *s = GetStyle()) return s->FPAPX->LineSpacingAt(ADepth + 1);
  // The master is that of the list where the walk stopped, which may be a style's list and not the
  // paragraph's.
  return FPAP->FLineSpacing;
}

double TKDNPAPX::GetSpaceBefore() const {
  double v;
  return GetValue(kdpiSpaceBefore, v) ? v : FPAP->FSpaceBefore;
}
double TKDNPAPX::GetSpaceAfter() const {
  double v;
  return GetValue(kdpiSpaceAfter, v) ? v : FPAP->FSpaceAfter;
}
namespace {
// Asked for every paragraph laid out and painted: an object of exactly the class asked for is told
// by its type record alone, without the search of a general cast (which other classes still take).
template <typename T>
T *ExactlyOr(TObject *AObject) {
  // Has to come before typeid, which throws std::bad_typeid when it is given a null pointer
  // dereferenced.
  if (!AObject) return nullptr;
  if (typeid(*AObject) == typeid(T)) return static_cast<T *>(AObject);
  return dynamic_cast<T *>(AObject);
}
TKDNParaStyle *AsParaStyle(TObject *AObject) {
  return ExactlyOr<TKDNParaStyle>(AObject);
}
}  // namespace

// A style without a paragraph list counts as no style, so callers may use FPAPX of the result
// without a check.
TKDNParaStyle *TKDNPAPX::GetStyle() const {
  TKDNParaStyle *s = AsParaStyle(GetAsObject(kdpiStyle));
  return s && s->FPAPX ? s : nullptr;
}
// Null can mean that nothing is held, or that what is held is no numbering level.
// GetStyledNumbering asks Find to tell whether there is an entry.
TKDNNumbering *TKDNPAPX::GetNumbering() const {
  return ExactlyOr<TKDNNumbering>(GetAsObject(kdpiNumbering));
}

// The cast is not checked, so AId must be one of the four border ids. The border stays owned by
// the list.
TKDNDocPropBorder *TKDNPAPX::BorderSide(TKDNPapId AId) const {
  const TKDNPropItem *p = GetAsProp(AId);
  return p ? static_cast<TKDNDocPropBorder *>(p->ValOwnedObj()) : nullptr;
}
TKDNDocPropBorder *TKDNPAPX::GetBorderLeft() const {
  return BorderSide(kdpiBorderLeft);
}
TKDNDocPropBorder *TKDNPAPX::GetBorderTop() const {
  return BorderSide(kdpiBorderTop);
}
TKDNDocPropBorder *TKDNPAPX::GetBorderRight() const {
  return BorderSide(kdpiBorderRight);
}
TKDNDocPropBorder *TKDNPAPX::GetBorderBottom() const {
  return BorderSide(kdpiBorderBottom);
}
TKDNPAPXShade *TKDNPAPX::GetShade() const {
  const TKDNPropItem *p = GetAsProp(kdpiShade);
  return p ? static_cast<TKDNPAPXShade *>(p->ValOwnedObj()) : nullptr;
}
TKDNTabStops *TKDNPAPX::GetTabStops() const {
  const TKDNPropItem *p = GetAsProp(kdpiTabStops);
  return p ? static_cast<TKDNTabStops *>(p->ValOwnedObj()) : nullptr;
}
// Unlike the borders, shade and tab stops, the object's class is checked here, and one of another
// class gives null.
TKDNRevisionDataPAPX *TKDNPAPX::GetRevision() const {
  const TKDNPropItem *p = GetAsProp(kdpiRevision);
  return p ? dynamic_cast<TKDNRevisionDataPAPX *>(p->ValOwnedObj()) : nullptr;
}

void TKDNPAPX::SetContextualSpacing(bool AValue) {
  SetAsBoolean(kdpiContextualSpacing, AValue);
}
void TKDNPAPX::SetNoWrap(bool AValue) {
  SetAsBoolean(kdpiNoWrap, AValue);
}
void TKDNPAPX::SetKeepNext(bool AValue) {
  SetAsBoolean(kdpiKeepNext, AValue);
}

void TKDNPAPX::SetPageBreakBefore(bool AValue) {
  SetAsBoolean(kdpiPageBreakBefore, AValue);
}
void TKDNPAPX::SetAlignment(TKDNPapTextAlign AValue) {
  // FDistributed lives beside the property list, not in it. Choosing an alignment ends it; a
  // direct SetAsInteger on kdpiAlignment would leave it set.
  FDistributed = false;
  SetAsInteger(kdpiAlignment, AValue);
}
void TKDNPAPX::SetColor(uint32_t AValue) {
  SetAsInteger(kdpiColor, static_cast<int32_t>(AValue));
}
void TKDNPAPX::SetOutlineLevel(int32_t AValue) {
  SetAsInteger(kdpiOutlineLevel, AValue);
}
void TKDNPAPX::SetLineSpacingType(TKDNPAPLineSpacingType AValue) {
  SetAsInteger(kdpiLineSpacingType, AValue);
}
void TKDNPAPX::SetIndentLeft(double AValue) {
  SetAsFloat(kdpiIndentLeft, AValue);
}
void TKDNPAPX::SetIndentRight(double AValue) {
  SetAsFloat(kdpiIndentRight, AValue);
}
void TKDNPAPX::SetIndentFirstLine(double AValue) {
  SetAsFloat(kdpiIndentFirstLine, AValue);
}
void TKDNPAPX::SetIndentHanging(double AValue) {
  SetAsFloat(kdpiIndentHanging, AValue);
}
void TKDNPAPX::SetLineSpacing(double AValue) {
  SetAsFloat(kdpiLineSpacing, AValue);
}
void TKDNPAPX::SetSpaceBefore(double AValue) {
  // Bit 0 marks automatic space before and bit 1 space after. A value that is set replaces the
  // automatic one: from 3, this leaves 2, and SetSpaceAfter then leaves 0.
  FAutoSpacing &= ~1u;
  SetAsFloat(kdpiSpaceBefore, AValue);
}
void TKDNPAPX::SetSpaceAfter(double AValue) {
  FAutoSpacing &= ~2u;
  SetAsFloat(kdpiSpaceAfter, AValue);
}

// Null takes the entry out instead of storing a null, so the paragraph has no style at all. A
// style that is set is told so through Use.
void TKDNPAPX::SetStyle(TKDNParaStyle *AStyle) {
  if (!AStyle) {
    Remove(kdpiStyle);
    return;
  }
  SetAsObject(kdpiStyle, static_cast<TKDNStyle *>(AStyle));
  AStyle->Use();
}

// With null the entry is removed, and the numbering of the style shows through again. An entry
// kept with a null object would hide it, since GetStyledNumbering stops at any entry.
void TKDNPAPX::SetNumbering(TKDNNumbering *ALevel) {
  if (!ALevel)
    Remove(kdpiNumbering);
  else
    SetAsObject(kdpiNumbering, ALevel);
}

// SetTColor uses the same RevRGB, so a colour that is set and read back is the same only because
// the swap undoes itself.
uint32_t TKDNPAPX::GetTColor() const {
  return RevRGB(GetColor());
}
void TKDNPAPX::SetTColor(uint32_t AColor) {
  SetColor(RevRGB(AColor));
}
void TKDNPAPX::ColorRGB(uint8_t AR, uint8_t AG, uint8_t AB) {
  // Red goes into the high byte: 0x12, 0x34 and 0x56 give 0x123456.
  SetColor((uint32_t(AR) << 16) | (uint32_t(AG) << 8) | AB);
}

TKDNCHPX *TKDNPAPX::AddCHPX(TKDNCHP *AMasterCHP) {
  // AMasterCHP counts only on the first call; later calls return the list already made, with the
  // master it has.
  if (!FCHPX) FCHPX = std::make_unique<TKDNCHPX>(AMasterCHP);
  return FCHPX.get();
}

// Returns the side already there unchanged, or makes a single-line one. Fields written through the
// result, as in AddBorders, do not raise the generation.
TKDNDocPropBorder *TKDNPAPX::AddBorderSide(TKDNPapId AId) {
  if (TKDNDocPropBorder *b = BorderSide(AId)) return b;
  auto b = std::make_unique<TKDNDocPropBorder>();
  b->FStyle = stbSingle;
  TKDNDocPropBorder *p = b.get();
  SetAsOwnedObject(AId, std::move(b));
  return p;
}
TKDNDocPropBorder *TKDNPAPX::AddBorderLeft() {
  return AddBorderSide(kdpiBorderLeft);
}
TKDNDocPropBorder *TKDNPAPX::AddBorderTop() {
  return AddBorderSide(kdpiBorderTop);
}
TKDNDocPropBorder *TKDNPAPX::AddBorderRight() {
  return AddBorderSide(kdpiBorderRight);
}
TKDNDocPropBorder *TKDNPAPX::AddBorderBottom() {
  return AddBorderSide(kdpiBorderBottom);
}

// The default distances to the text go on all four sides, new or present.
void TKDNPAPX::AddBorders() {
  AddBorderLeft()->_FSpace = 4.0;
  AddBorderRight()->_FSpace = 4.0;
  AddBorderTop()->_FSpace = 1.0;
  AddBorderBottom()->_FSpace = 1.0;
}

// Tells whether a side is held, whatever its line style is.
bool TKDNPAPX::HasBorders() const {
  return Has(kdpiBorderLeft) || Has(kdpiBorderTop) || Has(kdpiBorderRight) || Has(kdpiBorderBottom);
}

// The view gets pointers to this list's own borders, null for a side it lacks. They are good only
// as long as the list keeps those borders.
void TKDNPAPX::GetBorders(TKDNDocPropBordersView *ABorders) const {
  ABorders->FLeft = GetBorderLeft();
  ABorders->FTop = GetBorderTop();
  ABorders->FRight = GetBorderRight();
  ABorders->FBottom = GetBorderBottom();
}

// Works as an overlay: a side missing in ABorders leaves the paragraph's side as it is.
void TKDNPAPX::Assign(const TKDNDocPropBorders *ABorders) {
  if (!ABorders) return;
  if (ABorders->Left()) AddBorderLeft()->Assign(ABorders->Left());
  if (ABorders->Top()) AddBorderTop()->Assign(ABorders->Top());
  if (ABorders->Right()) AddBorderRight()->Assign(ABorders->Right());
  if (ABorders->Bottom()) AddBorderBottom()->Assign(ABorders->Bottom());
}

// A side the target lacks is made there rather than written through a nil side.
void TKDNPAPX::CopyTo(TKDNDocPropBorders *ABorders) const {
  if (auto *b = GetBorderLeft()) ABorders->AddLeft()->Assign(b);
  if (auto *b = GetBorderTop()) ABorders->AddTop()->Assign(b);
  if (auto *b = GetBorderRight()) ABorders->AddRight()->Assign(b);
  if (auto *b = GetBorderBottom()) ABorders->AddBottom()->Assign(b);
}

TKDNPAPXShade *TKDNPAPX::AddShade() {
  if (TKDNPAPXShade *s = GetShade()) return s;
  auto s = std::make_unique<TKDNPAPXShade>();
  TKDNPAPXShade *p = s.get();
  SetAsOwnedObject(kdpiShade, std::move(s));
  return p;
}

// The document properties passed in are not used; the stops start as TKDNTabStops makes them.
TKDNTabStops *TKDNPAPX::AddTabStops(TKDNDOP *) {
  if (TKDNTabStops *t = GetTabStops()) return t;
  auto t = std::make_unique<TKDNTabStops>();
  TKDNTabStops *p = t.get();
  SetAsOwnedObject(kdpiTabStops, std::move(t));
  return p;
}

void TKDNPAPX::AddRevision(std::unique_ptr<TKDNRevisionDataPAPX> ARevision) {
  SetAsOwnedObject(kdpiRevision, std::move(ARevision));
}

TKDNPapId TKDNPAPX::GetItemType(int AIndex) const {
  return static_cast<TKDNPapId>(GetItems(AIndex)->Id);
}

void TKDNPAPX::Assign(const TKDNPropList *AList, TKDNStyles *AStyles) {
  if (!AList || AList == this) return;
  TKDNPropList::Assign(AList, AStyles);
  auto *src = dynamic_cast<const TKDNPAPX *>(AList);
  // These two are fields beside the property list, so the base class does not copy them. A source
  // of another class has none, and the target then keeps its own.
  if (src) {
    FDistributed = src->FDistributed;
    FAutoSpacing = src->FAutoSpacing;
  }
  // A source without mark properties leaves those of the target in place.
  if (src && src->FCHPX) {
    // The mark of a copy into another sheet falls back to that sheet's master.
    AddCHPX(AStyles ? AStyles->FMasterCHP.get() : src->FCHPX->FCHP)->Assign(src->FCHPX.get(), AStyles);
  }
}

namespace {
// Where a style of a kind that holds a paragraph list holds it; none for the other kinds.
const std::unique_ptr<TKDNPAPX> *PAPXSlot(const TKDNStyle *AStyle) {
  // The result is the address of the owning pointer, not the list, so that NumberingKept can later
  // see that a style's list was replaced, added or dropped. The type is tested first, which is
  // what makes the casts below valid.
  switch (AStyle->Type_()) {
    case astPara:
      return &static_cast<const TKDNParaStyle *>(AStyle)->FPAPX;
    case astTable:
      return &static_cast<const TKDNTableStyle *>(AStyle)->FPAPX;
    default:
      return nullptr;
  }
}

// The paragraph list of each style along the BasedOn chain, in turn, until AVisit answers true.
// A chain that comes back to a style it passed holds nothing more: the walk ends there (found a
// step or a lap late: marks are set at steps 1, 2, 4, 8... and the walk ends on meeting one).
template <typename F>
void ForEachStyle(const TKDNParaStyle *AStyle, F AVisit) {
  // For two styles A and B based on each other, the walk visits A, B, A and ends when it meets B
  // again, the mark set at step 2. Visiting A twice is harmless, as it had no answer the first
  // time.
  int depth = 0, next = 1;
  const TKDNStyle *mark = nullptr;
  for (const TKDNStyle *s = AStyle; s && s != mark && depth < docprops::MaxStyleDepth; s = s->FBasedOn, ++depth) {
    const std::unique_ptr<TKDNPAPX> *slot = PAPXSlot(s);
    // A style of a kind without a paragraph list, or whose list is missing, is passed over and the
    // walk goes on to the style it is based on.
    if (const TKDNPAPX *l = slot ? slot->get() : nullptr; l && AVisit(l)) return;
    if (depth + 1 == next) {
      mark = s;
      next *= 2;
    }
  }
}
}  // namespace

// The paragraph's own alignment and colour, else the nearest style's along the BasedOn chain that
// holds one (a style resting on a centred one is centred too).
TKDNPapTextAlign TKDNPAPX::GetStyleAlignment() const {
  // Left is the answer when no list in the chain holds an alignment; the master's alignment is not
  // asked, unlike in GetAlignment.
  int32_t v = kdptaLeft;
  if (!GetValue(kdpiAlignment, v))
    ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return l->GetValue(kdpiAlignment, v); });
  return static_cast<TKDNPapTextAlign>(v & 0xFF);
}

uint32_t TKDNPAPX::GetStyleColor() const {
  uint32_t v;
  if (GetValue(kdpiColor, v)) return v;
  // v has no value until some list gives one, so a flag tells whether it may be read.
  bool found = false;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return found = l->GetValue(kdpiColor, v); });
  if (found) return v;
  const TKDNParaStyle *s = GetStyle();
  // No style on the chain held a colour, so this reaches the master of the style's list. Without a
  // style the answer is KDN_NO_COLOR, not the colour of the paragraph's own master.
  return s && s->FPAPX ? s->FPAPX->GetColor() : KDN_NO_COLOR;
}

// The nearest value wins: with none in the paragraph or its style and 36 in the style below, the
// answer is 36. When nothing is held the answer is 0, and the master is left out.
double TKDNPAPX::StyledOwnFloat(TKDNPapId AId) const {
  double v;
  if (GetValue(AId, v)) return v;
  double result = 0.0;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return l->GetValue(AId, result); });
  return result;
}

double TKDNPAPX::GetStyledIndentLeft() const {
  return StyledOwnFloat(kdpiIndentLeft);
}
double TKDNPAPX::GetStyledIndentHanging() const {
  return StyledOwnFloat(kdpiIndentHanging);
}
double TKDNPAPX::GetStyledIndentFirstLine() const {
  return StyledOwnFloat(kdpiIndentFirstLine);
}

// Falls back to 0, where GetOutlineLevel would give the master's level.
int32_t TKDNPAPX::GetStyledOutlineLevel() const {
  int32_t v;
  if (GetValue(kdpiOutlineLevel, v)) return v;
  int32_t result = 0;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return l->GetValue(kdpiOutlineLevel, result); });
  return result;
}

bool TKDNPAPX::GetStyledPageBreakBefore() const {
  bool v;
  if (GetValue(kdpiPageBreakBefore, v)) return v;
  bool found = false;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return found = l->GetValue(kdpiPageBreakBefore, v); });
  // The test of found comes first, so v is not read when no list gave a value.
  return found && v;
}

bool TKDNPAPX::GetStyledContextualSpacing() const {
  bool v;
  if (GetValue(kdpiContextualSpacing, v)) return v;
  bool found = false;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return found = l->GetValue(kdpiContextualSpacing, v); });
  // Unlike the page break, this one ends at the paragraph's master.
  return found ? v : FPAP->FContextualSpacing;
}

// As the paragraph is laid out: the space a list holds replaces what its based-on styles and the
// document's defaults give, 0 as much as any other value (as the indents do).
double TKDNPAPX::StyledSpace(TKDNPapId AId, double AMaster) const {
  // With 8 in the master, a style that holds 0 gives 0, and a chain that holds nothing gives 8.
  double v;
  if (GetValue(AId, v)) return v;
  double result = AMaster;
  ForEachStyle(GetStyle(), [&](const TKDNPAPX *l) { return l->GetValue(AId, result); });
  return result;
}

double TKDNPAPX::GetStyledSpaceBefore() const {
  return StyledSpace(kdpiSpaceBefore, FPAP->FSpaceBefore);
}
double TKDNPAPX::GetStyledSpaceAfter() const {
  return StyledSpace(kdpiSpaceAfter, FPAP->FSpaceAfter);
}

// Asked many times for each paragraph laid out and painted: the style keeps its chain's answer.
TKDNNumbering *TKDNPAPX::GetStyledNumbering() const {
  // The presence of an entry decides, not its object: an entry without a usable level gives null
  // and keeps the style's numbering out.
  if (Find(kdpiNumbering) >= 0) return GetNumbering();
  // The style itself, not GetStyle: whether it holds a list of its own is the style's to check.
  const TKDNParaStyle *s = AsParaStyle(GetAsObject(kdpiStyle));
  return s ? s->StyledNumbering() : nullptr;
}

// The links and lists of the chain walked are those it had: the lists' contents are covered by
// the generation.
bool TKDNParaStyle::NumberingKept() const {
  // Compared before any link is followed. A style destroyed together with its paragraph list has
  // raised the generation, so the answer is dropped here and its pointer is not used.
  if (FNumberingAt != TKDNPAPX::Generation()) return false;
  const size_t n = FNumberingChain.size();
  for (size_t i = 0; i < n; ++i) {
    const TNumberingLink &link = FNumberingChain[i];
    // Making a new list does not raise the generation, so a style that gained one is noticed by
    // its slot: it was null at the walk and now holds an address.
    if ((link.Slot ? link.Slot->get() : nullptr) != link.PAPX) return false;
    // Each link but the last must still be based on the next one. What the last is based on
    // matters only when no numbering was found, since a walk that found one never looked further.
    if (i + 1 < n) {
      if (link.Style->FBasedOn != FNumberingChain[i + 1].Style) return false;
    } else if (!FNumberingFound && link.Style->FBasedOn != FNumberingTail) {
      return false;
    }
  }
  return true;
}

// Returns the kept answer, or walks the chain anew and records each style passed, its list slot
// and the list then in it, for NumberingKept to compare. Null is kept as an answer too.
TKDNNumbering *TKDNParaStyle::StyledNumbering() const {
  if (NumberingKept()) return FNumbering;
  FNumberingChain.clear();
  FNumberingTail = nullptr;
  FNumberingFound = false;
  FNumbering = nullptr;
  FNumberingAt = TKDNPAPX::Generation();
  // As the walk of the other styled values: a style without a list of its own resolves to none.
  if (!FPAPX) {
    // The slot is recorded though it is empty, so that a list given to this style later is seen.
    FNumberingChain.push_back({this, &FPAPX, nullptr});
    return nullptr;
  }
  const TKDNStyle *s = this;
  for (int depth = 0;; ++depth) {
    const std::unique_ptr<TKDNPAPX> *slot = PAPXSlot(s);
    const TKDNPAPX *l = slot ? slot->get() : nullptr;
    // Recorded before the test below, so the style that gives the numbering is part of the chain
    // that is checked.
    FNumberingChain.push_back({s, slot, l});
    // An entry ends the walk even if it yields no level: FNumbering is then null and
    // FNumberingFound true, and the styles further down stay unasked.
    if (l && l->Find(kdpiNumbering) >= 0) {
      FNumbering = l->GetNumbering();
      FNumberingFound = true;
      break;
    }
    const TKDNStyle *next = s->FBasedOn;
    // A style passed before repeats what it gave: the walk of a circle ends at its first return.
    const bool seen = std::any_of(FNumberingChain.begin(), FNumberingChain.end(),
                                  [next](const TNumberingLink &k) { return k.Style == next; });
    // The depth limit is that of ForEachStyle: at most MaxStyleDepth styles are visited.
    if (!next || seen || depth + 1 >= docprops::MaxStyleDepth) {
      // Keeps where the walk stopped: null at the end of the chain, the style that closes a
      // circle, or the first one past the depth limit. A style based on something else later makes
      // the kept answer void.
      FNumberingTail = next;
      break;
    }
    s = next;
  }
  return FNumbering;
}

// Gives the position of the number, left of the text. The level may come from a style, but only
// indents held by the paragraph itself count before those of the level; a hanging or first-line
// indent without a left one is ignored.
double TKDNPAPX::NumberingNumIndent() const {
  const TKDNNumbering *level = GetStyledNumbering();
  double own, hanging = 0, first = 0;
  if (GetValue(kdpiIndentLeft, own)) {
    // A hanging indent other than 0 goes before the first-line one: left 36 and hanging 18 give
    // 18.
    if (GetValue(kdpiIndentHanging, hanging) && hanging != 0) return own - hanging;
    // A first-line indent is added with its sign: left 36 and first line -18 give 18.
    if (GetValue(kdpiIndentFirstLine, first) && first != 0) return own + first;
    // The paragraph moves the text, and the level still says how far the number stands before it:
    // left 72 with a level hanging by 18 gives 54.
    return level ? own - level->FPAPX->GetIndentHanging() : own;
  }
  // Without a left indent of its own the paragraph stands where the level puts it: left 54 and
  // hanging 18 give 36.
  return level ? level->FPAPX->GetIndentLeft() - level->FPAPX->GetIndentHanging() : 0.0;
}

void TKDNPAPX::GetDebugList(TStringList &AList, const String &AIndent) const {
  using namespace docprops;
  // Picked by id - kdpiIndentLeft, so the labels follow the same order as MasterFloat.
  static const char16_t *const FloatLabel[] = {u"Indent left: ",    u"Indent right: ", u"Indent first line: ",
                                               u"Indent hanging: ", u"Line spacing: ", u"Space before: ",
                                               u"Space after: "};
  // Picked by id - kdpiBorderLeft: the order is left, top, right, bottom.
  static const char16_t *const BorderCaption[] = {u"Border left", u"Border top", u"Border right", u"Border bottom"};
  for (int i = 0; i < Count(); ++i) {
    const TKDNPropItem *p = GetItems(i);
    auto id = static_cast<TKDNPapId>(p->Id);
    String line;
    switch (id) {
      case kdpiContextualSpacing:
        line = u"Contextual spacing: " + BoolText(p->ValBool());
        break;
      case kdpiNoWrap:
        line = u"NoWrap: " + BoolText(p->ValBool());
        break;
      case kdpiKeepNext:
        line = u"KeepNext: " + BoolText(p->ValBool());
        break;
      case kdpiPageBreakBefore:
        line = u"PageBreakBefore: " + BoolText(p->ValBool());
        break;
      case kdpiKeptXml:
        line = KeptXmlText(p->Str.Get());
        // Kept XML that gives no text adds no line at all.
        if (line.empty()) continue;
        line = u"KeptXml: " + line;
        break;
      case kdpiAlignment: {
        int a = p->ValInt() & 0xFF;
        line = String(u"Alignment: ") + (a < 4 ? KDNPapTextAlignName[a] : u"?");
        break;
      }
      case kdpiColor:
        line = u"Color: " + Hex8(p->ValDWord());
        break;
      case kdpiOutlineLevel:
        line = u"OutlineLevel: " + IntText(p->ValInt());
        break;
      case kdpiLineSpacingType:
        line = u"LineSpacingType: " + Hex8(p->ValDWord());
        break;
      case kdpiIndentLeft:
      case kdpiIndentRight:
      case kdpiIndentFirstLine:
      case kdpiIndentHanging:
      case kdpiLineSpacing:
      case kdpiSpaceBefore:
      case kdpiSpaceAfter:
        line = FloatLabel[id - kdpiIndentLeft] + FloatText(p->ValFloat());
        break;
      case kdpiStyle: {
        auto *s = dynamic_cast<const TKDNStyle *>(p->ValObj());
        // An entry whose object is no style is still listed, with an empty name.
        line = u"Style: " + (s ? s->FName : String());
        break;
      }
      case kdpiNumbering: {
        auto *n = dynamic_cast<const TKDNNumbering *>(p->ValObj());
        line = u"Numbering, Id: " + IntText(n ? n->GetId() : 0);
        break;
      }
      case kdpiBorderLeft:
      case kdpiBorderTop:
      case kdpiBorderRight:
      case kdpiBorderBottom:
        if (auto *b = static_cast<const TKDNDocPropBorder *>(p->ValOwnedObj()))
          b->GetDebugList(BorderCaption[id - kdpiBorderLeft], AList, AIndent);
        // The border has written its own lines, so the common AddLine below is skipped.
        continue;
      case kdpiShade:
        line = u"Shade";
        break;
      default:
        // Properties without a case, such as tab stops and revisions, are left out of the list.
        continue;
    }
    AddLine(AList, AIndent + line);
  }
}

// ---------------------------------------------------------------------------------------------
// TKDNPAPXStack
// ---------------------------------------------------------------------------------------------

void TKDNPAPXStack::Push(const TKDNPAPX *APAPX) {
  // The copy stands over the same master and has its own mark properties, so later changes to
  // APAPX do not reach it. APAPX must not be null.
  auto copy = std::make_unique<TKDNPAPX>(APAPX->FPAP);
  copy->Assign(APAPX, nullptr);
  FItems.push_back(std::move(copy));
}

// On an empty stack the target is left as it is. With a null target the top entry is simply
// dropped.
void TKDNPAPXStack::Pop(TKDNPAPX *APAPX) {
  if (FItems.empty()) return;
  std::unique_ptr<TKDNPAPX> top = std::move(FItems.back());
  FItems.pop_back();
  if (APAPX) APAPX->Assign(top.get(), nullptr);
}

// The stack keeps ownership: the pointer ends with the Pop that takes this entry off.
TKDNPAPX *TKDNPAPXStack::Peek() const {
  return FItems.empty() ? nullptr : FItems.back().get();
}

}  // namespace kdn
