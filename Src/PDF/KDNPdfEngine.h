#pragma once
// The PDF engine: objects of a PDF file held in memory, the buffered writer every byte passes
// through, the document with its catalog, pages and cross-reference table, the page canvas,
// images and forms, the standard security handler, navigation (destinations, bookmarks, links,
// outlines, optional content) and the PDF 1.5 cross-reference and object streams.
//
// Containers adopt the direct objects handed to them (AddItem of an array or dictionary, AddObject
// of the cross-reference table): the object then belongs to the container and the caller keeps
// only a plain pointer to it. An indirect object belongs to the cross-reference table; containers
// hold a reference to it.
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "KDNPdfPermissions.h"
#include "rtl/Exception.h"
#include "rtl/ObjectList.h"
#include "rtl/Sets.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TMemoryStream;
class TKDNBitmap;
class TKDNDIBitmap;
class TKDNJpegPicture;

class TPdfObject;
class TPdfDocument;
class TPdfWrite;
struct TPdfGlyphPlace;
class TPdfFont;
class TPdfFontTrueType;
class TPdfCanvas;
class TPdfPage;
class TPdfXref;
class TPdfEncryption;
class TPdfDestination;
class TPdfOutlineEntry;
class TPdfOutlineRoot;
class TPdfObjectStream;
class TPdfDictionary;
class TPdfArray;
class TPdfStream;

constexpr const char *PDF_PRODUCER = "Quorvel PDF engine 2.00.49";

struct TPdfRect {
  float Left, Top, Right, Bottom;
};
struct TPdfBox {
  float Left, Top, Width, Height;
};
// $00BBGGRR; a negative value names a system colour by its low byte.
using TPdfColor = Integer;

enum TPdfObjectType : uint8_t { otDirectObject, otIndirectObject, otVirtualObject };

// A call made in the wrong state.
class EPdfInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};
// A bad argument.
class EPdfInvalidValue : public Exception {
 public:
  using Exception::Exception;
};

// ---- Objects

class TPdfObjectMgr : public TObject {
 public:
  // Takes ownership of AObject.
  virtual void AddObject(TPdfObject *AObject) = 0;
  virtual TPdfObject *GetObject(Integer ObjectID) = 0;
  // Numbers and keeps an object made for it; answers it.
  template <typename T>
  T *Add(std::unique_ptr<T> AObject) {
    T *p = AObject.get();
    AddObject(p);
    AObject.release();  // kept by the table now
    return p;
  }
};

class TPdfObject : public TObject {
 public:
  TPdfObject() = default;
  TPdfObject(const TPdfObject &) = delete;
  TPdfObject &operator=(const TPdfObject &) = delete;

  // A direct object writes its value, any other a reference "12 0 R".
  void WriteTo(TPdfWrite &W);
  // "12 0 obj\n" value "\nendobj\n"; raises "WriteValueTo" unless numbered.
  void WriteValueTo(TPdfWrite &W);
  void SetObjectNumber(Integer Value);
  void ForceSaveNow() { FSaveAtTheEnd = false; }

  Integer ObjectNumber() const { return FObjectNumber; }
  Integer GenerationNumber() const { return FGenerationNumber; }
  TPdfObjectType ObjectType() const { return FObjectType; }
  bool SaveAtTheEnd() const { return FSaveAtTheEnd; }
  void SetSaveAtTheEnd(bool AValue) { FSaveAtTheEnd = AValue; }

  // Writes the value; the base records a numbered object as the one being written.
  virtual void InternalWriteTo(TPdfWrite &W);
  // True when the value's text starts with a delimiter.
  virtual bool SpaceNotNeeded() const { return false; }

 protected:
  TPdfObjectType FObjectType = otDirectObject;
  Integer FObjectNumber = -1;
  Integer FGenerationNumber = 0;
  bool FSaveAtTheEnd = false;
};

class TPdfVirtualObject : public TPdfObject {
 public:
  explicit TPdfVirtualObject(Integer AObjectId);
};

class TPdfNull : public TPdfObject {
 public:
  void InternalWriteTo(TPdfWrite &W) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool AValue = false) : FValue(AValue) {}
  void InternalWriteTo(TPdfWrite &W) override;
  bool Value() const { return FValue; }
  void SetValue(bool AValue) { FValue = AValue; }

 private:
  bool FValue;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(Integer AValue = 0) : FValue(AValue) {}
  void InternalWriteTo(TPdfWrite &W) override;
  Integer Value() const { return FValue; }
  void SetValue(Integer AValue) { FValue = AValue; }

 private:
  Integer FValue;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double AValue = 0) : FValue(AValue) {}
  void InternalWriteTo(TPdfWrite &W) override;
  double Value() const { return FValue; }
  void SetValue(double AValue) { FValue = AValue; }

 private:
  double FValue;
};

// A literal string of raw bytes.
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(std::string AValue = {}) : FValue(std::move(AValue)) {}
  void InternalWriteTo(TPdfWrite &W) override;
  bool SpaceNotNeeded() const override { return true; }
  const std::string &Value() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }

 protected:
  std::string FValue;
};

// Bytes written exactly as stored.
class TPdfRawText : public TPdfText {
 public:
  using TPdfText::TPdfText;
  void InternalWriteTo(TPdfWrite &W) override;
  bool SpaceNotNeeded() const override { return false; }
};

// A literal string that is never encrypted.
class TPdfClearText : public TPdfText {
 public:
  TPdfClearText(const void *Buffer, size_t Len);
  void InternalWriteTo(TPdfWrite &W) override;
};

class TPdfName : public TPdfText {
 public:
  using TPdfText::TPdfText;
  void InternalWriteTo(TPdfWrite &W) override;
};

// UTF-8 text: a literal when Windows-1252 holds every character, else UTF-16 hexadecimal.
class TPdfTextUTF8 : public TPdfObject {
 public:
  explicit TPdfTextUTF8(std::string AValue = {}) : FValue(std::move(AValue)) {}
  void InternalWriteTo(TPdfWrite &W) override;
  bool SpaceNotNeeded() const override { return true; }
  const std::string &Value() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }

 protected:
  std::string FValue;
};

// UTF-16 text stored as UTF-8.
class TPdfTextString : public TPdfTextUTF8 {
 public:
  explicit TPdfTextString(StringView AValue = {});
  String Value() const;
  void SetValue(StringView AValue);
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr *AObjectMgr = nullptr);
  TPdfArray(TPdfObjectMgr *AObjectMgr, std::initializer_list<Integer> AArray);
  TPdfArray(TPdfObjectMgr *AObjectMgr, const Word *AArray, int AArrayCount);
  static std::unique_ptr<TPdfArray> CreateNames(TPdfObjectMgr *AObjectMgr, std::initializer_list<const char *> AArray);
  static std::unique_ptr<TPdfArray> CreateReals(TPdfObjectMgr *AObjectMgr, std::initializer_list<double> AArray);
  ~TPdfArray() override;

  void InternalWriteTo(TPdfWrite &W) override;
  bool SpaceNotNeeded() const override { return true; }

  // Adopts a direct item; an indirect one is held as a reference. The same instance is added once.
  int AddItem(TPdfObject *AItem);
  // Adopts a direct item made for it; answers it.
  template <typename T>
  T *AddItem(std::unique_ptr<T> AItem) {
    T *p = AItem.get();
    FArray.push_back(std::move(AItem));
    return p;
  }
  void InsertItem(int Index, TPdfObject *AItem);
  void InsertItem(int Index, std::unique_ptr<TPdfObject> AItem);
  TPdfObject *Items(int Index) const;
  int ItemCount() const { return static_cast<int>(FArray.size()); }
  TPdfObjectMgr *ObjectMgr() const { return FObjectMgr; }
  // The stored items (references not resolved).
  const std::vector<std::unique_ptr<TPdfObject>> &List() const { return FArray; }
  TPdfName *FindName(std::string_view AName) const;
  bool RemoveName(std::string_view AName);

 private:
  std::unique_ptr<TPdfObject> Wrap(TPdfObject *AItem);
  std::vector<std::unique_ptr<TPdfObject>> FArray;
  TPdfObjectMgr *FObjectMgr;
};

