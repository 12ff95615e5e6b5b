#pragma once
// Checks on RTF text shared by the writer's tests, RTF they read, and a document's save as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "TextCount.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "foundation/KDNErrors.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNDocData.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

// ADoc's RTF save, as the bytes written.
inline std::string RtfSaved(TKDNLogDocEditor *ADoc) {
  TMemoryStream out;
  TKDNWriteRTF(ADoc).SaveToStream(&out);
  return std::string(reinterpret_cast<const char *>(out.Memory()), static_cast<size_t>(out.Size()));
}

// ARtf read into ADoc, as a file of those bytes would be.
inline void RtfRead(TKDNLogDocEditor *ADoc, const std::string &ARtf) {
  TMemoryStream in;
  in.WriteBuffer(ARtf.data(), static_cast<Int64>(ARtf.size()));
  in.SetPosition(0);
  TKDNReadRTF(ADoc).LoadFromStream(&in, false);
}

// A main document of its own, with its own error manager.
struct TRtfDoc {
  TKDNErrorManager Errors;
  TKDNLogDocEditor Editor{aldtMain, &Errors, nullptr};
};

// The bytes a memory stream holds.
inline std::string StreamBytes(TMemoryStream &AStream) {
  return std::string(reinterpret_cast<const char *>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// A fixture file read into ADoc by its kind: a package (.docx) or RTF.
inline void LoadFixtureFile(TKDNLogDocEditor *ADoc, const std::filesystem::path &AFile) {
  const String path = UTF8ToString(AFile.string());
  if (AFile.extension() == ".docx")
    TKDNReadDOCX(ADoc).LoadFromFile(path);
  else
    TKDNReadRTF(ADoc).LoadFromFile(path);
}

// AFrom's DOCX save read back into ATo.
inline void ThroughDocx(TKDNLogDocEditor *AFrom, TKDNLogDocEditor *ATo) {
  TMemoryStream docx;
  TKDNWriteDOCX(AFrom).SaveToStream(&docx);
  docx.SetPosition(0);
  TKDNReadDOCX(ATo).LoadFromStream(&docx);
}

// A fixture's reading as ASignature gives it: as read, after an RTF save read back, with ATwice
// after a second RTF save of that reading, and with ADocx after a DOCX save read back. Each reading
// starts from a load of its own, so that a signature may change the document it reads; each
// differing reading is named in the failure.
inline void ExpectKeptThrough(const std::filesystem::path &AFile, const std::string &AWant,
                              const std::function<std::string(TKDNLogDocEditor *)> &ASignature, bool ADocx,
                              bool ATwice = false) {
  SCOPED_TRACE(AFile.filename().string());
  {
    TRtfDoc first;
    LoadFixtureFile(&first.Editor, AFile);
    EXPECT_EQ(ASignature(&first.Editor), AWant) << "as read";
  }
  {
    TRtfDoc first, again;
    LoadFixtureFile(&first.Editor, AFile);
    const std::string saved = RtfSaved(&first.Editor);
    RtfRead(&again.Editor, saved);
    EXPECT_EQ(ASignature(&again.Editor), AWant) << "after an RTF save:\n" << saved;
  }
  if (ATwice) {
    // A second trip adds nothing.
    TRtfDoc first, again, twice;
    LoadFixtureFile(&first.Editor, AFile);
    RtfRead(&again.Editor, RtfSaved(&first.Editor));
    RtfRead(&twice.Editor, RtfSaved(&again.Editor));
    EXPECT_EQ(ASignature(&twice.Editor), AWant) << "after two RTF saves";
  }
  if (!ADocx) return;
  TRtfDoc first, docx;
  LoadFixtureFile(&first.Editor, AFile);
  ThroughDocx(&first.Editor, &docx.Editor);
  EXPECT_EQ(ASignature(&docx.Editor), AWant) << "after a DOCX save";
}

// Every group closed, none closed before it opened; escaped braces and hex bytes do not count.
inline bool Balanced(const std::string &ARtf) {
  int depth = 0;
  for (size_t i = 0; i < ARtf.size(); ++i) {
    const char c = ARtf[i];
    if (c == '\\') {
      if (i + 1 < ARtf.size() && ARtf[i + 1] == '\'')
        i += 3;
      else
        ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// How often the control word \\AWord stands in the text (not as the start of a longer word).
inline int CountWord(const std::string &AText, const std::string &AWord) {
  int n = 0;
  const std::string kw = "\\" + AWord;
  for (size_t p = AText.find(kw); p != std::string::npos; p = AText.find(kw, p + 1)) {
    const size_t end = p + kw.size();
    if (end < AText.size() && ((AText[end] >= 'a' && AText[end] <= 'z') || (AText[end] >= 'A' && AText[end] <= 'Z')))
      continue;
    if (p > 0 && AText[p - 1] == '\\') continue;
    ++n;
  }
  return n;
}

// Fields as a word processor writes them in RTF: a table of contents over two paragraphs, merge
// fields without a result, form fields with their data, index and table entries.
inline constexpr const char *KRtfFields =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}})"
    R"({\field{\*\fldinst TOC \\o "1-3"}{\fldrslt Chapter One\tab 1\par Chapter Two\tab 2\par}})"
    R"(\pard Dear {\field{\*\fldinst MERGEFIELD Surname}{\fldrslt }} and {\field{\*\fldinst MERGEFIELD City}}.\par)"
    R"(\pard Box {\field{\*\fldinst {FORMCHECKBOX {\*\formfield{\fftype1\ffres1\ffdefres0\ffsize0{\*\ffname Agreed}}}}})"
    R"({\fldrslt }} end.\par)"
    R"(\pard List {\field{\*\fldinst {FORMDROPDOWN {\*\formfield{\fftype2\ffres1\ffdefres0\ffhaslistbox1)"
    R"({\*\ffname Colour}{\*\ffl Red}{\*\ffl Green}{\*\ffl Blue}}}}}{\fldrslt Green}} end.\par)"
    R"(\pard Text {\field{\*\fldinst {FORMTEXT {\*\formfield{\fftype0\fftypetxt0\ffmaxlen20{\*\ffname Remark})"
    R"({\*\ffdeftext typed}}}}}{\fldrslt typed}} end.\par)"
    R"(\pard Entry{\field{\*\fldinst XE "Term"}}{\field{\*\fldinst TC "Heading" \\l 1}{\fldrslt }})"
    R"({\field{\*\fldinst TA \\l "Case" \\c 1}}.\par})";

}  // namespace kdn::test
