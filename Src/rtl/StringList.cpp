/*
 * Keeps lines and their object pointers in one vector and offers searching, sorting, Name=Value
 * access and text conversion over it. Edits to the lines end in Changed, which the hashed list
 * overrides to extend or drop its look-up tables. Sorting, binary search and look-up share
 * CompareStrings, so the order of a sorted list and the search through it depend on the same case
 * setting. Parsing text clears the list and adds line by line, so the sorting and duplicate rules
 * apply to loaded text as well.
 */
#include "rtl/StringList.h"

#include <algorithm>
#include <unordered_map>

#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {

// An owning list must hold an object on one line only, and no other owner may free it, or it would
// be deleted twice. Null objects are harmless to delete.
TStringList::~TStringList() {
  if (FOwnsObjects)
    for (auto &item : FItems) FreeObject(item.Object);
}

void TStringList::FreeObject(TObject *AObject) {
  // plain delete: the platform's string list owns its objects only while OwnsObjects is on, a switch its callers set at
  // run time.
  delete AObject;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
}

const String &TStringList::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::SetStrings(int Index, const String &S) {
  // A new text could belong elsewhere in the order, and Find relies on that order.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].S = S;
  Changed(false);
}

TObject *TStringList::Objects(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStringList::SetObjects(int Index, TObject *AObject) {
  CheckIndex(Index);
  // Changed is not called, because the hash tables depend on the text of the lines and not on
  // their objects.
  FItems[static_cast<size_t>(Index)].Object = AObject;
}

int TStringList::CompareStrings(StringView S1, StringView S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::InsertItem(int Index, const String &S, TObject *AObject) {
  FItems.insert(FItems.begin() + Index, TItem{S, AObject});
  // Count already includes the new line: inserting at 3 into three lines gives 3 == 4 - 1, an
  // append, while inserting at 0 shifts the others and reports a general change.
  Changed(Index == Count() - 1);
}

int TStringList::AddObject(const String &S, TObject *AObject) {
  int index = Count();
  if (FSorted) {
    // Find sets index to the insertion place even when it returns false. With dupAccept, adding
    // "b" to "a", "b", "b", "c" starts at 1 and moves on to 3. An unsorted list skips this block,
    // so duplicates are not checked there.
    if (Find(S, index)) {
      // AObject is not stored in this case, so an owning list does not take it over and the caller
      // still has to look after it.
      if (FDuplicates == dupIgnore) return index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
      // dupAccept: after the equal lines already there.
      while (index < Count() && CompareStrings(FItems[static_cast<size_t>(index)].S, S) == 0) ++index;
    }
  }
  InsertItem(index, S, AObject);
  return index;
}

void TStringList::AddStrings(const TStringList &AStrings) {
  for (const auto &item : AStrings.FItems) AddObject(item.S, item.Object);
}

void TStringList::InsertObject(int Index, const String &S, TObject *AObject) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  // The pointer is taken before the line is erased, and the object is freed last, so its
  // destructor runs when the list no longer holds it.
  TObject *object = FItems[static_cast<size_t>(Index)].Object;
  FItems.erase(FItems.begin() + Index);
  Changed(false);
  if (FOwnsObjects) FreeObject(object);
}

void TStringList::Clear() {
  std::vector<TItem> old;
  // The lines are swapped out first, so destructors running below find the list already empty.
  old.swap(FItems);
  Changed(false);
  if (FOwnsObjects)
    for (auto &item : old) FreeObject(item.Object);
}

void TStringList::Exchange(int Index1, int Index2) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  Changed(false);
}

