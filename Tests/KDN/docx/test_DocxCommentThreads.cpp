// A comment's resolved state and the comment it answers live in the extended comments part, keyed
// to the id of the comment's last paragraph: they are read (also where the paragraph ids' namespace
// is declared ignorable, as word processors write it) and saved again with the ids and the part's
// relationship and content type.
#include <gtest/gtest.h>

#include <string>

#include "DocxReadFixture.h"
#include "TestSupport.h"
#include "model/KDNCharRun.h"
#include "model/KDNFields.h"
#include "rtl/StringList.h"

using namespace kdn;
using namespace kdn::test;

namespace {

const std::string kThreadW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
const std::string kThreadW15 = "http://schemas.microsoft.com/office/word/2012/wordml";

// A comments part as a word processor writes it: paragraph ids under an ignorable prefix. Comment
// 1 has two paragraphs (its state is keyed to the second), comment 2 answers comment 0.
std::string ThreadComments() {
  auto para = [](const std::string &AId, const std::string &AText) {
    return "<w:p w14:paraId=\"" + AId + "\" w14:textId=\"77777777\"><w:r><w:t>" + AText + "</w:t></w:r></w:p>";
  };
  return "<w:comments " + NS +
         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:w14=\"" + kThreadW14 +
         "\" mc:Ignorable=\"w14\"><w:comment w:id=\"0\" w:author=\"Ann\">" + para("0A000001", "Question") +
         "</w:comment><w:comment w:id=\"1\" w:author=\"Bob\">" + para("0A000002", "Settled") +
         para("0a0000F3", "second line") + "</w:comment><w:comment w:id=\"2\" w:author=\"Cy\">" +
         para("0A000004", "Answer") + "</w:comment></w:comments>";
}

// The states: the first paragraph of comment 1 says open, its last says resolved (lower-case
// digits in the paragraph, upper-case here).
std::string ThreadCommentsEx() {
  return "<w15:commentsEx xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:w15=\"" +
         kThreadW15 +
         "\" mc:Ignorable=\"w15\"><w15:commentEx w15:paraId=\"0A000001\" w15:done=\"0\"/>"
         "<w15:commentEx w15:paraId=\"0A000002\" w15:done=\"0\"/><w15:commentEx w15:paraId=\"0A0000F3\" "
         "w15:done=\"1\"/><w15:commentEx w15:paraId=\"0A000004\" w15:paraIdParent=\"0A000001\" w15:done=\"0\"/>"
         "</w15:commentsEx>";
}

std::string ThreadBody() {
  std::string body;
  for (int id = 0; id < 3; ++id) {
    const std::string n = std::to_string(id);
    body += P("<w:commentRangeStart w:id=\"" + n + "\"/>" + R_("text " + n) + "<w:commentRangeEnd w:id=\"" + n +
              "\"/><w:r><w:commentReference w:id=\"" + n + "\"/></w:r>");
  }
  return body;
}

std::string ThreadRels() {
  return Rel("rIdC", "comments", "comments.xml") +
         "<Relationship Id=\"rIdX\" Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" "
         "Target=\"commentsExtended.xml\"/>";
}

Parts ThreadParts() {
  return {{"word/comments.xml", ThreadComments()}, {"word/commentsExtended.xml", ThreadCommentsEx()}};
}

TKDNComment *CommentNamed(TKDNLogDocEditor &ADoc, const char *AAuthor) {
  for (int i = 0; i < ADoc.Comments()->Count(); ++i)
    if (StringToUTF8(ADoc.Comments()->Items(i)->Author()) == AAuthor) return ADoc.Comments()->Items(i);
  return nullptr;
}

// Each comment's resolved state and the author of the comment it answers ("-" for none).
std::string Threads(TKDNLogDocEditor &ADoc) {
  std::string out;
  for (int i = 0; i < ADoc.Comments()->Count(); ++i) {
    TKDNComment *c = ADoc.Comments()->Items(i);
    out += StringToUTF8(c->Author()) + (c->Done() ? " done" : " open") + " answers " +
           (c->Parent() ? StringToUTF8(c->Parent()->Author()) : std::string("-")) + "; ";
  }
  return out;
}

}  // namespace

