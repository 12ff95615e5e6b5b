/*
 * An in-memory table with a cursor, an edit buffer and master-detail links. Records are rows of
 * variant values; the view lists the indexes of the visible ones, and the cursor is a position in
 * that view, not in the records. Fields hold no data: they read through the dataset and convert on
 * the way out, and on writing convert to their storage type before the value enters the edit
 * buffer. Writing needs Edit or Append first, then Post to store the buffer or Cancel to drop it.
 * When the cursor moves, active details rebuild their views, and so on down the chain.
 */
#include "data/DB.h"

#include <algorithm>
#include <cmath>

#include "rtl/DateUtils.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

// FieldValue returns references, so a missing value needs an object that outlives the call.
const TFieldValue &NullValue() {
  static const TFieldValue null;
  return null;
}

constexpr const char16_t *kFieldTypeNames[] = {
    u"ftUnknown",    u"ftString",          u"ftSmallint",      u"ftInteger",     u"ftWord",         u"ftBoolean",
    u"ftFloat",      u"ftCurrency",        u"ftBCD",           u"ftDate",        u"ftTime",         u"ftDateTime",
    u"ftBytes",      u"ftVarBytes",        u"ftAutoInc",       u"ftBlob",        u"ftMemo",         u"ftGraphic",
    u"ftFmtMemo",    u"ftParadoxOle",      u"ftDBaseOle",      u"ftTypedBinary", u"ftCursor",       u"ftFixedChar",
    u"ftWideString", u"ftLargeint",        u"ftADT",           u"ftArray",       u"ftReference",    u"ftDataSet",
    u"ftOraBlob",    u"ftOraClob",         u"ftVariant",       u"ftInterface",   u"ftIDispatch",    u"ftGuid",
    u"ftTimeStamp",  u"ftFMTBcd",          u"ftFixedWideChar", u"ftWideMemo",    u"ftOraTimeStamp", u"ftOraInterval",
    u"ftLongWord",   u"ftShortint",        u"ftByte",          u"ftExtended",    u"ftConnection",   u"ftParams",
    u"ftStream",     u"ftTimeStampOffset", u"ftObject",        u"ftSingle"};
// The names are looked up by enum value. This catches a missing or extra name, but not two in the
// wrong order.
static_assert(std::size(kFieldTypeNames) == ftSingle + 1);

bool IsDateType(TFieldType AType) {
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp || AType == ftOraTimeStamp ||
         AType == ftTimeStampOffset;
}

// Being noreturn, it lets the conversions below end a branch with it and give no result.
[[noreturn]] void RaiseConvert(const String &AText, const String &AField) {
  throw Exception(u"'" + AText + u"' is not a valid value for field '" + AField + u"'");
}

}  // namespace

bool IsIntegerFieldType(TFieldType AType) {
  switch (AType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
      return true;
    default:
      return false;
  }
}

bool IsFloatFieldType(TFieldType AType) {
  switch (AType) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
      return true;
    default:
      // Dates are stored as double, so they count as float types here; Convert asks IsDateType
      // again where the text has to be parsed differently.
      return IsDateType(AType);
  }
}

bool IsTextFieldType(TFieldType AType) {
  switch (AType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    // Memo types count as text, not as blobs, so LoadFromStream decodes them as UTF-8 instead of
    // keeping the bytes.
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob:
    case ftGuid:
      return true;
    default:
      return false;
  }
}

bool IsBlobFieldType(TFieldType AType) {
  switch (AType) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftStream:
      return true;
    default:
      return false;
  }
}

String FieldTypeName(TFieldType AType) {
  return AType <= ftSingle ? String(kFieldTypeNames[AType]) : String(u"ftUnknown");
}

// ---- TFieldDefs

TFieldDef *TFieldDefs::Add(const String &AName, TFieldType ADataType, Integer ASize) {
  return FItems.AddNew(std::make_unique<TFieldDef>(AName, ADataType, ASize));
}

// Case is ignored, and of two definitions with the same name the first is found.
Integer TFieldDefs::IndexOf(const String &AName) const {
  for (Integer i = 0; i < FItems.Count(); ++i)
    if (SameText(FItems[i]->Name(), AName)) return i;
  return -1;
}

TFieldDef *TFieldDefs::Find(const String &AName) const {
  Integer i = IndexOf(AName);
  return i < 0 ? nullptr : FItems[i];
}

// ---- TField

