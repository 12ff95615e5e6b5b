/*
 * Parses style sheet texts and inline declaration blocks and checks the records, selectors and
 * error messages that come out. A sheet goes through a parser into a store, where selectors are
 * looked up by key and lead to a property list, to ancestor steps and to later rules of the same
 * key. An inline block needs no store: the parser builds one selector and hands it over through
 * TakeInline. The helpers Sheet and Inline wrap these two paths, and both keep the errors so that
 * tests can tell a skipped declaration from a reported one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/KDNCSSParse.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"

namespace kdn {
namespace {

// A store filled from one style sheet text, with the parser's error messages.
struct Sheet {
  TKdCSS CSS;
  TStringList Errors;
  // Copied out of the parser, which lives only as long as the constructor; the store and the error
  // list outlive it.
  bool Error = false;
  explicit Sheet(StringView AText) {
    TKdCSSParser parser(&CSS);
    parser.SetErrorList(&Errors);
    parser.Parse(AText);
    Error = parser.Error();
    // A finished parse must leave no selector open, whatever the text was. Each test that builds a
    // Sheet repeats this check, broken input included.
    EXPECT_EQ(parser.CurrSel(), nullptr);
  }
  // A missing key is recorded as a failure and answered with an empty list, so the test goes on
  // without a null dereference. The list is static because a reference is returned; it is shared
  // by all calls, so tests should not write to it.
  TKdCSSProperties &Props(StringView AKey) {
    TKdCSSSelector *sel = CSS.GetSelector(AKey);
    EXPECT_NE(sel, nullptr) << std::string(AKey.begin(), AKey.end());
    static TKdCSSProperties empty;
    return sel ? *sel->FProps : empty;
  }
};

// One declaration block parsed inline, with its errors.
struct Inline {
  std::unique_ptr<TKdCSSSelector> Sel;
  TStringList Errors;
  explicit Inline(StringView AText) {
    InitCSS(true);
    TKdCSSParser parser(nullptr);
    parser.SetErrorList(&Errors);
    parser.ParseInline(AText);
    // TakeInline passes ownership to this struct, so the selector stays valid after the parser is
    // gone.
    Sel = parser.TakeInline();
  }
  TKdCSSProperties &Props() { return *Sel->FProps; }
};

TEST(CSSParse, ShortHexColourIsWidened) {
  Sheet s(u"p { color: #abc }");
  TKdCSSProperties &p = s.Props(u"p");
  ASSERT_EQ(p.Count(), 1);
  const TKdCSSPropValue &v = *p.Items(0);
  EXPECT_EQ(v.PropId, kdcpCOLOR);
  EXPECT_EQ(v.MultiId, kdcpNONE);
  EXPECT_EQ(v.ValUnit, kdcvCOLOR);
  EXPECT_EQ(v.ValType, acvtInteger);
  // Each digit is doubled, a to AA, b to BB, c to CC. Red sits in the highest of the three bytes.
  EXPECT_EQ(v.ValInt, 0xAABBCC);
  EXPECT_FALSE(s.Error);
}

TEST(CSSParse, ColourValues) {
  // Each value is tried as a color declaration of its own. Percentages scale to 255 and round: 50%
  // is 127.5 and is stored as 128, hex 80. The alpha part of rgba is dropped, and transparent is
  // stored with the same number as white.
  struct Case {
    const char16_t *Value;
    int32_t Color;  // -1: nothing stored, an error noted
  };
  const Case cases[] = {
      {u"#ABCDEF", 0xABCDEF},
      {u"#000", 0},
      {u"navy", 0x000080},
      {u"NAVY", 0x000080},
      {u"transparent", 0xFFFFFF},
      {u"rgb(255,0,128)", 0xFF0080},
      {u"rgb( 1 , 2 , 3 )", 0x010203},
      // Components are clamped, so none spills into the next channel; upper case is accepted.
      {u"RGB(300,-5,0)", 0xFF0000},
      {u"rgb(256,256,256)", 0xFFFFFF},
      {u"rgb(50%,100%,0%)", 0x80FF00},
      {u"rgb(150%,0,0)", 0xFF0000},
      {u"rgba(1,2,3,0.5)", 0x010203},
      // Malformed colours are skipped, never stored as -1 or as a partial value.
      {u"#zzz", -1},
      {u"#12", -1},
      {u"#1234567", -1},
      {u"#", -1},
      {u"rgb(1,2)", -1},
      {u"rgb(255,x,0)", -1},
      {u"rgb(1,2,3", -1},
      {u"rgb(1.5,2,3)", -1},
      {u"nocolour", -1},
  };
  for (const Case &c : cases) {
    Inline in(String(u"color:") + c.Value);
    PKdCSSPropValue v = in.Props().Find(kdcpCOLOR);
    // Narrows the text one character at a time for the failure message. This works because the
    // case texts are plain ASCII; the same idiom is used in the tests below.
    std::string name(c.Value, c.Value + std::char_traits<char16_t>::length(c.Value));
    // Stored colours fill 24 bits at most, so a negative number is free to mean rejected.
    if (c.Color < 0) {
      EXPECT_EQ(v, nullptr) << name;
      ASSERT_EQ(in.Errors.Count(), 1) << name;
      // The message repeats the value as written, and exactly one is expected per bad declaration.
      EXPECT_EQ(in.Errors[0], String(u"Unknown value ") + c.Value + u" for property color");
    } else {
      ASSERT_NE(v, nullptr) << name;
      EXPECT_EQ(v->ValUnit, kdcvCOLOR) << name;
      EXPECT_EQ(v->ValInt, c.Color) << name;
    }
  }
}

TEST(CSSParse, GroupedSelectorsShareOneList) {
  Sheet s(u"H1, H2 { margin: 0 auto }");
  TKdCSSSelector *h1 = s.CSS.GetSelector(u"h1");
  TKdCSSSelector *h2 = s.CSS.GetSelector(u"h2");
  ASSERT_TRUE(h1 && h2);
  EXPECT_EQ(h1->FName, u"h1");
  // Both selectors point at the same list, and just the first is marked as its owner. Code that
  // deletes or changes the list through one selector affects the other.
  EXPECT_EQ(h2->FProps, h1->FProps);
  EXPECT_TRUE(h1->FOwnsProps);
  EXPECT_FALSE(h2->FOwnsProps);
  TKdCSSProperties &p = *h1->FProps;
  // The shorthand leaves a record of its own, followed by one record per word in the order top,
  // right. MultiId names the shorthand each part came from.
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p.Items(0)->PropId, kdcpMARGIN);
  EXPECT_EQ(p.Items(0)->MultiId, kdcpMARGIN);
  EXPECT_EQ(p.Items(0)->ValUnit, kdcvDEFAULTVAL);
  EXPECT_EQ(p.Items(1)->PropId, kdcpMARGIN_TOP);
  EXPECT_EQ(p.Items(1)->MultiId, kdcpMARGIN);
  EXPECT_EQ(p.Items(1)->ValUnit, kdcvDEFAULTVAL);
  EXPECT_EQ(p.Items(1)->ValInt, 0);
  EXPECT_EQ(p.Items(2)->PropId, kdcpMARGIN_RIGHT);
  EXPECT_EQ(p.Items(2)->ValUnit, kdcvAUTO);
  // Missing words are not filled in.
  EXPECT_EQ(p.Find(kdcpMARGIN_BOTTOM), nullptr);
  // Counts the run of records, from the given index on, whose ids are in the list, and stops at
  // the first that is not. From index 1 the list with only the right margin gives 0, because the
  // top margin stands there, though the right margin follows at index 2.
  EXPECT_EQ(h1->NextPropsAre(kdcpMARGIN, 1, {kdcpMARGIN_TOP, kdcpMARGIN_RIGHT, kdcpMARGIN_BOTTOM}), 2);
  EXPECT_EQ(h1->NextPropsAre(kdcpMARGIN, 1, {kdcpMARGIN_RIGHT}), 0);
  EXPECT_EQ(h1->NextPropsAre(kdcpMARGIN, 2, {kdcpMARGIN_RIGHT, kdcpMARGIN_TOP}), 1);
}

// The ancestor steps of the first selector of a key, nearest first: "tag|name|type" per step,
// each followed by its combinator character.
std::string Steps(TKdCSSSelector *ASel) {
  std::string out;
  for (const TKdCSSCombinator *c = ASel->FCombinator.get(); c; c = c->FParent.get()) {
    // Indexed by FType, so the characters must stay in the order of the combinator values:
    // descendant, child, adjacent, sibling.
    const char comb[] = {' ', '>', '+', '~'};
    String tag = c->GetTagName();
    out += std::string(tag.begin(), tag.end()) + "|" + std::string(c->FName.begin(), c->FName.end()) + "|" +
           std::to_string(c->FSelType) + comb[c->FType] + ";";
  }
  return out;
}

// A rule is filed under its last part, and the parts before it form a chain read from right to
// left. For "body div > p" the key is p, the first step is div with ">", and the next is body with
// a blank. A step's combinator is the one that stands to its right in the text. A step without an
// element, such as #main, reports the tag "text".
TEST(CSSParse, CombinatorsWithOrWithoutBlanksGiveMatchableSteps) {
  struct Case {
    const char16_t *Selector;
    const char16_t *Key;
    std::string Steps;
  };
  // Selector types: 0 element, 1 id, 2 class, 3 element with class, 4 element with id.
  const Case cases[] = {
      {u"div > p", u"p", "div||0>;"},
      {u"div>p", u"p", "div||0>;"},
      {u"div   >   p", u"p", "div||0>;"},
      {u"h1 + p", u"p", "h1||0+;"},
      {u"h1 ~ p", u"p", "h1||0~;"},
      {u"ul li", u"li", "ul||0 ;"},
      {u"body div > p", u"p", "div||0>;body||0 ;"},
      {u"div > .note", u".note", "div||0>;"},
      {u"#main p", u"p", "text|main|1 ;"},
      {u".box > p", u"p", "text|box|2>;"},
      {u"div.note > p", u"p", "div|div.note|3>;"},
      {u"a#top span", u"span", "a|a#top|4 ;"},
  };
  for (const Case &c : cases) {
    Sheet s(String(c.Selector) + u" { color: red }");
    std::string name(c.Selector, c.Selector + std::char_traits<char16_t>::length(c.Selector));
    TKdCSSSelector *sel = s.CSS.GetSelector(c.Key);
    ASSERT_NE(sel, nullptr) << name;
    EXPECT_EQ(Steps(sel), c.Steps) << name;
    EXPECT_TRUE(s.Errors.Count() == 0) << name;
    EXPECT_EQ(sel->FProps->GetValue(kdcpCOLOR), kdcvCOLOR) << name;
  }
}

// An unknown element is reported but does not drop the rule. The step stays in the chain with the
// tag "text", the same as a step that names no element.
TEST(CSSParse, UnknownElementInAStepIsNoted) {
  Sheet s(u"blink > p { color: red }");
  TKdCSSSelector *sel = s.CSS.GetSelector(u"p");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(Steps(sel), "text||0>;");
  ASSERT_EQ(s.Errors.Count(), 1);
  EXPECT_EQ(s.Errors[0], u"Unknown Element: blink");
  EXPECT_TRUE(s.Error);
}

TEST(CSSParse, PseudoClassesAndAttributeSelectors) {
  Sheet s(
      u"a:hover { color: red } li:nth-child(2n+1) { color: blue } "
      u"q:bogus { color: green } input[type=text] { color: green } :root { color: black }");
  TKdCSSSelector *a = s.CSS.GetSelector(u"a");
  // The pseudo-class is cut off the key and kept in FPseudo, so a lookup for the element finds
  // rules that apply just in that state. Callers have to look at FPseudo as well.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FPseudo, acptHover);
  TKdCSSSelector *li = s.CSS.GetSelector(u"li");
  ASSERT_NE(li, nullptr);
  EXPECT_EQ(li->FPseudo, acptNthChild);
  EXPECT_EQ(li->FArgument, u"2n+1");
  // The plus sign inside the parentheses belongs to the argument; taken as a combinator it would
  // have produced an ancestor step here.
  EXPECT_EQ(li->FCombinator, nullptr);
  // An unknown pseudo-class or an attribute selector drops the whole rule. It is found neither
  // under the bare element nor under the full text, so it cannot apply more widely than written.
  EXPECT_EQ(s.CSS.GetSelector(u"q"), nullptr);
  EXPECT_EQ(s.CSS.GetSelector(u"q:bogus"), nullptr);
  EXPECT_EQ(s.CSS.GetSelector(u"input"), nullptr);
  EXPECT_EQ(s.CSS.GetSelector(u"input[type=text]"), nullptr);
  // A pseudo-element with two colons, or one, is keyed by its element.
  for (const char16_t *text : {u"p::first-letter { color: red }", u"p:first-letter { color: red }"}) {
    Sheet e(text);
    TKdCSSSelector *p = e.CSS.GetSelector(u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FPseudo, acptFirstLetter);
    // With two colons, cutting at the last one would leave this key behind.
    EXPECT_EQ(e.CSS.GetSelector(u"p:"), nullptr);
  }
  // A subject that begins with ":" stays whole.
  EXPECT_NE(s.CSS.GetSelector(u":root"), nullptr);

  TKdCSSParser parser(nullptr);
  // Starts with text in it, so that the empty result below proves the call cleared it. The
  // argument "lang(en" lacks its closing parenthesis: the type is still recognized, but the
  // argument comes back empty.
  String arg = u"x";
  EXPECT_EQ(parser.GetPseudoType(u"First-Child", arg), acptFirstChild);
  EXPECT_EQ(parser.GetPseudoType(u"lang(en", arg), acptLang);
  EXPECT_EQ(arg, u"");
  EXPECT_EQ(parser.GetPseudoType(u"none", arg), acptNone);
  EXPECT_EQ(parser.GetPseudoType(u"(x)", arg), acptNone);
}

TEST(CSSParse, LaterRulesForAKeyAreLinked) {
  Sheet s(u"p { color: red } P { color: blue } p { width: 5pt }");
  TKdCSSSelector *first = s.CSS.GetSelector(u"P");
  // The lookup ignores case and returns the oldest rule. Later rules hang on FLinked in the order
  // parsed, so a caller must walk the chain to see all of them.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FProps->Items(0)->ValInt, 0xFF0000);
  ASSERT_NE(first->FLinked, nullptr);
  EXPECT_EQ(first->FLinked->FProps->Items(0)->ValInt, 0x0000FF);
  ASSERT_NE(first->FLinked->FLinked, nullptr);
  EXPECT_EQ(first->FLinked->FLinked->FProps->GetWidth().Value, 5);
  EXPECT_EQ(first->FLinked->FLinked->FLinked, nullptr);
}

// Rules of one key stay in the order parsed, also over several sheets parsed into one store and
// through grouped selectors that share a declaration list.
TEST(CSSParse, ChainsOfAKeyKeepTheirOrderOverSheets) {
  Sheet s(u"p { width: 1pt } p, p { width: 2pt }");
  // A second parser on the same store appends to the existing chains. The group "p, p" gives two
  // links to one list, which is why 2 appears twice in the widths, while the div rule stays out of
  // the chain.
  TKdCSSParser(&s.CSS).Parse(u"p { width: 3pt } div { width: 9pt } p { width: 4pt }");
  std::vector<double> widths;
  for (TKdCSSSelector *sel = s.CSS.GetSelector(u"p"); sel; sel = sel->FLinked.get())
    widths.push_back(sel->FProps->GetWidth().Value);
  EXPECT_EQ(widths, (std::vector<double>{1, 2, 2, 3, 4}));
}

TEST(CSSParse, CommentsImportantAndSkippedDeclarations) {
  Sheet s(
      u"/* head */ p { color: red !IMPORTANT; /* inner */ width: 2pt ! important } "
      u"h1 { COLOR : blue; -moz-column-count: 3; _xdata_font: caption; [border-ALL-color_1]: red; "
      u"foo: bar; color; : red; widows: 2 } "
      u"h2 { color: green } /* h3 { color: red }");
  TKdCSSProperties &p = s.Props(u"p");
  // One record is left: the marker is removed from the colour in any letter case, and the width is
  // refused.
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.Items(0)->ValInt, 0xFF0000);
  TKdCSSProperties &h1 = s.Props(u"h1");
  // Of all the declarations in the block only the colour survives, its name matched without regard
  // to case. The unknown names, the ones lacking a colon or a name, and the bracketed internal
  // name are skipped without an error, as the error count below shows.
  ASSERT_EQ(h1.Count(), 1);
  EXPECT_EQ(h1.Items(0)->ValInt, 0x0000FF);
  EXPECT_NE(s.CSS.GetSelector(u"h2"), nullptr);
  // An unterminated comment takes the rest of the text with it.
  EXPECT_EQ(s.CSS.GetSelector(u"h3"), nullptr);
  // "! important" with a blank is no marker: the width value is not a length.
  ASSERT_EQ(s.Errors.Count(), 1);
  EXPECT_EQ(s.Errors[0], u"Unknown value 2pt ! important for property width");
}