class TPdfDictionaryElement : public TObject {
 public:
  TPdfDictionaryElement(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal);
  ~TPdfDictionaryElement() override;
  TPdfName *Key() const { return FKey.get(); }
  TPdfObject *Value() const { return FValue.get(); }
  bool IsInternal() const { return FIsInternal; }
  // Replaces the value in place (the old one is freed).
  void SetValue(std::unique_ptr<TPdfObject> AValue);

 private:
  std::unique_ptr<TPdfName> FKey;
  std::unique_ptr<TPdfObject> FValue;
  bool FIsInternal;
};

class TPdfBinary;

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr *AObjectMgr = nullptr);
  ~TPdfDictionary() override;

  void InternalWriteTo(TPdfWrite &W) override;
  bool SpaceNotNeeded() const override { return true; }
  void DirectWriteto(TPdfWrite &W, TPdfDictionary *Secondary = nullptr);

  // Replaces an element with the same key (the new one goes last); adopts a direct value.
  void AddItem(std::string_view AKey, TPdfObject *AValue, bool AInternal = false);
  // The same for a direct value made for it; answers it.
  template <typename T>
  T *AddItem(std::string_view AKey, std::unique_ptr<T> AValue, bool AInternal = false) {
    T *p = AValue.get();
    AdoptItem(AKey, std::unique_ptr<TPdfObject>(std::move(AValue)), AInternal);
    return p;
  }
  void AddItem(std::string_view AKey, std::string_view ANameValue);
  void AddItem(std::string_view AKey, const char *ANameValue) { AddItem(AKey, std::string_view(ANameValue)); }
  void AddItem(std::string_view AKey, Integer AValue);
  void AddItemText(std::string_view AKey, std::string_view AValue);
  void AddItemTextUTF8(std::string_view AKey, std::string_view AValue);
  void AddItemTextString(std::string_view AKey, StringView AValue);
  void RemoveItem(std::string_view AKey);

  TPdfObject *ValueByName(std::string_view AKey) const;
  TPdfNumber *PdfNumberByName(std::string_view AKey) const;
  TPdfText *PdfTextByName(std::string_view AKey) const;
  TPdfReal *PdfRealByName(std::string_view AKey) const;
  TPdfName *PdfNameByName(std::string_view AKey) const;
  TPdfDictionary *PdfDictionaryByName(std::string_view AKey) const;
  TPdfArray *PdfArrayByName(std::string_view AKey) const;
  TPdfBoolean *PdfBooleanByName(std::string_view AKey) const;
  std::string PdfTextValueByName(std::string_view AKey) const;
  std::string PdfTextUTF8ValueByName(std::string_view AKey) const;
  String PdfTextStringValueByName(std::string_view AKey) const;
  std::string TypeOf() const;

  TPdfDictionaryElement *Items(int Index) const { return FArray[static_cast<size_t>(Index)].get(); }
  int ItemCount() const { return static_cast<int>(FArray.size()); }
  TPdfObjectMgr *ObjectMgr() const { return FObjectMgr; }
  void SetObjectMgr(TPdfObjectMgr *AValue) { FObjectMgr = AValue; }
  // The element of a key, nil when absent.
  TPdfDictionaryElement *ElementByName(std::string_view AKey) const;

 private:
  void AdoptItem(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal);
  std::vector<std::unique_ptr<TPdfDictionaryElement>> FArray;
  TPdfObjectMgr *FObjectMgr;
};

class TPdfStream : public TPdfObject {
 public:
  // Numbered at once unless DontAddToFXref.
  explicit TPdfStream(TPdfDocument *ADoc, bool DontAddToFXref = false);
  ~TPdfStream() override;

  void InternalWriteTo(TPdfWrite &W) override;
  TPdfDictionary *Attributes() const { return FAttributes.get(); }
  TPdfWrite &Writer() const { return *FWriter; }
  const std::string &Filter() const { return FFilter; }
  void SetFilter(std::string AValue) { FFilter = std::move(AValue); }
  void SetSecondaryAttributes(TPdfDictionary *AValue) { FSecondaryAttributes = AValue; }
  bool DoNotEncrypt() const { return FDoNotEncrypt; }
  void SetDoNotEncrypt(bool AValue) { FDoNotEncrypt = AValue; }
  TMemoryStream &Data() const { return *FData; }
  // zlib's level for the stream's content (the highest unless a kind of stream says otherwise).
  int DeflateLevel() const { return FDeflateLevel; }

 protected:
  int FDeflateLevel = 9;
  bool FPacked = false;  // FData holds the deflated bytes already
  std::unique_ptr<TPdfDictionary> FAttributes;
  TPdfDictionary *FSecondaryAttributes = nullptr;
  bool FDoNotEncrypt = false;
  std::string FFilter;
  std::unique_ptr<TMemoryStream> FData;
  std::unique_ptr<TPdfWrite> FWriter;
  TPdfDocument *FDoc;
};

class TPdfBinary : public TPdfObject {
 public:
  TPdfBinary();
  ~TPdfBinary() override;
  void InternalWriteTo(TPdfWrite &W) override;
  TMemoryStream &Stream() const { return *FStream; }

 private:
  std::unique_ptr<TMemoryStream> FStream;
};

// ---- Writer

class TPdfWrite : public TObject {
 public:
  TPdfWrite(TPdfDocument *Destination, TStream *DestStream);
  TPdfWrite(const TPdfWrite &) = delete;
  TPdfWrite &operator=(const TPdfWrite &) = delete;

  TPdfWrite &Add(char c) {
    if (B >= BEnd) Save();
    Tmp[B++] = c;
    return *this;
  }
  TPdfWrite &Add(Integer Value);
  TPdfWrite &AddWithSpace(Integer Value);
  // Zero-padded to DigitCount (at most 15) digits, then a blank; negative values count as 0.
  TPdfWrite &Add(Int64 Value, int DigitCount);
  // Two decimals, trailing zeros trimmed.
  TPdfWrite &Add(double Value);
  // "0 " below 0.01 in magnitude, else the trimmed form and a blank.
  TPdfWrite &AddWithSpace(double Value);
  TPdfWrite &AddWithSpace(double Value, int Decimals);
  TPdfWrite &Add(const char *Text, size_t Len);
  TPdfWrite &Add(std::string_view Text) { return Add(Text.data(), Text.size()); }
  TPdfWrite &Add(const char *Text) { return Add(std::string_view(Text)); }
  TPdfWrite &AddHex(std::string_view Bin);
  TPdfWrite &AddHex4(Word aWordValue);
  TPdfWrite &AddColorStr(TPdfColor Color);
  // Count pixels of blue-green-red memory order as red, green, blue; P advances by PInc.
  TPdfWrite &AddRGB(const uint8_t *P, int PInc, int Count);
  TPdfWrite &AddIso8601(TDateTime DateTime);
  TPdfWrite &AddIntegerBin(Int64 value, int bytesize);
  TPdfWrite &AddEscape(const char *Text, size_t TextLen);
  // Encrypted first when the document has an encryption object.
  TPdfWrite &AddEscapeContent(std::string_view Text);
  // Operands of the text operators; marks the bytes as used in AFont.
  TPdfWrite &AddEscapeText(std::string_view Text, TPdfFont *AFont);
  TPdfWrite &AddEscapeName(std::string_view Text);
  // Four hexadecimal digits per code unit, encrypted when the document is.
  TPdfWrite &AddUnicodeHex(const Char *PW, int WideCharCount);
  TPdfWrite &AddToUnicodeHex(std::string_view Text);
  // Shows UTF-16 text with the page's current font.
  TPdfWrite &AddUnicodeHexText(const Char *PW, bool NextLine, TPdfCanvas &Canvas);
  TPdfWrite &AddToUnicodeHexText(std::string_view Text, bool NextLine, TPdfCanvas &Canvas);
  // The plain path: WinAnsi runs and glyph runs with fallback, no shaping.
  TPdfWrite &AddUnicodeHexTextNoShaping(const Char *PW, TPdfFontTrueType *ttf, TPdfCanvas &Canvas, bool &NextLine);
  // Shows glyph ids already known (from shaping) with the Unicode twin of the page's font. With
  // APlaces, each glyph stands where shaping put it (its advance and offset, thousandths of the
  // font size), not where the font's own widths would (kerning, marks), and the text goes on where
  // the shaped advances end.
  TPdfWrite &AddGlyphs(const Word *Glyphs, int GlyphsCount, TPdfCanvas &Canvas,
                       const TPdfGlyphPlace *APlaces = nullptr);

