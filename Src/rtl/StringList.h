#pragma once
// TStringList (lines with an object each, sorting, Name=Value, delimited text), THashedStringList
// (the same with hashed look-up) and TObjectStack.
#include <functional>
#include <memory>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

// A list operation that the list's state does not allow (a duplicate, inserting into a sorted list).
class EStringListError : public EListError {
 public:
  using EListError::EListError;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
 public:
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  TStringList(const TStringList &) = delete;
  TStringList &operator=(const TStringList &) = delete;
  // Frees the objects when the list owns them.
  ~TStringList() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  const String &Strings(int Index) const;
  const String &operator[](int Index) const { return Strings(Index); }
  // Replaces a line (not allowed on a sorted list).
  void SetStrings(int Index, const String &S);
  TObject *Objects(int Index) const;
  // Sets the object of a line; an owned object that is replaced is not freed.
  void SetObjects(int Index, TObject *AObject);

  // Adds a line (in its sorted place when sorted); returns its index.
  int Add(const String &S) { return AddObject(S, nullptr); }
  int AddObject(const String &S, TObject *AObject);
  void Append(const String &S) { Add(S); }
  void AddStrings(const TStringList &AStrings);
  void Insert(int Index, const String &S) { InsertObject(Index, S, nullptr); }
  void InsertObject(int Index, const String &S, TObject *AObject);
  // Removes a line; frees its object when the list owns its objects.
  void Delete(int Index);
  void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // Copies the lines, their objects (as references) and the delimiting settings.
  void Assign(const TStringList &Source);

  virtual int IndexOf(const String &S) const;
  virtual int IndexOfName(const String &Name) const;
  int IndexOfObject(const TObject *AObject) const;
  // Binary search of a sorted list: true when found; Index is the line or where it would go.
  bool Find(const String &S, int &Index) const;
  void Sort();
  // Sorts with a comparison of two indexes (<0, 0, >0); the list stays unsorted.
  void CustomSort(const std::function<int(TStringList &, int, int)> &Compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  // Name=Value lines.
  Char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(Char Value) { FNameValueSeparator = Value; }
  // The part before the separator; empty when the line has none.
  String Names(int Index) const;
  // The value of the first line with that name; empty when there is none.
  String Values(const String &Name) const;
  // Sets the value of the line with that name, adding a line when there is none; an empty value
  // deletes the line.
  void SetValues(const String &Name, const String &Value);
  String ValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const String &Value);

  // The lines, each followed by the line break (CR LF). Setting splits at CR LF, LF or CR.
  String Text() const;
  void SetText(StringView Value);
  const String &LineBreak() const { return FLineBreak; }
  void SetLineBreak(const String &Value) { FLineBreak = Value; }

  // The lines joined by Delimiter; a line holding the quote, the delimiter or (unless
  // StrictDelimiter) a blank or control character is quoted. Setting parses such text.
  String DelimitedText() const;
  void SetDelimitedText(StringView Value);
  Char Delimiter() const { return FDelimiter; }
  void SetDelimiter(Char Value) { FDelimiter = Value; }
  Char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(Char Value) { FQuoteChar = Value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  // DelimitedText with ',' '"' and blanks as separators.
  String CommaText() const;
  void SetCommaText(StringView Value);

  // Reads text with a byte-order mark (UTF-8, UTF-16) or else in the code page (the system ANSI
  // code page by default), from the stream's position to its end.
  void LoadFromStream(TStream *Stream, Cardinal ACodePage = CP_ACP);
  void LoadFromStream(TStream &Stream, Cardinal ACodePage = CP_ACP) { LoadFromStream(&Stream, ACodePage); }
  void LoadFromFile(const String &FileName, Cardinal ACodePage = CP_ACP);
  void LoadFromFile(const std::string &FileNameUTF8, Cardinal ACodePage = CP_ACP);
  // Writes Text in the code page; UTF-8 and UTF-16 get a byte-order mark.
  void SaveToStream(TStream *Stream, Cardinal ACodePage = CP_ACP) const;
  void SaveToStream(TStream &Stream, Cardinal ACodePage = CP_ACP) const { SaveToStream(&Stream, ACodePage); }
  void SaveToFile(const String &FileName, Cardinal ACodePage = CP_ACP) const;
  void SaveToFile(const std::string &FileNameUTF8, Cardinal ACodePage = CP_ACP) const;

  // The comparison the list uses for sorting and look-up: ordinal when case-sensitive, else
  // ignoring the case of every letter.
  int CompareStrings(StringView S1, StringView S2) const;

 protected:
  struct TItem {
    String S;
    TObject *Object = nullptr;
  };
  // Called after every change: Appended is true when the only change is one line added at the end.
  virtual void Changed(bool Appended) { (void)Appended; }
  const std::vector<TItem> &Items() const { return FItems; }
  void CheckIndex(int Index) const;

 private:
  void InsertItem(int Index, const String &S, TObject *AObject);
  void FreeObject(TObject *AObject);
  std::vector<TItem> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  bool FStrictDelimiter = false;
  TDuplicates FDuplicates = dupIgnore;
  Char FNameValueSeparator = u'=';
  Char FDelimiter = u',';
  Char FQuoteChar = u'"';
  String FLineBreak = u"\r\n";
};

// A string list whose IndexOf and IndexOfName go through hash tables (built on demand and kept
// current while lines are only appended).
class THashedStringList : public TStringList {
 public:
  THashedStringList();
  explicit THashedStringList(bool AOwnsObjects);
  ~THashedStringList() override;

  int IndexOf(const String &S) const override;
  int IndexOfName(const String &Name) const override;

 protected:
  void Changed(bool Appended) override;

 private:
  struct THashes;
  String Key(StringView S) const;
  std::unique_ptr<THashes> FHashes;
};

// A stack of objects it does not own.
template <typename T = TObject>
class TObjectStack {
 public:
  TObjectStack() = default;
  virtual ~TObjectStack() = default;
  int Count() const { return static_cast<int>(FItems.size()); }
  bool AtLeast(int ACount) const { return Count() >= ACount; }
  T *Push(T *AItem) {
    FItems.push_back(AItem);
    return AItem;
  }
  // The top item, removed; nullptr when the stack is empty.
  T *Pop() {
    if (FItems.empty()) return nullptr;
    T *p = FItems.back();
    FItems.pop_back();
    return p;
  }
  // The top item; nullptr when the stack is empty.
  T *Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
  void Clear() { FItems.clear(); }
  // The items from the bottom (0) up.
  T *Items(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
    return FItems[static_cast<size_t>(Index)];
  }

 private:
  std::vector<T *> FItems;
};

}  // namespace kdn
