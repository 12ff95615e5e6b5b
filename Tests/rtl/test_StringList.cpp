/*
 * Checks TStringList, its hashed variant and TObjectStack, mostly by comparing complete line lists
 * with literal tables. Fill loads lines through Add, so sorting and duplicate rules apply to them,
 * and Lines reads the result back in list order. Delimited text and files are written and then
 * read into a second list, to show that nothing is lost on the way. Settings such as delimiter,
 * strictness and sorting take effect when text is split or lines are added, so the tests set them
 * first. The ownership test counts live objects, and the hashed list is queried again after each
 * change to show that its lookups keep up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

using namespace kdn;

namespace {

// Gives gtest UTF-8 bytes, so that a failure message can show the text.
std::string U8(const String &s) {
  return StringToUTF8(s);
}

std::vector<String> Lines(const TStringList &l) {
  std::vector<String> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

// Clearing removes lines but keeps settings, so callers may set the delimiter or quote before
// calling this.
void Fill(TStringList &l, const std::vector<String> &lines) {
  l.Clear();
  for (const auto &s : lines) l.Add(s);
}

// Counts the objects alive, to see which list frees them.
struct TCounted : TObject {
  // Holds a reference to the caller's counter, so the counter must outlive each object; the test
  // declares it before its lists.
  explicit TCounted(int &alive) : FAlive(alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }
  int &FAlive;
};

}  // namespace

// The expected values of the delimited-text tables were computed with Free Pascal 3.2's Classes.
TEST(StringList, SetDelimitedTextMatchesTheReferenceTable) {
  // Without strict mode, blanks and tabs separate lines just as the delimiter does: "a b,c" gives
  // three lines, but two in strict mode. A quoted part ends at its closing quote, so "\"a\"b"
  // yields a and b, and an unterminated one runs to the end. A trailing delimiter adds an empty
  // last line, while empty text gives no line at all.
  struct Case {
    Char delimiter, quote;
    bool strict;
    const char16_t *text;
    std::vector<String> lines;
  } cases[] = {
      {u',', u'"', false, u"a,b,c", {u"a", u"b", u"c"}},
      {u',', u'"', false, u"a, b ,c", {u"a", u"b", u"c"}},
      {u',', u'"', false, u"\"a,b\",c", {u"a,b", u"c"}},
      {u',', u'"', false, u"\"a\"\"b\",c", {u"a\"b", u"c"}},
      {u',', u'"', false, u"a b,c", {u"a", u"b", u"c"}},
      {u',', u'"', true, u"a b,c", {u"a b", u"c"}},
      {u',', u'"', true, u" a , b ", {u" a ", u" b "}},
      {u',', u'"', false, u"", {}},
      {u',', u'"', false, u",,", {u"", u"", u""}},
      {u',', u'"', true, u",,", {u"", u"", u""}},
      {u';', u'"', false, u"x;\"y;z\";w", {u"x", u"y;z", u"w"}},
      {u';', u'\'', false, u"'it''s';b", {u"it's", u"b"}},
      {u',', u'"', false, u"\"unterminated,x", {u"unterminated,x"}},
      {u',', u'"', false, u"a\"b\"c,d", {u"a\"b\"c", u"d"}},
      {u',', u'"', false, u"\"a\"b,c", {u"a", u"b", u"c"}},
      {u' ', u'"', true, u"a  b", {u"a", u"", u"b"}},
      {u',', u'"', false, u"a,", {u"a", u""}},
      {u',', u'"', true, u"a,", {u"a", u""}},
      {u',', u'"', false, u"\"\",x", {u"", u"x"}},
      {u',', u'"', true, u"\"a,b\" ,c", {u"a,b", u" ", u"c"}},
      {u',', u'"', false, u" \"a\" , \"b\" ", {u"a", u"b"}},
      {u'|', u'"', false, u"a|b c|\"d|e\"", {u"a", u"b", u"c", u"d|e"}},
      {u',', u'"', false, u"a\tb,c", {u"a", u"b", u"c"}},
  };
  for (const auto &c : cases) {
    TStringList l;
    l.SetDelimiter(c.delimiter);
    l.SetQuoteChar(c.quote);
    l.SetStrictDelimiter(c.strict);
    l.SetDelimitedText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << U8(c.text) << (c.strict ? " (strict)" : "");
  }
}

TEST(StringList, DelimitedTextMatchesTheReferenceTable) {
  // Quotes are added where reading would otherwise split or misread a line: around blanks and tabs
  // only when not strict, around delimiters and quotes in both modes, with inner quotes doubled. A
  // single empty line is written as two quotes, because an empty result already stands for an
  // empty list; beside other lines an empty one needs no quotes.
  struct Case {
    Char delimiter, quote;
    bool strict;
    std::vector<String> lines;
    const char16_t *text;
  } cases[] = {
      {u',', u'"', false, {u"a", u"b"}, u"a,b"},
      {u',', u'"', false, {u"a b", u"c"}, u"\"a b\",c"},
      {u',', u'"', true, {u"a b", u"c"}, u"a b,c"},
      {u',', u'"', false, {u"a,b", u""}, u"\"a,b\","},
      {u',', u'"', false, {u"a\"b"}, u"\"a\"\"b\""},
      {u';', u'\'', false, {u"it's", u"x;y"}, u"'it''s';'x;y'"},
      {u',', u'"', true, {u"a\"b", u"c,d"}, u"\"a\"\"b\",\"c,d\""},
      {u',', u'"', false, {u""}, u"\"\""},
      {u',', u'"', false, {}, u""},
      {u',', u'"', false, {u"  "}, u"\"  \""},
      {u',', u'"', true, {u"", u"x"}, u",x"},
      {u',', u'"', false, {u"a\tb"}, u"\"a\tb\""},
  };
  for (const auto &c : cases) {
    TStringList l;
    l.SetDelimiter(c.delimiter);
    l.SetQuoteChar(c.quote);
    l.SetStrictDelimiter(c.strict);
    Fill(l, c.lines);
    EXPECT_EQ(U8(l.DelimitedText()), U8(c.text));
    // What is written reads back as the same lines.
    TStringList back;
    // The second list needs the same settings, since the text itself does not record which
    // delimiter, quote or mode it was written with.
    back.SetDelimiter(c.delimiter);
    back.SetQuoteChar(c.quote);
    back.SetStrictDelimiter(c.strict);
    back.SetDelimitedText(l.DelimitedText());
    EXPECT_EQ(Lines(back), c.lines) << U8(c.text);
  }
}

TEST(StringList, CommaTextMatchesTheReferenceTable) {
  struct SetCase {
    const char16_t *text;
    std::vector<String> lines;
  } sets[] = {
      {u"a,b", {u"a", u"b"}}, {u"a b", {u"a", u"b"}},       {u"\"a b\",c", {u"a b", u"c"}},
      {u" x ", {u"x"}},       {u"a,,b", {u"a", u"", u"b"}},
  };
  for (const auto &c : sets) {
    TStringList l;
    l.SetDelimiter(u';');  // CommaText ignores the list's own delimiting settings
    l.SetStrictDelimiter(true);
    l.SetCommaText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << U8(c.text);
    // Reading the comma form must leave the list's own delimiter as it was.
    EXPECT_EQ(l.Delimiter(), u';');
  }
  struct GetCase {
    std::vector<String> lines;
    const char16_t *text;
  } gets[] = {
      {{u"a b", u"c"}, u"\"a b\",c"},
      {{u"x,y", u"z"}, u"\"x,y\",z"},
      {{u"", u"q"}, u",q"},
  };
  for (const auto &c : gets) {
    TStringList l;
    Fill(l, c.lines);
    EXPECT_EQ(U8(l.CommaText()), U8(c.text));
  }
}

TEST(StringList, SortedWithEachDuplicatesPolicy) {
  // The input is c, B, a, b, c. Ignoring case, b equals the earlier B, so dupIgnore drops it,
  // dupAccept puts it after B, and dupError raises at that fourth line. With case, B and b differ
  // and capitals sort first; only the second c is dropped.
  struct Case {
    TDuplicates dup;
    bool caseSensitive;
    std::vector<String> expected;
    bool raises;
  } cases[] = {
      {dupIgnore, false, {u"a", u"B", u"c"}, false},
      {dupAccept, false, {u"a", u"B", u"b", u"c", u"c"}, false},
      {dupError, false, {}, true},
      {dupIgnore, true, {u"B", u"a", u"b", u"c"}, false},
  };
  for (const auto &c : cases) {
    TStringList l;
    // Sorting is on before the first Add, so each line is placed on arrival and checked against
    // the policy then.
    l.SetSorted(true);
    l.SetDuplicates(c.dup);
    l.SetCaseSensitive(c.caseSensitive);
    auto fill = [&] {
      for (const char16_t *s : {u"c", u"B", u"a", u"b", u"c"}) l.Add(s);
    };
    if (c.raises) {
      try {
        fill();
        FAIL();
      } catch (const EStringListError &e) {
        EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
      }
      // Nothing more to compare: a raising row has no expected lines.
      continue;
    }
    fill();
    EXPECT_EQ(Lines(l), c.expected) << int(c.dup) << " " << c.caseSensitive;
  }
  TStringList l;
  l.SetSorted(true);
  l.Add(u"m");
  // M equals m when case is ignored, so nothing is added and index 0 comes back.
  EXPECT_EQ(l.Add(u"M"), 0);  // dupIgnore returns the line already there
  int index = -1;
  // A failed search still sets the index, to the place where the line would go: z belongs after m,
  // at 1.
  EXPECT_FALSE(l.Find(u"z", index));
  EXPECT_EQ(index, 1);
  // A sorted list refuses a position chosen by the caller, for inserting and for overwriting,
  // since either could break the order.
  EXPECT_THROW(l.Insert(0, u"x"), EStringListError);
  EXPECT_THROW(l.SetStrings(0, u"x"), EStringListError);
}

TEST(StringList, SortingALoadedListAndChangingTheCase) {
  TStringList l;
  Fill(l, {u"b", u"A", u"a", u"C"});
  l.SetSorted(true);
  EXPECT_EQ(Lines(l), (std::vector<String>{u"A", u"a", u"b", u"C"}));  // equal lines keep their order
  // Changing the case rule reorders a sorted list at once. Its searches rely on the order matching
  // the comparison in force.
  l.SetCaseSensitive(true);
  EXPECT_EQ(Lines(l), (std::vector<String>{u"A", u"C", u"a", u"b"}));
  EXPECT_EQ(l.IndexOf(u"c"), -1);
  l.SetCaseSensitive(false);
  EXPECT_EQ(l.IndexOf(u"c"), 3);
  // Sorting is switched off first, so that the custom order does not compete with the automatic
  // one.
  l.SetSorted(false);
  l.CustomSort([](TStringList &list, int a, int b) {
    // All four lines have length 1, so the length part is 0 and CompareStr alone decides, which
    // puts A first.
    return int(list[b].size()) - int(list[a].size()) + CompareStr(list[a], list[b]);
  });
  EXPECT_EQ(l[0], u"A");
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  // Mixes three kinds of line end. A line is split at its first "=", so "B=2=3" has the value
  // "2=3"; "novalue" has neither name nor value, and "=x" has a value under an empty name.
  l.SetText(u"a=1\r\nB=2=3\nnovalue\r=x\r\n");
  EXPECT_EQ(l.Count(), 4);
  struct Case {
    int index;
    const char16_t *name, *value;
  } cases[] = {{0, u"a", u"1"}, {1, u"B", u"2=3"}, {2, u"", u""}, {3, u"", u"x"}};
  for (const auto &c : cases) {
    EXPECT_EQ(l.Names(c.index), c.name);
    EXPECT_EQ(l.ValueFromIndex(c.index), c.value);
  }
  EXPECT_EQ(l.Values(u"b"), u"2=3");  // names ignore case unless the list is case-sensitive
  EXPECT_EQ(l.IndexOfName(u"B"), 1);
  EXPECT_EQ(l.IndexOfName(u"novalue"), -1);
  // The name is not in the list yet, so a new line is appended at index 4.
  l.SetValues(u"c", u"4");
  EXPECT_EQ(l[4], u"c=4");
  // Finds "a=1" without regard to case, but writes the name as given here, so the line becomes
  // "A=9".
  l.SetValues(u"A", u"9");
  EXPECT_EQ(l[0], u"A=9");
  l.SetValues(u"a", u"");  // an empty value deletes the line
  EXPECT_EQ(l.IndexOfName(u"a"), -1);
  // From here on names end at ":", so the older lines with "=" no longer have one.
  l.SetNameValueSeparator(u':');
  l.Add(u"k:v");
  EXPECT_EQ(l.Values(u"K"), u"v");
  // Each line, the last included, is written with \r\n, whatever line ends the text was loaded
  // with.
  EXPECT_EQ(l.Text(), u"B=2=3\r\nnovalue\r\n=x\r\nc=4\r\nk:v\r\n");
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.Values(u"K"), u"");
}

TEST(StringList, TextSplitsAtEveryLineEnd) {
  // \r\n counts as one line end, but \n\r counts as two and leaves an empty line between. A line
  // end closes its line rather than opening another, so "a\r\n" is one line and "\r\n" alone is
  // one empty line.
  struct Case {
    const char16_t *text;
    std::vector<String> lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"\r\n", {u""}},
      {u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
  };
  for (const auto &c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(Lines(l), c.lines) << U8(c.text);
  }
}

TEST(StringList, ObjectsAreFreedOnlyWhenOwned) {
  int alive = 0;
  {
    TStringList notOwning;
    auto kept = std::make_unique<TCounted>(alive);
    notOwning.AddObject(u"x", kept.get());
    EXPECT_EQ(notOwning.Objects(0), kept.get());
    // Removing the line must leave the object alone; it dies only when the unique_ptr is reset
    // below.
    notOwning.Delete(0);
    EXPECT_EQ(alive, 1);
    kept.reset();
  }
  EXPECT_EQ(alive, 0);
  {
    TStringList owning(true);
    // release() hands the object over to the list, which must now be the only one to delete it.
    owning.AddObject(u"a", std::make_unique<TCounted>(alive).release());
    owning.AddObject(u"b", std::make_unique<TCounted>(alive).release());
    owning.AddObject(u"c", std::make_unique<TCounted>(alive).release());
    owning.Delete(1);
    EXPECT_EQ(alive, 2);
    // Deleting index 1 moved the third line down, and its object must move with it.
    EXPECT_EQ(owning.IndexOfObject(owning.Objects(1)), 1);
    owning.Clear();
    EXPECT_EQ(alive, 0);
    // Left in the list on purpose: the list's destructor has to free it when the block ends.
    owning.AddObject(u"d", std::make_unique<TCounted>(alive).release());
  }
  EXPECT_EQ(alive, 0);
  // Must be a list that does not own its objects, because the slot holds an encoded integer and
  // not a pointer that could be deleted.
  TStringList numbers;
  numbers.AddObject(u"n", IntToObject(4711));  // integers kept in the object slot
  EXPECT_EQ(ObjectToInt(numbers.Objects(0)), 4711);
}

TEST(StringList, IndexErrors) {
  TStringList l;
  l.Add(u"a");
  EXPECT_THROW(l[1], EListError);
  EXPECT_THROW(l.Objects(-1), EListError);
  EXPECT_THROW(l.Delete(5), EListError);
  EXPECT_THROW(l.Insert(3, u"x"), EListError);
  // An index equal to Count is allowed and appends, while 3 was refused above with one line in the
  // list.
  l.Insert(1, u"b");
  // Gives b, a; the exchange then restores a, b.
  l.Move(1, 0);
  l.Exchange(0, 1);
  EXPECT_EQ(Lines(l), (std::vector<String>{u"a", u"b"}));
}

TEST(StringList, FilesWithAndWithoutByteOrderMark) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  std::string dir = std::filesystem::temp_directory_path() / ("quorvel-sl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string name = dir + "/lines.txt";
  TStringList l;
  Fill(l, {u"caf\u00e9", u"\u20ac 5"});
  // The system code page is written without a mark, the other two with one. The UTF-16 row is 24
  // bytes: 2 for the mark plus 11 code units of 2 bytes. Literals are split where the next letter
  // or digit would be taken into an escape.
  struct Case {
    Cardinal codePage;
    std::string bytes;
  } cases[] = {
      {CP_ACP, "caf\xE9\r\n\x80 5\r\n"},
      {CP_UTF8,
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\n\xE2\x82\xAC 5\r\n"},
      {CP_UTF16LE, std::string("\xFF\xFE"
                               "c\0a\0f\0\xE9\0\r\0\n\0\xAC\x20 \0"
                               "5\0\r\0\n\0",
                               24)},
  };
  for (const auto &c : cases) {
    l.SaveToFile(name, c.codePage);
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.Memory()), m.Size()), c.bytes) << c.codePage;
    TStringList back;
    back.LoadFromFile(name);  // the mark tells the encoding; without one, the system code page
    EXPECT_EQ(Lines(back), Lines(l)) << c.codePage;
  }
  TStringStream s(RawByteString("x\ny"));
  // Skips "x" and its line end, so only "y" is left to load.
  s.SetPosition(2);
  TStringList partial;
  partial.LoadFromStream(s);  // from the position on
  EXPECT_EQ(Lines(partial), (std::vector<String>{u"y"}));
  std::filesystem::remove_all(dir);
  EXPECT_THROW(l.LoadFromFile(name), EFOpenError);
}

TEST(StringList, AssignCopiesLinesObjectsAndSettings) {
  TStringList a;
  a.SetDelimiter(u';');
  a.AddObject(u"z", IntToObject(1));
  a.Add(u"y");
  TStringList b;
  // The target stays sorted through the assignment: z, y arrive as y, z, and the object 1 travels
  // with z to index 1.
  b.SetSorted(true);
  b.Assign(a);
  EXPECT_EQ(Lines(b), (std::vector<String>{u"y", u"z"}));
  EXPECT_EQ(ObjectToInt(b.Objects(1)), 1);
  EXPECT_EQ(b.Delimiter(), u';');
  TStringList c;
  c.Add(u"x");
  // Appends after the existing line in the source's order, since this list is not sorted.
  c.AddStrings(a);
  EXPECT_EQ(c.CommaText(), u"x,z,y");
}

TEST(HashedStringList, FindsWhatTheListHoldsAfterEveryKindOfChange) {
  THashedStringList h;
  // The number in each line equals its index, so a lookup that returns a stale position is easy to
  // spot.
  for (int i = 0; i < 200; ++i) h.Add(u"Key" + IntToStr(i) + u"=v" + IntToStr(i));
  EXPECT_EQ(h.IndexOf(u"key150=V150"), 150);
  EXPECT_EQ(h.IndexOfName(u"KEY7"), 7);
  h.Add(u"new=1");  // appended after the tables were built
  EXPECT_EQ(h.IndexOf(u"NEW=1"), 200);
  EXPECT_EQ(h.IndexOfName(u"new"), 200);
  // Removing the first line shifts the rest down by one, so Key7 is now found at 6; the insertion
  // below brings it back to 7.
  h.Delete(0);
  EXPECT_EQ(h.IndexOfName(u"key7"), 6);
  h.Insert(0, u"first=x");
  EXPECT_EQ(h.IndexOf(u"first=x"), 0);
  EXPECT_EQ(h.IndexOfName(u"key7"), 7);
  // Swaps "first=x" with "Key7=v7", which stays at index 0 for the rest of the test.
  h.Exchange(0, 7);
  EXPECT_EQ(h.IndexOfName(u"first"), 7);
  h.SetStrings(7, u"renamed=y");
  EXPECT_EQ(h.IndexOfName(u"first"), -1);
  EXPECT_EQ(h.Values(u"RENAMED"), u"y");
  h.Add(u"new=2");  // a duplicate name: the first one wins
  // "new=1" is at 200 again after one deletion and one insertion before it; "new=2" is at 201.
  EXPECT_EQ(h.IndexOfName(u"new"), 200);
  h.SetCaseSensitive(true);
  EXPECT_EQ(h.IndexOfName(u"NEW"), -1);
  EXPECT_EQ(h.IndexOfName(u"new"), 200);
  h.SetCaseSensitive(false);
  // The stored names depend on the separator as well, so changing it must renew them. Many lines
  // now share the name "Ke", and the first of them is reported.
  h.SetNameValueSeparator(u'y');
  EXPECT_EQ(h.IndexOfName(u"KE"), 0);  // "Key7=v7" (moved to the top) split at 'y'
  h.Clear();
  EXPECT_EQ(h.IndexOf(u"new=1"), -1);
  THashedStringList u;
  u.Add(u"Stra\u00dfe");
  EXPECT_EQ(u.IndexOf(u"STRASSE"), 0);  // the same keys as the comparison
  EXPECT_EQ(u.IndexOf(u"STRA\u1E9E"
                      "E"),
            0);
}

TEST(ObjectStack, PushPopPeek) {
  // Plain locals, so the stack must not delete what it holds.
  TObject a, b;
  TObjectStack<> s;
  // An empty stack answers Pop and Peek with null, whereas Items raises for an index it does not
  // have.
  EXPECT_EQ(s.Pop(), nullptr);
  EXPECT_EQ(s.Peek(), nullptr);
  s.Push(&a);
  s.Push(&b);
  EXPECT_TRUE(s.AtLeast(2));
  EXPECT_FALSE(s.AtLeast(3));
  EXPECT_EQ(s.Peek(), &b);
  // Index 0 is the bottom of the stack, the object pushed first.
  EXPECT_EQ(s.Items(0), &a);
  EXPECT_EQ(s.Pop(), &b);
  EXPECT_EQ(s.Pop(), &a);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_THROW(s.Items(0), EListError);
}
