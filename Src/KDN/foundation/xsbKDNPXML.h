#pragma once
// The library's event-driven XML reader and its XML writer. Text is UTF-8 std::string, as the
// bytes of the parts; names and values become strings only when asked for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xsbKDNPXMLUtils.h"
#include "rtl/Exception.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;

enum TKdBOM : uint8_t { kdbomNone, kdbomUTF8, kdbomUTF16BE, kdbomUTF16LE, kdbomUTF32BE, kdbomUTF32LE };
enum TXsbAssigned : uint8_t { xaElements, xaAttributes, xaContent, xaRead };
using TXsbAssigneds = TSet<TXsbAssigned, 8>;

// The data end inside markup: the text was cut short. What was read before it has been reported.
class EXsbCutShort : public Exception {
 public:
  using Exception::Exception;
};

// Bytes of a Windows code page as text (the RTF reader converts its runs with it).
String KdCodepageCvtText(uint32_t ACodePage, std::string_view AData);
// The code page of an encoding name of an XML declaration ("windows-1252", "iso-8859-1", ...);
// 0 when the name is not known. UTF-8 and UTF-16 give CP_UTF8 and CP_UTF16LE.
uint32_t XsbEncodingToCodePage(std::string_view AEncoding);

// Walks a whole stream once and calls a virtual method for each declaration, start tag, end tag
// and comment. During an event the tag's name, attributes and following text are exposed; they
// point into the reader's buffer and are valid only until the event returns.
//
// In XML mode the ranges may point into the memory of the memory stream being read: they are for
// reading; MakeLowercase is for HTML mode, which always works on its own copy.
//
// XML mode: the text of a start tag runs to the next '<' (CDATA sections included, as text);
// text after an end tag is not reported. HTML mode reports text after every tag, accepts
// unquoted attribute values and reports every '<!' construct as a comment.
class TXsbReadXML : public TObject {
 public:
  TXsbReadXML();
  ~TXsbReadXML() override;
  TXsbReadXML(const TXsbReadXML &) = delete;
  TXsbReadXML &operator=(const TXsbReadXML &) = delete;

  virtual void Clear();
  // Reads the stream from its position to its end and parses it; returns the number of bytes read.
  virtual int64_t LoadFromStream(TStream *AStream);
  virtual int64_t LoadFromStreamHtml(TStream *AStream);
  // Raises "Unsupported encoding of xml" for an encoding that could not be converted to UTF-8.
  virtual void Declaration();
  virtual void BeginTag() {}
  virtual void EndTag() {}
  virtual void Comment() {}

  int64_t LoadFromFile(const String &AFilename);
  int64_t LoadFromFile(const std::string &AFilenameUTF8);
  // Stops the walk before the next construct.
  void Abort() { FAborted = true; }
  bool Aborted() const { return FAborted; }

  // ---- The current tag
  std::string Tag() const { return std::string(FTag.View()); }
  std::string Namespace() const { return std::string(FNamespace.View()); }
  std::string QName() const { return std::string(QNameView()); }
  // Prefix, ':' and local name as one view of the buffer (the local name alone without prefix).
  std::string_view QNameView() const {
    if (FHasNamespace) return std::string_view(FNamespace.pStart, static_cast<size_t>(FTag.pEnd - FNamespace.pStart));
    return FTag.View();
  }
  // The qualified name, zero-terminated.
  const char *QNameP();
  // The first byte of the local name, zero-terminated.
  const char *QNameT();
  bool QNameIsC() const { return !FTag.Empty() && *FTag.pStart == 'c'; }
  bool QNameIsV() const { return !FTag.Empty() && *FTag.pStart == 'v'; }
  uint32_t QNameHashA() const;
  uint32_t QNameHashB() const;
  uint32_t QNameHashC() const;
  uint32_t QNameHashD() const;
  // The sum of NS's bytes plus the sum of the local name's bytes (NS is a prefix with its ':').
  uint32_t NameHashA(std::string_view NS) const;
  bool CmpTag(std::string_view S) const { return FTag.View() == S; }
  // The raw value (not decoded) of the first attribute of the current tag named exactly Attr.
  std::string FindAttribute(std::string_view Attr) const;
  bool HasText() const { return FHasText; }
  // The text after the tag with its references decoded (when DecodeEntities) and CDATA sections
  // unwrapped; in XML mode every CR LF pair and lone CR written in it is one LF; UTF-8 unless DecodeUTF8 is off, when
  // each byte is one character. The buffer is not changed, so Text may be read any number of times.
  std::string Text() const;
  // The raw bytes of the text range.
  std::string_view RawText() const { return FHasText ? FText.View() : std::string_view(); }
  // The first byte of the construct being reported (the '<' of a tag) and the byte after its end,
  // in the bytes being walked: a caller may keep an element's bytes as they were read.
  const char *ConstructStart() const { return FConstructStart; }
  const char *ConstructEnd() const { return FCur; }
  // All the bytes being walked, so that a caller keeping an element's bytes can look around it.
  std::string_view Bytes() const {
    return FData && FEnd ? std::string_view(FData, static_cast<size_t>(FEnd - FData)) : std::string_view();
  }
  // Called in BeginTag (XML mode): the walk goes on at the element's end tag, reporting nothing of
  // its content. The element must hold no element of its own name.
  void SkipContent() { FSkipContent = true; }
  // The content of the current comment, raw.
  std::string CommentText() const { return std::string(FComment.View()); }
  void ClearNamespace();
  // Lower-cases 'A'-'Z' of a range of the buffer in place.
  static void MakeLowercase(TXsbXMLString &ARange);
  // A range's bytes as text.
  static std::string GetAsStringUTF8(const TXsbXMLString &ARange) { return std::string(ARange.View()); }
  // Line feeds passed so far.
  int32_t Row();
  // Always 0, kept for callers: the reader counts lines only and tracks no column.
  int32_t Col() const { return 0; }

