#pragma once
// Checks on RTF text shared by the writer's tests, RTF they read, and a document's save as text.
#include <string>

#include "TextCount.h"
#include "docx/KDNReadDOCX.h"
#include "docx/KDNWriteDOCX.h"
#include "formats/KDNReadRTF.h"
#include "formats/KDNWriteRTF.h"
#include "layout/KDNLogEditor.h"
#include "rtl/Streams.h"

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

// AFrom's DOCX save read back into ATo.
inline void ThroughDocx(TKDNLogDocEditor *AFrom, TKDNLogDocEditor *ATo) {
  TMemoryStream docx;
  TKDNWriteDOCX(AFrom).SaveToStream(&docx);
  docx.SetPosition(0);
  TKDNReadDOCX(ATo).LoadFromStream(&docx);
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
