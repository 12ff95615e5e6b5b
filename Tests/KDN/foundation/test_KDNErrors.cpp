// The error manager: numbered texts, counters per level, recording and raising levels.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/KDNErrors.h"
#include "rtl/StringList.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// A minimal receiver for the Get methods of the manager, which hand over each text through Add.
// TStringList is passed to the same methods further down.
struct Lines {
  std::vector<String> Items;
  void Add(const String &s) { Items.push_back(s); }
};

TEST(KDNErrors, WarningTextsByNumber) {
  struct Case {
    Integer Number;
    StringView Text;
  } cases[] = {
      {3500, u"Can not find Data Set \"Orders\""},
      {3502, u"Can not find Data Field \"Orders\""},
      {3504, u"Invalid value for boolean parameter \"Orders\""},
      {3505, u"Invalid value for integer parameter \"Orders\""},
      {3506, u"Invalid value for float parameter \"Orders\""},
      {3507, u"Invalid unit for parameter \"Orders\""},
      {3509, u"Can not find parent band \"Orders\""},
      {3510, u"Invalid field name \"Orders\""},
      {3512, u"Invalid color value \"Orders\""},
      {3513, u"Unknown field parameter \"Orders\""},
      {3514, u"Unknown field parameter value \"Orders\""},
      {3515, u"Missing condition in band \"Orders\""},
      {3517, u"Missing graphic source in \"Orders\""},
      {3520, u"Missing argument in formula \"Orders\""},
      {3523, u"Missing range end of band \"Orders\""},
      {3501, u"Orders"},  // numbers of the range without a text of their own keep the given text
      {3522, u"Orders"},
      {3499, u"Warning 3499"},  // outside the range only the number is shown
      {3524, u"Warning 3524"},
      {-7, u"Warning -7"},
  };
  // A new manager for each row lets the entry count and the counter start from zero.
  for (const auto &c : cases) {
    TKDNErrorManager m;
    m.Warning(u"Orders", c.Number);
    // ASSERT leaves the test here if nothing was recorded, so the index 0 below is not read from
    // an empty list.
    ASSERT_EQ(m.Entries().size(), 1u) << c.Number;
    EXPECT_EQ(m.Entries()[0].Text, c.Text) << c.Number;
    EXPECT_EQ(m.Entries()[0].Number, c.Number);
    EXPECT_EQ(m.WarningCount(), 1);
  }
}

TEST(KDNErrors, WarningsWithTwoNames) {
  // The braced pair selects the overload with two names, which has its own set of texts. 3501, for
  // example, only repeats the given text when it gets one name, but has a full sentence for two.
  struct Case {
    Integer Number;
    StringView Text;
  } cases[] = {
      {3501, u"Unknown Data Set \"A\" in Field \"B\""},    {3503, u"Can not find Field \"A\" in Data Set \"B\""},
      {3508, u"Unknown parameter \"A\" in band \"B\""},    {3511, u"Unknown band type \"A\" in Band \"B\""},
      {3516, u"Unknown name \"A\" in Formula \"B\""},      {3518, u"Invalid parameter \"A\" in band \"B\""},
      {3519, u"Unknown band \"A\" in formula \"B\""},      {3521, u"Invalid parameter field \"A\" in band \"B\""},
      {3522, u"Unknown barcode type \"A\" in band \"B\""},
  };
  for (const auto &c : cases) {
    TKDNErrorManager m;
    m.Warning({u"A", u"B"}, c.Number);
    ASSERT_EQ(m.Entries().size(), 1u) << c.Number;
    EXPECT_EQ(m.Entries()[0].Text, c.Text);
    EXPECT_EQ(m.WarningCount(), 1);
  }
  // Numbers without a two-name text do nothing at all, not even count.
  for (Integer n : {3500, 3502, 3000, 4500}) {
    // 3500 and 3502 have a text for one name only, while 3000 and 4500 lie outside the warning
    // numbers used above.
    TKDNErrorManager m;
    m.Warning({u"A", u"B"}, n);
    EXPECT_TRUE(m.Entries().empty()) << n;
    EXPECT_EQ(m.WarningCount(), 0) << n;
  }
}

