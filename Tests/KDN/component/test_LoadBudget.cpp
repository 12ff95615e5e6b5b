// A load is held to a memory budget: small files that describe hundreds of thousands of empty
// paragraphs end with a clear error naming the file, leave an empty document, and the next load
// works; so does a load through a reader's own entry points, which programs call without the
// document core. The files are made here: deflated XML in a zip written by the test, RTF, HTML and
// plain text. The budget is small and the documents a few times larger, so that a load the budget
// does not hold ends within seconds (and fails) instead of filling the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "ChildPeak.h"
#include "DeflatedZip.h"
#include "TestSupport.h"
#include "component/QuorvelCore.h"
#include "docx/KDNReadDOCX.h"
#include "formats/KDNReadHTML.h"
#include "formats/KDNReadODT.h"
#include "formats/KDNReadRTF.h"
#include "foundation/KDNErrors.h"
#include "foundation/KDNMemoryBudget.h"
#include "layout/KDNImportDoc.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "model/KDNModelStore.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string &AText, size_t ACount) {
  std::string out;
  out.reserve(AText.size() * ACount);
  for (size_t i = 0; i < ACount; ++i) out += AText;
  return out;
}

// Several hundred megabytes as a model (more under the sanitizers); the budget is 24 MB.
constexpr size_t kParagraphs = 150000;
constexpr int64_t kBudget = int64_t{24} << 20;
const std::string kOverBudget = "The document needs more memory than the limit of 24 MB allows";
const std::string kOverBudgetStart = "The document needs more memory than the limit of ";

std::string DocxOf(const std::string &ABody) {
  return test::DeflatedDocx(ABody);
}

std::string DocxOfEmptyParagraphs(size_t ACount = kParagraphs) {
  return DocxOf(Repeat("<w:p/>", ACount));
}

std::string OdtOfEmptyParagraphs(size_t ACount = kParagraphs) {
  return test::DeflatedOdt(Repeat("<text:p/>", ACount));
}

struct LoadBudgetTest : ::testing::Test {
  fs::path Dir;
  void SetUp() override {
    Dir = test::FreshTestFolder("quorvel-budget-");
    KDNSetMemoryBudget(kBudget);
  }
  void TearDown() override {
    KDNSetMemoryBudget(0);
    fs::remove_all(Dir);
  }
};