  TPdfWrite &Save();
  Int64 Position() const { return fDestStreamPosition + B; }
  std::string ToPDFString();
  TPdfDocument *Doc() const { return fDoc; }
  Cardinal CodePage() const { return fCodePage; }

 private:
  static constexpr int BEnd = 511;
  static constexpr int BEnd4 = 507;
  int Free() const { return BEnd - B; }
  int B = 0;
  TStream *fDestStream;
  Int64 fDestStreamPosition;
  Cardinal fCodePage;
  TPdfDocument *fDoc;
  char Tmp[512];
};

// ---- Cross-reference table and trailer

class TPdfXrefEntry : public TObject {
 public:
  explicit TPdfXrefEntry(TPdfObject *AValue);
  ~TPdfXrefEntry() override;
  void SaveToPdfWrite(TPdfWrite &W);
  const std::string &EntryType() const { return FEntryType; }
  Int64 ByteOffset() const { return FByteOffset; }
  void SetByteOffset(Int64 AValue) { FByteOffset = AValue; }
  Integer ObjectStreamIndex() const { return FObjectStreamIndex; }
  void SetObjectStreamIndex(Integer AValue) { FObjectStreamIndex = AValue; }
  Integer GenerationNumber() const { return FGenerationNumber; }
  void SetGenerationNumber(Integer AValue) { FGenerationNumber = AValue; }
  TPdfObject *Value() const { return FValue; }

 private:
  std::string FEntryType;
  Int64 FByteOffset = -1;
  Integer FGenerationNumber = 0;
  Integer FObjectStreamIndex = -1;
  TPdfObject *FValue;
};

class TPdfXref : public TPdfObjectMgr {
 public:
  TPdfXref();
  void AddObject(TPdfObject *AObject) override;
  TPdfObject *GetObject(Integer ObjectID) override;
  TPdfXrefEntry *GetItem(Integer ObjectID) const { return FXrefEntries[ObjectID]; }
  TPdfXrefEntry *Items(Integer ObjectID) const { return GetItem(ObjectID); }
  int ItemCount() const { return FXrefEntries.Count(); }
  void WriteTo(TPdfWrite &W);

 private:
  TKDNObjectList<TPdfXrefEntry> FXrefEntries;
};

class TPdfTrailer : public TObject {
 public:
  explicit TPdfTrailer(TPdfObjectMgr *AObjectMgr);
  ~TPdfTrailer() override;
  void WriteTo(TPdfWrite &W);
  // Ends the file with a cross-reference stream (and, unencrypted, an object stream).
  void ToCrossReference(TPdfDocument *Doc);
  Int64 XrefAddress() const { return FXrefAddress; }
  void SetXrefAddress(Int64 AValue) { FXrefAddress = AValue; }
  TPdfDictionary *Attributes() const { return FAttributes.get(); }
  TPdfStream *CrossReference() const { return FCrossReference; }
  TPdfObjectStream *ObjectStream() const { return FObjectStream; }

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
  Int64 FXrefAddress = 0;
  TPdfStream *FCrossReference = nullptr;
  TPdfObjectStream *FObjectStream = nullptr;
  TPdfXref *FXRef = nullptr;
};

// ---- Unit routines

// "D:YYYYMMDDHHMMSSZ".
std::string _DateTimeToPdfDate(TDateTime ADate);
// Raises EConvertError on bad text.
TDateTime _PdfDateToDateTime(std::string_view AText);
bool _HasMultiByteString(const char *P);
std::string RawUTF8ToPDFString(std::string_view Value);
std::string UInt32ToPDFString(Cardinal Value);
// A value as a whole number, rounded (halves to even) or truncated, held within the 32-bit range;
// NaN gives 0.
Integer PdfWholeNumber(double AValue, bool ARound);
TPdfRect PdfRect(float Left, float Top, float Right, float Bottom);
TPdfRect PdfRect(const TPdfBox &Box);
TPdfBox PdfBox(float Left, float Top, float Width, float Height);

// CRC-32C (Castagnoli polynomial, inverted before and after) continued from ACrc; ASoftware
// keeps off the processor's instruction.
uint32_t PdfCrc32c(uint32_t ACrc, const uint8_t *P, size_t N, bool ASoftware = false);

// The source of the file identifier's random numbers: four values in 0 .. 2147483646 and the
// tick count. Tests set their own so that files are byte-exact; nil restores the system's.
using TPdfRandomSource = std::function<void(uint32_t (&AValues)[4])>;
void SetPdfRandomSource(TPdfRandomSource ASource);

// ---- Fonts (the text operators' side; font selection and embedding come with the font registry)

enum TPdfFontStyle : uint8_t { pfsBold, pfsItalic, pfsUnderline, pfsStrikeOut };
using TPdfFontStyles = TSet<TPdfFontStyle, 8>;

class TPdfDictionaryWrapper : public TObject {
 public:
  TPdfDictionary *Data() const { return FData; }
  void SetData(TPdfDictionary *AValue);

 protected:
  TPdfDictionary *FData = nullptr;
};

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  TPdfFont(TPdfXref *AXref, std::string AName);
  void AddUsedWinAnsiChar(uint8_t aChar) { fWinAnsiUsed.set(aChar); }
  // Width in thousandths of the font size of the byte at 1-based APos.
  virtual Integer GetAnsiCharWidth(std::string_view AText, int APos) const;
  const std::string &Name() const { return fName; }
  const std::string &ShortCut() const { return fShortCut; }
  void SetShortCut(std::string AValue) { fShortCut = std::move(AValue); }
  bool Unicode() const { return fUnicode; }
  Integer TrueTypeFontsIndex() const { return fTrueTypeFontsIndex; }
  Integer Ascent() const { return fAscent; }
  Integer Descent() const { return fDescent; }
  bool WinAnsiUsed(uint8_t c) const { return fWinAnsiUsed.test(c); }

 protected:
  std::string fName;
  std::string fShortCut;
  Integer fFirstChar = 0, fLastChar = 0;
  Word fDefaultWidth = 0;
  Integer fAscent = 0, fDescent = 0;
  bool fUnicode = false;
  Integer fTrueTypeFontsIndex = 0;
  std::bitset<256> fWinAnsiUsed;
};

class TPdfFontWinAnsi : public TPdfFont {
 public:
  using TPdfFont::TPdfFont;
  Integer GetAnsiCharWidth(std::string_view AText, int APos) const override;

 protected:
  // Widths of codes 32 to 255; empty when every code has the default width.
  std::vector<Word> fWinAnsiWidth;
};

// A standard Type 1 font with WinAnsiEncoding, never embedded.
class TPdfFontType1 : public TPdfFontWinAnsi {
 public:
  // AFamily: 0 Times, 1 Helvetica, 2 Courier; AStyle's bold and italic choose the face.
  TPdfFontType1(TPdfXref *AXref, int AFamily, TPdfFontStyles AStyle);
};

struct TKDNFontFace;

// Where shaping puts a glyph: its advance and its offset from the pen, thousandths of the font size.
// Break: the glyph is a blank between words, widened by the word spacing of a justified row (the
// spacing operator widens only the one-byte blank of a simple font, never a glyph of a CID font).
struct TPdfGlyphPlace {
  double Advance = 0;
  double XOffset = 0;
  bool Break = false;
};

// One character of a TrueType font's used table: its width (thousandths of the font size) and glyph.
struct TUsedWide {
  Word Width = 0;
  Word Glyph = 0;
};

// A TrueType font of an installed family, written with WinAnsiEncoding; characters outside
// Windows-1252 go through its Unicode twin (a Type0 font over a CIDFontType2 descendant whose codes
// are the glyph ids). The program is embedded as a subset that keeps the original glyph ids.
class TPdfFontTrueType : public TPdfFontWinAnsi {
 public:
  // AWinAnsiFont nil: the WinAnsi font; else that font's Unicode twin.
  TPdfFontTrueType(TPdfDocument *ADoc, Integer AFontIndex, TPdfFontStyles AStyle, TKDNFontFace *AFace,
                   TPdfFontTrueType *AWinAnsiFont = nullptr);
  TPdfFontStyles Style() const { return fStyle; }
  bool FixedWidth() const { return fFixedWidth; }
  bool IsSymbolFont() const { return fIsSymbolFont; }
  TPdfFontTrueType *UnicodeFont() const { return fUnicodeFont; }
  TPdfFontTrueType *WinAnsiFont() const { return fWinAnsiFont; }
  TKDNFontFace *Face() const { return fFace; }
  TPdfDictionary *FontDescriptor() const { return fWinAnsiFont->fFontDescriptor; }
  TPdfStream *FontFile2() const { return fWinAnsiFont->fFontFile2; }
  // The characters recorded outside the WinAnsi runs, ascending, and their entries.
  bool WideCharUsed() const { return !fWinAnsiFont->fUsedWideChar.empty(); }
  const std::vector<char32_t> &UsedWideChars() const { return fWinAnsiFont->fUsedWideChar; }
  const std::vector<TUsedWide> &UsedWide() const { return fWinAnsiFont->fUsedWide; }

