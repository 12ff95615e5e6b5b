// Typed value lists of the schema classes.
#include <gtest/gtest.h>

#include <clocale>

#include "foundation/xsbKDNCommon.h"
#include "foundation/xsbKDNPLists.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"

using namespace kdn;

namespace {

// Runs the list through a real TXsbWriteXML into memory and returns what follows the first '\r',
// which drops the leading XML declaration. If the output held no '\r', find would give npos, npos
// + 1 would wrap to 0 and the whole text would come back.
std::string Written(const TBaseXsbList &AList, bool AElements) {
  TBytesStream out;
  TXsbWriteXML w;
  w.SaveToStream(&out);
  if (AElements)
    AList.WriteElements(&w, "v");
  else
    AList.Write(&w, "v");
  std::string s(out.Bytes().begin(), out.Bytes().end());
  return s.substr(s.find('\r') + 1);
}

}  // namespace

TEST(XsbLists, DelimitedTextSkipsBadPiecesAndReportsEach) {
  struct Case {
    TBaseXsbList *list;
    const char *in;
    const char *out;
    int errors;
  };
  TIntegerXsbList ints;
  TLongwordXsbList words;
  TFloatXsbList floats;
  TBooleanXsbList bools;
  // The lists are shared between rows, so the rows also show that SetDelimitedText replaces the
  // old items: after "-4 5" the row "$10 7" leaves just "7". The '$' form is refused here although
  // XmlTryStrToInt reads it.
  Case cases[] = {
      {&ints, "1 x 3", "1 3", 1},
      {&ints, "  -4  5 ", "-4 5", 0},
      {&ints, "$10 7", "7", 1},
      {&words, "4294967295 -1", "4294967295", 1},
      {&floats, "2.5 1,5 -0.25", "2.5 -0.25", 1},
      {&bools, "true FALSE 1 maybe", "true false", 2},
      {&ints, "", "", 0},
  };
  for (Case &c : cases) {
    int errors = 0;
    c.list->SetOnError([&](TBaseXsbList *sender) {
      EXPECT_EQ(sender, c.list);
      ++errors;
    });
    c.list->SetDelimitedText(c.in);
    EXPECT_EQ(c.list->DelimitedText(), c.out) << c.in;
    EXPECT_EQ(errors, c.errors) << c.in;
  }
  // Another delimiter splits there; the text still comes out with blanks.
  ints.SetDelimiter(',');
  ints.SetDelimitedText("1,2,,3");
  EXPECT_EQ(ints.DelimitedText(), "1 2 3");
}

TEST(XsbLists, TextConversionsOfSingleItems) {
  TIntegerXsbList ints;
  ints.AddText("12");
  ints.Add(-3);
  EXPECT_EQ(ints[0], 12);
  EXPECT_EQ(ints.GetAsString(1), "-3");
  // A single bad item raises here, while the same text inside SetDelimitedText is skipped and
  // reported.
  EXPECT_THROW(ints.AddText("x"), EConvertError);
  ints.SetAsString(1, "8");
  EXPECT_EQ(ints.Items(1), 8);
  TBooleanXsbList bools;
  bools.AddText("T");
  bools.Add(false);
  EXPECT_EQ(bools.DelimitedText(), "true false");
  EXPECT_THROW(bools.AddText("yes"), Exception);
  TFloatXsbList floats;
  // Floats differ from integers and booleans: unreadable text does not raise but is stored as 0.
  floats.AddText("bad");
  EXPECT_EQ(floats[0], 0.0);
  TTDateTimeXsbList dates;
  dates.SetDelimitedText("2014-05-06T07:08:09Z 2014-13-01");
  ASSERT_EQ(dates.Count(), 1);
  EXPECT_EQ(dates.GetAsString(0), "2014-05-06T07:08:09Z");
}

TEST(XsbLists, FloatsIgnoreTheLocale) {
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the pointer.
  std::string saved = old ? old : "C";
  // Without the German locale the call returns null and the test goes on under "C".
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C");
  TFloatXsbList floats;
  floats.Add(2.5);
  EXPECT_EQ(floats.DelimitedText(), "2.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XsbLists, EnumerationListOverTheRegistry) {
  TEnumXsbList fills(&G_XSB_Enums(), "stft");
  int errors = 0;
  fills.SetOnError([&](TBaseXsbList *) { ++errors; });
  // Lookup ignores case; "frames" is unknown and accounts for the one error.
  fills.SetDelimitedText("solid tile frames");
  ASSERT_EQ(fills.Count(), 2);
  EXPECT_EQ(fills.Items(0).Enum, 0);
  EXPECT_EQ(fills.Items(1).Enum, 3);
  EXPECT_EQ(fills.DelimitedText(), "Solid Tile");  // the registered spelling
  EXPECT_EQ(fills.GetAsString(1), "stftTile");
  EXPECT_EQ(errors, 1);
  // One of these two spellings is accepted and the other goes to the handler without raising, so
  // Count goes from 2 to 3 and errors from 1 to 2.
  fills.AddText("stftPattern");
  fills.AddText("pattern");
  EXPECT_EQ(fills.Count(), 3);
  EXPECT_EQ(errors, 2);
  EXPECT_THROW(fills.Add(1), Exception);
}

TEST(XsbLists, StringListQuotesWhatHoldsTheDelimiter) {
  TStringXsbList s;
  s.Add("plain");
  s.Add("two words");
  s.Add("say \"hi\"");
  // An item holding a blank is wrapped in quotes and its inner quotes are doubled, so the last
  // item ends in three: two for its own quote and one that closes.
  EXPECT_EQ(s.DelimitedText(), "plain \"two words\" \"say \"\"hi\"\"\"");
  TStringXsbList back;
  back.SetDelimitedText(s.DelimitedText());
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Items(1), "two words");
  EXPECT_EQ(back.Items(2), "say \"hi\"");
  back.SetDelimitedText("a  b");  // only the delimiter separates: an empty item between
  EXPECT_EQ(back.Count(), 3);
  s.Clear();
  s.AddNameValue("xmlns:w", "urn:x");
  s.Add("b");
  // The pair is stored as one item, with a blank after the closing quote.
  EXPECT_EQ(s.Items(0), "xmlns:w=\"urn:x\" ");
  EXPECT_EQ(s.IndexOf("b"), 1);
  EXPECT_EQ(s.Text(), "xmlns:w=\"urn:x\" \r\nb\r\n");
}

TEST(XsbLists, WritingAsOneElementOrOnePerItem) {
  TIntegerXsbList ints;
  // An empty list writes nothing at all, not even an empty element.
  EXPECT_EQ(Written(ints, false), "");
  ints.Add(1);
  ints.Add(22);
  EXPECT_EQ(Written(ints, false), "<v>1 22</v>\r");
  EXPECT_EQ(Written(ints, true), "<v>1</v>\r<v>22</v>\r");
}
