#pragma once
// The per-document picture store: every picture of a document kept once, with the bytes it was
// loaded from and a decoded form for painting, shared by its users through a use count.
#include <cstdint>
#include <memory>

#include "foundation/KDNDefs.h"
#include "rtl/ObjectList.h"
#include "rtl/Streams.h"
#include "rtl/Types.h"

namespace kdn {

class TKDNBitmap;
class TKDNMetafile;
class TKDNPictures;

struct TKDNSmallRect {
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t Right = 0;
  int16_t Bottom = 0;
};

// The header in front of a placeable Windows metafile.
struct TMetafileHeader {
  uint32_t Key = 0;
  uint16_t Handle = 0;
  TKDNSmallRect Box;
  uint16_t Inch = 0;
  uint32_t Reserved = 0;
  uint16_t CheckSum = 0;
};

class TKDNPicture : public TObject {
 public:
  // Not added to AOwner; AOwner may be nullptr for a picture that belongs to its user alone.
  explicit TKDNPicture(TKDNPictures *AOwner);
  TKDNPicture(const TKDNPicture &) = delete;
  TKDNPicture &operator=(const TKDNPicture &) = delete;
  ~TKDNPicture() override;

  // Size in pixels.
  virtual Integer GetHeight() = 0;
  virtual Integer GetWidth() = 0;
  virtual void Assign(TKDNPicture *APicture);
  virtual bool IsBitmap() const { return true; }
  virtual void LoadFromFile(const String &AFilename);
  // Appends the whole of AStream (from its start) to the bytes.
  virtual void LoadFromStream(TStream *AStream);
  virtual void SaveToFile(const String &AFilename, bool AUseOriginalExt);
  virtual void SaveToStream(TStream *AStream);
  // A new, empty picture of this picture's own class, for copying it into the store AOwner.
  virtual std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const = 0;

  Integer Height() { return GetHeight(); }
  Integer Width() { return GetWidth(); }
  Integer RefCount() const { return FRefCount; }
  TKDNPictures *Owner() const { return FOwner; }
  TKDNPictureType OrigType() const { return FOrigType; }
  void SetOrigType(TKDNPictureType AValue);
  TMemoryStream *OrigData() const { return FOrigData.get(); }
  const String &IdName() const { return FIdName; }
  void SetIdName(const String &AValue) { FIdName = AValue; }
  const String &RId() const { return FRId; }
  void SetRId(const String &AValue) { FRId = AValue; }
  const String &Target() const { return FTarget; }
  void SetTarget(const String &AValue) { FTarget = AValue; }
  const String &UserName() const { return FUserName; }
  void SetUserName(const String &AValue) { FUserName = AValue; }
  const String &TempName() const { return FTempName; }
  void SetTempName(const String &AValue) { FTempName = AValue; }
  Integer TempIndex() const { return FTempIndex; }
  void SetTempIndex(Integer AValue) { FTempIndex = AValue; }
  bool Unsupported() const { return FUnsupported; }
  void SetUnsupported(bool AValue) { FUnsupported = AValue; }

  // The file extension of the type without '.', empty for types without one.
  String Ext() const;
  void MakeIdName();
  // Same bytes.
  bool Equal(TKDNPicture *APicture) const;

  TKDNPicture *_Use() {
    ++FRefCount;
    return this;
  }
  TKDNPicture *Use() { return _Use(); }
  void _Release() { --FRefCount; }
  void Release() { _Release(); }

 protected:
  Integer FRefCount = 0;
  TKDNPictures *FOwner;
  TKDNPictureType FOrigType = aptBMP;
  std::unique_ptr<TMemoryStream> FOrigData;
  String FIdName;
  String FRId;
  String FTarget;
  String FUserName;
  String FTempName;
  Integer FTempIndex = 0;
  bool FUnsupported = false;
};

class TKDNPictureBMP : public TKDNPicture {
 public:
  // The bitmap comes from the class factory.
  explicit TKDNPictureBMP(TKDNPictures *AOwner);
  ~TKDNPictureBMP() override;

  Integer GetHeight() override;
  Integer GetWidth() override;
  void Assign(TKDNPicture *APicture) override;
  void LoadFromFile(const String &AFilename) override;
  // The bytes, then the bitmap decodes them with the picture's type.
  void LoadFromStream(TStream *AStream) override;
  void SaveToStream(TStream *AStream) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNBitmap *Bitmap() const { return FBitmap.get(); }