  void CreateAssociatedUnicodeFont();
  // Index of the character in the used table, added (with its glyph and width) when new.
  // Characters beyond the BMP are kept whole (a code point, not two surrogates).
  Integer FindOrAddUsedWideChar(char32_t aWideChar);
  // The glyph id from shaping, its character recorded as used; 0 when no character maps to it.
  Word GetAndMarkGlyphAsUsed(Word aGlyph);
  // The width the font's entries give a glyph marked as used, thousandths of the font size.
  Integer UsedGlyphWidth(Word aGlyph) const;
  // Width of one UTF-16 code unit in thousandths of the font size.
  Integer GetWideCharWidth(Char aWideChar);
  // Adds the saved entries: widths, descendant font, ToUnicode map, font program.
  void PrepareForSaving();
  // The subset font program of the last save (empty when none was embedded).
  const std::string &EmbeddedProgram() const { return fEmbeddedProgram; }

 private:
  void SaveUnicodeFont();
  void SaveWinAnsiFont();
  bool LookupGlyph(char32_t ACode, TUsedWide &AEntry) const;
  TPdfFontStyles fStyle;
  TPdfDocument *fDoc;
  TKDNFontFace *fFace;
  std::vector<char32_t> fUsedWideChar;
  std::vector<TUsedWide> fUsedWide;
  bool fFixedWidth = false;
  bool fIsSymbolFont = false;
  Integer fEmSquare = 1000;
  TPdfDictionary *fFontDescriptor = nullptr;
  TPdfStream *fFontFile2 = nullptr;
  TPdfFontTrueType *fUnicodeFont = nullptr;
  TPdfFontTrueType *fWinAnsiFont = nullptr;
  std::string fSubsetTag;
  std::string fEmbeddedProgram;
  bool fPrepared = false;
};

// The subset of a face keeping the original glyph ids and the given characters; empty when
// subsetting fails. Time spent in it is summed for benchmarks.
std::string PdfSubsetFont(const TKDNFontFace *AFace, const std::vector<char32_t> &AKeep);
double PdfSubsetSeconds();
// Whether a character lies in a range whose script is certainly written without shaping, one
// glyph a character; false for a character that only the shaping library can tell.
bool PdfUnshapedCharacter(char32_t ACode);

// ---- Pages and canvas

// Logical (integer) coordinates of a metafile: y grows downwards.
struct TPdfPointI {
  Integer X = 0, Y = 0;
};
struct TPdfSizeI {
  Integer cx = 0, cy = 0;
};
struct TPdfRectI {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// An affine map x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct TPdfXForm {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

enum TPdfCanvasArcType : uint8_t { acArc, acArcTo, acArcAngle, acPie, acChoord };
enum tcaRes : uint8_t { caMoveto, caLine, caCurve, caPosition };
struct teaDrawtype {
  tcaRes res;
  float pts[3][2];
};
using teaDrawArray = std::vector<teaDrawtype>;
// The draw list of an elliptic arc in logical coordinates (see TPdfCanvas::ARCI).
teaDrawArray PdfArcDrawList(Integer CenterX, Integer CenterY, Integer W, Integer H, Integer Sx, Integer Sy, Integer Ex,
                            Integer Ey, bool Clockwise, TPdfCanvasArcType ArcType);
// The estimated distance between an elliptic arc of radii a, b from EtaA to EtaB and its cubic
// Bezier curve, in the radii's units.
double PdfArcCurveError(double a, double b, double EtaA, double EtaB);
// The first rows of the two coefficient tables of the error model, low (b/a < 0.25) and high.
const double *PdfArcErrorRow0(bool AHigh);
void NormalizeRectI(TPdfRectI &R);

enum TPdfCanvasRenderMetaFileTextPositioning : uint8_t {
  tpKerningFromAveragePosition,
  tpSetTextJustification,
  tpExactTextCharacterPositining
};
enum TPdfCanvasRenderMetaFileTextClipping : uint8_t { tcClipReference, tcClipExplicit, tcAlwaysClip, tcNeverClip };

enum TLineCapStyle : uint8_t { lcButt_End, lcRound_End, lcProjectingSquareEnd };
enum TLineJoinStyle : uint8_t { ljMiterJoin, ljRoundJoin, ljBevelJoin };
enum TTextRenderingMode : uint8_t {
  trFill,
  trStroke,
  trFillThenStroke,
  trInvisible,
  trFillClipping,
  trStrokeClipping,
  trFillStrokeClipping,
  trClipping
};
enum TPdfAlignment : uint8_t { paLeftJustify, paRightJustify, paCenter };

class TPdfPage : public TPdfDictionary {
 public:
  // Without a document: a bare text-state holder without /MediaBox.
  explicit TPdfPage(TPdfDocument *ADoc);
  // The page box in points, to a hundredth (PageWidth and PageHeight: rounded to whole points).
  virtual void SetPageWidth(double AValue);
  virtual void SetPageHeight(double AValue);
  double PageWidthPt() const;
  double PageHeightPt() const;
  Integer PageWidth() const;
  Integer PageHeight() const;
  bool PageLandscape() const { return PageWidthPt() > PageHeightPt(); }
  void SetPageLandscape(bool AValue);
  TPdfObject *GetResources(std::string_view AKey) const;

  float WordSpace() const { return FWordSpace; }
  void SetWordSpace(float AValue);
  float CharSpace() const { return FCharSpace; }
  void SetCharSpace(float AValue);
  float FontSize() const { return FFontSize; }
  void SetFontSize(float AValue);
  float Leading() const { return FLeading; }
  void SetLeading(float AValue);
  float HorizontalScaling() const { return FHorizontalScaling; }
  void SetHorizontalScaling(float AValue);
  TPdfFont *Font() const { return FFont; }
  void SetFont(TPdfFont *AValue) { FFont = AValue; }
  // The text state a content stream's "q" saves and its "Q" brings back, as the canvas knows it.
  struct TTextState {
    float WordSpace, CharSpace, FontSize, Leading, HorizontalScaling;
    TPdfFont *Font;
  };
  TTextState TextState() const { return {FWordSpace, FCharSpace, FFontSize, FLeading, FHorizontalScaling, FFont}; }
  void SetTextState(const TTextState &AState);

  float TextWidth(std::string_view Text) const;
  // How many characters from the start fit in AWidth (0 when the first does not).
  Integer MeasureText(std::string_view Text, float AWidth) const;

 private:
  TPdfDocument *fDoc;
  TPdfArray *FMediaBox = nullptr;
  float FWordSpace = 0, FCharSpace = 0, FFontSize = 0;
  TPdfFont *FFont = nullptr;
  float FLeading = 0, FHorizontalScaling = 0;
};

class TPdfCanvas : public TObject {
 public:
  explicit TPdfCanvas(TPdfDocument *APdfDoc);
  virtual void SetPage(TPdfPage *APage);
  // Forgets the page (its content is gone).
  void Unbind();
  // Binds a form's canvas: its text-state page, font list and content stream.
  void BindForm(TPdfPage *APage, TPdfDictionary *AFontList, TPdfStream *AContents);

  TPdfStream *Contents() const { return FContents; }
  TPdfPage *Page() const;
  TPdfDocument *Doc() const;
  TPdfPage *PageOrNil() const { return FPage; }
  TPdfDictionary *PageFontList() const { return FPageFontList; }
  bool RightToLeftText() const { return fRightToLeftText; }
  void SetRightToLeftText(bool AValue) { fRightToLeftText = AValue; }
  float Factor() const { return FFactor; }

