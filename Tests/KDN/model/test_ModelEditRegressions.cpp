// Edit sequences that once broke the paragraph tree (found by the model_edit fuzz target). Each
// case starts from body paragraphs built from texts, applies a short list of edits and states what
// the tree must look like afterwards; every case also checks that runs keep their index and start
// position and that a position stays between 1 and its paragraph's pilcrow position.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "TreeTestDoc.h"
#include "model/KDNLogPos.h"

namespace kdn::test {
namespace {

enum class Op {
  PosAt,         // the position goes to paragraph A, character B
  CharNext,      // MoveCharNext, A times
  CharPrev,      // MoveCharPrev, A times
  Table,         // a table of A rows and B columns appended to the body, cells "t<row><col>"
  AppendOuter,   // cell (0, 0) of the table at body index A gets a copy of the body appended
  AssignOuter,   // cell (0, 0) of the table at body index A is assigned the body
  InsertOuter,   // the body is inserted at index B of cell (0, 0) of the table at body index A
  DeleteAll,     // paragraph A's DeleteText over its whole text
  WithinLimits,  // SetWithinLimits
};

struct Edit {
  Op Kind;
  int A = 0;
  int B = 0;
};

struct EditCase {
  const char *Name;
  std::vector<String> Paras;
  std::vector<Edit> Edits;
  // The body afterwards (Shape) and where the position ends: paragraph index (-1: unassigned) and
  // character.
  std::string Shape;
  int PosPara;
  int PosChar;
};

void PrintTo(const EditCase &ACase, std::ostream *AOut) {
  *AOut << ACase.Name;
}

void CheckRuns(TKDNLogPara *APara) {
  Integer pos = 1;
  for (int i = 0; i < APara->Count(); ++i) {
    TKDNCharRun *r = APara->GetItems(i);
    EXPECT_EQ(r->Index(), i);
    EXPECT_EQ(r->StartPos(), pos);
    pos += r->Len();
  }
}

void Apply(TreeTestDoc &ADoc, TKDNLogPos &APos, const Edit &AEdit) {
  switch (AEdit.Kind) {
    case Op::PosAt:
      APos.Assign(ADoc.Body.GetParas(AEdit.A), AEdit.B);
      break;
    case Op::CharNext:
      for (int i = 0; i < AEdit.A && APos.MoveCharNext(); ++i) {
      }
      break;
    case Op::CharPrev:
      for (int i = 0; i < AEdit.A && APos.MoveCharPrev(); ++i) {
      }
      break;
    case Op::DeleteAll: {
      TKDNLogPara *para = ADoc.Body.GetParas(AEdit.A);
      para->DeleteText(1, para->Len() + 1);
      break;
    }
    case Op::WithinLimits:
      APos.SetWithinLimits();
      break;
    case Op::Table:
      AddTable(&ADoc.Body, AEdit.A, AEdit.B, u"t");
      break;
    case Op::AppendOuter:
      ADoc.Body.GetTables(AEdit.A)->GetRows(0)->GetCells(0)->Paras()->Append(&ADoc.Body);
      break;
    case Op::AssignOuter:
      ADoc.Body.GetTables(AEdit.A)->GetRows(0)->GetCells(0)->Paras()->Assign(&ADoc.Body, true);
      break;
    case Op::InsertOuter:
      ADoc.Body.GetTables(AEdit.A)->GetRows(0)->GetCells(0)->Paras()->Insert(AEdit.B, &ADoc.Body);
      break;
  }
  if (APos.Assigned()) {
    EXPECT_GE(APos.CharPos(), 1);
    EXPECT_LE(APos.CharPos(), APos.Para()->EndOfParaPos() + 1);
  }
}

const EditCase kCases[] = {
    // Stepping forward character by character used to run past the end of the last paragraph
    // for ever (the lookup answers the last run for every position beyond the end).
    {"char steps stop after the last pilcrow", {u"ab", u"c"}, {{Op::PosAt, 1, 1}, {Op::CharNext, 50}}, "ab | c", -1, 0},
    {"char steps cross the paragraph mark", {u"ab", u"c"}, {{Op::PosAt, 0, 2}, {Op::CharNext, 3}}, "ab | c", 1, 1},
    {"char steps back cross into the previous paragraph's end",
     {u"ab", u"c"},
     {{Op::PosAt, 1, 1}, {Op::CharPrev, 1}},
     "ab | c",
     0,
     3},
    // Copying a list into a cell of its own table read the table while it grew and nested it
    // without end (the stack overflowed); such a copy is refused and the tree stays as it was.
    {"a list is not appended into its own cell",
     {u"ab"},
     {{Op::Table, 1, 2}, {Op::AppendOuter, 1}},
     "ab | [t00, t01]",
     -1,
     0},
    {"a list is not assigned into its own cell",
     {u"ab"},
     {{Op::Table, 1, 2}, {Op::AssignOuter, 1}},
     "ab | [t00, t01]",
     -1,
     0},
    {"a list is not inserted into its own cell",
     {u"ab"},
     {{Op::Table, 2, 1}, {Op::InsertOuter, 1, 0}},
     "ab | [t00 / t10]",
     -1,
     0},
    // A paragraph whose text was all deleted has no runs and ends at 0; bringing a position there
    // within limits used to leave it at 0, before the first position.
    {"a position in an emptied paragraph stays at 1",
     {u"one two", u"x.y"},
     {{Op::DeleteAll, 1}, {Op::PosAt, 1, 1}, {Op::WithinLimits}},
     "one two | ",
     1,
     1},
    // Stepping back from the start of a paragraph into an emptied one landed at 0; that paragraph's
    // only place is 1.
    {"char steps back into an emptied paragraph land at 1",
     {u"one", u"x", u"two"},
     {{Op::DeleteAll, 1}, {Op::PosAt, 2, 1}, {Op::CharPrev, 1}},
     "one |  | two",
     1,
     1},
};

class ModelEditRegression : public ::testing::TestWithParam<EditCase> {};

TEST_P(ModelEditRegression, TreeHolds) {
  const EditCase &c = GetParam();
  TreeTestDoc doc;
  for (const String &text : c.Paras) AddParas(&doc.Body, {text});
  TKDNLogPos pos;
  for (const Edit &e : c.Edits) Apply(doc, pos, e);
  EXPECT_EQ(Shape(&doc.Body), c.Shape);
  for (int i = 0; i < doc.Body.Count(); ++i)
    if (doc.Body.GetItems(i)->Type_() == alptPara) CheckRuns(doc.Body.GetParas(i));
  if (c.PosPara < 0) {
    EXPECT_FALSE(pos.Assigned());
  } else {
    ASSERT_TRUE(pos.Assigned());
    EXPECT_EQ(pos.Para(), doc.Body.GetParas(c.PosPara));
    EXPECT_EQ(pos.CharPos(), c.PosChar);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ModelEditRegression, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase> &AInfo) {
                           std::string name;
                           for (const char *p = AInfo.param.Name; *p; ++p)
                             name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return name;
                         });

}  // namespace
}  // namespace kdn::test