TEST(CSSParse, BracesDoNotNest) {
  Sheet s(u"@media print { p { color: red } } div { color: blue } trailing { color: red");
  // The first closing brace ends the block that the at-rule opened, and the second one, left over,
  // must not spoil the selector that follows it.
  EXPECT_NE(s.CSS.GetSelector(u"div"), nullptr);
  // A block that is still open at the end of the text is not stored.
  EXPECT_EQ(s.CSS.GetSelector(u"trailing"), nullptr);
  // Nothing here matches an element named "p": the at-rule swallowed it as one selector text.
  EXPECT_EQ(s.CSS.GetSelector(u"p"), nullptr);
}

TEST(CSSParse, ShorthandMismatchIsNoted) {
  Sheet s(u"p { margin: 1px 2px 3px 4px 5px; border: 1px solid #ggg }");
  TKdCSSProperties &p = s.Props(u"p");
  // The first four words are used in the order top, right, bottom, left; the fifth has no part to
  // go to and is reported. The values already taken stay.
  EXPECT_EQ(p.GetMarginLeft().Value, 4);
  EXPECT_NE(p.Find(kdcpBORDER_ALL_WIDTH_1), nullptr);
  EXPECT_NE(p.Find(kdcpBORDER_ALL_STYLE_1), nullptr);
  // One bad word does not undo the shorthand: width and style are kept, and the colour is missing
  // and reported.
  EXPECT_EQ(p.Find(kdcpBORDER_ALL_COLOR_1), nullptr);
  ASSERT_EQ(s.Errors.Count(), 2);
  EXPECT_EQ(s.Errors[0], u"Multi prop margin has missmatch value 5px");
  EXPECT_EQ(s.Errors[1], u"Multi prop border has missmatch value #ggg");
}