  void GSave();
  void GRestore();
  void ConcatToCTM(double a, double b, double c, double d, double e, double f, int Decimals = 6);
  void SetFlat(Integer flatness);
  void SetLineCap(TLineCapStyle linecap);
  void SetDash(const std::vector<Integer> &aarray, Integer phase);
  void SetLineJoin(TLineJoinStyle linejoin);
  void SetLineWidth(float linewidth);
  void SetMiterLimit(float miterlimit);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void CurveToC(float x1, float y1, float x2, float y2, float x3, float y3);
  void CurveToV(float x2, float y2, float x3, float y3);
  void CurveToY(float x1, float y1, float x3, float y3);
  void Rectangle(float x, float y, float width, float height);
  void Closepath();
  void NewPath();
  void Stroke();
  void ClosePathStroke();
  void Fill();
  void EoFill();
  void FillStroke();
  void ClosepathFillStroke();
  void EofillStroke();
  void ClosepathEofillStroke();
  void Clip();
  void EoClip();

  void SetCharSpace(float charSpace);
  void SetWordSpace(float wordSpace);
  void SetHorizontalScaling(float hScaling);
  void SetLeading(float leading);
  void SetFontAndSize(std::string_view fontshortcut, float size);
  void SetTextRenderingMode(TTextRenderingMode mode);
  // Signed: a negative rise lowers the text.
  void SetTextRise(Integer rise);
  void BeginText();
  void EndText();
  void MoveTextPoint(float tx, float ty);
  void SetTextMatrix(float a, float b, float c, float d, float x, float y);
  void MoveToNextLine();
  void ExecuteXObject(std::string_view xObject);
  void SetRGBFillColor(TPdfColor Value);
  void SetRGBStrokeColor(TPdfColor Value);
  void SetCMYKFillColor(Integer C, Integer M, Integer Y, Integer K);
  void SetCMYKStrokeColor(Integer C, Integer M, Integer Y, Integer K);

  // Registers the font in the page's resources and selects it ("/F1 12 Tf").
  void SetPDFFont(TPdfFont *AFont, float ASize);
  // Finds or creates the font of a family and style; with AForceTTF below 0 also selects it. A
  // family that is not installed resolves through its alias, the substitutes and the fallback.
  TPdfFont *SetFont(const std::string &AName, float ASize, TPdfFontStyles AStyle, Integer ACharSet = -1,
                    Integer AForceTTF = -1, bool AIsFixedWidth = false);
  void ShowText(std::string_view Text, bool NextLine = false);
  void ShowText(StringView text, bool NextLine = false);
  void TextOut(float X, float Y, std::string_view Text);
  void TextOutW(float X, float Y, StringView PW);
  void TextRect(const TPdfRect &ARect, std::string_view Text, TPdfAlignment Alignment, bool Clipping);
  void MultilineTextRect(TPdfRect ARect, std::string_view Text, bool WordWrap);
  std::string GetNextWord(std::string_view S, int &Index) const;
  float TextWidth(std::string_view Text) const;
  Integer MeasureText(std::string_view Text, float AWidth) const;
  float UnicodeTextWidth(StringView PW) const;

  void Ellipse(float x, float y, float width, float height);
  void RoundRect(float x1, float y1, float x2, float y2, float cx, float cy);
  void DrawXObject(float X, float Y, float AWidth, float AHeight, std::string_view name);
  void DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY, float ClipWidth,
                     float ClipHeight, std::string_view name);
  void DrawXObjectPrepare(std::string_view AName);

  void BeginMarkedContent(TPdfDictionary *Group = nullptr);
  void EndMarkedContent();
  // How opaque fills are from here on (0 to 1), by a graphics state of the page's resources; false
  // where the file may hold no transparency (PDF/A-1) or there is no page, nothing set.
  bool SetFillAlpha(double AAlpha);

  // ---- Logical coordinates of a metafile replay, mapped to page points
  double ViewOffsetX(double x) const;
  double ViewOffsetY(double y) const;
  float GetWorldFactorX() const { return FWorldFactorX; }
  float GetWorldFactorY() const { return FWorldFactorY; }
  float I2X(Integer x) const { return I2X(static_cast<float>(x)); }
  float I2X(float x) const;
  float I2Y(Integer y) const { return I2Y(static_cast<float>(y)); }
  float I2Y(float y) const;
  void MoveToI(Integer x, Integer y) { MoveTo(I2X(x), I2Y(y)); }
  void MoveToI(float x, float y) { MoveTo(I2X(x), I2Y(y)); }
  void LineToI(Integer x, Integer y) { LineTo(I2X(x), I2Y(y)); }
  void LineToI(float x, float y) { LineTo(I2X(x), I2Y(y)); }
  void CurveToCI(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  void RoundRectI(Integer x1, Integer y1, Integer x2, Integer y2, Integer cx, Integer cy);
  void PointI(float x, float y);
  TPdfRect RectI(const TPdfRectI &Rect, bool Normalize) const;
  TPdfBox BoxI(const TPdfRectI &Rect, bool Normalize) const;
  // Builds the arc's draw list and writes it; acArcTo leaves the arc's end in Position.
  void ARCI(Integer centerx, Integer centery, Integer W, Integer H, Integer Sx, Integer Sy, Integer Ex, Integer Ey,
            bool clockwise, TPdfCanvasArcType arctype, TPdfPointI &Position);
  // The path bracket of a metafile replay (a begin-path record opened one).
  bool NewPathOpen() const { return FNewPath; }
  void SetNewPathOpen(bool AValue) { FNewPath = AValue; }
  void SetFactor(float AValue) { FFactor = AValue; }
  // Shows glyph ids of the page's font (a metafile's glyph-index text).
  void ShowGlyphs(const Word *Glyphs, int GlyphsCount);
  // Replays an enhanced metafile (its bytes) onto the bound page or form; see KDNPdfMetafile.h.
  void RenderMetaFile(const TBytes &MF, float ScaleX, float ScaleY, float XOff, float YOff,
                      TPdfCanvasRenderMetaFileTextPositioning TextPositioning, float KerningHScaleBottom,
                      float KerningHScaleTop, TPdfCanvasRenderMetaFileTextClipping TextClipping);

  // Mapping state, set by the replay.
  TPdfPointI FWinOrg, FViewOrg;
  TPdfSizeI FWinSize{1, 1}, FViewSize{1, 1};
  float FWorldFactorX = 1, FWorldFactorY = 1, FWorldOffsetX = 0, FWorldOffsetY = 0;
  float FDevScaleX = 1, FDevScaleY = 1;
  float FOffsetXDef = 0, FOffsetYDef = 0;
  // Points of page height that I2Y measures from (the bound page's height, or a form's).
  float FPageHeightI = 0;
  // Viewport-to-window ratios of the replay's mapping.
  float FFactorX = 1, FFactorY = 1;
  float FAngle = 0, FWorldCos = 1, FWorldSin = 0;
  TPdfPointI FPrinterPxPerInch{300, 300};
  TPdfRectI FEmfBounds;
  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning = tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = tcClipReference;
  float fKerningHScaleBottom = 99, fKerningHScaleTop = 101;

 private:
  TPdfWrite *W() const;
  // The text state of the page at each "q" not yet closed: "Q" brings it back, so that an operator
  // the canvas leaves out as unchanged is unchanged in the file too.
  struct TSavedState {
    TPdfPage *Page;
    TPdfPage::TTextState State;
  };
  std::vector<TSavedState> FSaved;
  TPdfStream *FContents = nullptr;
  TPdfPage *FPage = nullptr;
  TPdfDictionary *FPageFontList = nullptr;
  TPdfDocument *FDoc;
  float FFactor = 1;
  std::string FPreviousRasterFontName;
  Integer FPreviousRasterFontIndex = -1;
  bool FNewPath = false;
  bool fRightToLeftText = false;
};

// ---- Images and forms

class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};

struct THash128Rec {
  uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  bool IsZero() const { return (c0 | c1 | c2 | c3) == 0; }
  bool operator==(const THash128Rec &) const = default;
};

class TPdfImage : public TPdfXObject {
 public:
  // zlib's level for image pixels. Measured on the corpus pictures: pixels deflate to within a few
  // per cent of the highest level at a fraction of its time.
  static constexpr int PixelDeflateLevel = 6;
  // A 24- or 32-bit picture of at least this many pixels and at most 256 colours goes in as an
  // indexed image.
  static constexpr int MinIndexedPixels = 4096;

