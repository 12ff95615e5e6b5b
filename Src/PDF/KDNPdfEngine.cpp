// The PDF engine's objects, the buffered writer, the cross-reference table and the trailer.
#include "PDF/KDNPdfEngine.h"

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "foundation/KDNZlibPas5.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

const char HexChars[] = "0123456789ABCDEF";

// The system colours a negative TPdfColor names, by index ($00BBGGRR).
Integer SystemColor(int AIndex) {
  // Entries read blue, green, red from the high byte down, so 0x6A240A is red 0x0A, green 0x24,
  // blue 0x6A. An index outside 0 .. 30 gives 0, which is black.
  static const Integer colors[31] = {0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
                                     0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
                                     0x808080, 0x808080, 0x000000, 0x000000, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
                                     0xE1FFFF, 0x000000, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF9933, 0xF0F0F0};
  return AIndex >= 0 && AIndex < 31 ? colors[AIndex] : 0;
}

// The source is a function-local static, so it is built on first use and a setter that runs during
// static initialisation still finds it ready.
TPdfRandomSource &RandomSource() {
  static TPdfRandomSource source;
  return source;
}

}  // namespace

// The source is shared by the whole process. Setting an empty one brings back the built-in
// generator of PdfRandomValues.
void SetPdfRandomSource(TPdfRandomSource ASource) {
  RandomSource() = std::move(ASource);
}

// Four numbers in 0 .. 2147483646, the first with the tick count added.
void PdfRandomValues(uint32_t (&AValues)[4]) {
  // An installed source fills all four values itself; neither the range nor the added tick count
  // below applies to it.
  if (RandomSource()) {
    RandomSource()(AValues);
    return;
  }
  std::mt19937 gen(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<uint32_t> dist(0, 2147483646u);
  for (auto &v : AValues) v = dist(gen);
  // The addition is unsigned and wraps modulo 2^32, so the first value can lie anywhere in the
  // 32-bit range, unlike the other three.
  AValues[0] += static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The content of a stream in zlib format at ALevel.
void DeflateOnce(const uint8_t *AData, size_t ASize, TMemoryStream &AOut, int ALevel) {
  // compressBound gives the worst case for ASize bytes, so the buffer cannot run out. compress2
  // then replaces size with the real compressed length, which is why the write below uses size and
  // not out.size().
  uLongf size = compressBound(static_cast<uLong>(ASize));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, AData, static_cast<uLong>(ASize), ALevel) != Z_OK)
    throw ECompressionError(u"PDF stream compression failed");
  AOut.WriteBuffer(out.data(), static_cast<Int64>(size));
}

// A document deflates many small streams: one compressor state for each level, reset for each
// stream, saves setting up (and clearing) the compressor's tables every time. The bytes are those
// of DeflateOnce.
struct TPdfDeflater {
  // Level also tells whether Z is initialised: it must be -1 whenever deflateEnd has been called
  // or deflateInit has not succeeded, because the destructor ends every state whose Level is 0 or
  // more.
  struct TState {
    z_stream Z{};
    int Level = -1;  // -1: not set up
  };
  // With two slots, switching between content and pixel data at different levels does not tear a
  // compressor down each time.
  TState Content, Pixels;  // the highest level, and any other
  // Output scratch buffer, kept between calls so that its capacity is reused.
  std::vector<uint8_t> Out;
  ~TPdfDeflater() {
    for (TState *s : {&Content, &Pixels})
      if (s->Level >= 0) deflateEnd(&s->Z);
  }
};

