#pragma once
// Byte ranges of the reader's buffer and the attribute list of the current start tag.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kdn {

// A range of bytes of the reader's buffer: [pStart, pEnd), so pEnd is one past the last byte and
// the range is empty when the two are equal. Valid only during the event that exposed it.
struct TXsbXMLString {
  char *pStart = nullptr;
  char *pEnd = nullptr;

  size_t Length() const { return static_cast<size_t>(pEnd - pStart); }
  bool Empty() const { return pEnd == pStart; }
  std::string_view View() const { return std::string_view(pStart, Length()); }
};
using TXsbXMLUCString = TXsbXMLString;

struct TXsbXmlAttribute {
  TXsbXMLString Attribute;  // the raw name as written, prefix included
  TXsbXMLString Value;      // the raw value between the quotes
  std::string sAttr;        // the name (of an attribute read from a buffer: made on first use)
  std::string sVal;         // the decoded value (UTF-8; likewise)
  int32_t Flag = 0;         // 1 when a lookup found it while snatching
};
using TXsbXmlAttributeArray = std::vector<TXsbXmlAttribute>;

// Appends ARaw to AOut with its references decoded: the five named ones and numeric character
// references become their characters, other named references are dropped, and an '&' that does
// not start a reference stays as it is.
void XsbAppendDecoded(std::string_view ARaw, std::string &AOut);
// Text as an XML processor hands it on: every CR LF pair and every lone CR of the raw bytes
// becomes one LF before the references are decoded (when ADecode), so "&#13;" stays a CR.
void XsbAppendText(std::string_view ARaw, std::string &AOut, bool ADecode = true);
// An attribute value as an XML processor hands it on: a CR LF pair, a lone CR, an LF or a tab
// written literally becomes one blank before the references are decoded, so "&#9;", "&#10;" and
// "&#13;" keep their characters.
void XsbAppendAttributeValue(std::string_view ARaw, std::string &AOut);
// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void XsbAppendUTF8(uint32_t ACodePoint, std::string &AOut);

class TXsbXMLAttributeList {
 public:
  // Room for more attributes: twice the present room, at least 8. Small to start with, since
  // every parsed part and DOM keeps a list (most elements have few attributes).
  static size_t GrownSize(size_t ASize) { return ASize < 8 ? 8 : ASize * 2; }

  TXsbXMLAttributeList();
  ~TXsbXMLAttributeList();
  TXsbXMLAttributeList(const TXsbXMLAttributeList &) = delete;
  TXsbXMLAttributeList &operator=(const TXsbXMLAttributeList &) = delete;

  // Clears, copies the first ACount raw attributes and makes their strings (sVal decoded).
  void Add(const TXsbXmlAttributeArray &AAttributes, int ACount);
  // Appends one attribute with the given strings and no raw ranges.
  void Add(std::string_view AName, std::string_view AValue);
  // Appends the name/value pairs of the first ACount entries of another array.
  void Assign(const TXsbXmlAttributeArray &AAttributes, int ACount);
  void Clear();
  int Count() const { return FCount; }