  // A bitmap of any pixel format (palettes become indexed images).
  TPdfImage(TPdfDocument *aDoc, TKDNDIBitmap *aImage, bool DontAddToFXref);
  // The platform bitmap (32 bits per pixel).
  TPdfImage(TPdfDocument *aDoc, TKDNBitmap *aImage, bool DontAddToFXref);
  // A JPEG picture: its own bytes, or re-encoded at the document's ForceJPEGCompression.
  TPdfImage(TPdfDocument *aDoc, TKDNJpegPicture *aImage, bool DontAddToFXref);
  static TPdfImage *CreateJpegDirect(TPdfDocument *aDoc, TMemoryStream &aJpegFile, bool DontAddToFXref);
  static TPdfImage *CreateJpegDirect(TPdfDocument *aDoc, const String &aJpegFileName, bool DontAddToFXref);

  Integer PixelWidth() const { return fPixelWidth; }
  Integer PixelHeight() const { return fPixelHeight; }
  const THash128Rec &Hash() const { return fHash; }
  void SetHash(const THash128Rec &AValue) { fHash = AValue; }

 private:
  TPdfImage(TPdfDocument *aDoc, bool DontAddToFXref) : TPdfXObject(aDoc, DontAddToFXref) {}
  void FromDIB(TKDNDIBitmap &B);
  // Row Y of a 24- or 32-bit picture as blue, green, red (and alpha) bytes, read once or twice
  // in order: the pointer holds until the next call. Reading rows spares a platform bitmap a copy
  // of its whole picture.
  using TRows = std::function<const uint8_t *(int)>;
  // A 24- or 32-bit picture; AKeyed (24 bits only) makes AKey, $00BBGGRR, transparent.
  void FromTrueColour(const TRows &ARows, int ABytesPerPixel, bool AKeyed, Integer AKey);
  // ... of at most 256 colours as an indexed image; false (nothing written) for more colours.
  bool FromFewColours(const TRows &ARows, int ABytesPerPixel, bool AKeyed, Integer AKey);
  // The alpha of straight BGRA rows as a mask of its own; APartly when some pixel is neither
  // clear nor opaque.
  void AddAlphaMask(const TRows &ARows, bool APartly);
  // Pixels that will be deflated are deflated as they are written, between these two: the image
  // holds only its compressed bytes, not the raw pixels (192 MB for 8000 x 8000).
  void BeginPixels(size_t ARawBytes);
  void EndPixels();
  std::unique_ptr<TStream> FPacker;
  Integer fPixelHeight = 0, fPixelWidth = 0;
  THash128Rec fHash;
};

// Reads the frame header of JPEG bytes; false when none is found.
bool ParseJpegHeader(TStream &AStream, Integer &Width, Integer &Height, Integer &BitsPerPixel);

class TPdfFormWithCanvas : public TPdfXObject {
 public:
  TPdfFormWithCanvas(TPdfDocument *aDoc, Integer W, Integer H);
  ~TPdfFormWithCanvas() override;
  void CloseCanvas();
  TPdfCanvas *Canvas() const { return FCanvas.get(); }

 private:
  TPdfDictionary *FFontList;
  std::unique_ptr<TPdfPage> FPage;
  std::unique_ptr<TPdfCanvas> FCanvas;
};

// ---- PDF 1.5 object streams

class TPdfObjectStream : public TPdfXObject {
 public:
  explicit TPdfObjectStream(TPdfDocument *aDoc);
  ~TPdfObjectStream() override;
  int AddObject(TPdfObject *Value);
  void InternalWriteTo(TPdfWrite &W) override;
  Integer ObjectCount() const { return fObjectCount; }

 private:
  struct TObjectRec {
    Integer Number;
    Int64 Position;
  };
  Integer fObjectCount = 0;
  std::unique_ptr<TMemoryStream> fAddingData;
  std::unique_ptr<TPdfWrite> fAddingStream;
  std::vector<TObjectRec> fObject;
};

// ---- Encryption

class TPdfEncryption : public TObject {
 public:
  TPdfEncryption(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions, const String &aUserPassword,
                 const String &aOwnerPassword);
  // Nil for elNone.
  static std::unique_ptr<TPdfEncryption> New(TPdfEncryptionLevel aLevel, const String &aUserPassword,
                                             const String &aOwnerPassword, TPdfEncryptionPermissions aPermissions);
  // Encrypts Count bytes under the document's current object; BufOut may be BufIn.
  virtual void EncodeBuffer(const void *BufIn, void *BufOut, size_t Count) = 0;
  virtual void AttachDocument(TPdfDocument *aDoc) { fDoc = aDoc; }
  TPdfEncryptionLevel Level() const { return fLevel; }
  Integer Flags() const { return fFlags; }
  const TBytes &InternalKey() const { return fInternalKey; }

 protected:
  TPdfEncryptionLevel fLevel;
  Integer fFlags = 0;
  TBytes fInternalKey;
  TPdfEncryptionPermissions fPermissions;
  String fUserPassword, fOwnerPassword;
  TPdfDocument *fDoc = nullptr;
};

class TPdfEncryptionRC4MD5 : public TPdfEncryption {
 public:
  TPdfEncryptionRC4MD5(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions, const String &aUserPassword,
                       const String &aOwnerPassword);
  void EncodeBuffer(const void *BufIn, void *BufOut, size_t Count) override;
  void AttachDocument(TPdfDocument *aDoc) override;
  const uint8_t *UserPass() const { return fUserPass; }
  const uint8_t *OwnerPass() const { return fOwnerPass; }

 private:
  Integer fLastObjectNumber = 0, fLastGenerationNumber = 0;
  bool fHaveKey = false;
  uint8_t fUserPass[32] = {}, fOwnerPass[32] = {};
  uint8_t fLastRC4Key[16] = {};
  size_t fLastRC4KeyLen = 0;
};

// ---- Navigation

enum TPdfDestinationType : uint8_t { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };
enum TPdfAnnotationSubType : uint8_t { asTextNotes, asLink };
enum TPdfAnnotationBorder : uint8_t { abSolid, abDashed, abBeveled, abInset, abUnderline };

class TPdfDestination : public TObject {
 public:
  explicit TPdfDestination(TPdfDocument *APdfDoc);
  std::unique_ptr<TPdfArray> GetValue() const;  // a new direct array
  TPdfDestinationType DestinationType() const { return FType; }
  void SetDestinationType(TPdfDestinationType AValue) { FType = AValue; }
  TPdfDocument *Doc() const { return FDoc; }
  TPdfPage *Page() const { return FPage; }
  Integer Left() const { return FValues[0]; }
  Integer Top() const { return FValues[1]; }
  Integer Right() const { return FValues[2]; }
  Integer Bottom() const { return FValues[3]; }
  void SetLeft(Integer v) { FValues[0] = v < 0 ? -1 : v; }
  void SetTop(Integer v) { FValues[1] = v < 0 ? -1 : v; }
  void SetRight(Integer v) { FValues[2] = v < 0 ? -1 : v; }
  void SetBottom(Integer v) { FValues[3] = v < 0 ? -1 : v; }
  Integer PageWidth() const;
  Integer PageHeight() const;
  float Zoom() const { return FZoom; }
  void SetZoom(float AValue);
  TObject *Reference() const { return FReference.get(); }
  void SetReference(std::unique_ptr<TObject> AValue) { FReference = std::move(AValue); }

 private:
  TPdfDocument *FDoc;
  TPdfPage *FPage;
  TPdfDestinationType FType = dtXYZ;
  Integer FValues[4] = {0, 0, 0, 0};
  float FZoom = 1;
  std::unique_ptr<TObject> FReference;
};

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  explicit TPdfOutlineEntry(TPdfOutlineEntry *AParent, Integer TopPosition = -1);
  TPdfOutlineEntry *AddChild(Integer TopPosition = -1);
  virtual void Save();

  TPdfDocument *Doc() const { return FDoc; }
  TPdfOutlineEntry *Parent() const { return FParent; }
  TPdfOutlineEntry *Next() const { return FNext; }
  TPdfOutlineEntry *Prev() const { return FPrev; }
  TPdfOutlineEntry *First() const { return FFirst; }
  TPdfOutlineEntry *Last() const { return FLast; }
  TPdfDestination *Dest() const { return FDest; }
  void SetDest(TPdfDestination *AValue) { FDest = AValue; }
  const String &Title() const { return FTitle; }
  void SetTitle(const String &AValue) { FTitle = AValue; }
  bool Opened() const { return FOpened; }
  void SetOpened(bool AValue) { FOpened = AValue; }
  Integer Count() const { return FCount; }
  Integer Level() const { return FLevel; }
  void SetLevel(Integer AValue) { FLevel = AValue; }

 protected:
  explicit TPdfOutlineEntry(TPdfDocument *ADoc);
  TPdfOutlineEntry *FParent = nullptr, *FNext = nullptr, *FPrev = nullptr, *FFirst = nullptr, *FLast = nullptr;
  TPdfDestination *FDest = nullptr;
  TPdfDocument *FDoc;
  String FTitle;
  bool FOpened = false;
  Integer FCount = 0;
  Integer FLevel = 0;
};