TEST(CSSParse, ValueClasses) {
  // ValUnit is the class of the value, ValType tells which field holds it, and SubUnit is the
  // measure of a length. Number is compared for floats and Text for strings. For "2.5in" these are
  // a length, a float, inches and 2.5, while a bare 0 is an integer without a unit.
  struct Case {
    const char16_t *Declaration;
    TKdCSSProp Prop;
    TKdCSSValue ValUnit;
    TKdCSSValType ValType;
    TKdCSSUnit SubUnit;
    double Number;
    const char16_t *Text;
  };
  const Case cases[] = {
      {u"width: 2.5in", kdcpWIDTH, kdcvLENGTH, acvtFloat, css::kdcuIN, 2.5, u""},
      {u"width: 3PX", kdcpWIDTH, kdcvLENGTH, acvtFloat, css::kdcuPX, 3, u""},
      {u"width: -.5em", kdcpWIDTH, kdcvLENGTH, acvtFloat, css::kdcuEM, -0.5, u""},
      {u"width: 40%", kdcpWIDTH, kdcvPERCENT, acvtFloat, css::kdcuNone, 40, u""},
      {u"width: 0", kdcpWIDTH, kdcvDEFAULTVAL, acvtInteger, css::kdcuNone, 0, u""},
      {u"width: auto", kdcpWIDTH, kdcvAUTO, acvtInteger, css::kdcuNone, 0, u""},
      {u"line-height: 1.2", kdcpLINE_HEIGHT, kdcvDEFAULTVAL, acvtFloat, css::kdcuNone, 1.2, u""},
      {u"font-family: 'Courier New'", kdcpFONT_FAMILY, kdcvDEFAULTVAL, acvtString, css::kdcuNone, 0, u"Courier New"},
      {u"font-family: Arial, \"Times New Roman\"", kdcpFONT_FAMILY, kdcvDEFAULTVAL, acvtStrings, css::kdcuNone, 0,
       u"Arial, \"Times New Roman\""},
      {u"background-image: url(a.png)", kdcpBACKGROUND_IMAGE, kdcvDEFAULTVAL, acvtString, css::kdcuNone, 0, u"a.png"},
      {u"content: \"x\"", kdcpCONTENT, kdcvDEFAULTVAL, acvtString, css::kdcuNone, 0, u"x"},
      {u"position: initial", kdcpPOSITION, kdcvINITIAL, acvtInteger, css::kdcuNone, 0, u""},
      // A number with a unit of another vocabulary is a string, whole.
      {u"rotation: 45fd", kdcpROTATION, kdcvDEFAULTVAL, acvtString, css::kdcuNone, 0, u"45fd"},
  };
  for (const Case &c : cases) {
    Inline in(c.Declaration);
    std::string name(c.Declaration, c.Declaration + std::char_traits<char16_t>::length(c.Declaration));
    PKdCSSPropValue v = in.Props().Find(c.Prop);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_TRUE(in.Errors.Count() == 0) << name;
    EXPECT_EQ(v->ValUnit, c.ValUnit) << name;
    EXPECT_EQ(v->ValType, c.ValType) << name;
    EXPECT_EQ(v->SubUnit, c.SubUnit) << name;
    if (c.ValType == acvtFloat) {
      EXPECT_DOUBLE_EQ(v->ValFloat, c.Number) << name;
    }
    // Relies on the order of the enum: the single string and the string list must both come at or
    // after acvtString, with the numeric kinds before it.
    if (c.ValType >= acvtString) {
      EXPECT_EQ(v->ValStr, c.Text) << name;
    }
  }
}

