#pragma once
// The RTF importer: reads RTF text into an editor's document (load, append) or into a detached
// paragraph list (paste). Created on an editor for one load and freed by its caller.
#include <memory>

#include "layout/KDNImportDoc.h"
#include "rtl/Exception.h"

namespace kdn {

class TRtfReader;

// Raised for input that cannot be read; the message gives the reason in words, the code is Code():
// "Error while reading RTF document: ...".
class EKDNReadRTF : public Exception {
 public:
  EKDNReadRTF(const String &AMessage, int ACode) : Exception(AMessage), FCode(ACode) {}
  int Code() const { return FCode; }

 private:
  int FCode;
};

// Error codes of a load that stops: 1 a group closed that was not open, 2 the input does not
// begin with {\rtf (after blanks and a byte-order mark), 3 groups still open at
// the end, 4 a character after \' that is not a hex digit, 5 a table row of an unknown kind,
// 6 an impossible input state, 7 the input ends inside a control word, 8 groups or tables nested
// beyond what the reader accepts. 9 (a number beyond 32 bits) stops no load: the number takes the
// nearest end of the range, with a warning. 10 a block of binary data (\bin) counts more bytes than
// the input holds.
enum TRtfErrorCode : int {
  ecStackUnderflow = 1,
  ecNotRtf = 2,
  ecUnmatchedBrace = 3,
  ecInvalidHex = 4,
  ecBadTable = 5,
  ecAssertion = 6,
  ecEndOfFile = 7,
  ecTooDeep = 8,
  ecBadNumber = 9,
  ecBinPastEnd = 10
};

class TKDNReadRTF : public TKDNImportDoc {
 public:
  explicit TKDNReadRTF(TKDNLogDocEditor *AEditor);
  ~TKDNReadRTF() override;

  void LoadFromFile(const String &AFilename) override;
  void LoadFromFile(const String &AFilename, TKDNLogParas *AParas) override;
  // Clears the document and fills it; the flag is not used.
  void LoadFromStream(TStream *AStream, bool AAppend) override;
  // Fills AParas (the editor's own list to append, a detached list to paste), or clears the
  // document and fills it when AParas is nil. Raises EKDNReadRTF for unreadable input; what was
  // read before stays, and the editor's update is ended either way. Input that is not RTF is
  // refused before the document or the list is touched.
  void LoadFromStream(TStream *AStream, TKDNLogParas *AParas, bool AAppend) override;

  // The deepest nesting of groups, and of tables, that a load accepts.
  static constexpr int MaxGroupDepth = 10000;
  static constexpr int MaxTableDepth = 64;
};

}  // namespace kdn