class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  explicit TPdfOutlineRoot(TPdfDocument *ADoc);
  void Save() override;
};

class TPdfOptionalContentGroup : public TPdfDictionary {
 public:
  using TPdfDictionary::TPdfDictionary;
};

// ---- Document

enum TPdfFileFormat : uint8_t { pdf13, pdf14, pdf15, pdf16 };
enum TPDFPaperSize : uint8_t { psA4, psA5, psA3, psA2, psA1, psA0, psLetter, psLegal, psUserDefined };
enum TPdfCompressionMethod : uint8_t { cmNone, cmFlateDecode };
enum TPdfPageLayout : uint8_t { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPdfPageMode : uint8_t { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TPdfViewerPreference : uint8_t {
  vpHideToolbar,
  vpHideMenubar,
  vpHideWindowUI,
  vpFitWindow,
  vpCenterWindow,
  vpEnforcePrintScaling
};
using TPdfViewerPreferences = TSet<TPdfViewerPreference, 8>;

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  String Author() const { return Get("Author"); }
  void SetAuthor(const String &v) { Set("Author", v); }
  String Creator() const { return Get("Creator"); }
  void SetCreator(const String &v) { Set("Creator", v); }
  String Keywords() const { return Get("Keywords"); }
  void SetKeywords(const String &v) { Set("Keywords", v); }
  String Subject() const { return Get("Subject"); }
  void SetSubject(const String &v) { Set("Subject", v); }
  String Title() const { return Get("Title"); }
  void SetTitle(const String &v) { Set("Title", v); }
  TDateTime CreationDate() const { return GetDate("CreationDate"); }
  void SetCreationDate(TDateTime v);
  TDateTime ModDate() const { return GetDate("ModDate"); }
  void SetModDate(TDateTime v);

 private:
  String Get(std::string_view AKey) const;
  void Set(std::string_view AKey, const String &AValue);
  TDateTime GetDate(std::string_view AKey) const;
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  explicit TPdfCatalog(TPdfDocument *AOwner) : FOwner(AOwner) {}
  TPdfDestination *OpenAction() const { return FOpenAction; }
  void SetOpenAction(TPdfDestination *AValue) { FOpenAction = AValue; }
  TPdfPageLayout PageLayout() const;
  void SetPageLayout(TPdfPageLayout AValue);
  TPdfPageMode PageMode() const;
  void SetPageMode(TPdfPageMode AValue);
  TPdfPageMode NonFullScreenPageMode() const;
  void SetNonFullScreenPageMode(TPdfPageMode AValue);
  TPdfViewerPreferences ViewerPreference() const;
  void SetViewerPreference(TPdfViewerPreferences AValue);
  TPdfDictionary *Pages() const;
  void SetPages(TPdfDictionary *AValue);
  void SaveOpenAction();

 private:
  TPdfDestination *FOpenAction = nullptr;
  TPdfDocument *FOwner;
};

class TPdfDocument : public TObject {
 public:
  explicit TPdfDocument(bool AUseOutlines = false, Cardinal ACodePage = 0, bool APDFA1 = false,
                        std::unique_ptr<TPdfEncryption> AEncryption = nullptr);
  ~TPdfDocument() override;
  TPdfDocument(const TPdfDocument &) = delete;
  TPdfDocument &operator=(const TPdfDocument &) = delete;

  void NewDoc();
  void FreeDoc();
  virtual TPdfPage *AddPage();
  // The page object AddPage adds; documents with their own page class override it.
  virtual std::unique_ptr<TPdfPage> CreatePageObject();
  virtual void SaveToStream(TStream &AStream, TDateTime ForceModDate = 0);
  bool SaveToFile(const String &aFileName);
  void SaveToStreamDirectBegin(TStream &AStream, TDateTime ForceModDate = 0);
  virtual void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false);
  void SaveToStreamDirectEnd();
  [[noreturn]] void RaiseInvalidOperation();

  TPdfCanvas *Canvas() const { return FCanvas.get(); }
  TPdfInfo *Info();
  TPdfCatalog *Root() const { return FRoot; }
  TPdfOutlineRoot *OutlineRoot();
  TPdfXref *Xref() const { return FXref.get(); }
  TPdfTrailer *Trailer() const { return FTrailer.get(); }
  TPdfEncryption *Encryption() const { return fEncryption.get(); }
  TPdfDictionary *EncryptionObject() const { return fEncryptionObject; }
  void SetEncryptionObject(TPdfDictionary *AValue) { fEncryptionObject = AValue; }
  const uint8_t *FileID() const { return fFileID; }

  Cardinal DefaultPageWidth() const { return FDefaultPageWidth; }
  void SetDefaultPageWidth(Cardinal AValue);
  Cardinal DefaultPageHeight() const { return FDefaultPageHeight; }
  void SetDefaultPageHeight(Cardinal AValue);
  bool DefaultPageLandscape() const { return FDefaultPageWidth > FDefaultPageHeight; }
  void SetDefaultPageLandscape(bool AValue);
  TPDFPaperSize DefaultPaperSize() const { return FDefaultPaperSize; }
  void SetDefaultPaperSize(TPDFPaperSize AValue);
  TPdfCompressionMethod CompressionMethod() const { return FCompressionMethod; }
  void SetCompressionMethod(TPdfCompressionMethod AValue) { FCompressionMethod = AValue; }
  bool UseOutlines() const { return FUseOutlines; }
  bool UseOptionalContent() const { return FUseOptionalContent; }
  void SetUseOptionalContent(bool AValue);
  Cardinal CodePage() const { return FCodePage; }
  Integer CharSet() const { return FCharSet; }
  // The installed font families (UTF-8), sorted ignoring case.
  const std::vector<std::string> &TrueTypeFonts() const;
  // The family that supplies characters a font lacks; empty when there is none.
  String FontFallBackName() const;
  void SetFontFallBackName(const String &AValue);
  bool UseFontFallBack() const { return fUseFontFallBack; }
  void SetUseFontFallBack(bool AValue) { fUseFontFallBack = AValue; }
  // Complex scripts and right-to-left text are shaped (off by default).
  bool UseUniscribe() const { return fUseUniscribe; }
  void SetUseUniscribe(bool AValue) { fUseUniscribe = AValue; }
  Integer ForceJPEGCompression() const { return fForceJPEGCompression; }
  void SetForceJPEGCompression(Integer AValue) { fForceJPEGCompression = AValue; }
  bool ForceNoBitmapReuse() const { return fForceNoBitmapReuse; }
  void SetForceNoBitmapReuse(bool AValue) { fForceNoBitmapReuse = AValue; }
  const std::vector<TPdfPage *> &RawPages() const { return fRawPages; }
  Integer ScreenLogPixels() const { return FScreenLogPixels; }
  // The printer resolution metafile replays map metric units with; (0, 0) until asked.
  TPdfPointI &PrinterPxPerInch() { return fPrinterPxPerInch; }
  bool PDFA1() const { return fPDFA1; }
  void SetPDFA1(bool AValue);
  bool GeneratePDF15File() const { return fFileFormat >= pdf15; }
  void SetGeneratePDF15File(bool AValue);
  TPdfFileFormat FileFormat() const { return fFileFormat; }
  // Raises the format, never lowers it.
  void RaiseFileFormat(TPdfFileFormat AValue) {
    if (fFileFormat < AValue) fFileFormat = AValue;
  }
  void SetFileFormat(TPdfFileFormat AValue) { fFileFormat = AValue; }
  TPdfStream *MetaData() const { return FMetaData; }
  TPdfDictionary *StructTree() const { return FStructTree; }
  TPdfArray *OutputIntents() const { return FOutputIntents; }
  // The object being written, for per-object encryption keys.
  Integer CurrentObjectNumber() const { return fCurrentObjectNumber; }
  Integer CurrentGenerationNumber() const { return fCurrentGenerationNumber; }
  void SetCurrentObject(Integer ANumber, Integer AGeneration) {
    fCurrentObjectNumber = ANumber;
    fCurrentGenerationNumber = AGeneration;
  }