// Every error the formula tokenizer records says what is wrong and names the formula: a template's
// author reads "Missing closing parenthesis in formula: id >> (", never "Error 4007". Errors
// recorded under a context (a report's band) name it too.
TEST(KDNErrors, FormulaErrorsSayWhatIsWrongAndWhere) {
  for (Integer number : {4002, 4003, 4004, 4005, 4006, 4007, 4008, 4010, 4011, 4012, 4013, 4014}) {
    TKDNErrorManager m;
    m.Error(u"id >> (", number);
    ASSERT_EQ(m.Entries().size(), 1u) << number;
    const String text = m.Entries()[0].Text;
    // Only the shared ending is compared, so a number without a formula text fails here, while the
    // wording in front of it is left open.
    EXPECT_NE(text.find(u" in formula: id >> ("), String::npos) << number << " " << StringToUTF8(text);
  }
  TKDNErrorManager m;
  // The context stays in force for the entries that follow until it is set again.
  m.SetContext(u"band \"items\"");
  m.Error(u"id >> (", 4007);
  m.Warning(u"peple", 3500);
  // An empty context removes the addition, which is why the third entry ends right after the
  // formula.
  m.SetContext(String());
  m.Error(u"x", 4006);
  ASSERT_EQ(m.Entries().size(), 3u);
  // The context is added in parentheses after the finished text. The first open parenthesis
  // belongs to the formula, the second one starts the context.
  EXPECT_EQ(m.Entries()[0].Text, u"Missing closing parenthesis in formula: id >> ( (band \"items\")");
  EXPECT_EQ(m.Entries()[2].Text, u"Error in formula: x");
}

TEST(KDNErrors, ErrorTextsByNumber) {
  // 4501 and 4503 have fixed texts that leave out the given name, and 4500 with a single name
  // shows just that name.
  struct Case {
    Integer Number;
    StringView Text;
  } cases[] = {
      {4004, u"Missing quote in formula: x"},
      {4006, u"Error in formula: x"},
      {4100, u"Duplicate bookmark name \"x\""},
      {4500, u"x"},
      {4501, u"Invalid report band comment. Start and end must be on the same table row."},
      {4502, u"Band \"x\" is allready defined"},
      {4503, u"All bands must be in the same table"},
      {4030, u"Error 4030"},
      {4999, u"Error 4999"},  // the text is dropped
  };
  for (const auto &c : cases) {
    TKDNErrorManager m;
    m.Error(u"x", c.Number);
    ASSERT_EQ(m.Entries().size(), 1u) << c.Number;
    EXPECT_EQ(m.Entries()[0].Text, c.Text) << c.Number;
    EXPECT_EQ(m.ErrorCount(), 1);
  }
  TKDNErrorManager m;
  // With two names 4500 becomes a sentence about parent and child band, in the order the names are
  // given.
  m.Error({u"Header", u"Detail"}, 4500);
  m.Error({u"Header", u"Detail"}, 4501);  // no two-name text: nothing
  ASSERT_EQ(m.Entries().size(), 1u);
  EXPECT_EQ(m.Entries()[0].Text, u"Parent band \"Header\" can not have child band \"Detail\"");
  EXPECT_EQ(m.ErrorCount(), 1);
}

TEST(KDNErrors, CountersAndSelections) {
  TKDNErrorManager m;
  m.Message(u"hello");
  m.Hint(u"h", 2000);
  m.Fatal(u"f", 5000);
  m.Debug(u"d");
  m.Warning(u"Orders", 3500);
  m.Error(u"x", 4004);
  m.Error(u"y", 4006);
  EXPECT_EQ(m.MessageCount(), 0);  // messages are recorded but not counted
  EXPECT_EQ(m.HintCount(), 0);
  EXPECT_EQ(m.FatalCount(), 0);
  EXPECT_EQ(m.WarningCount(), 1);
  EXPECT_EQ(m.ErrorCount(), 2);
  // Count is the sum of what was counted: 1 warning and 2 errors.
  EXPECT_EQ(m.Count(), 3);
  // Seven calls leave four entries: the message, the warning and the two errors. The hint, the
  // fatal and the debug text are not recorded in a new manager.
  ASSERT_EQ(m.Entries().size(), 4u);
  // Message takes no number from the caller and is stored under 1000.
  EXPECT_EQ(m.Entries()[0].Number, 1000);

  Lines messages, warnings, errors, all;
  m.GetMessages(messages);
  m.GetWarnings(warnings);
  m.GetErrors(errors);
  // The bounds are entry numbers, not positions: 0 to 9999 covers 1000, 3500, 4004 and 4006.
  m.GetTexts(all, 0, 9999);
  EXPECT_EQ(messages.Items, (std::vector<String>{u"hello"}));
  EXPECT_EQ(warnings.Items, (std::vector<String>{u"Can not find Data Set \"Orders\""}));
  EXPECT_EQ(errors.Items, (std::vector<String>{u"Missing quote in formula: x", u"Error in formula: y"}));
  EXPECT_EQ(all.Items.size(), 4u);
  TStringList list;  // the runtime's string list takes the texts as well
  m.GetErrors(list);
  EXPECT_EQ(list.Count(), 2);
  const TStringList &text = m.Text();
  ASSERT_EQ(text.Count(), 4);
  EXPECT_EQ(text[1], u"Can not find Data Set \"Orders\"");
  // The object slot of each line carries the entry's number as an integer, not a pointer to an
  // object.
  EXPECT_EQ(ObjectToInt(text.Objects(1)), 3500);
  EXPECT_EQ(ObjectToInt(text.Objects(3)), 4006);

  m.Clear();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.ErrorCount(), 0);
  EXPECT_TRUE(m.Entries().empty());
  EXPECT_EQ(m.Text().Count(), 0);
}