TEST_F(LoadBudgetTest, AnOversizedDocumentEndsTheLoadNamingTheFile) {
  const struct {
    const char *File;
    std::string Bytes;
  } cases[] = {
      {"empty-paragraphs.docx", DocxOfEmptyParagraphs()},
      {"empty-paragraphs.odt", OdtOfEmptyParagraphs()},
      {"empty-paragraphs.rtf", "{\\rtf1\\ansi " + Repeat("\\par ", kParagraphs) + "}"},
      {"empty-paragraphs.html", "<html><body>" + Repeat("<p></p>", kParagraphs) + "</body></html>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path file = Dir / c.File;
    std::ofstream(file, std::ios::binary) << c.Bytes;
    // In a child: the memory the load takes stays with the process that loaded (the optimised
    // build's model store keeps its chunks for the next document), and the tests after this one
    // measure loads that take theirs afresh.
    enum { kRefused = 1, kOtherMessage = 2, kNotCleared = 3, kNextLoadFails = 4 };
    const int code = test::InChildMeasured(
                         [&](test::TPeakMeasure &) {
                           TQuorvelCore core;
                           core.Editor()->SetPlainText(u"before");
                           const std::string message =
                               test::ThrownMessage([&] { core.LoadFromFile(UTF8ToString(file.string())); });
                           if (message != kOverBudget + ": " + file.string()) {
                             std::cerr << "the load ended with " << message << "\n";
                             return int(kOtherMessage);
                           }
                           // What the load built is gone, and the next load works.
                           if (core.Editor()->GetPlainText() != u"") return int(kNotCleared);
                           std::ofstream(Dir / "fine.rtf", std::ios::binary) << "{\\rtf1 fine}";
                           core.LoadFromFile(UTF8ToString((Dir / "fine.rtf").string()));
                           return core.Editor()->GetPlainText() == u"fine" ? int(kRefused) : int(kNextLoadFails);
                         },
                         test::kRunawayLimit)
                         .Code;
    EXPECT_EQ(code, kRefused);
  }
}

// A program that calls a reader itself is held to the budget as well: through a file (the message
// names it) and through a stream, and the editor takes the next load.
TEST_F(LoadBudgetTest, AReadersOwnEntryPointsHoldTheBudget) {
  using TLoad = std::function<void(TKDNLogDocEditor *, const String &)>;
  auto fromStream = [](const String &AFile, const std::function<void(TStream *)> &ARead) {
    TFileStream stream(AFile, fmOpenRead);
    ARead(&stream);
  };
  const std::string docx = DocxOfEmptyParagraphs(), odt = OdtOfEmptyParagraphs();
  const std::string rtf = "{\\rtf1\\ansi " + Repeat("\\par ", kParagraphs) + "}";
  const std::string html = "<html><body>" + Repeat("<p></p>", kParagraphs) + "</body></html>";
  const std::string text = Repeat("\r\n", kParagraphs);
  const struct {
    const char *Name;
    const std::string &Bytes;
    bool NamesFile;
    TLoad Load;
  } cases[] = {
      {"docx file", docx, true, [](TKDNLogDocEditor *d, const String &f) { TKDNReadDOCX(d).LoadFromFile(f); }},
      {"docx stream", docx, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNReadDOCX(d).LoadFromStream(s); });
       }},
      {"odt file", odt, true, [](TKDNLogDocEditor *d, const String &f) { TKDNReadODT(d).LoadFromFile(f); }},
      {"odt stream", odt, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNReadODT(d).LoadFromStream(s); });
       }},
      {"rtf file", rtf, true, [](TKDNLogDocEditor *d, const String &f) { TKDNReadRTF(d).LoadFromFile(f); }},
      {"rtf file into a list", rtf, true,
       [](TKDNLogDocEditor *d, const String &f) { TKDNReadRTF(d).LoadFromFile(f, d->Paras()); }},
      {"rtf stream", rtf, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNReadRTF(d).LoadFromStream(s, false); });
       }},
      {"rtf stream appended", rtf, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNReadRTF(d).LoadFromStream(s, d->Paras(), true); });
       }},
      {"html file", html, true, [](TKDNLogDocEditor *d, const String &f) { TKDNReadHTML(d).LoadFromFile(f); }},
      {"html stream", html, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNReadHTML(d).LoadFromStream(s, false); });
       }},
      {"text file", text, true, [](TKDNLogDocEditor *d, const String &f) { TKDNImportText(d).LoadFromFile(f); }},
      {"text stream appended", text, false,
       [&](TKDNLogDocEditor *d, const String &f) {
         fromStream(f, [d](TStream *s) { TKDNImportText(d).LoadFromStream(s, d->Paras(), true); });
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = Dir / "bomb";
    std::ofstream(file, std::ios::binary) << c.Bytes;
    // In a child, where the load takes its memory afresh (in this process it may take again what an
    // earlier test freed, without growing), and ends itself once it runs away.
    enum { kRefused = 1, kOtherMessage = 2, kNextLoadFails = 3 };
    const std::string expected = kOverBudget + (c.NamesFile ? ": " + file.string() : ".");
    const int code = test::InChildMeasured(
                         [&](test::TPeakMeasure &) {
                           TKDNErrorManager errors;
                           auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
                           const String name = UTF8ToString(file.string());
                           const std::string message = test::ThrownMessage([&] { c.Load(doc.get(), name); });
                           if (message != expected) {
                             std::cerr << "the load ended with " << message << "\n";
                             return int(kOtherMessage);
                           }
                           // The budget of one load does not stay with the next.
                           doc->Clear();
                           std::ofstream(file, std::ios::binary) << "{\\rtf1 fine}";
                           TKDNReadRTF(doc.get()).LoadFromFile(name);
                           return doc->GetPlainText() == u"fine" ? int(kRefused) : int(kNextLoadFails);
                         },
                         test::kRunawayLimit)
                         .Code;
    EXPECT_EQ(code, kRefused);
  }
}