TField::TField(TDataSet *ADataSet, Integer AIndex, const String &AName, TFieldType ADataType, Integer ASize)
    : FDataSet(ADataSet), FIndex(AIndex), FFieldName(AName), FDataType(ADataType), FSize(ASize) {}

// The value is looked up afresh at each call, so the same field follows the cursor and the edit
// buffer. The reference points into the dataset's storage and should not be kept across a move,
// edit or post.
const TFieldValue &TField::Value() const {
  return FDataSet->FieldValue(FIndex);
}

bool TField::IsNull() const {
  return std::holds_alternative<std::monostate>(Value());
}

String TField::AsString() const {
  const TFieldValue &v = Value();
  if (auto s = std::get_if<String>(&v)) return *s;
  if (auto i = std::get_if<Int64>(&v)) return IntToStr(*i);
  if (auto b = std::get_if<bool>(&v)) return *b ? u"True" : u"False";
  // A double is a number, a date, a time or both; only the declared field type tells which text to
  // make.
  if (auto d = std::get_if<double>(&v)) {
    if (FDataType == ftDate) return DateToStr(*d);
    if (FDataType == ftTime) return TimeToStr(*d);
    if (IsDateType(FDataType)) return DateTimeToStr(*d);
    return FloatToStr(*d);
  }
  // Each byte becomes the character with the same code, so no byte value is lost; Convert turns
  // such text back into the same bytes. A null ends up as an empty string.
  if (auto bytes = std::get_if<TBytes>(&v))
    return Latin1ToString(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
  return String();
}

// Text is trimmed and must be a whole number, otherwise this raises with the field's name. Null
// and binary values give 0, so callers who must tell null from zero have to ask IsNull.
Int64 TField::AsLargeInt() const {
  const TFieldValue &v = Value();
  if (auto i = std::get_if<Int64>(&v)) return *i;
  if (auto d = std::get_if<double>(&v)) return Round(*d);
  if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto s = std::get_if<String>(&v)) {
    Int64 r = 0;
    if (!TryStrToInt64(Trim(*s), r)) RaiseConvert(*s, FFieldName);
    return r;
  }
  return 0;
}

Integer TField::AsInteger() const {
  return static_cast<Integer>(AsLargeInt());
}

double TField::AsFloat() const {
  const TFieldValue &v = Value();
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<Int64>(&v)) return static_cast<double>(*i);
  if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto s = std::get_if<String>(&v)) {
    double r = 0;
    if (!TryStrToFloat(Trim(*s), r)) RaiseConvert(*s, FFieldName);
    return r;
  }
  return 0;
}

bool TField::AsBoolean() const {
  const TFieldValue &v = Value();
  if (auto b = std::get_if<bool>(&v)) return *b;
  if (auto i = std::get_if<Int64>(&v)) return *i != 0;
  if (auto d = std::get_if<double>(&v)) return *d != 0;
  if (auto s = std::get_if<String>(&v)) {
    String t = Trim(*s);
    if (SameText(t, u"True") || t == u"1") return true;
    // Empty text reads as false here, while Convert refuses to store it in a boolean field.
    if (SameText(t, u"False") || t == u"0" || t.empty()) return false;
    RaiseConvert(*s, FFieldName);
  }
  return false;
}

TDateTime TField::AsDateTime() const {
  const TFieldValue &v = Value();
  // Text is parsed as a date rather than as a number. Other values take the AsFloat route, where
  // null gives 0.
  if (auto s = std::get_if<String>(&v)) {
    TDateTime r = 0;
    if (!TryStrToDateTime(Trim(*s), r)) RaiseConvert(*s, FFieldName);
    return r;
  }
  return AsFloat();
}

TBytes TField::AsBytes() const {
  const TFieldValue &v = Value();
  if (auto b = std::get_if<TBytes>(&v)) return *b;
  // A value that is not binary is given as the UTF-8 bytes of its text form, which is what
  // LoadFromStream expects back for a text field.
  std::string utf8 = StringToUTF8(AsString());
  return TBytes(utf8.begin(), utf8.end());
}