TEST(CSSParse, RejectedValues) {
  // Each of these must leave no record and exactly one error. Exponents, a second decimal point
  // and a double sign make a number invalid, and a word or number of the wrong kind for the
  // property is refused too.
  const char16_t *cases[] = {
      u"width: 1e3pt",        u"width: 1.2.3pt", u"width: --5",  u"width: red",
      u"border-top-style: 0", u"z-index: auto",  u"display: 12", u"color: rgb(1,2,3",
  };
  for (const char16_t *c : cases) {
    Inline in(c);
    std::string name(c, c + std::char_traits<char16_t>::length(c));
    EXPECT_EQ(in.Props().Count(), 0) << name;
    EXPECT_EQ(in.Errors.Count(), 1) << name;
  }
}

TEST(CSSParse, FontWeightTakesNumbers) {
  // From 600 upwards the accepted numbers become bold, while 400 keeps its own value and is not
  // turned into normal. Values between the hundreds, outside 100 to 900 or with a unit are
  // refused.
  struct Case {
    const char16_t *Value;
    TKdCSSValue Expected;  // kdcvVARSTART: rejected
  };
  const Case cases[] = {
      {u"700", kdcvBOLD},   {u"900", kdcvBOLD},      {u"600", kdcvBOLD},      {u"bold", kdcvBOLD},
      {u"400", kdcv400},    {u"100", kdcv100},       {u"normal", kdcvNORMAL}, {u"650", kdcvVARSTART},
      {u"0", kdcvVARSTART}, {u"1000", kdcvVARSTART}, {u"7pt", kdcvVARSTART},
  };
  for (const Case &c : cases) {
    Inline in(String(u"font-weight:") + c.Value);
    std::string name(c.Value, c.Value + std::char_traits<char16_t>::length(c.Value));
    if (c.Expected == kdcvVARSTART) {
      EXPECT_EQ(in.Props().Count(), 0) << name;
      EXPECT_EQ(in.Errors.Count(), 1) << name;
    } else {
      EXPECT_EQ(in.Props().GetValue(kdcpFONT_WEIGHT), c.Expected) << name;
    }
  }
}