void TStringList::Move(int CurIndex, int NewIndex) {
  // Equal indexes return before the sorted and range checks.
  if (CurIndex == NewIndex) return;
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TItem item = std::move(FItems[static_cast<size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex counts after the removal: moving 0 to 2 in A B C D first leaves B C D, then gives B C
  // A D. The last valid index therefore puts the line at the end.
  FItems.insert(FItems.begin() + NewIndex, std::move(item));
  Changed(false);
}

void TStringList::Assign(const TStringList &Source) {
  // Without this return, Clear would empty the very list that is to be copied.
  if (&Source == this) return;
  Clear();
  FDelimiter = Source.FDelimiter;
  FQuoteChar = Source.FQuoteChar;
  FStrictDelimiter = Source.FStrictDelimiter;
  FNameValueSeparator = Source.FNameValueSeparator;
  FLineBreak = Source.FLineBreak;
  // Copying the vector bypasses AddObject, so duplicates in Source are kept even with dupIgnore.
  // The list's own sorting, case, duplicate and ownership settings stay, which is why a sorted
  // list sorts again with its own comparison. The objects are now shared by both lists.
  FItems = Source.FItems;
  if (FSorted) Sort();
  Changed(false);
}

bool TStringList::Find(const String &S, int &Index) const {
  // First line not less than S.
  int lo = 0, hi = Count();
  // Equal lines move hi down, so the first of them is found. In "a", "c", "c", "e", searching "c"
  // ends at 1 with true, and searching "d" ends at 3 with false. The result means something only
  // while the lines are in CompareStrings order.
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareStrings(FItems[static_cast<size_t>(mid)].S, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < Count() && CompareStrings(FItems[static_cast<size_t>(lo)].S, S) == 0;
}

int TStringList::IndexOf(const String &S) const {
  if (FSorted) {
    int index = 0;
    return Find(S, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[static_cast<size_t>(i)].S, S) == 0) return i;
  return -1;
}

int TStringList::IndexOfName(const String &Name) const {
  for (int i = 0; i < Count(); ++i) {
    const String &s = FItems[static_cast<size_t>(i)].S;
    // The first separator ends the name, so "a=b=c" has the name "a". Lines without a separator
    // are passed over.
    size_t p = s.find(FNameValueSeparator);
    if (p != String::npos && CompareStrings(StringView(s).substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const TObject *AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].Object == AObject) return i;
  return -1;
}

void TStringList::Sort() {
  // A stable sort keeps equal lines in their earlier order. FSorted is not touched; SetSorted does
  // that.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem &a, const TItem &b) { return CompareStrings(a.S, b.S) < 0; });
  Changed(false);
}

void TStringList::CustomSort(const std::function<int(TStringList &, int, int)> &Compare) {
  // Sort an index permutation, so the comparison sees the lines in their places.
  std::vector<int> order(FItems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Compare gets indexes into the unchanged list, so it must not alter the list while sorting. For
  // "c", "a", "b" in alphabetical order the permutation becomes 1, 2, 0, and only then are the
  // lines moved.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(*this, a, b) < 0; });
  std::vector<TItem> sorted;
  sorted.reserve(FItems.size());
  for (int i : order) sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
  FItems.swap(sorted);
  Changed(false);
}

void TStringList::SetSorted(bool Value) {
  // Sorting happens only on switching on, since a list that is already sorted keeps its order as
  // lines are added. Duplicates already present stay.
  if (Value && !FSorted) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The order depends on the case setting, so a sorted list must be sorted again before the next
  // Find. The hashed list's keys depend on it too, and the call below drops them even when the
  // list is unsorted.
  if (FSorted) Sort();
  Changed(false);
}

String TStringList::Names(int Index) const {
  const String &s = Strings(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStringList::Values(const String &Name) const {
  // IndexOfName is virtual, so a hashed list answers this through its table.
  int i = IndexOfName(Name);
  return i < 0 ? String() : ValueFromIndex(i);
}

void TStringList::SetValues(const String &Name, const String &Value) {
  int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(Name + FNameValueSeparator + Value);
  } else {
    // The line takes the spelling of the name given here and keeps its object: in a list ignoring
    // case, setting "KEY" to "2" turns "Key=1" into "KEY=2".
    FItems[static_cast<size_t>(i)].S = Name + FNameValueSeparator + Value;
    Changed(false);
  }
}

String TStringList::ValueFromIndex(int Index) const {
  const String &s = Strings(Index);
  size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int Index, const String &Value) {
  CheckIndex(Index);
  // The name is copied before the line is overwritten, which keeps its spelling.
  String name = Names(Index);
  if (Value.empty()) {
    Delete(Index);
  } else {
    FItems[static_cast<size_t>(Index)].S = name + FNameValueSeparator + Value;
    Changed(false);
  }
}

String TStringList::Text() const {
  String r;
  for (const auto &item : FItems) {
    r += item.S;
    r += FLineBreak;
  }
  return r;
}

void TStringList::SetText(StringView Value) {
  // Value must not point into this list's own lines, because they are destroyed here before it is
  // read.
  Clear();
  size_t i = 0, n = Value.size();
  while (i < n) {
    size_t start = i;
    while (i < n && Value[i] != u'\r' && Value[i] != u'\n') ++i;
    Add(String(Value.substr(start, i - start)));
    // CR followed by LF is taken as one break, and either alone also counts. A break at the very
    // end adds no empty line, so "a", "b" written by Text as two ended lines reads back as two
    // lines.
    if (i < n && Value[i] == u'\r') ++i;
    if (i < n && Value[i] == u'\n') ++i;
  }
}

String TStringList::DelimitedText() const {
  String r;
  for (size_t k = 0; k < FItems.size(); ++k) {
    const String &s = FItems[k].S;
    bool quote = false;
    for (Char c : s)
      if (c == 0 || c == FQuoteChar || c == FDelimiter || (!FStrictDelimiter && c <= u' ')) {
        quote = true;
        break;
      }
    // The lines "a b" and "c" give "a b",c with the first quoted, but a b,c when StrictDelimiter
    // is on. An empty line among others needs no quotes; it shows as two delimiters in a row.
    r += quote ? AnsiQuotedStr(s, FQuoteChar) : s;
    if (k + 1 < FItems.size()) r.push_back(FDelimiter);
  }
  // A single empty line must not read back as no line at all.
  if (r.empty() && Count() == 1) return String(2, FQuoteChar);
  return r;
}

void TStringList::SetDelimitedText(StringView Value) {
  Clear();
  const size_t n = Value.size();
  size_t i = 0;
  bool notFirst = false;
  auto skipBlanks = [&] {
    if (!FStrictDelimiter)
      while (i < n && Value[i] <= u' ') ++i;
  };
  while (i < n) {
    // The delimiter is consumed at the start of the next pass, not after its line. That way "a,,b"
    // yields an empty line in the middle, and "a," reaches the end with notFirst set and adds a
    // final empty line.
    if (notFirst && Value[i] == FDelimiter) ++i;
    skipBlanks();
    if (i < n) {
      if (Value[i] == FQuoteChar) {
        // Up to the closing quote; doubled quotes stand for one.
        size_t j = i + 1;
        String s;
        while (j < n) {
          if (Value[j] == FQuoteChar) {
            if (j + 1 < n && Value[j + 1] == FQuoteChar) {
              s.push_back(FQuoteChar);
              j += 2;
              continue;
            }
            break;
          }
          s.push_back(Value[j++]);
        }
        Add(s);
        // Steps over the closing quote. If the quote was never closed, the rest of the text is the
        // line and i becomes n + 1, which the tests against n still treat as the end.
        i = j + 1;
      } else {
        size_t j = i;
        while (j < n && Value[j] != FDelimiter && (FStrictDelimiter || Value[j] > u' ')) ++j;
        Add(String(Value.substr(i, j - i)));
        i = j;
      }
    } else if (notFirst) {
      Add(String());  // a delimiter at the very end
    }
    // Blanks before a delimiter are dropped here, so "a , b" gives two lines. Without
    // StrictDelimiter blanks alone also separate: "a b" gives two lines as well.
    skipBlanks();
    notFirst = true;
  }
}

String TStringList::CommaText() const {
  TStringList &self = const_cast<TStringList &>(*this);
  Char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  // DelimitedText reads its settings from the fields, so they are switched for the call and then
  // restored to the caller's values.
  self.FDelimiter = u',';
  self.FQuoteChar = u'"';
  self.FStrictDelimiter = false;
  String r = DelimitedText();
  self.FDelimiter = d;
  self.FQuoteChar = q;
  self.FStrictDelimiter = strict;
  return r;
}

void TStringList::SetCommaText(StringView Value) {
  Char d = FDelimiter, q = FQuoteChar;
  bool strict = FStrictDelimiter;
  FDelimiter = u',';
  FQuoteChar = u'"';
  FStrictDelimiter = false;
  SetDelimitedText(Value);
  FDelimiter = d;
  FQuoteChar = q;
  FStrictDelimiter = strict;
}

void TStringList::LoadFromStream(TStream *Stream, Cardinal ACodePage) {
  Int64 n = std::max<Int64>(0, Stream->Size() - Stream->Position());
  std::string bytes(static_cast<size_t>(n), '\0');
  // Cut to what was really read, so a short read does not leave zero bytes at the end of the text.
  bytes.resize(static_cast<size_t>(Stream->Read(bytes.data(), n)));
  std::string_view b = bytes;
  String text;
  // A byte-order mark overrides ACodePage and is removed before decoding. On content shorter than
  // a mark, substr just returns less and the test fails.
  if (b.substr(0, 3) == "\xEF\xBB\xBF") {
    text = AnsiToString(b.substr(3), CP_UTF8);
  } else if (b.substr(0, 2) == "\xFF\xFE") {
    text = AnsiToString(b.substr(2), CP_UTF16LE);
  } else if (b.substr(0, 2) == "\xFE\xFF") {
    // 1201 is UTF-16 with the high byte first, as this mark announces.
    text = AnsiToString(b.substr(2), 1201);
  } else {
    text = AnsiToString(b, ACodePage);
  }
  // The old lines are cleared only now, after reading and decoding are done.
  SetText(text);
}

void TStringList::LoadFromFile(const String &FileName, Cardinal ACodePage) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f, ACodePage);
}

void TStringList::LoadFromFile(const std::string &FileNameUTF8, Cardinal ACodePage) {
  LoadFromFile(UTF8ToString(FileNameUTF8), ACodePage);
}

void TStringList::SaveToStream(TStream *Stream, Cardinal ACodePage) const {
  std::string bytes;
  if (ACodePage == CP_UTF8)
    bytes = "\xEF\xBB\xBF";
  else if (ACodePage == CP_UTF16LE)
    bytes = "\xFF\xFE";
  // Other code pages get no mark, so reading the data back needs the same ACodePage. An empty list
  // saved as UTF-8 still writes the three bytes of the mark.
  bytes += StringToAnsi(Text(), ACodePage);
  Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TStringList::SaveToFile(const String &FileName, Cardinal ACodePage) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f, ACodePage);
}

void TStringList::SaveToFile(const std::string &FileNameUTF8, Cardinal ACodePage) const {
  SaveToFile(UTF8ToString(FileNameUTF8), ACodePage);
}

// ---- THashedStringList

struct THashedStringList::THashes {
  // A multimap, because lines may repeat and lines differing only in case can share a key.
  std::unordered_multimap<String, int> Values;  // line key -> index
  std::unordered_multimap<String, int> Names;   // name key -> index
  // While false, the table may still hold old entries; it is emptied and rebuilt at the next
  // look-up.
  bool ValuesValid = false;
  bool NamesValid = false;
  Char Separator = 0;  // the name separator the names table was built with
};

THashedStringList::THashedStringList() : FHashes(std::make_unique<THashes>()) {}
THashedStringList::THashedStringList(bool AOwnsObjects)
    : TStringList(AOwnsObjects), FHashes(std::make_unique<THashes>()) {}
// Defined here because the unique_ptr needs the complete THashes to delete it, and the header only
// declares that type.
THashedStringList::~THashedStringList() = default;

String THashedStringList::Key(StringView S) const {
  // Lines that CompareStrings calls equal must get the same key, or a look-up would miss them. The
  // reverse is not needed, since candidates are compared again.
  return CaseSensitive() ? String(S) : FoldCase(S);
}

void THashedStringList::Changed(bool Appended) {
  // Any other change may shift indexes or alter text, so both tables are given up. An append
  // leaves the existing indexes as they were.
  if (!Appended) {
    FHashes->ValuesValid = false;
    FHashes->NamesValid = false;
    return;
  }
  // One line added at the end: extend the tables that are built.
  int i = Count() - 1;
  const String &s = Items().back().S;
  if (FHashes->ValuesValid) FHashes->Values.emplace(Key(s), i);
  if (FHashes->NamesValid && FHashes->Separator == NameValueSeparator()) {
    size_t p = s.find(NameValueSeparator());
    if (p != String::npos) FHashes->Names.emplace(Key(StringView(s).substr(0, p)), i);
  }
}

int THashedStringList::IndexOf(const String &S) const {
  if (!FHashes->ValuesValid) {
    FHashes->Values.clear();
    for (int i = 0; i < Count(); ++i) FHashes->Values.emplace(Key(Items()[static_cast<size_t>(i)].S), i);
    FHashes->ValuesValid = true;
  }
  int best = -1;
  // Equal keys come in no promised order, so the smallest matching index is kept, as the plain
  // list's search from the front would find. With "A", "b", "a" and case ignored, looking up "a"
  // has candidates 0 and 2 and returns 0.
  auto range = FHashes->Values.equal_range(Key(S));
  for (auto it = range.first; it != range.second; ++it)
    if ((best < 0 || it->second < best) && CompareStrings(Items()[static_cast<size_t>(it->second)].S, S) == 0)
      best = it->second;
  return best;
}

int THashedStringList::IndexOfName(const String &Name) const {
  // Setting the separator does not call Changed, so the one the table was built with is compared
  // here and a difference forces a rebuild.
  if (!FHashes->NamesValid || FHashes->Separator != NameValueSeparator()) {
    FHashes->Names.clear();
    FHashes->Separator = NameValueSeparator();
    for (int i = 0; i < Count(); ++i) {
      const String &s = Items()[static_cast<size_t>(i)].S;
      size_t p = s.find(NameValueSeparator());
      if (p != String::npos) FHashes->Names.emplace(Key(StringView(s).substr(0, p)), i);
    }
    FHashes->NamesValid = true;
  }
  int best = -1;
  auto range = FHashes->Names.equal_range(Key(Name));
  // Each candidate's name is compared again, since a shared key alone does not prove a match; the
  // lowest index wins, as in IndexOf.
  for (auto it = range.first; it != range.second; ++it)
    if ((best < 0 || it->second < best) && CompareStrings(Names(it->second), Name) == 0) best = it->second;
  return best;
}

}  // namespace kdn
