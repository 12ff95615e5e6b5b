// Whether a text needs the shaper: any letter of a script that joins, reorders or reads right to
// left, anywhere in it (the question is asked of every text measured and drawn, four code units at
// a time where they allow it, so each place within and across such a group is tried).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/KDNTextShaping.h"

namespace kdn {
namespace {

TEST(TextShaping, NeedsShapingWhereverAShapedLetterStands) {
  struct Case {
    const char *name;
    String text;
    bool needs;
  };
  const String latin(1000, u'x');
  std::vector<Case> cases = {
      {"empty", u"", false},
      {"Latin", u"plain Latin text, with digits 0123 and punctuation!", false},
      {"Greek and Cyrillic", u"\u03B1\u03B2\u03B3 \u041F\u0440\u0438\u0432\u0435\u0442", false},
      {"Armenian, the last unshaped block before Hebrew", u"abc\u0561\u058F", false},
      {"ideographs and Hangul", u"\u6F22\u5B57 \uD55C\uAE00", false},
      {"an emoji's pair across a group's end", u"abc\U0001F600de", false},
      {"a lone high surrogate at the end", u"abc\xD83D", false},
      {"Hebrew", u"\u05D0", true},
      {"Arabic after a thousand Latin letters", latin + u"\u0627", true},
      {"Devanagari", u"abcde\u0915", true},
      {"Thai", u"ab\u0E01", true},
      {"Hebrew after an emoji's pair across a group's end", u"abc\U0001F600\u05D0", true},
  };
  // A Hebrew letter at every place of a text of ten, in and across groups of four.
  for (size_t at = 0; at < 10; ++at) {
    String text(10, u'a');
    text[at] = u'\u05D0';
    cases.push_back({"Hebrew placed", text, true});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.text.size()));
    EXPECT_EQ(KDNTextNeedsShaping(c.text), c.needs);
  }
}

}  // namespace
}  // namespace kdn