// Memory an earlier document left with the process (the optimised build's model store keeps its
// chunks for the next document) is memory the next load takes, though taking it again does not
// grow the process: a load the budget does not hold is refused after a larger document was freed.
TEST_F(LoadBudgetTest, MemoryAnEarlierDocumentLeftCountsForTheNextLoad) {
  const fs::path large = Dir / "large.rtf", oversized = Dir / "oversized.rtf";
  std::ofstream(large, std::ios::binary) << "{\\rtf1\\ansi " + Repeat("\\par ", 2 * kParagraphs) + "}";
  std::ofstream(oversized, std::ios::binary) << "{\\rtf1\\ansi " + Repeat("\\par ", kParagraphs) + "}";
  enum { kRefused = 1, kLoaded = 2, kFirstFailed = 3 };
  const int code = test::InChildMeasured(
                       [&](test::TPeakMeasure &) {
                         TKDNErrorManager errors;
                         KDNSetMemoryBudget(int64_t{1} << 30);
                         {
                           auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
                           TKDNReadRTF(doc.get()).LoadFromFile(UTF8ToString(large.string()));
                           if (doc->Paras()->Count() < static_cast<int>(kParagraphs)) return int(kFirstFailed);
                         }
                         KDNSetMemoryBudget(kBudget);
                         auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
                         const std::string message = test::ThrownMessage(
                             [&] { TKDNReadRTF(doc.get()).LoadFromFile(UTF8ToString(oversized.string())); });
                         return message.starts_with(kOverBudget) ? int(kRefused) : int(kLoaded);
                       },
                       test::kRunawayLimit)
                       .Code;
  EXPECT_EQ(code, kRefused);
}

// Blocks an earlier document freed while another document kept the model store from starting over
// stay on the store's free lists, and the next load takes them without growing the process: they
// count as the chunks an earlier document left do. Here in the store itself (every build has it;
// the sanitizers' build hands model objects to the general allocator instead), and below through
// a document.
TEST_F(LoadBudgetTest, BlocksAnEarlierDocumentFreedCountForTheNextLoad) {
  enum { kRefused = 1, kLoaded = 2 };
  const int code = test::InChildMeasured(
                       [&](test::TPeakMeasure &) {
                         TKDNModelStore store;
                         void *kept = store.Get(48);  // a document that stays
                         std::vector<void *> blocks(static_cast<size_t>(2 * kBudget / 96));
                         for (void *&b : blocks) std::memset(b = store.Get(96), 1, 96);
                         for (void *b : blocks) store.Put(b, 96);
                         size_t taken = 0;
                         int result = kLoaded;
                         try {
                           TKDNLoadBudget budget;
                           for (; taken < blocks.size(); ++taken) blocks[taken] = store.Get(96);
                         } catch (const EKDNMemoryBudget &) {
                           result = kRefused;
                         }
                         for (size_t i = 0; i < taken; ++i) store.Put(blocks[i], 96);
                         store.Put(kept, 48);
                         return result;
                       },
                       test::kRunawayLimit)
                       .Code;
  EXPECT_EQ(code, kRefused);
}

TEST_F(LoadBudgetTest, ADocumentFreedWhileAnotherStaysCountsForTheNextLoad) {
  const fs::path large = Dir / "large.rtf", oversized = Dir / "oversized.rtf";
  std::ofstream(large, std::ios::binary) << "{\\rtf1\\ansi " + Repeat("\\par ", 2 * kParagraphs) + "}";
  std::ofstream(oversized, std::ios::binary) << "{\\rtf1\\ansi " + Repeat("\\par ", kParagraphs) + "}";
  enum { kRefused = 1, kLoaded = 2, kFirstFailed = 3 };
  const int code = test::InChildMeasured(
                       [&](test::TPeakMeasure &) {
                         TKDNErrorManager errors;
                         KDNSetMemoryBudget(int64_t{1} << 30);
                         TKDNLogDocEditor stays(aldtMain, &errors, nullptr);
                         stays.SetPlainText(u"stays");
                         {
                           auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
                           TKDNReadRTF(doc.get()).LoadFromFile(UTF8ToString(large.string()));
                           if (doc->Paras()->Count() < static_cast<int>(kParagraphs)) return int(kFirstFailed);
                         }
                         KDNSetMemoryBudget(kBudget);
                         auto doc = std::make_unique<TKDNLogDocEditor>(aldtMain, &errors, nullptr);
                         const std::string message = test::ThrownMessage(
                             [&] { TKDNReadRTF(doc.get()).LoadFromFile(UTF8ToString(oversized.string())); });
                         return message.starts_with(kOverBudget) ? int(kRefused) : int(kLoaded);
                       },
                       test::kRunawayLimit)
                       .Code;
  EXPECT_EQ(code, kRefused);
}

