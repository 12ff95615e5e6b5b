#pragma once
// What the XML layer and the generated schema classes share besides the reader and writer: value
// text in XML Schema spellings ('.' as decimal separator whatever the locale), base64, the four
// name hashes, a CRC-32 over text, a few string helpers and the error sink of a schema document.
// Text here is UTF-8 std::string, as the bytes of the parts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/Types.h"

namespace kdn {

// ---- Conversions from text. None of them looks at the locale.
double XmlStrToFloat(std::string_view S);  // 0 when S is not a number
double XmlStrToFloatDef(std::string_view S, double ADefault);
bool XmlTryStrToFloat(std::string_view S, double &AValue);
int32_t XmlStrToIntDef(std::string_view S, int32_t ADefault);
// Decimal, or hexadecimal after a '$'.
bool XmlTryStrToInt(std::string_view S, int32_t &AValue);
// As above; values up to 4294967295 are accepted, negative ones give their two's-complement bits.
bool XmlTryStrToInt(std::string_view S, uint32_t &AValue);
// "#FF" is hexadecimal, anything else decimal.
int32_t XmlStrHexToIntDef(std::string_view S, int32_t ADefault);
// "true", "1", "t" / "false", "0", "f" in any case; anything else raises "Invalid boolean value".
bool XmlStrToBool(std::string_view S);
bool XmlStrToBoolDef(std::string_view S, bool ADefault);
// The xsd:boolean spellings "true", "false", "1", "0" (lower-cased before comparing).
bool XmlTryStrToBool(std::string_view S, bool &AValue);
// "yyyy-mm-dd", read from fixed columns.
bool XmlTryStrToDate(std::string_view S, TDateTime &ADate);
// "hh:nn:ss", read from fixed columns; milliseconds are 0.
bool XmlTryStrToTime(std::string_view S, TDateTime &ATime);
// "yyyy-mm-ddThh:nn:ss" with any zone suffix or fraction ignored; an absent time is midnight.
bool XmlTryStrToDateTime(std::string_view S, TDateTime &ADateTime);
// The runtime's locale date-and-time conversion; 0 when it fails.
TDateTime XmlStrToDateTime(std::string_view S);
TDateTime XmlStrToDate(std::string_view S);
TDateTime XmlStrToTime(std::string_view S);

// ---- Conversions to text.
std::string XmlIntToStr(int32_t V);
std::string XmlIntToHexStr(int32_t V);  // upper case, at least 6 digits
std::string XmlIntToHexStr(int32_t V, int ADigits);
std::string XmlFloatToStr(double V);                 // general form, 15 significant digits
std::string XmlFloatToStr(double V, int ADecimals);  // fixed, exactly ADecimals decimals
// "yyyy-mm-ddThh:nn:ssZ". The value is taken as UTC: callers stamping the present time pass UTC.
std::string XmlDateTimeToStr(TDateTime V);
std::string XmlBoolToStr(bool B);
std::string XmlStrToBoolToStr(std::string_view S);  // "True" for "1"/"true", else "False"

// ---- Text helpers (positions count from 1; -1 is "not found").
int CPos(char AChar, std::string_view AText);
int RCPos(char AChar, std::string_view AText);
// Returns the text before the first AChar and leaves the text after it in AText; without AChar
// the whole text is returned and AText becomes empty.
std::string SplitAtChar(char AChar, std::string &AText);
// The part after the first ':', or the whole name.
std::string NameOfQName(std::string_view AName);
// Drops tabs and turns every run of carriage returns and line feeds into one blank.
void HtmlCheckText(std::string &AText);
// RFC 4648 alphabet; every other byte (padding and line breaks included) is ignored.
std::string XSBDecodeBase64(std::string_view AData);

// ---- The storage of the DOM and of the schema objects: blocks of one size class are kept for
// reuse when freed and handed out from large chunks, so that building a tree makes few calls to the
// general allocator and keeps neighbouring nodes close together. One pool for the process (the
// library has no threads). ASize is the size the block was asked for, on freeing too.
void *XsbDomAllocate(size_t ASize);
void XsbDomFree(void *APointer, size_t ASize);

// That storage for standard containers.
template <class T>
struct TXsbDomAllocator {
  static_assert(alignof(T) <= 8, "the pooled storage aligns its blocks to 8 bytes");
  using value_type = T;
  TXsbDomAllocator() = default;
  template <class U>
  TXsbDomAllocator(const TXsbDomAllocator<U> &) {}
  T *allocate(size_t n) { return static_cast<T *>(XsbDomAllocate(n * sizeof(T))); }
  void deallocate(T *p, size_t n) { XsbDomFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TXsbDomAllocator<U> &) const {
    return true;
  }
};

// ---- Name hashes. Over a String they run over the UTF-16 units (hash A adds both bytes of each
// unit), over bytes they run over the bytes; the two agree for ASCII names.
uint32_t CalcHash_A(std::string_view S);
uint32_t CalcHash_B(std::string_view S);
uint32_t CalcHash_C(std::string_view S);
uint32_t CalcHash_D(std::string_view S);
uint32_t CalcHash_A(StringView S);
uint32_t CalcHash_B(StringView S);
uint32_t CalcHash_C(StringView S);
uint32_t CalcHash_D(StringView S);
uint32_t CalcHash_A_P(const char *P);  // zero-terminated bytes
// Reflected CRC-32 (polynomial $EDB88320) over the UTF-16 units, a unit above 255 feeding its
// high byte first; starts at $FFFFFFFF and is not inverted at the end.
uint32_t CalcHash_CRC32(StringView S);
// The same value for UTF-8 text (it is taken as the UTF-16 text it encodes).
uint32_t CalcHash_CRC32(std::string_view S);

// ---- Error sink of a schema document.
// Besides unknown content, damage the reader got over: elements nested deeper than it keeps (left
// out) and a part whose data end inside its elements (what came before is kept).
enum TXsbErrorMsg : uint8_t { xemUnknownAttribute, xemUnknownElement, xemTooDeep, xemCutShort, xemFlattened };

class TXsbPErrors;
using TXsbErrorEvent = std::function<void(TXsbPErrors *Sender)>;
// Asks a listener whether an element is to be written.
using TWriteElementEvent = std::function<void(void *Sender, bool &WriteElement)>;

class TXsbPErrors {
 public:
  TXsbPErrors() = default;
  virtual ~TXsbPErrors() = default;

