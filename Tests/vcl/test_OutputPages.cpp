// One document gives the same pages, line for line, whichever way it goes out: exported to PDF,
// rendered as page pictures, or printed (to the file printer's PDF) at another resolution. Each
// output lays the document out for its own device; the rows each page holds are compared, and
// the written files' pages and first and last words against them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RequireTool.h"
#include "TestSupport.h"
#include "component/KDNPagePictures.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNLogPara.h"
#include "model/KDNPhyRow.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNPrinterFile.h"
#include "ui/KDNUiPrinter.h"
#include "vcl/KDNPreviewVcl.h"
#include "vcl/QuorvelVcl.h"

namespace kdn {
namespace {

namespace fs = std::filesystem;

// The pages of a layout: for each page, its rows as "paragraph@position" in the page's order, and
// the page's first and last word in reading order (rows from the top, then from the left).
struct TLayout {
  std::vector<std::vector<std::string>> Rows;
  std::vector<std::pair<std::string, std::string>> Ends;
};

std::vector<std::string> Words(const std::string &AText) {
  std::vector<std::string> out;
  std::istringstream in(AText);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TLayout LayoutOf(TKDNLogDocEditor *ADoc) {
  TLayout out;
  TKDNPhyPages *pages = ADoc->Pages();
  for (int p = 0; p < pages->Count(); ++p) {
    TKDNPhyRowsList *rows = pages->GetItems(p)->Rows();
    std::vector<std::string> keys;
    std::vector<TKDNPhyRow *> order;
    for (int r = 0; r < rows->Count(); ++r) {
      TKDNPhyRow *row = rows->Items(r);
      keys.push_back(std::to_string(reinterpret_cast<uintptr_t>(row->Para())) + "@" + std::to_string(row->FLogPos1));
      order.push_back(row);
    }
    std::stable_sort(order.begin(), order.end(), [](TKDNPhyRow *a, TKDNPhyRow *b) {
      return a->Y() - a->FAscent < b->Y() - b->FAscent - 1 || (std::abs(a->Y() - b->Y()) < 1 && a->X() < b->X());
    });
    std::vector<std::string> words;
    for (TKDNPhyRow *row : order)
      for (const std::string &w : Words(StringToUTF8(row->PlainText()))) words.push_back(w);
    out.Rows.push_back(keys);
    out.Ends.emplace_back(words.empty() ? "" : words.front(), words.empty() ? "" : words.back());
  }
  return out;
}

// Where two layouts first part: "" when they are the same.
std::string Difference(const TLayout &A, const TLayout &B) {
  if (A.Rows.size() != B.Rows.size())
    return std::to_string(A.Rows.size()) + " pages against " + std::to_string(B.Rows.size());
  for (size_t p = 0; p < A.Rows.size(); ++p)
    if (A.Rows[p] != B.Rows[p])
      return "page " + std::to_string(p + 1) + " (" + A.Ends[p].first + " .. " + A.Ends[p].second + " against " +
             B.Ends[p].first + " .. " + B.Ends[p].second + ")";
  return "";
}

std::string Shell(const std::string &ACommand) {
  return test::CommandOutput(ACommand + " 2>/dev/null");
}

int PdfPages(const fs::path &APdf) {
  const std::string info = Shell("pdfinfo '" + APdf.string() + "'");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The first and last word of every page of a PDF, as pdftotext reads them.
std::vector<std::pair<std::string, std::string>> PdfEnds(const fs::path &APdf) {
  std::vector<std::pair<std::string, std::string>> out;
  const int pages = PdfPages(APdf);
  for (int p = 1; p <= pages; ++p) {
    const std::vector<std::string> words =
        Words(Shell("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + APdf.string() + "' -"));
    out.emplace_back(words.empty() ? "" : words.front(), words.empty() ? "" : words.back());
  }
  return out;
}

struct OutputPagesTest : ::testing::Test {
  fs::path Dir;
  TKDNPrinterFile *FilePrinter = nullptr;

  void SetUp() override {
    KDNVclStartup();
    Dir = test::FreshTestFolder("quorvel-outputs-");
    auto file = std::make_unique<TKDNPrinterFile>();
    file->SetOutput(kpoPDF);
    // Another resolution than the pictures' and the PDF's.
    file->SetPixelsPerInch(300);
    file->SetFileName(UTF8ToString((Dir / "print.pdf").string()));
    FilePrinter = file.get();
    Printer()->SetBackEnd(std::move(file));
  }
  void TearDown() override {
    Printer()->SetBackEnd(std::make_unique<TKDNPrinterFile>());
    fs::remove_all(Dir);
  }

  // The layouts the three outputs were made from, and the written PDFs.
  struct TOutputs {
    TLayout Pdf, Pictures, Print;
    int PictureCount = 0;
  };
  TOutputs MakeOutputs(TQuorvelVcl &AQ, int ADpi) {
    TOutputs out;
    AQ.SaveToFile(UTF8ToString((Dir / "export.pdf").string()));
    out.Pdf = LayoutOf(AQ.Editor());
    {
      TKDNPagePictures pictures(AQ.Editor(), ADpi);
      out.PictureCount = pictures.Count();
      out.Pictures = LayoutOf(AQ.Editor());
    }
    TKDNPrintVcl print(nullptr);
    print.SetDocument(AQ.Editor());
    print.Print();
    out.Print = LayoutOf(AQ.Editor());
    return out;
  }
};

// A document of several pages in fonts and sizes whose widths fall between whole pixels at every
// resolution, one family that is not installed, indents, alignments and a table: every word is
// unique, so the first and last words name a page's break.
std::string SeveralPages() {
  std::string rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}{\f1 Liberation Sans;}{\f2 DejaVu Sans;})"
                    R"({\f3 Liberation Mono;}{\f4 Nonesuch Grotesk;}})"
                    R"(\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440 )";
  const int sizes[] = {21, 22, 19, 26, 23};  // half points: 10.5, 11, 9.5, 13, 11.5
  const char *aligns[] = {"", "\\qj", "\\qc", "\\li720\\ri360", "\\qr"};
  int word = 0;
  auto words = [&](int ACount) {
    std::string out;
    for (int i = 0; i < ACount; ++i) {
      out += " w" + std::to_string(++word);
      out += std::string(static_cast<size_t>(word % 7), static_cast<char>('a' + word % 26));
    }
    return out;
  };
  for (int k = 0; k < 70; ++k) {
    if (k == 25) {
      for (int r = 0; r < 6; ++r) {
        rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000";
        for (int c = 0; c < 3; ++c) rtf += "\\pard\\intbl\\f1\\fs20" + words(5 + (r + c) % 4) + "\\cell";
        rtf += "\\row\n";
      }
    }
    rtf += "\\pard" + std::string(aligns[k % 5]) + "\\sa" + std::to_string(60 + 20 * (k % 3)) + "\\f" +
           std::to_string(k % 5) + "\\fs" + std::to_string(sizes[k % 5]) + (k % 3 == 0 ? "\\b" : "\\b0") +
           words(30 + k % 23) + "\\par\n";
  }
  return rtf + "}";
}

TEST_F(OutputPagesTest, PdfPicturesAndPrintHaveTheSamePagesLineForLine) {
  KDN_REQUIRE_TOOL(test::HaveCommand("pdftotext") && test::HaveCommand("pdfinfo"), "poppler-utils");
  TQuorvelVcl q;
  const std::string rtf = SeveralPages();
  TMemoryStream in;
  in.WriteBuffer(rtf.data(), static_cast<Integer>(rtf.size()));
  in.SetPosition(0);
  q.LoadFromStream(&in, aftRTF);
  for (int dpi : {96, 150}) {
    SCOPED_TRACE(dpi);
    const TOutputs out = MakeOutputs(q, dpi);
    ASSERT_GE(out.Pdf.Rows.size(), 5u);
    EXPECT_EQ(Difference(out.Pdf, out.Pictures), "") << "PDF against pictures";
    EXPECT_EQ(Difference(out.Pdf, out.Print), "") << "PDF against print";
    EXPECT_EQ(out.PictureCount, static_cast<int>(out.Pictures.Rows.size()));
    // The files show the pages they were laid out in.
    EXPECT_EQ(PdfEnds(Dir / "export.pdf"), out.Pdf.Ends);
    EXPECT_EQ(PdfEnds(Dir / "print.pdf"), out.Print.Ends);
  }
}

// A sample of the corpus, DOCX and HTML: the share of files whose three outputs agree page for page
// and row for row.
TEST_F(OutputPagesTest, CorpusSampleAgreesAcrossOutputs) {
  KDN_REQUIRE_CORPUS();
  KDN_REQUIRE_TOOL(test::HaveCommand("pdfinfo"), "poppler-utils");
  std::vector<fs::path> sample;
  for (const auto &[sub, ext, count] : {std::tuple<const char *, const char *, size_t>{"docx", ".docx", 12},
                                        std::tuple<const char *, const char *, size_t>{"html", ".html", 8}}) {
    const std::vector<fs::path> files = test::CorpusFiles(sub, {ext});
    // Spread over the sorted list, the same files every run.
    for (size_t i = 0; i < count && !files.empty(); ++i) sample.push_back(files[i * files.size() / count]);
  }
  int tried = 0, agree = 0;
  for (const fs::path &file : sample) {
    TQuorvelVcl q;
    try {
      q.LoadFromFile(UTF8ToString(file.string()));
    } catch (const std::exception &) {
      continue;
    }
    ++tried;
    TOutputs out;
    try {
      out = MakeOutputs(q, 96);
    } catch (const std::exception &e) {
      std::printf("  %s: %s\n", file.filename().string().c_str(), e.what());
      continue;
    }
    std::string diff = Difference(out.Pdf, out.Pictures);
    if (!diff.empty()) diff = "PDF against pictures: " + diff;
    if (diff.empty() && !(diff = Difference(out.Pdf, out.Print)).empty()) diff = "PDF against print: " + diff;
    const int pdfPages = PdfPages(Dir / "export.pdf"), printPages = PdfPages(Dir / "print.pdf");
    if (diff.empty() &&
        (pdfPages != static_cast<int>(out.Pdf.Rows.size()) || printPages != static_cast<int>(out.Print.Rows.size())))
      diff = "files of " + std::to_string(pdfPages) + " and " + std::to_string(printPages) + " pages";
    if (diff.empty())
      ++agree;
    else
      std::printf("  %s: %s\n", file.filename().string().c_str(), diff.c_str());
  }
  ASSERT_GE(tried, 15);
  std::printf("outputs agree: %d of %d files\n", agree, tried);
  RecordProperty("outputs_agree", std::to_string(agree) + "/" + std::to_string(tried));
  EXPECT_GE(agree, tried * 9 / 10);
}

}  // namespace
}  // namespace kdn