TEST(CSSParse, FontShorthand) {
  Inline in(u"font: bold italic 12pt/14pt Arial");
  TKdCSSProperties &p = in.Props();
  // The five records are the shorthand itself, weight, style, size and family. The line height
  // after the slash gets no record.
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.Items(0)->PropId, kdcpFONT);
  EXPECT_EQ(p.Items(0)->MultiId, kdcpFONT);
  EXPECT_EQ(p.GetValue(kdcpFONT_WEIGHT), kdcvBOLD);
  EXPECT_EQ(p.GetValue(kdcpFONT_STYLE), kdcvITALIC);
  ASSERT_NE(p.Find(kdcpFONT_SIZE), nullptr);
  EXPECT_EQ(p.Find(kdcpFONT_SIZE)->ValUnit, kdcvLENGTH);
  EXPECT_EQ(p.Find(kdcpFONT_SIZE)->SubUnit, css::kdcuPT);
  EXPECT_EQ(p.Find(kdcpFONT_SIZE)->ValFloat, 12);
  EXPECT_EQ(p.Find(kdcpFONT_FAMILY)->ValStr, u"Arial");
  for (int i = 0; i < p.Count(); ++i) EXPECT_EQ(p.Items(i)->MultiId, kdcpFONT);

  // A size without a line height is a size too; a quoted family keeps its blanks; 700 is bold.
  Inline in2(u"font: 700 10pt \"Times New Roman\"");
  TKdCSSProperties &q = in2.Props();
  EXPECT_EQ(q.GetValue(kdcpFONT_WEIGHT), kdcvBOLD);
  ASSERT_NE(q.Find(kdcpFONT_SIZE), nullptr);
  EXPECT_EQ(q.Find(kdcpFONT_SIZE)->ValFloat, 10);
  ASSERT_NE(q.Find(kdcpFONT_FAMILY), nullptr);
  EXPECT_EQ(q.Find(kdcpFONT_FAMILY)->ValStr, u"Times New Roman");
}