// A budget can run out anywhere in a load, also in a reader's last steps (making the paragraphs
// valid, ending the editor's update), which run after the content is read: each reader loads a
// document under budgets from half of what its load takes to nearly all of it, and every load ends
// with the document or with the budget's error, never with the process's end.
TEST(LoadBudgetEnd, ABudgetRunningOutAtTheEndOfALoadEndsItWithTheBudgetsError) {
  const fs::path dir = test::FreshTestFolder("quorvel-budget-end-");
  const struct {
    const char *Name;
    std::function<std::string(size_t)> Bytes;
    std::function<void(TKDNLogDocEditor *, const String &)> Load;
  } cases[] = {
      {"rtf", [](size_t ACount) { return "{\\rtf1\\ansi " + Repeat("\\par ", ACount) + "}"; },
       [](TKDNLogDocEditor *d, const String &f) { TKDNReadRTF(d).LoadFromFile(f); }},
      {"docx", [](size_t ACount) { return DocxOfEmptyParagraphs(ACount); },
       [](TKDNLogDocEditor *d, const String &f) { TKDNReadDOCX(d).LoadFromFile(f); }},
      {"html", [](size_t ACount) { return "<html><body>" + Repeat("<p></p>", ACount) + "</body></html>"; },
       [](TKDNLogDocEditor *d, const String &f) { TKDNReadHTML(d).LoadFromFile(f); }},
      {"odt", [](size_t ACount) { return OdtOfEmptyParagraphs(ACount); },
       [](TKDNLogDocEditor *d, const String &f) { TKDNReadODT(d).LoadFromFile(f); }},
  };
  enum { kLoaded = 0, kOverBudget = 1, kOtherError = 2 };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir / (std::string("empty.") + c.Name);
    const String name = UTF8ToString(file.string());
    // Loads under ABudget in a child process: how it ended, and the most the load took.
    auto load = [&](int64_t ABudget) {
      return test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
        KDNSetMemoryBudget(ABudget);
        TKDNErrorManager errors;
        TKDNLogDocEditor doc(aldtMain, &errors, nullptr);
        AMeasure.Start();
        try {
          c.Load(&doc, name);
        } catch (const EKDNMemoryBudget &) {
          return static_cast<int>(kOverBudget);
        } catch (...) {
          return static_cast<int>(kOtherError);
        }
        return static_cast<int>(kLoaded);
      }, test::kRunawayLimit);
    };
    // Enough paragraphs that the load takes some megabytes, however compact this build's model is
    // (the optimised one holds them in a fraction of what the sanitizers take).
    test::TChildOutcome whole;
    for (size_t count = 12000; count <= 12000 * 64; count *= 4) {
      std::ofstream(file, std::ios::binary) << c.Bytes(count);
      whole = load(int64_t{1} << 40);
      ASSERT_EQ(whole.Code, kLoaded);
      if (whole.Peak > (int64_t{8} << 20)) break;
    }
    const int64_t growth = whole.Peak;
    ASSERT_GT(growth, int64_t{8} << 20);
    int over = 0;
    for (int percent = 50; percent < 100; percent += 5) {
      SCOPED_TRACE(percent);
      const int code = load(std::max<int64_t>(growth * percent / 100, 1)).Code;
      EXPECT_TRUE(code == kLoaded || code == kOverBudget) << "the load ended with " << code;
      over += code == kOverBudget;
    }
    EXPECT_GT(over, 0);
  }
  fs::remove_all(dir);
}