 protected:
  std::unique_ptr<TKDNBitmap> FBitmap;
};

enum TKDNGraphicBMPCanvasUpdate : uint8_t { agbcuNever, agbcuOnce, agbcuPaginate };

// A bitmap the program draws into (barcodes, report canvases).
class TKDNGraphicBMPCanvas : public TKDNPictureBMP {
 public:
  TKDNGraphicBMPCanvas(TKDNPictures *AOwner, Integer AWidth, Integer AHeight);

  void Assign(TKDNPicture *APicture) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNGraphicBMPCanvasUpdate Update() const { return FUpdate; }
  void SetUpdate(TKDNGraphicBMPCanvasUpdate AValue) { FUpdate = AValue; }

 protected:
  TKDNGraphicBMPCanvasUpdate FUpdate = agbcuOnce;
};

// An EMF or WMF picture.
class TKDNGraphicMetafile : public TKDNPicture {
 public:
  explicit TKDNGraphicMetafile(TKDNPictures *AOwner);
  ~TKDNGraphicMetafile() override;

  // The frame size from the file's header at 96 pixels per inch; 0 when the header gives none.
  Integer GetHeight() override;
  Integer GetWidth() override;
  // The bytes, then the metafile decodes them again.
  void Assign(TKDNPicture *APicture) override;
  bool IsBitmap() const override { return false; }
  void LoadFromFile(const String &AFilename) override;
  // The bytes, then the metafile decodes them; bytes it cannot decode leave it empty.
  void LoadFromStream(TStream *AStream) override;
  std::unique_ptr<TKDNPicture> CreateSame(TKDNPictures *AOwner) const override;

  TKDNMetafile *Metafile() const { return FMetafile.get(); }
  uintptr_t Handle() const;

 protected:
  void DecodeOrigData();
  std::unique_ptr<TKDNMetafile> FMetafile;
};

// The file-dialog filter of the picture files the store reads.
String KDNKnownImageFileFormatsFilter();

class TKDNPicturesList : public TKDNObjectList<TKDNPicture> {};

class TKDNPictures : public TKDNPicturesList {
 public:
  TKDNPictures() = default;

  TKDNPicture *GetItems(int AIndex) const { return Items(AIndex); }

  // A new picture of the extension's type (not added); nullptr for an unknown extension.
  std::unique_ptr<TKDNPicture> CreateFromExt(StringView AExt);
  // A new picture of the type the first bytes show (not added); nullptr when they show none.
  std::unique_ptr<TKDNPicture> CreateFromMagicNumber(TStream *AStream);

  // The picture with that id name, else the file loaded and added. Raises for an unknown
  // extension or a missing file.
  TKDNPicture *AddPicture(const String &AFilename);
  // nullptr for an unknown extension.
  TKDNPicture *AddPicture(TStream *AStream, StringView AExt);
  TKDNPicture *AddPicture(TStream *AStream, StringView AExt, const String &AId);
  // The type from the first bytes; nullptr when they show none.
  TKDNPicture *AddPicture(TStream *AStream);
  TKDNGraphicBMPCanvas *AddCanvas(const String &AIdName, Integer AWidth, Integer AHeight);
  // For copying between documents: the stored picture with the same bytes (one more user), else
  // a copy of APicture, of its own class, added with no users.
  TKDNPicture *AddIfNotHas(TKDNPicture *APicture);
  TKDNGraphicBMPCanvas *AddIfNotHas(const String &AIdName, Integer AWidth, Integer AHeight);

  int Find(const TKDNPicture *APicture) const { return IndexOf(APicture); }
  // By user name.
  TKDNPicture *Find(StringView AName) const;
  TKDNPicture *FindByIdName(StringView AIdName) const;
  TKDNPicture *FindByRId(StringView ARId) const;
  TKDNPicture *FindByTarget(StringView ATarget) const;
  TKDNPicture *FindEqData(TKDNPicture *APicture) const;
  // Frees APicture when it is stored and has no users; otherwise does nothing.
  void Remove(TKDNPicture *APicture);

 private:
  TKDNPicture *AddNewPicture(std::unique_ptr<TKDNPicture> APicture);
};

}  // namespace kdn