TEST(CSSParse, BackgroundTakesTheFirstWordAsColour) {
  Inline in(u"background: #fff url(x.png) no-repeat");
  TKdCSSProperties &p = in.Props();
  // Here the colour record comes before the shorthand's own, unlike margin and font. The image and
  // the repeat word give no records, and the shorthand's text is empty.
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Items(0)->PropId, kdcpBACKGROUND_COLOR);
  EXPECT_EQ(p.Items(0)->ValInt, 0xFFFFFF);
  EXPECT_EQ(p.Items(1)->PropId, kdcpBACKGROUND);
  EXPECT_EQ(p.Items(1)->ValStr, u"");
}

TEST(CSSParse, InlineStyleGetters) {
  std::unique_ptr<TKdCSSSelector> sel = KdCSSParseInline(u"width:10pt;height:50%;z-index:3;mso-width-percent:500");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->FName, u"inline");
  TKdCSSProperties &p = *sel->FProps;
  EXPECT_EQ(p.GetWidth().Value, 10);
  EXPECT_EQ(p.GetWidth().Unit_, css::kdcuPT);
  EXPECT_EQ(p.GetHeight().Value, 50);
  EXPECT_EQ(p.GetHeight().Unit_, css::kdcuPercent);
  EXPECT_EQ(p.GetZIndex(), 3);
  // The percent is written in thousandths, so 500 reads as 0.5.
  EXPECT_DOUBLE_EQ(p.GetMsoWidthPercent(), 0.5);
  // Absent values.
  EXPECT_EQ(p.GetMarginTop().Value, 0);
  EXPECT_EQ(p.GetMarginTop().Unit_, css::kdcuNone);
  EXPECT_EQ(p.GetMsoRotation(), 0);
  EXPECT_EQ(p.GetMsoHeightPercent(), 0);
  EXPECT_EQ(p.GetMsoWrapStyle(), kdcvNONE);
  // Sizes are for height, width and margins only.
  EXPECT_EQ(p.GetSize(kdcpZ_INDEX).Value, 0);
}