TEST(DocxCommentThreads, StatesAndAnswersAreRead) {
  Loaded doc(ThreadBody(), ThreadRels(), ThreadParts());
  ASSERT_EQ(doc.Doc.Comments()->Count(), 3);
  EXPECT_EQ(Threads(doc.Doc), "Ann open answers -; Bob done answers -; Cy open answers Ann; ");
  // Without the extended part every comment is open and starts a thread.
  Loaded plain(ThreadBody(), Rel("rIdC", "comments", "comments.xml"), {{"word/comments.xml", ThreadComments()}});
  EXPECT_EQ(Threads(plain.Doc), "Ann open answers -; Bob open answers -; Cy open answers -; ");
  // An extended part that is no XML leaves them so too, and the load says so.
  Loaded damaged(ThreadBody(), ThreadRels(),
                 {{"word/comments.xml", ThreadComments()}, {"word/commentsExtended.xml", "no markup here"}});
  EXPECT_EQ(Threads(damaged.Doc), Threads(plain.Doc));
  bool said = false;
  for (const TKDNErrorEntry &e : damaged.Errors.Entries())
    said = said || StringToUTF8(e.Text).find("commentsExtended.xml\" cannot be read") != std::string::npos;
  EXPECT_TRUE(said);
}

// A word processor's own file: the last comment answers the one before.
TEST(DocxCommentThreads, CorpusAnswerIsRead) {
  KDN_REQUIRE_CORPUS();
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNReadDOCX(&doc).LoadFromFile(UTF8ToString((CorpusDir() / "docx" / "pandoc-comments.docx").string()));
  ASSERT_EQ(doc.Comments()->Count(), 5);
  int answers = 0;
  for (int i = 0; i < 5; ++i) {
    TKDNComment *c = doc.Comments()->Items(i);
    if (!c->Parent()) continue;
    ++answers;
    ASSERT_GT(c->Parent()->Text()->Count(), 0);
    EXPECT_EQ(StringToUTF8(c->Parent()->Text()->Strings(0)), "Do something.") << i;
  }
  EXPECT_EQ(answers, 1);
}

TEST(DocxCommentThreads, StatesAndAnswersGoThroughASave) {
  Loaded doc(ThreadBody(), ThreadRels(), ThreadParts());
  TMemoryStream saved;
  TKDNWriteDOCX(&doc.Doc).SaveToStream(&saved);
  // The part, its relationship from the main document and its content type.
  const std::string ex = PartText(saved, "word/commentsExtended.xml");
  EXPECT_NE(ex.find("w15:done=\"1\""), std::string::npos) << ex;
  EXPECT_NE(ex.find("w15:paraIdParent="), std::string::npos) << ex;
  EXPECT_NE(PartText(saved, "word/_rels/document.xml.rels")
                .find("Target=\"commentsExtended.xml\" "
                      "Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\""),
            std::string::npos)
      << PartText(saved, "word/_rels/document.xml.rels");
  EXPECT_NE(PartText(saved, "[Content_Types].xml")
                .find("ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "commentsExtended+xml\" PartName=\"/word/commentsExtended.xml\""),
            std::string::npos)
      << PartText(saved, "[Content_Types].xml");
  TKDNErrorManager errors;
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  saved.SetPosition(0);
  TKDNReadDOCX(&again).LoadFromStream(&saved);
  EXPECT_EQ(Threads(again), Threads(doc.Doc));
  TKDNComment *bob = CommentNamed(again, "Bob");
  ASSERT_NE(bob, nullptr);
  ASSERT_EQ(bob->Text()->Count(), 2);
  EXPECT_EQ(StringToUTF8(bob->Text()->Strings(1)), "second line");
}

// A comment cannot answer itself or its own answer; an answer whose comment is deleted starts a
// thread of its own, in the model and in a save.
TEST(DocxCommentThreads, AnAnswerOutlivesItsComment) {
  TKDNErrorManager errors;
  TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
  TKDNLogPara *first = doc.Paras()->AppendPara(u"asked");
  TKDNComment *question = first->AppendComment(u"Ann", u"Why?");
  TKDNComment *answer = doc.Paras()->AppendPara(u"answered")->AppendComment(u"Bob", u"Because.");
  answer->SetDone(true);
  EXPECT_TRUE(answer->SetParent(question));
  EXPECT_FALSE(question->SetParent(answer));
  EXPECT_FALSE(question->SetParent(question));
  EXPECT_EQ(question->Parent(), nullptr);
  EXPECT_EQ(answer->Parent(), question);
  // The question's marker, and with it the question, goes.
  TKDNCharRuns *runs = first->Runs();
  for (int i = runs->Count() - 1; i >= 0; --i)
    if (runs->GetItems(i)->Type_() == acrtLinked) runs->Delete(i);
  EXPECT_EQ(answer->Parent(), nullptr);
  TKDNLogDocEditor again(aldtMain, &errors, nullptr);
  SaveAndLoad(doc, again);
  EXPECT_EQ(Threads(again), "Bob done answers -; ");
}