// One budget holds a conversion from the start of its load to the end of its save: a document of
// blanks that loads within the budget but whose save would take more than the rest of it ends with
// the budget's error and writes nothing, where the same save on its own, counted afresh, fits.
TEST(LoadBudgetConversion, TheSaveCountsWithTheLoad) {
  constexpr int64_t kBlanks = 6000000;
  const fs::path dir = test::FreshTestFolder("quorvel-budget-conversion-");
  const fs::path in = dir / "blanks.docx", out = dir / "blanks.txt";
  std::ofstream(in, std::ios::binary) << DocxOf("<w:p><w:r><w:t xml:space=\"preserve\">" +
                                                std::string(static_cast<size_t>(kBlanks), ' ') + "</w:t></w:r></w:p>");
  const String inName = UTF8ToString(in.string()), outName = UTF8ToString(out.string());
  // What the load takes at its highest (every copy of the text it makes on the way counts against
  // the budget, not only what the document holds at the end), the most of a few loads: in the
  // optimised build one load's highest differs from another's by some megabytes (where the system
  // allocator puts the text's copies), and a budget measured on a small one may refuse the load.
  int64_t held = 0;
  for (int i = 0; i < 3; ++i) {
    const test::TChildOutcome load = test::InChildMeasured(
        [&](test::TPeakMeasure &AMeasure) {
          KDNSetMemoryBudget(int64_t{1} << 40);
          TQuorvelCore core;
          AMeasure.Start();
          core.LoadFromFile(inName);
          return 0;
        },
        test::kRunawayLimit);
    ASSERT_EQ(load.Code, 0);
    // As the budget counts it: all resident bytes, pages of files the load reads for the first
    // time included.
    held = std::max(held, load.PeakAll);
  }
  ASSERT_GT(held, 0);
  enum { kSaved = 0, kLoadOver = 1, kSaveOver = 2, kOther = 3 };
  auto convert = [&](int64_t ABudget, bool AConversion) {
    return test::InChild([&] {
      KDNSetMemoryBudget(ABudget);
      TQuorvelCore core;
      if (AConversion) core.BeginConversion(inName);
      try {
        core.LoadFromFile(inName);
      } catch (const EKDNMemoryBudget &) {
        return static_cast<int>(kLoadOver);
      }
      try {
        core.SaveToFile(outName);
      } catch (const EKDNMemoryBudget &e) {
        const bool named = StringToUTF8(e.Message()).find(kOverBudgetStart) == 0;
        return static_cast<int>(named && !fs::exists(out) ? kSaveOver : kOther);
      }
      return static_cast<int>(kSaved);
    });
  };
  // Budgets from what the load takes and a third of what its text saved takes, to that and two
  // thirds of it: a load that fits leaves too little for the save.
  int loaded = 0;
  for (int quarters = 4; quarters <= 8; ++quarters) {
    const int64_t budget = held + kBlanks * quarters / 4;
    SCOPED_TRACE(budget);
    const int code = convert(budget, true);
    EXPECT_TRUE(code == kLoadOver || code == kSaveOver) << "the conversion ended with " << code;
    loaded += code == kSaveOver;
  }
  EXPECT_GT(loaded, 0) << "no budget let the load through";
  EXPECT_EQ(convert(held + kBlanks * 2, false), kSaved) << "the save alone fits";
  EXPECT_TRUE(fs::exists(out));
  fs::remove_all(dir);
}

// One long text of blanks converted to text and to a package under budgets from less than its load
// takes to some times its text, a few megabytes apart (a copy that does not ask first passes one): each conversion ends
// with the document saved or with the budget's error, and never takes the process past the budget (the budget's own
// measure, the resident bytes, at their highest over the whole conversion, its load and its save), whichever copy of
// the text it makes.
TEST(LoadBudgetConversion, OneLongTextStaysWithinTheBudget) {
  constexpr int64_t kBlanks = 8000000;
  const fs::path dir = test::FreshTestFolder("quorvel-budget-blanks-");
  const fs::path in = dir / "blanks.docx";
  std::ofstream(in, std::ios::binary) << DocxOf("<w:p><w:r><w:t xml:space=\"preserve\">" +
                                                std::string(static_cast<size_t>(kBlanks), ' ') + "</w:t></w:r></w:p>");
  const String inName = UTF8ToString(in.string());
  enum { kSaved = 0, kOver = 1, kOther = 2 };
  for (const char *ext : {"txt", "docx"}) {
    const String outName = UTF8ToString((dir / (std::string("out.") + ext)).string());
    for (int64_t budget = int64_t{40} << 20; budget <= (int64_t{136} << 20); budget += int64_t{8} << 20) {
      SCOPED_TRACE(std::string(ext) + " within " + std::to_string(budget >> 20) + " MB");
      const test::TChildOutcome outcome = test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
        KDNSetMemoryBudget(budget);
        TQuorvelCore core;
        core.BeginConversion(inName);
        AMeasure.Start();
        try {
          core.LoadFromFile(inName);
          core.SaveToFile(outName);
        } catch (const EKDNMemoryBudget &) {
          return static_cast<int>(kOver);
        } catch (...) {
          return static_cast<int>(kOther);
        }
        return static_cast<int>(kSaved);
      }, test::kRunawayLimit);
      EXPECT_TRUE(outcome.Code == kSaved || outcome.Code == kOver) << "the conversion ended with " << outcome.Code;
      EXPECT_GT(outcome.Peak, 0);
      // The budget looks at the process between steps: a step's few megabytes may pass it (a tenth
      // of the budget, as the string tests hold; the DOCX save of the text came at 6 % over once).
      EXPECT_LE(outcome.Peak, budget * 11 / 10) << "the conversion took " << (outcome.Peak >> 20) << " MB";
    }
  }
  fs::remove_all(dir);
}