// The style of a text watermark shape as word processors write it.
TEST(CSSParse, WatermarkShapeStyle) {
  std::unique_ptr<TKdCSSSelector> sel = KdCSSParseInline(
      u"position:absolute;margin-left:0;margin-top:0;width:491.9pt;height:163.95pt;rotation:315;"
      u"z-index:-251655168;mso-width-percent:500;mso-position-horizontal:center;"
      u"mso-position-horizontal-relative:margin;mso-position-vertical:center;"
      u"mso-position-vertical-relative:margin;mso-wrap-style:none;v-text-anchor:middle");
  TKdCSSProperties &p = *sel->FProps;
  EXPECT_EQ(p.GetPosition(), kdcvABSOLUTE);
  EXPECT_EQ(p.GetMarginLeft().Value, 0);
  EXPECT_EQ(p.GetMarginTop().Value, 0);
  // The two zero margins above would read the same if they were missing; this lookup proves that
  // the declaration was stored.
  ASSERT_NE(p.Find(kdcpMARGIN_LEFT), nullptr);
  EXPECT_EQ(p.GetWidth().Value, 491.9);  // stored as double: no single-precision drift
  EXPECT_EQ(p.GetWidth().Unit_, css::kdcuPT);
  EXPECT_EQ(p.GetHeight().Value, 163.95);
  EXPECT_EQ(p.GetMsoRotation(), 315);
  EXPECT_EQ(p.GetZIndex(), -251655168);
  EXPECT_DOUBLE_EQ(p.GetMsoWidthPercent(), 0.5);
  EXPECT_EQ(p.GetMsoPositionHorizontal(), kdcvCENTER);
  EXPECT_EQ(p.GetMsoPositionHorizontalRelative(), kdcvMargin);
  EXPECT_EQ(p.GetMsoPositionVertical(), kdcvCENTER);
  EXPECT_EQ(p.GetMsoPositionVerticallRelative(), kdcvMargin);
  EXPECT_EQ(p.GetMsoWrapStyle(), kdcvNONE);
  EXPECT_EQ(p.GetVTextAnchor(), kdcvMIDDLE);
}

TEST(CSSParse, VmlNumbersAndPositions) {
  // Getters return whole numbers here: 2.5 reads as 2 and -90.5 as -90, and a z-index too large
  // for 32 bits is held at 2147483647. Positions that are not given read as kdcvNONE.
  struct Case {
    const char16_t *Style;
    int32_t ZIndex;
    double Rotation;
    TKdCSSValue Horizontal;
    TKdCSSValue Vertical;
  };
  const Case cases[] = {
      {u"z-index:0;rotation:0", 0, 0, kdcvNONE, kdcvNONE},
      {u"z-index:2.5;rotation:-90.5", 2, -90, kdcvNONE, kdcvNONE},
      {u"z-index:99999999999", 2147483647, 0, kdcvNONE, kdcvNONE},
      {u"mso-position-horizontal:inside;mso-position-vertical:outside", 0, 0, kdcvINSIDE, kdcvOUTSIDE},
      {u"mso-position-horizontal:outside;mso-position-vertical:inside", 0, 0, kdcvOUTSIDE, kdcvINSIDE},
      // A rotation with a unit of its own is kept as text and never read as a number.
      {u"rotation:45fd", 0, 0, kdcvNONE, kdcvNONE},
  };
  for (const Case &c : cases) {
    TStringList errors;
    // Built by hand instead of through KdCSSParseInline, so that the error list can be attached.
    TKdCSSParser parser(nullptr);
    parser.SetErrorList(&errors);
    InitCSS(true);
    parser.ParseInline(c.Style);
    std::unique_ptr<TKdCSSSelector> sel = parser.TakeInline();
    std::string name(c.Style, c.Style + std::char_traits<char16_t>::length(c.Style));
    EXPECT_TRUE(errors.Count() == 0) << name;
    EXPECT_EQ(sel->FProps->GetZIndex(), c.ZIndex) << name;
    EXPECT_EQ(sel->FProps->GetMsoRotation(), c.Rotation) << name;
    EXPECT_EQ(sel->FProps->GetMsoPositionHorizontal(), c.Horizontal) << name;
    EXPECT_EQ(sel->FProps->GetMsoPositionVertical(), c.Vertical) << name;
  }
}

TEST(CSSProperties, GettersReadOnlyNumbers) {
  // Records are added directly here, which allows pairs of property and value kind that parsing
  // would not necessarily give.
  TKdCSSProperties p;
  // Records that hold text under a numeric class must not be read as numbers.
  p.AddString(kdcpNONE, kdcpZ_INDEX, u"12");
  p.AddString(kdcpNONE, kdcpWIDTH, u"12pt");
  p.AddString(kdcpNONE, kdcpMSO_LEFT_PERCENT, u"500");
  // A colour is stored as an integer, so the getter must look at the class of the value as well as
  // its kind; otherwise this would read as a huge percent.
  p.AddColor(kdcpNONE, kdcpMSO_TOP_PERCENT, 0xFFFFFF);
  p.AddString(kdcpNONE, kdcpROTATION, u"45");
  EXPECT_EQ(p.GetZIndex(), 0);
  EXPECT_EQ(p.GetWidth().Value, 0);
  EXPECT_EQ(p.GetMsoLeftPercent(), 0);
  EXPECT_EQ(p.GetMsoTopPercent(), 0);
  EXPECT_EQ(p.GetMsoRotation(), 0);
  // Updating a record makes it a number of the kind asked.
  p.UpdateFloat(kdcpWIDTH, 7.25);
  EXPECT_EQ(p.Find(kdcpWIDTH)->ValType, acvtFloat);
  EXPECT_EQ(p.GetWidth().Value, 7.25);
  p.UpdateInt(kdcpZ_INDEX, -4);
  EXPECT_EQ(p.GetZIndex(), -4);
  // No height record exists yet, so the update adds one. It has the class kdcvFLOAT and no length
  // unit, and GetHeight accepts it.
  p.UpdateFloat(kdcpHEIGHT, 3);
  EXPECT_EQ(p.GetHeight().Value, 3);
  EXPECT_EQ(p.Find(kdcpHEIGHT)->ValUnit, kdcvFLOAT);
  p.UpdateInt(kdcpMSO_HEIGHT_PERCENT, 250);
  EXPECT_DOUBLE_EQ(p.GetMsoHeightPercent(), 0.25);
  p.AddBoolean(kdcpNONE, kdcpVISIBILITY, true, kdcvVISIBLE);
  EXPECT_EQ(p.GetValue(kdcpVISIBILITY), kdcvVISIBLE);
  EXPECT_TRUE(p.Find(kdcpVISIBILITY)->ValBool);
}

