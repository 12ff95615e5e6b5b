#pragma once
// Helpers of the PDF engine tests: a fixed clock and file identifier, saving to bytes, and the
// command-line checkers (qpdf, poppler) run when they are installed (a missing one fails in CI).
#include <gtest/gtest.h>

#include <string>

#include "PDF/KDNPdfEngine.h"
#include "RequireTool.h"

namespace kdn::pdftest {

// Fixes the clock at 2024-01-31 23:59:59 and the random values of the file identifier.
class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The saved bytes of a document.
std::string Save(TPdfDocument &ADoc, TDateTime AModDate = 0);
// Runs a shell command; its standard output and error, and the exit status.
int RunTool(const std::string &ACommand, std::string &AOutput);
// Writes bytes to a new temporary file and returns its path.
std::string TempFile(const std::string &ABytes, const std::string &ASuffix = ".pdf");
// qpdf --check of the bytes (with a password when given); empty when clean, else the report.
// Sets ASkipped when qpdf is not installed.
std::string QpdfProblems(const std::string &ABytes, bool &ASkipped, const std::string &APassword = "");
// The file must pass qpdf --check, and pdfinfo and pdftoppm must open it (each when installed).
void ExpectValidPdf(const std::string &ABytes, const std::string &APassword = "");
// The bytes between "N 0 obj\n" and "\nendobj" of object N; empty when absent.
std::string ObjectText(const std::string &AFile, int ANumber);
// The decoded data of the stream object N (inflated when deflated).
std::string StreamData(const std::string &AFile, int ANumber);
// What the canvas's current content stream holds (flushed); empties it, so the next call sees
// only what was drawn since.
std::string TakeContents(TPdfCanvas &ACanvas);
// zlib inflate; empty on failure.
std::string Inflate(const std::string &AData);

}  // namespace kdn::pdftest