// The value brought into the storage of this field's type.
TFieldValue TField::Convert(const TFieldValue &AValue) const {
  // Null is kept for every field type, so setting a field to null never becomes 0, False or an
  // empty text.
  if (std::holds_alternative<std::monostate>(AValue)) return AValue;
  if (IsIntegerFieldType(FDataType)) {
    if (auto s = std::get_if<String>(&AValue)) {
      Int64 r = 0;
      if (!TryStrToInt64(Trim(*s), r)) RaiseConvert(*s, FFieldName);
      return r;
    }
    if (auto d = std::get_if<double>(&AValue)) return Round(*d);
    if (auto b = std::get_if<bool>(&AValue)) return Int64(*b ? 1 : 0);
    return AValue;
  }
  if (IsFloatFieldType(FDataType)) {
    if (auto s = std::get_if<String>(&AValue)) {
      double r = 0;
      // Both parsers fill a double, but a date field must read its text as a date: a float field
      // would reject it.
      if (IsDateType(FDataType) ? !TryStrToDateTime(Trim(*s), r) : !TryStrToFloat(Trim(*s), r))
        RaiseConvert(*s, FFieldName);
      return r;
    }
    if (auto i = std::get_if<Int64>(&AValue)) return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&AValue)) return *b ? 1.0 : 0.0;
    return AValue;
  }
  if (FDataType == ftBoolean) {
    if (auto s = std::get_if<String>(&AValue)) {
      String t = Trim(*s);
      if (SameText(t, u"True") || t == u"1") return true;
      if (SameText(t, u"False") || t == u"0") return false;
      RaiseConvert(*s, FFieldName);
    }
    if (auto i = std::get_if<Int64>(&AValue)) return *i != 0;
    if (auto d = std::get_if<double>(&AValue)) return *d != 0;
    return AValue;
  }
  if (IsBlobFieldType(FDataType)) {
    if (auto s = std::get_if<String>(&AValue)) {
      TBytes r;
      r.reserve(s->size());
      // Only the low byte of each character is kept, which is exact for codes up to 255, the range
      // AsString produces from bytes.
      for (Char c : *s) r.push_back(static_cast<uint8_t>(c));
      return r;
    }
    return AValue;
  }
  // Only the value is looked at here, so a double becomes plain number text even if it came from a
  // date field. Bytes are decoded as UTF-8, unlike in AsString. Field types outside all these
  // groups keep the value as it is.
  if (IsTextFieldType(FDataType) && !std::holds_alternative<String>(AValue)) {
    if (auto i = std::get_if<Int64>(&AValue)) return IntToStr(*i);
    if (auto d = std::get_if<double>(&AValue)) return FloatToStr(*d);
    if (auto b = std::get_if<bool>(&AValue)) return String(*b ? u"True" : u"False");
    if (auto bytes = std::get_if<TBytes>(&AValue))
      return UTF8ToString(std::string_view(reinterpret_cast<const char *>(bytes->data()), bytes->size()));
  }
  return AValue;
}

void TField::SetValue(const TFieldValue &AValue) {
  // The conversion runs first, so unsuitable text raises and the edit buffer keeps its old value.
  FDataSet->SetFieldValue(FIndex, Convert(AValue));
}
void TField::SetAsString(const String &AValue) {
  SetValue(AValue);
}
void TField::SetAsLargeInt(Int64 AValue) {
  SetValue(AValue);
}
void TField::SetAsFloat(double AValue) {
  SetValue(AValue);
}
void TField::SetAsBoolean(bool AValue) {
  SetValue(AValue);
}
void TField::SetAsDateTime(TDateTime AValue) {
  SetValue(AValue);
}
void TField::SetAsBytes(const TBytes &AValue) {
  SetValue(AValue);
}

void TField::SaveToStream(TStream *AStream) const {
  TBytes bytes = AsBytes();
  if (!bytes.empty()) AStream->WriteBuffer(bytes);
}

void TField::LoadFromStream(TStream *AStream) {
  // The whole stream is read from its start, wherever its position was.
  AStream->SetPosition(0);
  TBytes bytes(static_cast<size_t>(AStream->Size()));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  if (IsBlobFieldType(FDataType))
    SetValue(bytes);
  else
    SetValue(UTF8ToString(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size())));
}

// ---- TDataSet

TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  // A detail outliving its master (or the other way round) must not keep a dangling link.
  for (TDataSet *d : FDetails) d->FMaster = nullptr;
  if (FMaster) std::erase(FMaster->FDetails, this);
}