// Picks the slot for ALevel, then sets it up, resets it or rebuilds it. For levels 6, 6 and 1 in
// turn, the Pixels slot is initialised, reset, and then ended and initialised again at level 1.
// The whole input is compressed in a single deflate call and appended to AOut.
void TPdfDocument::Deflate(const uint8_t *AData, size_t ASize, TMemoryStream &AOut, int ALevel) {
  // Created on first use. The shared pointer remembers how to destroy a TPdfDeflater, so its
  // compressors are ended along with the last owner.
  if (!FDeflater) FDeflater = std::make_shared<TPdfDeflater>();
  auto *d = static_cast<TPdfDeflater *>(FDeflater.get());
  TPdfDeflater::TState &state = ALevel == Z_BEST_COMPRESSION ? d->Content : d->Pixels;
  if (state.Level >= 0 && state.Level != ALevel) {
    deflateEnd(&state.Z);
    // Cleared at once, so that a failing deflateInit below does not leave a state that the
    // destructor would end a second time.
    state.Level = -1;
  }
  if (state.Level < 0) {
    state.Z = z_stream{};
    // If the compressor cannot be set up, the one-shot routine does the work. Level stays -1, so
    // the next call tries to set it up again.
    if (deflateInit(&state.Z, ALevel) != Z_OK) return DeflateOnce(AData, ASize, AOut, ALevel);
    state.Level = ALevel;
  } else {
    deflateReset(&state.Z);
  }
  z_stream &z = state.Z;
  // The bound is asked for after the setup or reset because it depends on the state's parameters.
  // With that much room a single call with Z_FINISH can take all the input, so any result but
  // Z_STREAM_END is an error.
  d->Out.resize(deflateBound(&z, static_cast<uLong>(ASize)));
  z.next_in = const_cast<Bytef *>(AData);
  z.avail_in = static_cast<uInt>(ASize);
  z.next_out = d->Out.data();
  z.avail_out = static_cast<uInt>(d->Out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw ECompressionError(u"PDF stream compression failed");
  // avail_out is the part of the buffer left unused, so the difference is the compressed length.
  AOut.WriteBuffer(d->Out.data(), static_cast<Int64>(d->Out.size() - z.avail_out));
}

// ---- TPdfObject

void TPdfObject::SetObjectNumber(Integer Value) {
  // A positive number makes the object indirect, and from then on WriteTo gives a reference
  // instead of the content. Zero or less makes it direct again. TPdfXref::AddObject relies on this
  // when it numbers an object.
  FObjectNumber = Value;
  FObjectType = Value > 0 ? otIndirectObject : otDirectObject;
}

// Tells the document which numbered object is being written. Arrays, dictionaries and streams call
// this before their content, so the number is set before any of their strings or data are encoded.
// A nested direct object has no number and leaves the enclosing object current.
void TPdfObject::InternalWriteTo(TPdfWrite &W) {
  if (FObjectNumber > 0 && W.Doc()) W.Doc()->SetCurrentObject(FObjectNumber, FGenerationNumber);
}

// Used wherever an object appears as a value: a direct one is written in place, an indirect or
// virtual one as a reference such as "12 0 R".
void TPdfObject::WriteTo(TPdfWrite &W) {
  if (FObjectType == otDirectObject)
    InternalWriteTo(W);
  else
    W.AddWithSpace(FObjectNumber).AddWithSpace(FGenerationNumber).Add('R');
}

// Writes the definition that such references point to, "12 0 obj" to "endobj". A direct object has
// no number and a virtual one has no content, so both are refused.
void TPdfObject::WriteValueTo(TPdfWrite &W) {
  if (FObjectType != otIndirectObject) throw EPdfInvalidOperation(u"WriteValueTo");
  W.AddWithSpace(FObjectNumber).AddWithSpace(FGenerationNumber).Add("obj\n");
  InternalWriteTo(W);
  W.Add("\nendobj\n");
}

TPdfVirtualObject::TPdfVirtualObject(Integer AObjectId) {
  FObjectType = otVirtualObject;
  FObjectNumber = AObjectId;
}

void TPdfNull::InternalWriteTo(TPdfWrite &W) {
  W.Add("null");
}

void TPdfBoolean::InternalWriteTo(TPdfWrite &W) {
  W.Add(FValue ? "true" : "false");
}

void TPdfNumber::InternalWriteTo(TPdfWrite &W) {
  W.Add(FValue);
}

void TPdfReal::InternalWriteTo(TPdfWrite &W) {
  W.Add(FValue);
}

void TPdfText::InternalWriteTo(TPdfWrite &W) {
  // Far-east multi-byte text goes out as UTF-16 so that readers need not know the code page.
  if (W.Doc() && _HasMultiByteString(FValue.c_str())) {
    W.Add("<FEFF");
    W.AddToUnicodeHex(FValue);
    W.Add('>');
  } else {
    W.Add('(').AddEscapeContent(FValue).Add(')');
  }
}

void TPdfRawText::InternalWriteTo(TPdfWrite &W) {
  W.Add(FValue);
}

TPdfClearText::TPdfClearText(const void *Buffer, size_t Len)
    : TPdfText(std::string(static_cast<const char *>(Buffer), Len)) {}

// The bytes are escaped but not encrypted, unlike those of TPdfText. The length is explicit, so
// zero bytes inside the text are kept.
void TPdfClearText::InternalWriteTo(TPdfWrite &W) {
  W.Add('(').AddEscape(FValue.data(), FValue.size()).Add(')');
}

void TPdfName::InternalWriteTo(TPdfWrite &W) {
  W.Add('/').AddEscapeName(FValue);
}

void TPdfTextUTF8::InternalWriteTo(TPdfWrite &W) {
  String text = UTF8ToString(FValue);
  // Text that fits code page 1252 takes one byte per character in a literal string. Anything else
  // becomes big-endian UTF-16 in hex: without encryption, U+03A9 alone is written as <FEFF03A9>.
  if (CanEncode(text, 1252)) {
    W.Add('(').AddEscapeContent(StringToAnsi(text, 1252)).Add(')');
  } else {
    // The byte-order mark belongs to the string: encrypted together with the text, it decrypts
    // back into a text string.
    text.insert(text.begin(), Char(0xFEFF));
    W.Add('<');
    W.AddUnicodeHex(text.data(), static_cast<int>(text.size()));
    W.Add('>');
  }
}

TPdfTextString::TPdfTextString(StringView AValue) : TPdfTextUTF8(StringToUTF8(AValue)) {}

String TPdfTextString::Value() const {
  return UTF8ToString(FValue);
}

void TPdfTextString::SetValue(StringView AValue) {
  FValue = StringToUTF8(AValue);
}

// ---- TPdfArray

TPdfArray::TPdfArray(TPdfObjectMgr *AObjectMgr) : FObjectMgr(AObjectMgr) {}

TPdfArray::TPdfArray(TPdfObjectMgr *AObjectMgr, std::initializer_list<Integer> AArray) : FObjectMgr(AObjectMgr) {
  for (Integer v : AArray) FArray.push_back(std::make_unique<TPdfNumber>(v));
}

TPdfArray::TPdfArray(TPdfObjectMgr *AObjectMgr, const Word *AArray, int AArrayCount) : FObjectMgr(AObjectMgr) {
  for (int i = 0; i < AArrayCount; ++i) FArray.push_back(std::make_unique<TPdfNumber>(AArray[i]));
}

std::unique_ptr<TPdfArray> TPdfArray::CreateNames(TPdfObjectMgr *AObjectMgr,
                                                  std::initializer_list<const char *> AArray) {
  auto a = std::make_unique<TPdfArray>(AObjectMgr);
  for (const char *s : AArray) a->AddItem(std::make_unique<TPdfName>(s));
  return a;
}

std::unique_ptr<TPdfArray> TPdfArray::CreateReals(TPdfObjectMgr *AObjectMgr, std::initializer_list<double> AArray) {
  auto a = std::make_unique<TPdfArray>(AObjectMgr);
  for (double v : AArray) a->AddItem(std::make_unique<TPdfReal>(v));
  return a;
}

TPdfArray::~TPdfArray() = default;

// A direct object given by pointer is adopted; an indirect one is held as a reference.
std::unique_ptr<TPdfObject> TPdfArray::Wrap(TPdfObject *AItem) {
  // The caller gives up ownership of a direct item here. An indirect item stays with the
  // cross-reference table that owns it, and the array holds a new TPdfVirtualObject with its
  // number.
  if (AItem->ObjectType() == otDirectObject) return std::unique_ptr<TPdfObject>(AItem);
  return std::make_unique<TPdfVirtualObject>(AItem->ObjectNumber());
}

// A direct item already in the array is not added again, since two entries would then own and
// delete the same object; its existing index is returned. Indirect items are held through a new
// wrapper, so this pointer test does not match them and each call adds another reference.
int TPdfArray::AddItem(TPdfObject *AItem) {
  for (size_t i = 0; i < FArray.size(); ++i)
    if (FArray[i].get() == AItem) return static_cast<int>(i);
  FArray.push_back(Wrap(AItem));
  return static_cast<int>(FArray.size()) - 1;
}

// An index outside the array is clamped: -3 inserts at the front, and 99 in an array of four
// appends. An item the array already owns is left where it is.
void TPdfArray::InsertItem(int Index, TPdfObject *AItem) {
  for (const auto &o : FArray)
    if (o.get() == AItem) return;
  if (Index < 0) Index = 0;
  if (Index > ItemCount()) Index = ItemCount();
  FArray.insert(FArray.begin() + Index, Wrap(AItem));
}

void TPdfArray::InsertItem(int Index, std::unique_ptr<TPdfObject> AItem) {
  Index = std::clamp(Index, 0, ItemCount());
  FArray.insert(FArray.begin() + Index, std::move(AItem));
}

// References are resolved, so the caller gets the real object. The result is nullptr for an index
// out of range and for a reference in an array without an object manager.
TPdfObject *TPdfArray::Items(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return nullptr;
  TPdfObject *o = FArray[static_cast<size_t>(Index)].get();
  if (o->ObjectType() == otVirtualObject) return FObjectMgr ? FObjectMgr->GetObject(o->ObjectNumber()) : nullptr;
  return o;
}

// Looks at the entries themselves, so a name held by reference is not found.
TPdfName *TPdfArray::FindName(std::string_view AName) const {
  for (const auto &o : FArray) {
    auto *n = dynamic_cast<TPdfName *>(o.get());
    if (n && n->Value() == AName) return n;
  }
  return nullptr;
}

// Removes the first match and destroys it, so a pointer obtained earlier from FindName is no
// longer valid.
bool TPdfArray::RemoveName(std::string_view AName) {
  TPdfName *n = FindName(AName);
  if (!n) return false;
  for (size_t i = 0; i < FArray.size(); ++i)
    if (FArray[i].get() == n) {
      FArray.erase(FArray.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return true;
}

void TPdfArray::InternalWriteTo(TPdfWrite &W) {
  TPdfObject::InternalWriteTo(W);
  W.Add('[');
  for (size_t i = 0; i < FArray.size(); ++i) {
    // Without the blank, the numbers 1 and 2 would run together as 12. Each item tells through
    // SpaceNotNeeded whether it can do without one.
    if (i > 0 && !FArray[i]->SpaceNotNeeded()) W.Add(' ');
    FArray[i]->WriteTo(W);
  }
  W.Add(']');
}

// ---- TPdfDictionary

TPdfDictionaryElement::TPdfDictionaryElement(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal)
    : FValue(std::move(AValue)), FIsInternal(AInternal) {
  if (!FValue) throw EPdfInvalidValue(u"TPdfDictionaryElement");
  FKey = std::make_unique<TPdfName>(std::string(AKey));
}

TPdfDictionaryElement::~TPdfDictionaryElement() = default;

// The old value is destroyed here, so pointers to it must not be kept.
void TPdfDictionaryElement::SetValue(std::unique_ptr<TPdfObject> AValue) {
  if (AValue != FValue) FValue = std::move(AValue);
}

TPdfDictionary::TPdfDictionary(TPdfObjectMgr *AObjectMgr) : FObjectMgr(AObjectMgr) {}

TPdfDictionary::~TPdfDictionary() = default;

void TPdfDictionary::AddItem(std::string_view AKey, TPdfObject *AValue, bool AInternal) {
  // Checked before anything is removed, so a null value leaves an existing entry with this key
  // untouched.
  if (!AValue) throw EPdfInvalidValue(u"TPdfDictionaryElement");
  // A direct object given by pointer is adopted; an indirect one is held as a reference.
  if (AValue->ObjectType() != otDirectObject)
    AdoptItem(AKey, std::make_unique<TPdfVirtualObject>(AValue->ObjectNumber()), AInternal);
  else
    AdoptItem(AKey, std::unique_ptr<TPdfObject>(AValue), AInternal);
}

// Removing first keeps each key unique. A replaced entry moves to the end of the writing order and
// its old value is destroyed, so pointers taken from it become invalid. AKey must not point into
// the entry being replaced, as it is read again after the removal.
void TPdfDictionary::AdoptItem(std::string_view AKey, std::unique_ptr<TPdfObject> AValue, bool AInternal) {
  if (!AValue) throw EPdfInvalidValue(u"TPdfDictionaryElement");
  RemoveItem(AKey);
  FArray.push_back(std::make_unique<TPdfDictionaryElement>(AKey, std::move(AValue), AInternal));
}

void TPdfDictionary::AddItem(std::string_view AKey, std::string_view ANameValue) {
  AddItem(AKey, std::make_unique<TPdfName>(std::string(ANameValue)));
}

void TPdfDictionary::AddItem(std::string_view AKey, Integer AValue) {
  AddItem(AKey, std::make_unique<TPdfNumber>(AValue));
}

void TPdfDictionary::AddItemText(std::string_view AKey, std::string_view AValue) {
  AddItem(AKey, std::make_unique<TPdfText>(std::string(AValue)));
}

void TPdfDictionary::AddItemTextUTF8(std::string_view AKey, std::string_view AValue) {
  AddItem(AKey, std::make_unique<TPdfTextUTF8>(std::string(AValue)));
}

void TPdfDictionary::AddItemTextString(std::string_view AKey, StringView AValue) {
  AddItem(AKey, std::make_unique<TPdfTextString>(AValue));
}

// AdoptItem keeps keys unique, so the search can stop at the first match. A missing key is not an
// error.
void TPdfDictionary::RemoveItem(std::string_view AKey) {
  for (size_t i = 0; i < FArray.size(); ++i)
    if (FArray[i]->Key()->Value() == AKey) {
      FArray.erase(FArray.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

TPdfDictionaryElement *TPdfDictionary::ElementByName(std::string_view AKey) const {
  for (const auto &e : FArray)
    if (e->Key()->Value() == AKey) return e.get();
  return nullptr;
}

// Returns the object behind a reference, not the reference itself. The result is nullptr for a
// missing key and for a reference in a dictionary without an object manager.
TPdfObject *TPdfDictionary::ValueByName(std::string_view AKey) const {
  TPdfDictionaryElement *e = ElementByName(AKey);
  if (!e) return nullptr;
  TPdfObject *o = e->Value();
  if (o->ObjectType() == otVirtualObject) return FObjectMgr ? FObjectMgr->GetObject(o->ObjectNumber()) : nullptr;
  return o;
}

// This and the lookups below cast the resolved value with dynamic_cast, so a missing key and a
// value of another type both give nullptr.
TPdfNumber *TPdfDictionary::PdfNumberByName(std::string_view AKey) const {
  return dynamic_cast<TPdfNumber *>(ValueByName(AKey));
}
TPdfText *TPdfDictionary::PdfTextByName(std::string_view AKey) const {
  return dynamic_cast<TPdfText *>(ValueByName(AKey));
}
TPdfReal *TPdfDictionary::PdfRealByName(std::string_view AKey) const {
  return dynamic_cast<TPdfReal *>(ValueByName(AKey));
}
TPdfName *TPdfDictionary::PdfNameByName(std::string_view AKey) const {
  return dynamic_cast<TPdfName *>(ValueByName(AKey));
}
TPdfDictionary *TPdfDictionary::PdfDictionaryByName(std::string_view AKey) const {
  return dynamic_cast<TPdfDictionary *>(ValueByName(AKey));
}
TPdfArray *TPdfDictionary::PdfArrayByName(std::string_view AKey) const {
  return dynamic_cast<TPdfArray *>(ValueByName(AKey));
}
TPdfBoolean *TPdfDictionary::PdfBooleanByName(std::string_view AKey) const {
  return dynamic_cast<TPdfBoolean *>(ValueByName(AKey));
}

// A missing key, a value of another type and an empty text all give an empty string; use
// PdfTextByName to tell them apart.
std::string TPdfDictionary::PdfTextValueByName(std::string_view AKey) const {
  TPdfText *t = PdfTextByName(AKey);
  return t ? t->Value() : std::string();
}

std::string TPdfDictionary::PdfTextUTF8ValueByName(std::string_view AKey) const {
  auto *t = dynamic_cast<TPdfTextUTF8 *>(ValueByName(AKey));
  return t ? t->Value() : std::string();
}

String TPdfDictionary::PdfTextStringValueByName(std::string_view AKey) const {
  return UTF8ToString(PdfTextUTF8ValueByName(AKey));
}

std::string TPdfDictionary::TypeOf() const {
  return PdfTextValueByName("Type");
}

// Writes one "<< >>" holding this dictionary's entries and then those of Secondary, if given. Keys
// are not compared between the two, so they must not overlap. TPdfStream uses this to put the
// trailer's entries into the dictionary of a cross-reference stream.
void TPdfDictionary::DirectWriteto(TPdfWrite &W, TPdfDictionary *Secondary) {
  W.Add("<<");
  for (TPdfDictionary *d : {this, Secondary}) {
    if (!d) continue;
    for (const auto &e : d->FArray) {
      // Internal entries can be looked up in memory but do not reach the file.
      if (e->IsInternal()) continue;
      e->Key()->WriteTo(W);
      if (!e->Value()->SpaceNotNeeded()) W.Add(' ');
      e->Value()->WriteTo(W);
    }
  }
  W.Add(">>");
}

void TPdfDictionary::InternalWriteTo(TPdfWrite &W) {
  TPdfObject::InternalWriteTo(W);
  DirectWriteto(W);
}

// ---- TPdfStream

TPdfStream::TPdfStream(TPdfDocument *ADoc, bool DontAddToFXref)
    : FAttributes(std::make_unique<TPdfDictionary>()),
      FData(std::make_unique<TMemoryStream>()),
      FWriter(std::make_unique<TPdfWrite>(ADoc, FData.get())),
      FDoc(ADoc) {
  if (ADoc) FAttributes->SetObjectMgr(ADoc->Xref());
  // A stream made to be numbered at once enters the document's table, its owner, here; the
  // engine itself makes its streams apart and hands them to the table (TPdfObjectMgr::Add).
  if (ADoc && !DontAddToFXref) ADoc->Xref()->AddObject(this);
  // Reserves the entry that InternalWriteTo fills in once the final size is known. That code uses
  // the entry without a null check, so "Length" must stay in the dictionary as a number.
  FAttributes->AddItem("Length", 0);
  if (ADoc && ADoc->CompressionMethod() == cmFlateDecode) FFilter = "FlateDecode";
}

TPdfStream::~TPdfStream() = default;

// Works in a fixed order: flush, compress, set Length and Filter, write the dictionary, encrypt,
// write the data. The data is emptied at the end, so a stream can be written just once; a second
// write would produce an empty one.
void TPdfStream::InternalWriteTo(TPdfWrite &W) {
  TPdfObject::InternalWriteTo(W);
  // The last bytes may still be in the writer's own buffer and would otherwise be missing from
  // FData.
  FWriter->Save();
  TMemoryStream *data = FData.get();
  std::unique_ptr<TMemoryStream> packed;
  if (FFilter == "FlateDecode" && !FPacked) {
    // Short data is not worth compressing: 99 bytes go out as they are, 100 are deflated. In the
    // short case FFilter is cleared, so that no Filter entry claims a compression that was not
    // done. Data marked FPacked skips this step but keeps its filter.
    if (data->Size() >= 100) {
      packed = std::make_unique<TMemoryStream>();
      if (FDoc)
        FDoc->Deflate(data->Memory(), static_cast<size_t>(data->Size()), *packed, FDeflateLevel);
      else
        DeflateOnce(data->Memory(), static_cast<size_t>(data->Size()), *packed, FDeflateLevel);
      data = packed.get();
    } else {
      FFilter.clear();
    }
  }
  Int64 len = data->Size();
  // The length is that of the bytes after compression. Encryption works in place on the same
  // number of bytes, so the value still holds afterwards.
  FAttributes->PdfNumberByName("Length")->SetValue(static_cast<Integer>(len));
  if (!FFilter.empty()) FAttributes->AddItem("Filter", FFilter);
  FAttributes->DirectWriteto(W, FSecondaryAttributes);
  TPdfEncryption *enc = W.Doc() ? W.Doc()->Encryption() : nullptr;
  // Encryption has to follow compression, because a reader decrypts first and then applies the
  // filter. The buffer can be overwritten, as it is not used again after this write.
  if (len > 0 && enc && !FDoNotEncrypt) enc->EncodeBuffer(data->Memory(), data->Memory(), static_cast<size_t>(len));
  W.Add("\nstream\n");
  W.Add(reinterpret_cast<const char *>(data->Memory()), static_cast<size_t>(len));
  W.Add("\nendstream");
  FData->SetSize(0);
  FData->SetPosition(0);
}

TPdfBinary::TPdfBinary() : FStream(std::make_unique<TMemoryStream>()) {}
TPdfBinary::~TPdfBinary() = default;

void TPdfBinary::InternalWriteTo(TPdfWrite &W) {
  TPdfObject::InternalWriteTo(W);
  W.Add(reinterpret_cast<const char *>(FStream->Memory()), static_cast<size_t>(FStream->Size()));
}

// ---- TPdfWrite

TPdfWrite::TPdfWrite(TPdfDocument *Destination, TStream *DestStream)
    : fDestStream(DestStream),
      fDestStreamPosition(DestStream ? DestStream->Position() : 0),
      fCodePage(Destination ? Destination->CodePage() : 1252),
      fDoc(Destination) {}

// fDestStreamPosition counts the bytes handed to the stream, and B those still waiting in Tmp. An
// empty buffer does not touch the stream, so a writer without a destination works until it has
// something to flush.
TPdfWrite &TPdfWrite::Save() {
  if (B > 0) {
    fDestStream->WriteBuffer(Tmp, B);
    fDestStreamPosition += B;
    B = 0;
  }
  return *this;
}

// The longest value, -2147483648, takes 11 characters and a terminator, well within the 24
// reserved. B does not count the terminator, so the next write covers it.
TPdfWrite &TPdfWrite::Add(Integer Value) {
  if (Free() <= 24) Save();
  B += std::snprintf(Tmp + B, 24, "%d", Value);
  return *this;
}

TPdfWrite &TPdfWrite::AddWithSpace(Integer Value) {
  if (Free() <= 16) Save();
  B += std::snprintf(Tmp + B, 16, "%d ", Value);
  return *this;
}

// Pads with zeros to DigitCount and adds a blank: 1234 with 10 digits becomes "0000001234 ".
// Negative values are written as 0. Cross-reference entries need this fixed width.
TPdfWrite &TPdfWrite::Add(Int64 Value, int DigitCount) {
  if (Free() <= 24) Save();
  if (DigitCount > 15) DigitCount = 15;
  if (Value < 0) Value = 0;
  B += std::snprintf(Tmp + B, 24, "%0*lld ", DigitCount, static_cast<long long>(Value));
  return *this;
}

namespace {

// Value in hundredths, rounded as "%.2f" rounds the exact binary value (to the nearest, a tie to
// even), without the cost of the general formatter: every number of a page's content goes through
// here. False where Value is too large for the way taken here.
bool Hundredths(double Value, int64_t &AHundredths) {
  // The comparison is negated so that NaN is turned away as well.
  if (!(std::fabs(Value) < 2147483648.0)) return false;
  // The product and its exact error: Value * 100 is p + e exactly.
  const double p = Value * 100.0;
  // This rounding error matters for a value such as 0.015, stored slightly below its decimal form.
  // p comes out as exactly 1.5 and k as 2, but e is negative, so the result is 1, that is 0.01.
  // For 0.125, p is 12.5 and e is 0, so k stays 12. nearbyint must run in the default
  // round-to-nearest mode.
  const double e = std::fma(Value, 100.0, -p);
  const double k = std::nearbyint(p);
  // p - k is exact, and p, k and a half are whole multiples of p's unit in the last place (e is at
  // most half of it), so only where p is a tie (k its even neighbour) does e decide: past the tie
  // away from k, short of it or on it to k.
  const double d = p - k;
  double r = k;
  if (d == 0.5 && e > 0)
    r = k + 1;
  else if (d == -0.5 && e < 0)
    r = k - 1;
  AHundredths = static_cast<int64_t>(r);
  return true;
}

// Two decimals with trailing zeros dropped; non-finite values, which PDF cannot hold, are 0.
int FormatTrimmed(double Value, char *Buf, size_t Size) {
  if (!std::isfinite(Value)) Value = 0;
  // The way without snprintf. The longest result, a sign, ten digits, the point, two decimals and
  // the terminator, is 15 characters, within the 24 asked for. 12.5 gives h = 1250 and "12.5", 3
  // gives "3" and -0.07 gives "-0.07".
  if (int64_t h = 0; Size >= 24 && Hundredths(Value, h)) {
    // The digits of |h| from the last; then the sign, the whole part and what decimals are not 0.
    const bool negative = h < 0;
    uint64_t u = negative ? static_cast<uint64_t>(-h) : static_cast<uint64_t>(h);
    // Small negative values such as -0.004 also end here, so no "-0" is written.
    if (u == 0) {
      Buf[0] = '0';
      Buf[1] = 0;
      return 1;
    }
    const unsigned cents = static_cast<unsigned>(u % 100);
    u /= 100;
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    int n = 0;
    if (negative) Buf[n++] = '-';
    while (count > 0) Buf[n++] = digits[--count];
    if (cents != 0) {
      Buf[n++] = '.';
      Buf[n++] = static_cast<char>('0' + cents / 10);
      // The second decimal is left out when it is 0: 50 cents give ".5", while 5 cents give ".05".
      if (cents % 10 != 0) Buf[n++] = static_cast<char>('0' + cents % 10);
    }
    Buf[n] = 0;
    return n;
  }
  int n = std::snprintf(Buf, Size, "%.2f", Value);
  // A whole number past the 32-bit range keeps its point: as an integer token it would overflow
  // the integers of readers.
  bool huge = std::fabs(Value) >= 2147483648.0;
  // "3.00" loses three characters and becomes "3", whereas "4294967296.00" loses one and becomes
  // "4294967296.0".
  if (n >= 3 && Buf[n - 1] == '0' && Buf[n - 2] == '0')
    n -= huge ? 1 : 3;
  else if (n >= 1 && Buf[n - 1] == '0')
    n -= 1;
  Buf[n] = 0;
  if (n == 2 && Buf[0] == '-' && Buf[1] == '0') {  // "-0.00" is plain zero
    Buf[0] = '0';
    n = 1;
  }
  return n;
}

}  // namespace

TPdfWrite &TPdfWrite::Add(double Value) {
  // Long enough for the largest double in fixed notation.
  char buf[352];
  int n = FormatTrimmed(Value, buf, sizeof buf);
  return Add(buf, static_cast<size_t>(n));
}

TPdfWrite &TPdfWrite::AddWithSpace(double Value) {
  // Anything closer to zero than 0.01 becomes "0 ", which differs from Add: 0.007 is "0.01" there
  // and "0 " here.
  if (!std::isfinite(Value) || std::fabs(Value) < 0.01) return Add("0 ", 2);
  char buf[352];
  // One byte is held back for the blank, which replaces the terminator; the length is passed on,
  // so no terminator is needed.
  int n = FormatTrimmed(Value, buf, sizeof buf - 1);
  buf[n++] = ' ';
  return Add(buf, static_cast<size_t>(n));
}

// Unlike the overload above, this keeps trailing zeros: 1.5 with 3 decimals is "1.500 ". The
// largest double with 20 decimals still fits the 400 bytes.
TPdfWrite &TPdfWrite::AddWithSpace(double Value, int Decimals) {
  if (!std::isfinite(Value)) Value = 0;
  if (Decimals < 0) Decimals = 0;
  if (Decimals > 20) Decimals = 20;
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f ", Decimals, Value);
  return Add(buf, static_cast<size_t>(n));
}

TPdfWrite &TPdfWrite::Add(const char *Text, size_t Len) {
  if (Len == 0) return *this;
  if (static_cast<Int64>(Len) < Free()) {
    std::memcpy(Tmp + B, Text, Len);
    B += static_cast<int>(Len);
  } else {
    // Text too long for the free space goes straight to the stream. What is already buffered must
    // be flushed first, or the bytes would change order.
    Save();
    if (Len > 0) {
      fDestStream->WriteBuffer(Text, static_cast<Int64>(Len));
      fDestStreamPosition += static_cast<Int64>(Len);
    }
  }
  return *this;
}

TPdfWrite &TPdfWrite::AddHex(std::string_view Bin) {
  for (unsigned char c : Bin) {
    if (B >= BEnd4) Save();
    Tmp[B++] = HexChars[c >> 4];
    Tmp[B++] = HexChars[c & 15];
  }
  return *this;
}

TPdfWrite &TPdfWrite::AddHex4(Word aWordValue) {
  // One such check covers up to four bytes. The loops of AddHex, AddRGB, AddEscape, AddEscapeText
  // and AddEscapeName repeat it for each element and stay within four; a step that writes more
  // needs its own check.
  if (B >= BEnd4) Save();
  Tmp[B++] = HexChars[(aWordValue >> 12) & 15];
  Tmp[B++] = HexChars[(aWordValue >> 8) & 15];
  Tmp[B++] = HexChars[(aWordValue >> 4) & 15];
  Tmp[B++] = HexChars[aWordValue & 15];
  return *this;
}

TPdfWrite &TPdfWrite::AddColorStr(TPdfColor Color) {
  if (Color < 0) Color = SystemColor(Color & 255);
  AddWithSpace((Color & 255) / 255.0);
  AddWithSpace(((Color >> 8) & 255) / 255.0);
  AddWithSpace(((Color >> 16) & 255) / 255.0);
  return *this;
}

// Reverses the byte order of each pixel, from blue-green-red in memory to red-green-blue in the
// output. PInc is the distance between pixels, so 4 skips a fourth byte.
TPdfWrite &TPdfWrite::AddRGB(const uint8_t *P, int PInc, int Count) {
  for (int i = 0; i < Count; ++i, P += PInc) {
    if (B >= BEnd4) Save();
    Tmp[B++] = static_cast<char>(P[2]);
    Tmp[B++] = static_cast<char>(P[1]);
    Tmp[B++] = static_cast<char>(P[0]);
  }
  return *this;
}

TPdfWrite &TPdfWrite::AddIso8601(TDateTime DateTime) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(DateTime, y, mo, d, h, mi, s, ms);
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u", y, mo, d, h, mi, s);
  return Add(buf, static_cast<size_t>(n));
}

// Writes the highest byte first: 300 in two bytes is 01 2C. A value of -1 sets every byte to FF,
// which TPdfTrailer::WriteTo uses.
TPdfWrite &TPdfWrite::AddIntegerBin(Int64 value, int bytesize) {
  for (int i = bytesize - 1; i >= 0; --i) Add(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 255));
  return *this;
}

TPdfWrite &TPdfWrite::AddEscape(const char *Text, size_t TextLen) {
  for (size_t i = 0; i < TextLen; ++i) {
    if (B >= BEnd4) Save();
    unsigned char c = static_cast<unsigned char>(Text[i]);
    switch (c) {
      case 0:
        std::memcpy(Tmp + B, "\\000", 4);
        B += 4;
        break;
      case 8:
        Tmp[B++] = '\\';
        Tmp[B++] = 'b';
        break;
      case 9:
        Tmp[B++] = '\\';
        Tmp[B++] = 't';
        break;
      case 10:
        Tmp[B++] = '\\';
        Tmp[B++] = 'n';
        break;
      case 12:
        Tmp[B++] = '\\';
        Tmp[B++] = 'f';
        break;
      // A bare carriage return inside a literal string is read back as a line feed, which would
      // alter the text and spoil encrypted bytes.
      case 13:
        Tmp[B++] = '\\';
        Tmp[B++] = 'r';
        break;
      case '(':
      case ')':
      case '\\':
        Tmp[B++] = '\\';
        Tmp[B++] = static_cast<char>(c);
        break;
      default:
        Tmp[B++] = static_cast<char>(c);
    }
  }
  return *this;
}

// Encryption comes before escaping, because encrypted bytes may themselves be parentheses or
// backslashes and a reader undoes the escapes before it decrypts. The work is done on a copy, so
// the caller's text stays unchanged.
TPdfWrite &TPdfWrite::AddEscapeContent(std::string_view Text) {
  TPdfEncryption *enc = fDoc ? fDoc->Encryption() : nullptr;
  if (enc && !Text.empty()) {
    std::string tmp(Text);
    enc->EncodeBuffer(tmp.data(), tmp.data(), tmp.size());
    return AddEscape(tmp.data(), tmp.size());
  }
  return AddEscape(Text.data(), Text.size());
}

// Stops at the first zero byte and does not encrypt. Each character written is also reported to
// AFont, if given, as used.
TPdfWrite &TPdfWrite::AddEscapeText(std::string_view Text, TPdfFont *AFont) {
  for (char ch : Text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    // A no-break space goes out as the blank: the font must hold (and size) the blank.
    if (c == 160) c = ' ';
    if (AFont) AFont->AddUsedWinAnsiChar(c);
    if (B >= BEnd4) Save();
    if (c == '(' || c == ')' || c == '\\') Tmp[B++] = '\\';
    Tmp[B++] = static_cast<char>(c);
  }
  return *this;
}

// A name such as "A B" becomes "A#20B". A zero byte ends the name.
TPdfWrite &TPdfWrite::AddEscapeName(std::string_view Text) {
  for (char ch : Text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) break;
    if (B >= BEnd4) Save();
    // Only the regular characters stand for themselves; blanks, delimiters and every byte
    // outside the printable range are written as #xx.
    if (c <= 32 || c >= 127 || std::strchr("#%()/<>[]{}", c)) {
      Tmp[B++] = '#';
      Tmp[B++] = HexChars[c >> 4];
      Tmp[B++] = HexChars[c & 15];
    } else {
      Tmp[B++] = static_cast<char>(c);
    }
  }
  return *this;
}

TPdfWrite &TPdfWrite::AddUnicodeHex(const Char *PW, int WideCharCount) {
  if (!PW || WideCharCount <= 0) return *this;
  TPdfEncryption *enc = fDoc ? fDoc->Encryption() : nullptr;
  if (enc) {
    // The string must be encrypted as a whole, so its big-endian bytes are gathered first. Without
    // encryption each character can go straight out as four hex digits.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(WideCharCount) * 2);
    for (int i = 0; i < WideCharCount; ++i) {
      bytes.push_back(static_cast<char>(PW[i] >> 8));
      bytes.push_back(static_cast<char>(PW[i] & 255));
    }
    enc->EncodeBuffer(bytes.data(), bytes.data(), bytes.size());
    return AddHex(bytes);
  }
  for (int i = 0; i < WideCharCount; ++i) AddHex4(PW[i]);
  return *this;
}

TPdfWrite &TPdfWrite::AddToUnicodeHex(std::string_view Text) {
  String w = AnsiToString(Text, fCodePage);
  return AddUnicodeHex(w.data(), static_cast<int>(w.size()));
}

TPdfWrite &TPdfWrite::AddToUnicodeHexText(std::string_view Text, bool NextLine, TPdfCanvas &Canvas) {
  String w = AnsiToString(Text, fCodePage);
  return AddUnicodeHexText(w.c_str(), NextLine, Canvas);
}

// If nothing has reached the stream yet, the buffer is the whole result. Otherwise the rest is
// flushed and the stream is read back from its beginning, including anything it held before this
// writer started.
std::string TPdfWrite::ToPDFString() {
  if (fDestStreamPosition == 0 || !fDestStream) return std::string(Tmp, static_cast<size_t>(B));
  Save();
  std::string result(static_cast<size_t>(fDestStreamPosition), '\0');
  fDestStream->SetPosition(0);
  Int64 n = fDestStream->Read(result.data(), fDestStreamPosition);
  result.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return result;
}

// ---- Cross-reference table and trailer

TPdfXrefEntry::TPdfXrefEntry(TPdfObject *AValue) : FEntryType(AValue ? "n" : "f"), FValue(AValue) {
  if (AValue) FGenerationNumber = AValue->GenerationNumber();
}

TPdfXrefEntry::~TPdfXrefEntry() {
  // plain delete: an entry in use owns its indirect object.
  if (FEntryType == "n") delete FValue;
}

// Every entry takes exactly 20 bytes, for example "0000001234 00000 n \n", so that a reader can
// reach an entry by its number alone.
void TPdfXrefEntry::SaveToPdfWrite(TPdfWrite &W) {
  W.Add(FByteOffset, 10).Add(static_cast<Int64>(FGenerationNumber), 5).Add(FEntryType).Add(" \n");
}

// Entry 0 is taken here, so the first object added gets number 1 and an object's number equals its
// index in the table.
TPdfXref::TPdfXref() {
  // The head of the free list.
  FXrefEntries.AddNew(std::make_unique<TPdfXrefEntry>(nullptr))->SetGenerationNumber(65535);
}

TPdfObject *TPdfXref::GetObject(Integer ObjectID) {
  // Cast to unsigned, a negative ObjectID becomes a very large number, so one comparison covers
  // both ends of the range.
  if (static_cast<uint32_t>(ObjectID) >= static_cast<uint32_t>(FXrefEntries.Count())) return nullptr;
  return FXrefEntries[ObjectID]->Value();
}

// Takes ownership of a direct object and makes it indirect. One that is already numbered is
// refused, as a second entry would delete it twice.
void TPdfXref::AddObject(TPdfObject *AObject) {
  if (!AObject || AObject->ObjectType() != otDirectObject) throw EPdfInvalidOperation(u"AddObject");
  FXrefEntries.Add(std::make_unique<TPdfXrefEntry>(AObject));
  AObject->SetObjectNumber(FXrefEntries.Count() - 1);
}

void TPdfXref::WriteTo(TPdfWrite &W) {
  W.Add("xref\n0 ").Add(static_cast<Integer>(FXrefEntries.Count())).Add('\n');
  for (const auto &e : FXrefEntries) e->SaveToPdfWrite(W);
}

TPdfTrailer::TPdfTrailer(TPdfObjectMgr *AObjectMgr) : FAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)) {
  FAttributes->AddItem("Size", 0);
}

TPdfTrailer::~TPdfTrailer() = default;

// Ends the file in one of two forms: a plain trailer, or, after ToCrossReference, a stream that
// holds both the table and the trailer's entries. FXrefAddress must be set before either.
void TPdfTrailer::WriteTo(TPdfWrite &W) {
  if (!FCrossReference) {
    W.Add("trailer\n");
    FAttributes->DirectWriteto(W);
    W.Add("\nstartxref\n").Add(std::to_string(FXrefAddress)).Add("\n%%EOF\n");
    return;
  }
  Integer count = FXRef->ItemCount();
  // Width in bytes of the offset field. Offsets up to FXrefAddress must fit: two bytes hold up to
  // 65535 and three up to 16777215, and the limits here stay below those.
  int a = FXrefAddress < 60000 ? 2 : (FXrefAddress < 13421772 ? 3 : 4);
  int objects = FObjectStream ? FObjectStream->ObjectCount() : 0;
  // Width of the last field, which holds an index in the object stream or a generation number. 300
  // objects need two bytes.
  int b = objects < 255 ? 1 : (objects < 65535 ? 2 : 3);
  FAttributes->AddItem("W", std::make_unique<TPdfArray>(nullptr, std::initializer_list<Integer>{1, a, b}));
  TPdfWrite &X = FCrossReference->Writer();
  // Entry 0 is the free one: type 0, next free object 0, and a generation with all bits set.
  X.Add(char(0)).AddIntegerBin(0, a).AddIntegerBin(-1, b);
  for (Integer i = 1; i < count; ++i) {
    TPdfXrefEntry *e = FXRef->GetItem(i);
    // Type 2 is an object packed in the object stream: the stream's number, then the index within
    // it. With a = 2 and b = 1, index 4 in stream 9 is 02 00 09 04.
    if (e->ObjectStreamIndex() >= 0) {
      X.Add(char(2)).AddIntegerBin(FObjectStream->ObjectNumber(), a).AddIntegerBin(e->ObjectStreamIndex(), b);
    } else {
      // The cross-reference stream lists itself, but its entry receives its offset only after this
      // loop, so the address is used directly.
      Int64 offset = e->Value() == FCrossReference ? FXrefAddress : e->ByteOffset();
      X.Add(char(1)).AddIntegerBin(offset, a).AddIntegerBin(e->GenerationNumber(), b);
    }
  }
  FXRef->GetItem(FCrossReference->ObjectNumber())->SetByteOffset(FXrefAddress);
  // The entries must be complete by now, as writing the stream compresses and then empties its
  // data.
  FCrossReference->WriteValueTo(W);
  W.Add("\nstartxref\n").Add(std::to_string(FXrefAddress)).Add("\n%%EOF\n");
}

// Switches the trailer to the stream form and packs dictionaries not yet written into an object
// stream. These are serialised at once, so they must be complete before the call; later changes do
// not reach the file.
void TPdfTrailer::ToCrossReference(TPdfDocument *Doc) {
  FXRef = Doc->Xref();
  FCrossReference = Doc->Xref()->Add(std::make_unique<TPdfStream>(Doc, true));
  // The stream only borrows the trailer's dictionary, so the trailer must outlive the writing of
  // the stream.
  FCrossReference->SetSecondaryAttributes(FAttributes.get());
  FAttributes->AddItem("Type", "XRef");
  // A reader needs this stream to find the encryption data, so it cannot be encrypted itself.
  FCrossReference->SetDoNotEncrypt(true);
  // An encrypted document gets no object stream. WriteTo then counts 0 packed objects, and its
  // entries are all of type 1 after the first.
  if (Doc->Encryption()) return;
  FObjectStream = Doc->Xref()->Add(std::make_unique<TPdfObjectStream>(Doc));
  FObjectStream->SetDoNotEncrypt(true);
  for (Integer i = 1; i < FXRef->ItemCount(); ++i) {
    TPdfXrefEntry *e = FXRef->GetItem(i);
    // A positive offset means the object is already in the file.
    if (e->ByteOffset() > 0) continue;
    auto *dict = dynamic_cast<TPdfDictionary *>(e->Value());
    if (!dict) continue;
    // A positive offset makes the entry count as written by the same test as above. The number
    // itself is not written, since WriteTo looks at the object stream index first.
    e->SetByteOffset(2147483647);
    e->SetObjectStreamIndex(FObjectStream->AddObject(dict));
  }
}

// ---- Object stream

TPdfObjectStream::TPdfObjectStream(TPdfDocument *aDoc)
    : TPdfXObject(aDoc, true),
      fAddingData(std::make_unique<TMemoryStream>()),
      fAddingStream(std::make_unique<TPdfWrite>(aDoc, fAddingData.get())) {
  FAttributes->AddItem("Type", "ObjStm");
}

TPdfObjectStream::~TPdfObjectStream() = default;

// Stores the object's content without the "obj" and "endobj" lines and returns its index in the
// stream. The position is taken before writing, so it is relative to the first object.
int TPdfObjectStream::AddObject(TPdfObject *Value) {
  fObject.push_back({Value->ObjectNumber(), fAddingStream->Position()});
  Value->InternalWriteTo(*fAddingStream);
  fAddingStream->Add('\n');
  return fObjectCount++;
}

// Puts the list of number and position pairs in front of the objects. Object 5 at 0 and object 8
// at 20 give "5 0 8 20 ", and First is then 9, where the objects begin. The base class compresses
// and writes the joined data.
void TPdfObjectStream::InternalWriteTo(TPdfWrite &W) {
  FAttributes->AddItem("N", fObjectCount);
  for (const auto &o : fObject) FWriter->AddWithSpace(o.Number).AddWithSpace(static_cast<Integer>(o.Position));
  FAttributes->AddItem("First", static_cast<Integer>(FWriter->Position()));
  fAddingStream->Save();
  FWriter->Add(reinterpret_cast<const char *>(fAddingData->Memory()), static_cast<size_t>(fAddingData->Size()));
  TPdfStream::InternalWriteTo(W);
}

// ---- Unit routines

std::string _DateTimeToPdfDate(TDateTime ADate) {
  Word y, mo, d, h, mi, s, ms;
  DecodeDateTime(ADate, y, mo, d, h, mi, s, ms);
  char buf[40];
  std::snprintf(buf, sizeof buf, "D:%04u%02u%02u%02u%02u%02uZ", y, mo, d, h, mi, s);
  return buf;
}

// Reads the 14 digits after a two-character prefix, hence the minimum of 16. The prefix is not
// checked, and whatever follows the seconds, such as a time zone, is ignored.
TDateTime _PdfDateToDateTime(std::string_view AText) {
  if (AText.size() < 16) throw EConvertError("Invalid argument to date encode");
  int v[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  size_t p = 2;
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++p) {
      char c = AText[p];
      if (c < '0' || c > '9') throw EConvertError("Invalid argument to date encode");
      v[i] = v[i] * 10 + (c - '0');
    }
  }
  TDateTime result;
  if (v[3] > 23 || v[4] > 59 || v[5] > 59 ||
      !TryEncodeDateTime(static_cast<Word>(v[0]), static_cast<Word>(v[1]), static_cast<Word>(v[2]),
                         static_cast<Word>(v[3]), static_cast<Word>(v[4]), static_cast<Word>(v[5]), 0, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

// One possible lead byte is enough for true. Plain ASCII, a null pointer and any system code page
// outside the five give false.
bool _HasMultiByteString(const char *P) {
  if (!P) return false;
  Cardinal cp = SystemCodePage();
  // Only the double-byte code pages have lead bytes.
  if (cp != 932 && cp != 936 && cp != 949 && cp != 950 && cp != 1361) return false;
  for (; *P; ++P) {
    unsigned char c = static_cast<unsigned char>(*P);
    // In code page 932 the bytes 0xA1 to 0xDF are single-byte katakana, so they do not count as
    // lead bytes.
    bool lead = cp == 932 ? ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) : (c >= 0x81 && c <= 0xFE);
    if (lead) return true;
  }
  return false;
}

std::string RawUTF8ToPDFString(std::string_view Value) {
  return StringToAnsi(UTF8ToString(Value), CP_ACP);
}

std::string UInt32ToPDFString(Cardinal Value) {
  return std::to_string(Value);
}

Integer PdfWholeNumber(double AValue, bool ARound) {
  if (std::isnan(AValue)) return 0;
  double v = ARound ? std::nearbyint(AValue) : std::trunc(AValue);
  if (v <= -2147483648.0) return std::numeric_limits<Integer>::min();
  if (v >= 2147483647.0) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(v);
}

TPdfRect PdfRect(float Left, float Top, float Right, float Bottom) {
  return {Left, Top, Right, Bottom};
}

// The vertical axis points up, so the bottom is Top minus Height: a box at 10, 800 of 100 by 50
// becomes 10, 800, 110, 750.
TPdfRect PdfRect(const TPdfBox &Box) {
  return {Box.Left, Box.Top, Box.Left + Box.Width, Box.Top - Box.Height};
}

TPdfBox PdfBox(float Left, float Top, float Width, float Height) {
  return {Left, Top, Width, Height};
}

}  // namespace kdn