  const std::string &GetAttributes(int Index) const;
  const std::string &GetValues(int Index) const;
  // The name of attribute Index as a view: the raw name where it came from the buffer (without
  // its prefix after ClearNamespace), else its name string. Makes no string.
  std::string_view NameView(int Index) const {
    const TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(Index)];
    return a.Attribute.pStart ? a.Attribute.View() : std::string_view(a.sAttr);
  }
  // The value of attribute Index as it lies in the buffer, references and white space not yet
  // decoded; its decoded string when it has no raw bytes.
  std::string_view RawValueView(int Index) const {
    const TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(Index)];
    return FPending && a.Attribute.pStart ? a.Value.View() : std::string_view(a.sVal);
  }
  // The decoded value of attribute Index: the raw bytes themselves when they hold no reference
  // and no white space to normalise (nearly every value), else decoded into AScratch.
  std::string_view ValueView(int Index, std::string &AScratch) const {
    const TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(Index)];
    if (!FPending || !a.Attribute.pStart) return a.sVal;
    std::string_view v = a.Value.View();
    if (!FDecode) return v;
    // Nearly every byte of a value lies above '&', the highest of the four: one test for those.
    for (char c : v)
      if (static_cast<unsigned char>(c) <= '&' && (c == '&' || c == '\r' || c == '\n' || c == '\t'))
        return DecodedValue(v, AScratch);
    return v;
  }
  // Hashes over the bytes of the raw name (after ClearNamespace, of the local name).
  uint32_t GetHashA(int Index) const;
  uint32_t GetHashB(int Index) const;
  uint32_t GetHashC(int Index) const;
  uint32_t GetHashD(int Index) const;

  // Position in name order, or -1.
  int Find(std::string_view AName);
  // The value trimmed of white space and control characters.
  bool Find(std::string_view AName, std::string &AValue);
  std::string AsString(std::string_view AName);
  std::string AsStringDef(std::string_view AName, std::string_view ADefault);
  int32_t AsIntegerDef(std::string_view AName, int32_t ADefault);
  bool AsBoolDef(std::string_view AName, bool ADefault);
  int AsEnumDef(std::string_view AName, const std::vector<std::string_view> &AEnums, int ADefault);
  // The unlisted value kept by AsEnumDef while snatching; cleared by reading it.
  std::string EnumError();

  std::string AsXmlText2(int AIndex) const;
  std::string AsXmlText() const;
  // Appends name=value for every attribute whose name (before its first ':') begins with APrefix.
  template <typename TList>
  void CollectPrefixed(std::string_view APrefix, TList &AList) {
    MakePending();
    for (int i = 0; i < FCount; ++i) {
      TXsbXmlAttribute &a = FAttributes[static_cast<size_t>(i)];
      std::string_view head = std::string_view(a.sAttr).substr(0, a.sAttr.find(':'));
      if (head.substr(0, APrefix.size()) == APrefix) {
        AList.push_back(a.sAttr + "=" + a.sVal);
        if (FSnatching) a.Flag = 1;
      }
    }
  }
  void ClearNamespace();
  // As ClearNamespace, when every name is known to begin with a prefix and its ':' of ALength
  // bytes, none of them containing a ':'.
  void DropPrefixes(size_t ALength) {
    if (!FPending) {
      ClearNamespace();
      return;
    }
    for (int i = 0; i < FCount; ++i) FAttributes[static_cast<size_t>(i)].Attribute.pStart += ALength;
    FSorted = false;
  }
  void BeginSnatch();
  template <typename TList>
  void EndSnatch(TList &BadAttributes) {
    MakePending();
    BadAttributes.clear();
    for (int i = 0; i < FCount; ++i)
      if (FAttributes[static_cast<size_t>(i)].Flag == 0)
        BadAttributes.push_back(FAttributes[static_cast<size_t>(i)].sAttr);
    FSnatching = false;
  }

  // The reader fills the raw ranges in place, then calls TakeRaw. The strings of the entries are
  // made only by MakePending (or by the accessors that need them).
  TXsbXmlAttributeArray &Raw() { return FAttributes; }
  // AXmlWhiteSpace: literal white space of values is normalised as XML does; without it (HTML) the
  // values keep it and HTML's named references are decoded too.
  void MakeStrings(int ACount, bool ADecode, bool AXmlWhiteSpace = true);
  // Takes the first ACount raw entries as the attributes; their strings are made on first use
  // (most readers dispatch on the raw names and values and never need them).
  void TakeRaw(int ACount, bool ADecode, bool AXmlWhiteSpace = true) {
    FCount = ACount;
    FSorted = false;
    FPending = ACount > 0;
    FDecode = ADecode;
    FXmlWhiteSpace = AXmlWhiteSpace;
  }
  // Makes the strings of the attributes taken raw, when they are not made yet.
  void MakePending() const {
    if (FPending) const_cast<TXsbXMLAttributeList *>(this)->MakeStrings(FCount, FDecode, FXmlWhiteSpace);
  }

 private:
  // ARaw decoded into AScratch.
  std::string_view DecodedValue(std::string_view ARaw, std::string &AScratch) const;
  void Check(int Index) const;
  void Sort();

  bool FPending = false;  // the strings of the entries are not made yet
  bool FDecode = true;
  bool FXmlWhiteSpace = true;

  std::vector<int> FSortList;
  bool FSorted = false;
  int FCount = 0;
  bool FSnatching = false;
  std::string FBadEnumValue;
  TXsbXmlAttributeArray FAttributes;
};

}  // namespace kdn