TEST(KDNErrors, LevelsNotRecordedAreStillCounted) {
  TKDNErrorManager m;
  // The set decides what is recorded. Counting does not depend on it, so the warning below raises
  // its counter without leaving an entry.
  m.SetLevels({aelError});
  m.Warning(u"Orders", 3500);
  m.Message(u"m");
  m.Error(u"x", 4004);
  EXPECT_EQ(m.WarningCount(), 1);
  EXPECT_EQ(m.ErrorCount(), 1);
  ASSERT_EQ(m.Entries().size(), 1u);
  EXPECT_EQ(m.Entries()[0].Number, 4004);
}

TEST(KDNErrors, RaisesAfterRecordingForChosenLevels) {
  TKDNErrorManager m;
  EXPECT_TRUE(m.ExceptionLevels().Empty());
  m.Error(u"x", 4004);  // nothing raises by default
  m.SetExceptionLevels({aelWarning});
  try {
    m.Warning(u"Orders", 3500);
    // Reached only when Warning returns normally, which would mean that the level did not raise.
    FAIL() << "no exception";
  } catch (const KDNException &e) {
    EXPECT_EQ(e.Message(), u"Can not find Data Set \"Orders\"");
  }
  EXPECT_EQ(m.WarningCount(), 1);  // the entry and the counter survive the raise
  // The two entries are the error from before the level was set and the warning that raised.
  EXPECT_EQ(m.Entries().size(), 2u);
  EXPECT_NO_THROW(m.Error(u"x", 4006));
  // The new set replaces the old one, so from here on errors raise and warnings no longer do.
  m.SetExceptionLevels({aelError});
  EXPECT_THROW(m.Error(u"x", 4999), KDNException);
  EXPECT_THROW(m.Error(u"x", 4999), Exception);  // it is the platform's general exception too
  // A level that is not recorded does not raise either.
  m.SetLevels({aelWarning});
  // Errors are still in the exception levels here. They pass silently because only warnings are
  // recorded now, and raising comes after recording.
  EXPECT_NO_THROW(m.Error(u"x", 4999));
}

TEST(KDNErrors, OnErrorFiresAfterEachRecordedEntry) {
  TKDNErrorManager m;
  struct Seen {
    TObject *Sender;
    TKDNErrorLevel Level;
    Integer Number;
    String Text;
    // Holds the size of the entry list at the moment of the event, to show that recording comes
    // first.
    size_t EntriesThen;
  };
  std::vector<Seen> seen;
  // The manager is captured by reference so that the handler sees its live entry list during the
  // call.
  m.SetOnError([&](TObject *s, TKDNErrorLevel l, Integer n, const String &t) {
    seen.push_back({s, l, n, t, m.Entries().size()});
  });
  m.Message(u"m");
  m.Warning(u"W", 3510);
  m.Error(u"E", 4100);
  // Hints are not recorded by default, so this call fires no event and the total stays at three.
  m.Hint(u"h", 2000);
  // An empty set turns off recording for every level.
  m.SetLevels({});
  m.Error(u"E", 4100);  // not recorded: no event
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Sender, &m);
  EXPECT_EQ(seen[0].Level, aelMessage);
  EXPECT_EQ(seen[0].Number, 1000);
  EXPECT_EQ(seen[1].Level, aelWarning);
  EXPECT_EQ(seen[1].Text, u"Invalid field name \"W\"");
  EXPECT_EQ(seen[2].Level, aelError);
  EXPECT_EQ(seen[2].Number, 4100);
  EXPECT_EQ(seen[2].EntriesThen, 3u);  // the entry is there when the event runs
}

}  // namespace
}  // namespace kdn