// A stream that grows by many small writes (a page's content as it is painted, a part as a save
// writes it) is held as a string is: its larger block is asked of the budget before it is taken
// beside the old one, so that a painting or a save that grows one stream past the budget ends
// with the budget's error near it, not after. Nothing else in the loop looks at the process.
TEST_F(LoadBudgetTest, AStreamGrownByManyWritesIsHeldToTheBudget) {
  enum { kRefused = 1, kWritten = 2 };
  const std::string piece(size_t{16} << 10, 'c');
  const test::TChildOutcome outcome = test::InChildMeasured(
      [&](test::TPeakMeasure &AMeasure) {
        KDNSetMemoryBudget(kBudget);
        const TKDNLoadBudget budget;
        AMeasure.Start();
        TMemoryStream stream;
        try {
          while (stream.Size() < 8 * kBudget) stream.WriteBuffer(piece.data(), static_cast<Int64>(piece.size()));
        } catch (const EKDNMemoryBudget &) {
          return int(kRefused);
        }
        return int(kWritten);
      },
      test::kRunawayLimit);
  EXPECT_EQ(outcome.Code, kRefused);
  EXPECT_GT(outcome.Peak, 0);
  EXPECT_LE(outcome.Peak, kBudget * 11 / 10) << "the stream took " << (outcome.Peak >> 20) << " MB";
}

// The children's measure counts what the work allocates, however briefly, and not the pages of
// files it reads: a copy of a long string kept, or taken and freed at once, counts whole; a file
// of the same size mapped and read through (as a font is, kept for the next run) does not.
TEST(LoadBudgetMeasure, ACopyCountsWholeAndPagesOfFilesDoNot) {
  constexpr size_t kSize = size_t{32} << 20;
  const fs::path dir = test::FreshTestFolder("quorvel-budget-measure-");
  const fs::path big = dir / "big.bin";
  std::ofstream(big, std::ios::binary) << std::string(kSize, 'f');
  const std::string text(kSize, 'q');
  const struct {
    const char *Name;
    std::function<void()> Work;
    bool Counts;
  } cases[] = {
      {"a copy kept", [&] {
         static std::string kept;
         kept = text;
       }, true},
      {"a copy freed at once", [&] {
         std::string copy = text;
         volatile char last = copy.back();
         (void)last;
       }, true},
      {"a file read through its mapping", [&] {
         const int fd = ::open(big.c_str(), O_RDONLY);
         void *p = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
         ::close(fd);
         if (p == MAP_FAILED) return;
         unsigned sum = 0;
         for (size_t i = 0; i < kSize; i += 4096) sum += static_cast<const unsigned char *>(p)[i];
         volatile unsigned seen = sum;
         (void)seen;
       }, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TChildOutcome outcome = test::InChildMeasured([&](test::TPeakMeasure &AMeasure) {
      AMeasure.Start();
      c.Work();
      return 0;
    });
    ASSERT_EQ(outcome.Code, 0);
    // Whole within a few pages: code run for the first time after the copy is freed adds pages of
    // the program's file that the figure taken at the copy's highest leaves out.
    if (c.Counts)
      EXPECT_GE(outcome.Peak, static_cast<int64_t>(kSize - kSize / 16));
    else
      EXPECT_LT(outcome.Peak, static_cast<int64_t>(kSize / 4));
  }
  fs::remove_all(dir);
}

// The default budget is a share of the machine's memory, not less than a document needs.
TEST(LoadBudget, TheDefaultIsAShareOfTheMachineAtMostTwoGigabytes) {
  KDNSetMemoryBudget(0);
  EXPECT_GE(KDNMemoryBudget(), int64_t{256} << 20);
  EXPECT_LE(KDNMemoryBudget(), int64_t{2} << 30);
  KDNSetMemoryBudget(12345678);
  EXPECT_EQ(KDNMemoryBudget(), 12345678);
  KDNSetMemoryBudget(0);
}

}  // namespace
}  // namespace kdn