  // LastErrorText := "Row <ARow>: Unknown Element \"<Args>\"" (or Attribute, or the damage the
  // message names); then OnError.
  void Error(TXsbErrorMsg Msg, std::string_view Args, int32_t ARow);
  // The kind of the last message, so that a listener can tell damage from unknown content.
  TXsbErrorMsg LastError() const { return FLastError; }
  void SetErrorEvent(TXsbErrorEvent AEvent) { FErrorEvent = std::move(AEvent); }
  const TXsbErrorEvent &OnError() const { return FErrorEvent; }
  const std::string &LastErrorText() const { return FErrorText; }
  bool NoDuplicates() const { return FNoDuplicates; }
  void SetNoDuplicates(bool AValue) { FNoDuplicates = AValue; }
  // Always 0, and GetDuplicates adds nothing; kept for callers: the sink keeps no list of its
  // own, every report goes to OnError (which the loading road leaves unset, dropping them).
  int Count() const { return 0; }
  template <typename TStrings>
  void GetDuplicates(TStrings & /*AStrings, kept for callers*/) const {}

  bool FNoDuplicates = false;
  TXsbErrorMsg FLastError = xemUnknownElement;
  std::string FErrorText;
  TXsbErrorEvent FErrorEvent;
};

// ---- Byte-range hashes used by the reader and the attribute list.
uint32_t XsbHashA(const char *P, size_t N);
uint32_t XsbHashB(const char *P, size_t N);
uint32_t XsbHashC(const char *P, size_t N);
uint32_t XsbHashD(const char *P, size_t N);

// ---- Date helpers shared by the XML units (proleptic Gregorian, days since 1899-12-30).
bool XsbTryEncodeDate(int AYear, int AMonth, int ADay, TDateTime &ADate);
bool XsbTryEncodeTime(int AHour, int AMinute, int ASecond, int AMSec, TDateTime &ATime);
void XsbDecodeDateTime(TDateTime V, int &AYear, int &AMonth, int &ADay, int &AHour, int &AMinute, int &ASecond);

}  // namespace kdn