TEST(CSSParse, LengthConversions) {
  // Points ignores font size and resolution: pixels and em pass through unchanged, and an ex
  // counts as 2 points. AtPPI uses both: 5 pixels are 5 * 72 / 96 = 3.75 points, and 2 em at size
  // 10 are 20. Percent and unitless values pass through in both.
  struct Case {
    TKdCSSUnit Unit;
    double Value;
    double Points;  // CSSPropSizeToPt
    double AtPPI;   // CSSGetPtSizeByUnit with font size 10 and 96 pixels per inch
  };
  const Case cases[] = {
      {css::kdcuIN, 1, 72, 72}, {css::kdcuCM, 2.54, 72, 72}, {css::kdcuMM, 10, 28.346456692913385, 28.346456692913385},
      {css::kdcuEX, 3, 6, 6},   {css::kdcuPica, 1, 12, 12},  {css::kdcuPX, 5, 5, 3.75},
      {css::kdcuEM, 2, 2, 20},  {css::kdcuPT, 7, 7, 7},      {css::kdcuPercent, 50, 50, 50},
      {css::kdcuNone, 4, 4, 4},
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(CSSPropSizeToPt({c.Unit, c.Value}), c.Points, 1e-9) << int(c.Unit);
    EXPECT_NEAR(CSSGetPtSizeByUnit(c.Value, c.Unit, 10, 96), c.AtPPI, 1e-9) << int(c.Unit);
    // Pixels are derived from the point size, so one inch is 72 points and 72 * 96 / 72 = 96
    // pixels.
    EXPECT_NEAR(CSSGetPixSizeByUnit(c.Value, c.Unit, 10, 96), c.AtPPI * 96 / 72, 1e-9) << int(c.Unit);
  }
}

TEST(CSSParse, LoadFromStreamReadsSystemCodePage) {
  TMemoryStream stream;
  // The byte E9 on its own is not valid UTF-8, so the expected accented letter shows that the
  // bytes are read in a single-byte code page. The blank after it also ends the hex escape.
  const char text[] = "xx p { font-family: caf\xe9 }";
  stream.Write(text, static_cast<Int64>(std::strlen(text)));
  stream.SetPosition(3);  // from the current position on
  TKdCSS css;
  TKdCSSParser parser(&css);
  parser.LoadFromStream(stream);
  TKdCSSSelector *p = css.GetSelector(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FProps->Find(kdcpFONT_FAMILY)->ValStr, u"caf\u00e9");
}

TEST(CSSParse, DebugDump) {
  Sheet s(u"div > p { color: #abc; width: 1.5pt }");
  TStringList lines;
  int indent = 0;
  s.CSS.DEBUG_Dump(indent, lines);
  EXPECT_EQ(indent, 0);
  // Unit and SubUnit are printed as enum numbers, so inserting a value into those enums changes
  // these lines. The colour is decimal: 11189196 is hex AABBCC. The name shows the selector
  // without blanks around its combinator.
  const std::vector<String> expected = {
      u"CSS",
      u"  Selectors",
      u"  Name: div>p",
      u"    Id: color  Unit: 135  SubUnit: 0  Int  : 11189196",
      u"    Id: width  Unit: 168  SubUnit: 7  Float: 1.5",
      u"",
  };
  // Stops on a different line count, as the loop would otherwise index past the end of the
  // expected list.
  ASSERT_EQ(lines.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], expected[static_cast<size_t>(i)]);
}

TEST(CSSParse, ParserWithoutStoreIgnoresRules) {
  TKdCSSParser parser(nullptr);
  parser.Parse(u"p { color: red }");
  // Having no store is not an error: the rule is read and dropped, and no selector is left open.
  EXPECT_FALSE(parser.Error());
  EXPECT_EQ(parser.CurrSel(), nullptr);
}

}  // namespace
}  // namespace kdn