void TDataSet::SetMaster(TDataSet *AMaster) {
  if (FMaster == AMaster) return;
  // The chain of masters above the new one is walked before any link changes. If B already has A
  // as master, giving A the master B visits B, then A, and raises. CursorMoved relies on this, as
  // it would never end in a circle.
  for (TDataSet *m = AMaster; m; m = m->FMaster)
    if (m == this) throw Exception(u"Circular datalinks are not allowed");
  if (FMaster) std::erase(FMaster->FDetails, this);
  FMaster = AMaster;
  if (FMaster) FMaster->FDetails.push_back(this);
}

void TDataSet::CheckActive() const {
  if (FState == dsInactive) throw Exception(u"Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() {
  CheckActive();
  // Moving, appending and deleting go through here, so a pending edit is stored rather than lost.
  if (FState == dsEdit || FState == dsInsert) Post();
}

void TDataSet::CreateFields() {
  FFields.Clear();
  for (Integer i = 0; i < FFieldDefs.Count(); ++i) {
    TFieldDef *d = FFieldDefs.Items(i);
    // A field's index is its definition's position, and also the position of its value in each
    // record.
    FFields.Add(std::make_unique<TField>(this, i, d->Name(), d->DataType(), d->Size()));
  }
}

void TDataSet::ClearRecords() {
  FRecords.clear();
  FView.clear();
  FCursor = -1;
  FEof = FBof = true;
}

void TDataSet::Open() {
  if (Active()) return;
  ClearRecords();
  InternalOpen();
  // The state changes only after InternalOpen, so a failure there leaves the dataset closed. It
  // changes before Refilter, because details refreshed from there would read only nulls from an
  // inactive master.
  FState = dsBrowse;
  Refilter();
}

void TDataSet::Close() {
  if (!Active()) return;
  // Closing drops an unposted edit. The state goes inactive first, so the details refreshed at the
  // end see a master whose values are all null.
  FState = dsInactive;
  FEditBuffer.clear();
  InternalClose();
  ClearRecords();
  for (TDataSet *d : FDetails)
    if (d->Active()) d->MasterChanged();
}

void TDataSet::SetActive(bool AValue) {
  if (AValue)
    Open();
  else
    Close();
}

// The view holds indexes, so hiding a record neither moves nor copies it. The cursor goes back to
// the first visible record.
void TDataSet::Refilter() {
  FView.clear();
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (RecordVisible(FRecords[i])) FView.push_back(i);
  SetCursor(0);
}

void TDataSet::MasterChanged() {
  if (Active()) Refilter();
}

void TDataSet::SetCursor(Integer AIndex) {
  Integer n = static_cast<Integer>(FView.size());
  if (n == 0) {
    FCursor = -1;
    FEof = FBof = true;
  } else {
    // The cursor is kept inside the view, while the flags tell whether the request went to or past
    // an end. With 3 records, index 5 puts the cursor on 2 with FEof set; index 0 sets FBof.
    FCursor = std::clamp(AIndex, 0, n - 1);
    FBof = AIndex <= 0;
    FEof = AIndex >= n;
  }
  CursorMoved();
}

void TDataSet::CursorMoved() {
  for (TDataSet *d : FDetails)
    if (d->Active()) d->MasterChanged();
}

void TDataSet::First() {
  CheckBrowse();
  SetCursor(0);
}

// FEof stays false on the last record of a filled view; it takes a further Next to set it.
void TDataSet::Last() {
  CheckBrowse();
  SetCursor(static_cast<Integer>(FView.size()) - 1);
  FEof = FView.empty();
}

void TDataSet::Next() {
  CheckBrowse();
  if (FEof) return;
  Integer n = static_cast<Integer>(FView.size());
  // Stepping past the end keeps the cursor on the last record and only raises the flag. With 3
  // records a loop until end sees all three, and the third Next ends it. The details are not
  // refreshed, as the current record is the same.
  if (FCursor + 1 >= n) {
    FEof = true;
    return;
  }
  FBof = false;
  ++FCursor;
  CursorMoved();
}

void TDataSet::Prior() {
  CheckBrowse();
  if (FCursor <= 0) {
    FBof = true;
    return;
  }
  FEof = false;
  --FCursor;
  CursorMoved();
}

bool TDataSet::MoveTo(Integer ARecNo) {
  // A pending edit is posted even when the number then proves out of range; in that case the
  // cursor stays and the result is false. Numbers start at 1 and count visible records only.
  CheckBrowse();
  if (ARecNo < 1 || ARecNo > static_cast<Integer>(FView.size())) return false;
  FCursor = ARecNo - 1;
  FEof = FBof = false;
  CursorMoved();
  return true;
}

Integer TDataSet::RecordCount() const {
  return Active() ? static_cast<Integer>(FView.size()) : 0;
}

Integer TDataSet::RecNo() const {
  return FCursor < 0 ? 0 : FCursor + 1;
}

const TFieldValue &TDataSet::FieldValue(Integer AIndex) const {
  size_t i = static_cast<size_t>(AIndex);
  // While editing or inserting, the buffer answers in place of the stored record, so fields show
  // unposted values. A row shorter than the field list gives null for the rest.
  if (FState == dsEdit || FState == dsInsert) return i < FEditBuffer.size() ? FEditBuffer[i] : NullValue();
  if (FCursor < 0 || FState == dsInactive) return NullValue();
  const TRecord &r = FRecords[FView[static_cast<size_t>(FCursor)]];
  return i < r.size() ? r[i] : NullValue();
}

void TDataSet::SetFieldValue(Integer AIndex, TFieldValue AValue) {
  if (FState != dsEdit && FState != dsInsert) throw Exception(u"Dataset not in edit or insert mode");
  size_t i = static_cast<size_t>(AIndex);
  if (FEditBuffer.size() <= i) FEditBuffer.resize(i + 1);
  FEditBuffer[i] = std::move(AValue);
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (!CanModify()) throw Exception(u"Cannot modify a read-only dataset");
  if (FView.empty()) {
    // With no current record to change, editing turns into inserting a new one.
    Append();
    return;
  }
  // The edit works on a copy, so Cancel only has to drop it. The copy is widened to one value for
  // each field, in case the stored row is shorter.
  FEditBuffer = FRecords[FView[static_cast<size_t>(FCursor)]];
  FEditBuffer.resize(static_cast<size_t>(FFields.Count()));
  FState = dsEdit;
}

void TDataSet::Append() {
  CheckBrowse();
  if (!CanModify()) throw Exception(u"Cannot modify a read-only dataset");
  // The cursor stays where it was until Post, so Cancel returns to the former record.
  FEditBuffer.assign(static_cast<size_t>(FFields.Count()), TFieldValue());
  FState = dsInsert;
}

void TDataSet::Post() {
  CheckActive();
  if (FState == dsEdit) {
    FRecords[FView[static_cast<size_t>(FCursor)]] = std::move(FEditBuffer);
  } else if (FState == dsInsert) {
    FRecords.push_back(std::move(FEditBuffer));
    // The new record enters the view without asking RecordVisible, and an edited one stays in it
    // too; a filter takes effect on them at the next Refilter.
    FView.push_back(FRecords.size() - 1);
    FCursor = static_cast<Integer>(FView.size()) - 1;
    FEof = FBof = false;
  } else {
    return;
  }
  FEditBuffer.clear();
  // The state is back to browsing before the details are refreshed, so they read the stored record
  // instead of the emptied buffer.
  FState = dsBrowse;
  CursorMoved();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  FEditBuffer.clear();
  FState = dsBrowse;
}

void TDataSet::Delete() {
  CheckBrowse();
  if (!CanModify()) throw Exception(u"Cannot modify a read-only dataset");
  if (FView.empty()) throw Exception(u"Cannot perform this operation on an empty dataset");
  size_t rec = FView[static_cast<size_t>(FCursor)];
  FRecords.erase(FRecords.begin() + static_cast<std::ptrdiff_t>(rec));
  FView.erase(FView.begin() + FCursor);
  // Records behind the erased one have moved down by one, so their indexes must follow. With a
  // view of 0, 2, 5 and the cursor on 2, the erase leaves 0, 5, which becomes 0, 4.
  for (size_t &v : FView)
    if (v > rec) --v;
  // The cursor keeps its position and so lands on the record that followed, or on the new last
  // one. When the view is empty the index is -1, and SetCursor sets both end flags.
  SetCursor(std::min(FCursor, static_cast<Integer>(FView.size()) - 1));
}

TField *TDataSet::FindField(const String &AFieldName) const {
  for (Integer i = 0; i < FFields.Count(); ++i)
    if (SameText(FFields[i]->FieldName(), AFieldName)) return FFields[i];
  return nullptr;
}

// For callers that cannot go on without the field: it raises where FindField returns a null
// pointer.
TField *TDataSet::FieldByName(const String &AFieldName) const {
  TField *f = FindField(AFieldName);
  if (!f) throw Exception(u"Field '" + AFieldName + u"' not found");
  return f;
}

}  // namespace kdn