  TXsbXMLAttributeList *Attributes() const { return FAttrList.get(); }
  bool PreserveSpaces() const { return FPreserveSpaces; }
  void SetPreserveSpaces(bool AValue) { FPreserveSpaces = AValue; }
  bool IncludeNamespace() const { return FIncludeNamespace; }
  void SetIncludeNamespace(bool AValue) { FIncludeNamespace = AValue; }
  bool HtmlRawMode() const { return FHtmlRawMode; }
  void SetHtmlRawMode(bool AValue) { FHtmlRawMode = AValue; }
  bool DecodeEntities() const { return FDecodeEnteties; }
  void SetDecodeEntities(bool AValue) { FDecodeEnteties = AValue; }
  bool DecodeUTF8() const { return FDecodeUTF8; }
  void SetDecodeUTF8(bool AValue) { FDecodeUTF8 = AValue; }
  // Mixed content in XML mode: EndTag also reports the text that follows the end tag (or the
  // empty element), so that text between and after child elements is not lost. The text of an
  // empty element's BeginTag is then always empty.
  bool MixedContent() const { return FMixedContent; }
  void SetMixedContent(bool AValue) { FMixedContent = AValue; }

 protected:
  // The end of the bytes being walked (nil outside a load): scans past a construct stop there.
  const char *DataEnd() const { return FEnd; }

  TStream *FStream = nullptr;
  bool FAborted = false;
  TKdBOM FBOM = kdbomNone;
  TXsbXMLString FNamespace;
  bool FHasNamespace = false;
  TXsbXMLString FTag;
  TXsbXMLString FElementVal;
  int32_t FAttrCount = 0;
  TXsbXMLString FText;
  bool FHasText = false;
  TXsbXMLString FComment;
  int32_t FRow = 0;
  bool FPreserveSpaces = false;
  bool FIncludeNamespace = false;
  bool FHtmlRawMode = false;
  bool FDecodeEnteties = true;
  bool FDecodeUTF8 = true;
  bool FMixedContent = false;
  std::unique_ptr<TXsbXMLAttributeList> FAttrList;

 private:
  int64_t Load(TStream *AStream, bool AHtml);
  void ConvertEncoding();
  void Parse(bool AHtml);
  char *ParseBang(char *p, bool AHtml);
  char *ParsePI(char *p);
  char *ParseEndTag(char *p, bool AHtml);
  char *ParseStartTag(char *p, bool AHtml);
  char *ParseAttributes(char *s, char *limit, bool AHtml, bool &AEmpty);
  char *CaptureText(char *t, bool AHtml);
  void SetName(char *AStart, char *AEnd);

  // The bytes being walked: the reader's own copy, a conversion to UTF-8, or (XML mode) the memory
  // of the memory stream being read. Released when loading returns.
  std::unique_ptr<char[]> FOwned;
  std::string FConverted;
  char *FData = nullptr;
  size_t FSize = 0;
  char *FEnd = nullptr;                   // end of the bytes
  char *FCur = nullptr;                   // the byte after the construct being reported
  const char *FConstructStart = nullptr;  // the first byte of the construct being reported
  bool FSkipContent = false;              // asked in BeginTag: the element's content is passed over
  char *FRowPos = nullptr;                // line feeds before this byte are counted in FRow
  bool FTextHasCData = false;             // the text range holds CDATA sections
  bool FHtml = false;                     // the walk is in HTML mode
  std::string FConvertedFrom;             // the declared encoding the buffer was converted from
  std::string FQNameBuf;
};

// A stack of element names.
class TXsbStrStack {
 public:
  void Push(std::string_view AValue) { FValues.emplace_back(AValue); }
  // The last pushed value, removed; raises "Empty stack" when there is none.
  std::string Pop();
  int Count() const { return static_cast<int>(FValues.size()); }

 private:
  std::vector<std::string> FValues;
};

