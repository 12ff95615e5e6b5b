#pragma once
// Data access: a dataset is a table of records with a cursor, ordered fields of declared types
// and, optionally, detail datasets that follow its current record. The kinds of dataset differ
// only in where their records come from (filled by the program, or the rows of a query).
#include <memory>
#include <variant>
#include <vector>

#include "rtl/ObjectList.h"
#include "rtl/Types.h"
#include "ui/KDNUiControls.h"

namespace kdn {

class TStream;
class TDataSet;

// The field data types, in the platform's order (ordinal values are compared).
enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle
};

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// A field's value: null, an integer, a number, a boolean, a text or bytes. Dates and times are
// numbers (TDateTime).
using TFieldValue = std::variant<std::monostate, Int64, double, bool, String, TBytes>;

// The kind of storage a type keeps its values in.
bool IsIntegerFieldType(TFieldType AType);
bool IsFloatFieldType(TFieldType AType);  // floats, currency, BCD, dates and times
bool IsTextFieldType(TFieldType AType);   // every string and memo type, narrow or wide
bool IsBlobFieldType(TFieldType AType);   // bytes kept as they are (blobs, graphics, binary)
// The text of a data type ("ftString"), for messages and tests.
String FieldTypeName(TFieldType AType);

class TFieldDef : public TObject {
 public:
  TFieldDef(const String &AName, TFieldType ADataType, Integer ASize)
      : FName(AName), FDataType(ADataType), FSize(ASize) {}
  const String &Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType AValue) { FDataType = AValue; }
  Integer Size() const { return FSize; }
  void SetSize(Integer AValue) { FSize = AValue; }

 private:
  String FName;
  TFieldType FDataType;
  Integer FSize;
};

class TFieldDefs {
 public:
  Integer Count() const { return FItems.Count(); }
  TFieldDef *Items(Integer AIndex) const { return FItems.Items(AIndex); }
  TFieldDef *Add(const String &AName, TFieldType ADataType, Integer ASize = 0);
  // Case-insensitive; -1 or nullptr when there is none.
  Integer IndexOf(const String &AName) const;
  TFieldDef *Find(const String &AName) const;
  void Clear() { FItems.Clear(); }

 private:
  TKDNObjectList<TFieldDef> FItems;
};

// One column of a dataset. Reading gives the value of the dataset's current record; writing
// needs the dataset in edit or insert state.
class TField : public TObject {
 public:
  TField(TDataSet *ADataSet, Integer AIndex, const String &AName, TFieldType ADataType, Integer ASize);

  TDataSet *DataSet() const { return FDataSet; }
  const String &FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  Integer Size() const { return FSize; }
  Integer Index() const { return FIndex; }
  bool IsBlob() const { return IsBlobFieldType(FDataType); }

  const TFieldValue &Value() const;
  bool IsNull() const;
  // Text: numbers in the locale's format, booleans "True"/"False", dates by the locale's date
  // format, blobs byte by byte; null is empty.
  String AsString() const;
  // Null is 0; a number is rounded; a text that is no integer raises.
  Integer AsInteger() const;
  Int64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  TBytes AsBytes() const;

  void SetValue(const TFieldValue &AValue);
  void SetAsString(const String &AValue);
  void SetAsInteger(Integer AValue) { SetAsLargeInt(AValue); }
  void SetAsLargeInt(Int64 AValue);
  void SetAsFloat(double AValue);
  void SetAsBoolean(bool AValue);
  void SetAsDateTime(TDateTime AValue);
  void SetAsBytes(const TBytes &AValue);
  void Clear() { SetValue(TFieldValue()); }

  // The bytes of a blob (or the text of a memo as UTF-8) written at the stream's position.
  void SaveToStream(TStream *AStream) const;
  void LoadFromStream(TStream *AStream);

 private:
  TFieldValue Convert(const TFieldValue &AValue) const;

  TDataSet *FDataSet;
  Integer FIndex;
  String FFieldName;
  TFieldType FDataType;
  Integer FSize;
};

// The record store and cursor shared by every kind of dataset. A kind fills the records when it
// opens (InternalOpen); a detail dataset shows only the records that belong to its master's
// current record and is brought up to date whenever the master moves.
class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent *AOwner);
  ~TDataSet() override;

  void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool AValue);
  TDataSetState State() const { return FState; }

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves to record ARecNo (1-based); false outside the records.
  bool MoveTo(Integer ARecNo);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const { return RecordCount() == 0; }
  Integer RecordCount() const;
  // 1-based; 0 without a current record.
  Integer RecNo() const;

  void Edit();
  void Append();
  void Insert() { Append(); }
  void Post();
  void Cancel();
  // Deletes the current record.
  void Delete();

  TFieldDefs &FieldDefs() { return FFieldDefs; }
  const TFieldDefs &FieldDefs() const { return FFieldDefs; }
  Integer FieldCount() const { return FFields.Count(); }
  TField *Fields(Integer AIndex) const { return FFields.Items(AIndex); }
  // Case-insensitive; nullptr when there is none.
  TField *FindField(const String &AFieldName) const;
  // Raises "Field 'x' not found" when there is none.
  TField *FieldByName(const String &AFieldName) const;

  // Detail datasets in the order they were linked to this one.
  const std::vector<TDataSet *> &DetailDataSets() const { return FDetails; }
  void GetDetailDataSets(std::vector<TDataSet *> &AList) const { AList = FDetails; }
  TDataSet *MasterDataSet() const { return FMaster; }

  // The value of field AIndex of the current record (or of the record being edited).
  const TFieldValue &FieldValue(Integer AIndex) const;
  void SetFieldValue(Integer AIndex, TFieldValue AValue);

 protected:
  using TRecord = std::vector<TFieldValue>;

  // Fills FieldDefs and the records; called by Open.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() {}
  virtual bool CanModify() const { return true; }
  // Which stored records the dataset shows now (all, or a detail's share of them).
  virtual bool RecordVisible(const TRecord &) const { return true; }
  // The master moved: a detail filters again (in memory) or queries again.
  virtual void MasterChanged();

  void SetMaster(TDataSet *AMaster);
  void CreateFields();
  void AddRecord(TRecord ARecord) { FRecords.push_back(std::move(ARecord)); }
  void ClearRecords();
  void Refilter();
  std::vector<TRecord> &Records() { return FRecords; }

 private:
  void CheckActive() const;
  void CheckBrowse();
  void SetCursor(Integer AIndex);
  void CursorMoved();

  TFieldDefs FFieldDefs;
  TKDNObjectList<TField> FFields;
  std::vector<TRecord> FRecords;
  std::vector<size_t> FView;  // indexes into FRecords of the shown records, in order
  Integer FCursor = -1;       // index into FView
  bool FEof = true;
  bool FBof = true;
  TDataSetState FState = dsInactive;
  TRecord FEditBuffer;
  TDataSet *FMaster = nullptr;
  std::vector<TDataSet *> FDetails;
};

}  // namespace kdn