  // Fonts: the document owns them; registering gives the shortcut "F1", "F2", ...
  TPdfFont *RegisterFont(std::unique_ptr<TPdfFont> AFont);
  // A standard Type 1 font (0 Times, 1 Helvetica, 2 Courier), made once per face.
  TPdfFont *GetStandardFont(int AFamily, TPdfFontStyles AStyle);
  int FontCount() const { return FFontList.Count(); }
  TPdfFont *Fonts(int Index) const { return FFontList[Index]; }
  TPdfFont *GetRegisteredNotTrueTypeFont(std::string_view AName) const;
  TPdfFont *GetRegisteredTrueTypeFont(Integer AFontIndex, TPdfFontStyles AStyle, Integer ACharSet) const;
  // Index of the family in TrueTypeFonts (case-insensitive), -1 when absent.
  Integer GetTrueTypeFontIndex(std::string_view AName) const;
  Integer FontFallBackIndex() const {
    EnsureFonts();
    return fFontFallBackIndex;
  }
  bool StandardFontsReplace() const { return FStandardFontsReplace; }
  void SetStandardFontsReplace(bool AValue) { FStandardFontsReplace = AValue && FCharSet == 0; }
  bool EmbeddedTTF() const { return fEmbeddedTTF; }
  void SetEmbeddedTTF(bool AValue) { fEmbeddedTTF = AValue; }
  bool EmbeddedWholeTTF() const { return fEmbeddedWholeTTF; }
  void SetEmbeddedWholeTTF(bool AValue) { fEmbeddedWholeTTF = AValue; }
  // Families whose program is never embedded (but in PDF/A-1).
  std::vector<std::string> &EmbeddedTTFIgnore() { return fEmbeddedTTFIgnore; }

  // XObjects.
  Integer RegisterXObject(TPdfObject *AObject, std::string_view AName);
  // The same for an object made for the document: numbered, kept and entered under AName.
  Integer RegisterXObject(std::unique_ptr<TPdfXObject> AObject, std::string_view AName);
  // Adopts XObject (made with DontAddToFXref); one that is refused is freed.
  Integer AddXObject(std::string_view AName, TPdfXObject *XObject);
  Integer AddXObject(std::string_view AName, std::unique_ptr<TPdfXObject> XObject);
  TPdfXObject *GetXObject(std::string_view AName) const;
  Integer GetXObjectIndex(std::string_view AName) const;
  std::string GetXObjectImageName(const THash128Rec &Hash, Integer Width, Integer Height) const;
  std::string CreateOrGetImage(TKDNDIBitmap *B, const TPdfBox *DrawAt = nullptr, const TPdfBox *ClipRc = nullptr);
  std::string CreateOrGetImage(TKDNBitmap *B, const TPdfBox *DrawAt = nullptr, const TPdfBox *ClipRc = nullptr);
  TPdfArray *XObjectList() const { return FXObjectList; }

  // Navigation.
  TPdfDestination *CreateDestination();
  TPdfOutlineEntry *CreateOutline(const String &Title, Integer Level, double TopPosition);
  void CreateBookMark(double TopPosition, const std::string &aBookmarkName);
  TPdfDictionary *CreateAnnotation(TPdfAnnotationSubType AType, const TPdfRect &ARect,
                                   TPdfAnnotationBorder BorderStyle = abSolid, float BorderWidth = 1);
  TPdfDictionary *CreateLink(const TPdfRect &ARect, const std::string &aBookmarkName,
                             TPdfAnnotationBorder BorderStyle = abSolid, float BorderWidth = 1);
  TPdfDictionary *CreateHyperLink(const TPdfRect &ARect, const std::string &url,
                                  TPdfAnnotationBorder BorderStyle = abSolid, float BorderWidth = 1);
  TPdfOptionalContentGroup *CreateOptionalContentGroup(TPdfOptionalContentGroup *ParentContentGroup,
                                                       const String &Title, bool Visible = true);
  void CreateOptionalContentRadioGroup(const std::vector<TPdfOptionalContentGroup *> &ContentGroups);
  int BookMarkCount() const { return static_cast<int>(fBookMarks.size()); }
  int MissingBookMarkCount() const { return static_cast<int>(fMissingBookmarks.size()); }

  // Deflates stream content in zlib format at ALevel, appending it to AOut.
  void Deflate(const uint8_t *AData, size_t ASize, TMemoryStream &AOut, int ALevel = 9);

  // Objects freed with the document content (wrappers, destinations, outline entries).
  template <typename T>
  T *AddAuxiliary(std::unique_ptr<T> AObject) {
    T *p = AObject.get();
    FObjectList.Add(std::move(AObject));
    return p;
  }

 private:
  friend class TPdfOutlineEntry;
  // Draws the image AName at DrawAt (clipped to ClipRc where given); nothing without DrawAt.
  void DrawImage(const std::string &AName, const TPdfBox *DrawAt, const TPdfBox *ClipRc);
  void CreateFileID();
  void CreatePDFA1();
  void WriteXmpPacket();
  void WriteHeader(TPdfWrite &W);

  TPdfCatalog *FRoot = nullptr;
  TPdfDictionary *FCurrentPages = nullptr;
  TPdfArray *FOutputIntents = nullptr;
  TPdfStream *FMetaData = nullptr;
  std::unique_ptr<TPdfCanvas> FCanvas;
  std::unique_ptr<TPdfTrailer> FTrailer;
  std::unique_ptr<TPdfXref> FXref;
  TPdfInfo *FInfo = nullptr;
  TKDNObjectList<TPdfFont> FFontList;
  TKDNObjectList<TObject> FObjectList;
  TPdfOutlineRoot *FOutlineRoot = nullptr;
  TPdfDictionary *FStructTree = nullptr;
  TPdfArray *FXObjectList = nullptr;
  // Each registered picture's place in FXObjectList by its name, and the name of the picture of
  // given content (hash, width, height), filled as they are registered: a document of many
  // pictures finds each without a search of all those before it.
  std::map<std::string, Integer, std::less<>> FXObjectIndex;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, Integer, Integer>, std::string> FImageByContent;
  Cardinal FDefaultPageWidth = 595, FDefaultPageHeight = 842;
  TPDFPaperSize FDefaultPaperSize = psA4;
  TPdfCompressionMethod FCompressionMethod = cmFlateDecode;
  bool FUseOutlines = false, FUseOptionalContent = false;
  Integer FCharSet = 0;
  Cardinal FCodePage = 1252;
  Integer FScreenLogPixels = 96;
  TPdfPointI fPrinterPxPerInch;
  std::vector<TPdfPage *> fRawPages;
  Integer fForceJPEGCompression = 0;
  bool fForceNoBitmapReuse = false;
  bool fUseFontFallBack = true;
  bool FStandardFontsReplace = false;
  bool fUseUniscribe = false;
  bool fEmbeddedTTF = true;
  bool fEmbeddedWholeTTF = false;
  std::vector<std::string> fEmbeddedTTFIgnore;
  mutable std::string FTrueTypeFontLastName;
  mutable Integer FTrueTypeFontLastIndex = -1;
  void EnsureFonts() const;
  mutable bool fFontsEnumerated = false;
  mutable std::vector<std::string> FTrueTypeFonts;
  mutable Integer fFontFallBackIndex = -1;
  std::map<std::string, TPdfDestination *> fBookMarks;
  std::vector<std::pair<std::string, TPdfDictionary *>> fMissingBookmarks;
  TPdfOutlineEntry *fLastOutline = nullptr;
  TPdfFileFormat fFileFormat = pdf13;
  bool fPDFA1 = false;
  std::unique_ptr<TPdfWrite> fSaveToStreamWriter;
  std::unique_ptr<TPdfEncryption> fEncryption;
  uint8_t fFileID[16] = {};
  TPdfDictionary *fEncryptionObject = nullptr;
  Integer fCurrentObjectNumber = 0, fCurrentGenerationNumber = 0;
  std::shared_ptr<void> FDeflater;
};

}  // namespace kdn