// The bytes the writer gathers. A piece (a name, a quote, a bracket) is copied inline; appending
// it to a string is a library call that checks and grows the string for each one, and a saved
// part is made of millions of them.
class TXsbWriteBuffer {
 public:
  void Add(const char *AData, size_t ACount) {
    if (ACount > FCapacity - FSize) Grow(ACount);
    // An empty view may have no data at all, which the copy must not be given.
    if (ACount > 0) std::memcpy(FData.get() + FSize, AData, ACount);
    FSize += ACount;
  }
  void Add(std::string_view AText) { Add(AText.data(), AText.size()); }
  // A literal: its length is known here, so the copy is a few moves.
  template <size_t N>
  void Add(const char (&ALiteral)[N]) {
    Add(ALiteral, N - 1);
  }
  void Add(char AChar) {
    if (FSize == FCapacity) Grow(1);
    FData[FSize++] = AChar;
  }
  void Reserve(size_t ACapacity) {
    if (ACapacity > FCapacity) Grow(ACapacity - FSize);
  }
  std::string_view View() const { return std::string_view(FData.get(), FSize); }
  size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  void Clear() { FSize = 0; }

 private:
  // Room for AMore bytes beyond those held, at least twice the room there was.
  void Grow(size_t AMore);

  std::unique_ptr<char[]> FData;
  size_t FSize = 0;
  size_t FCapacity = 0;
};

// Writes XML as bytes: one tag per line, each line ended by a carriage return alone. Attributes
// are gathered with AddAttribute before the tag that takes them; text for an element with
// children is set through SetText before its EndTag. Text and values are UTF-8; characters that
// XML 1.0 forbids are dropped and malformed UTF-8 becomes U+FFFD, so the output is well-formed.
class TXsbWriteXML : public TObject {
 public:
  TXsbWriteXML();
  ~TXsbWriteXML() override;
  TXsbWriteXML(const TXsbWriteXML &) = delete;
  TXsbWriteXML &operator=(const TXsbWriteXML &) = delete;

  // Makes AStream the target (not owned) and writes the declaration.
  void SaveToStream(TStream *AStream);
  // When no target is set yet, creates the file (replacing one), owns it and calls SaveToStream.
  void SaveToFile(const String &AFilename);
  void SaveToFile(const std::string &AFilenameUTF8);
  void Declaration();

  void AddAttribute(std::string_view AName, std::string_view AValue);
  // Appends raw text to the pending attributes, unescaped.
  void AddAttr(std::string_view AText);
  void SetAttributes(std::string_view AText) { AddAttr(AText); }
  void BeginTag(std::string_view AName);
  void EndTag();
  void SimpleTag(std::string_view AName);
  void SimpleTextTag(std::string_view AName, std::string_view AText);
  // An empty element without attributes; pending attributes stay for the next tag.
  void EmptyTag(std::string_view AName);

  void SetNamespace(std::string_view APrefix);
  const std::string &Namespace() const { return FNamespace; }
  void PushNS(std::string_view APrefix);
  void PopNS();
  bool UseAttrNS() const { return FUseAttrNS; }
  void SetUseAttrNS(bool AValue) { FUseAttrNS = AValue; }
  bool WriteIndent() const { return FWriteIndent; }
  void SetWriteIndent(bool AValue) { FWriteIndent = AValue; }
  const std::string &Text() const { return FText; }
  void SetText(std::string_view AText) { FText.assign(AText); }
  std::string_view PendingAttributes() const { return FAttributes.View(); }

  void WriteString(std::string_view AText);
  void WriteString(const char *P, size_t ACount) { WriteString(std::string_view(P, ACount)); }

  // Appends AText escaped for XML (the five special characters) with forbidden characters dropped
  // and malformed UTF-8 replaced by U+FFFD. A CR is written as "&#13;", and in an attribute value
  // (AAttribute) a tab and an LF as "&#9;" and "&#10;", so that they read back unchanged.
  static void AppendEscaped(std::string &AOut, std::string_view AText, bool AAttribute = false);
  static void AppendEscaped(TXsbWriteBuffer &AOut, std::string_view AText, bool AAttribute = false);
  // AText escaped as AppendEscaped appends it: the one escaping of XML text and attribute values
  // that every writer and reader building XML text uses.
  static std::string Escaped(std::string_view AText, bool AAttribute = false);
  // As an attribute's value, for markup whose values stand in double quotes and whose readers need
  // no reference for an apostrophe (HTML's): an apostrophe is written as itself.
  static void AppendEscapedInQuotes(std::string &AOut, std::string_view AText);

 protected:
  TStream *FStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;  // the file of SaveToFile
  bool FAborted = false;
  std::string FText;
  TXsbWriteBuffer FAttributes;  // pending attributes, ready to be written
  TXsbStrStack FStack;
  bool FWriteIndent = true;
  std::string FNamespace;
  bool FUseAttrNS = false;
  TXsbStrStack FNSStack;

 private:
  void AppendQName(std::string_view AName);
  void OpenTag(std::string_view AName);
  void Flush();
  TXsbWriteBuffer FOut;  // the bytes of the current call, written in one piece
};

}  // namespace kdn
