/*
 * Feeds picture bytes into a picture store and checks what comes out. Bytes enter by stream, by
 * file name or as a copy from another store; the store settles the type, makes the matching
 * picture class, and the tests read back sizes, names, use counts and the bytes kept. Metafiles
 * are built in memory with small byte writers, while sample images come from the test data folder.
 * Every test makes its own stores, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "TestSupport.h"
#include "foundation/KDNFramework.h"
#include "model/KDNGraphics.h"
#include "rtl/SysUtils.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

TBytes FileBytes(const std::string &AName) {
  std::string s = test::ReadFileBytes(test::DataFile("images/" + AName));
  return TBytes(s.begin(), s.end());
}

// Low byte first, written over bytes already there: the buffer must hold AAt + 4 bytes, since
// nothing grows it. The cast to unsigned makes the shift well defined for negative values.
void Put32(TBytes &B, size_t AAt, int32_t V) {
  for (int i = 0; i < 4; ++i) B[AAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i));
}
void Put16(TBytes &B, size_t AAt, int V) {
  B[AAt] = static_cast<uint8_t>(V);
  B[AAt + 1] = static_cast<uint8_t>(V >> 8);
}

// An enhanced metafile of a header record only, with a frame of 1 x 0.5 inch.
TBytes MakeEmf() {
  TBytes b(88, 0);
  Put32(b, 0, 1);
  Put32(b, 4, 88);
  // The frame counts hundredths of a millimetre from a left and top of 0, so 2540 is 25.4 mm, one
  // inch, and 1270 is half an inch.
  Put32(b, 32, 2540);
  Put32(b, 36, 1270);
  Put32(b, 40, 0x464D4520);
  return b;
}

// A placeable Windows metafile of 1 x 0.5 inch.
TBytes MakePlaceableWmf() {
  TBytes b(22 + 18, 0);
  Put32(b, 0, static_cast<int32_t>(0x9AC6CDD7u));
  Put16(b, 10, 1440);
  Put16(b, 12, 720);
  // Units per inch, which turn the box into a size: 1440 / 1440 is 1 inch wide and 720 / 1440 is
  // 0.5 inch high.
  Put16(b, 14, 1440);
  Put16(b, 22, 1);
  Put16(b, 24, 9);
  Put16(b, 26, 0x0300);
  return b;
}

TBytes MakeStandardWmf() {
  TBytes b(18, 0);
  Put16(b, 0, 1);
  Put16(b, 2, 9);
  Put16(b, 4, 0x0300);
  return b;
}

// This process's own folder: tests run side by side in processes of their own, and one removing
// a folder another still writes to made them fail at random (the random seed they shared is the
// same for processes started together).
std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("kdn_pictures_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

String U16(const std::string &AText) {
  return UTF8ToString(AText);
}

TEST(KDNPictures, TypeFromFirstBytes) {
  TBytes emfNoSignature = MakeEmf();
  // Offset 41 holds the 'E' of the signature. The record type stays 1, so this row shows that a
  // leading 1 alone does not make an EMF.
  emfNoSignature[41] = 'X';
  struct Case {
    const char *name;
    TBytes bytes;
    bool known;
    TKDNPictureType type;
    bool isBitmap;
  } cases[] = {
      {"bmp", FileBytes("bmp24.bmp"), true, aptBMP, true},
      {"jpeg", FileBytes("baseline.jpg"), true, aptJPG, true},
      {"gif89a", FileBytes("transparent.gif"), true, aptGIF, true},
      {"gif87a", TBytes{'G', 'I', 'F', '8', '7', 'a', 0, 0}, true, aptGIF, true},
      {"png", FileBytes("rgb.png"), true, aptPNG, true},
      {"emf", MakeEmf(), true, aptEMF, false},
      {"record 1 without EMF signature", emfNoSignature, false, aptUnknown, true},
      {"placeable wmf", MakePlaceableWmf(), true, aptWMF, false},
      {"standard wmf", MakeStandardWmf(), true, aptWMF, false},
      {"tiff", FileBytes("plain.tif"), false, aptUnknown, true},
      {"empty", TBytes{}, false, aptUnknown, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNPictures store;
    TBytesStream stream(c.bytes);
    std::unique_ptr<TKDNPicture> pict = store.CreateFromMagicNumber(&stream);
    ASSERT_EQ(pict != nullptr, c.known);
    // Checked for unknown bytes too: looking at the start must leave the stream where a later load
    // begins.
    EXPECT_EQ(stream.Position(), 0);
    if (!pict) continue;
    EXPECT_EQ(pict->OrigType(), c.type);
    EXPECT_EQ(pict->IsBitmap(), c.isBitmap);
    // The new picture belongs to the caller through the unique_ptr; the store does not list it.
    EXPECT_EQ(store.Count(), 0);
  }
}

TEST(KDNPictures, AddFromStreamDecodesAndNames) {
  TKDNPictures store;
  TBytesStream png(FileBytes("rgb.png"));
  TKDNPicture *p = store.AddPicture(&png);
  ASSERT_NE(p, nullptr);
  auto *bmp = dynamic_cast<TKDNPictureBMP *>(p);
  ASSERT_NE(bmp, nullptr);
  EXPECT_GT(p->Width(), 0);
  EXPECT_EQ(p->Width(), bmp->Bitmap()->PixWidth());
  EXPECT_EQ(p->OrigData()->Size(), png.Size());
  EXPECT_EQ(p->UserName(), u"Picture1.png");

  TBytesStream gif(FileBytes("transparent.gif"));
  TKDNPicture *g = store.AddPicture(&gif);
  EXPECT_EQ(g->OrigType(), aptGIF);
  EXPECT_EQ(g->UserName(), u"Picture2.gif");
  EXPECT_EQ(store.Count(), 2);

  TBytesStream junk(TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Bytes of no known type give null rather than an exception, and the refused stream leaves no
  // entry behind.
  EXPECT_EQ(store.AddPicture(&junk), nullptr);
  EXPECT_EQ(store.Count(), 2);
}

TEST(KDNPictures, MetafilesAreHeldAsMetafiles) {
  struct Case {
    const char *name;
    TBytes bytes;
    TKDNPictureType type;
  } cases[] = {{"emf", MakeEmf(), aptEMF}, {"placeable wmf", MakePlaceableWmf(), aptWMF}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNPictures store;
    TBytesStream stream(c.bytes);
    auto *meta = dynamic_cast<TKDNGraphicMetafile *>(store.AddPicture(&stream));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->OrigType(), c.type);
    EXPECT_NE(meta->Handle(), 0u);
    // 1 x 0.5 inch at 96 pixels per inch.
    EXPECT_EQ(meta->Width(), 96);
    // Both formats must reach the same pixels from different units: 1270 / 2540 * 96 = 48 for the
    // EMF and 720 / 1440 * 96 = 48 for the WMF.
    EXPECT_EQ(meta->Height(), 48);
  }
}

TEST(KDNPictures, UndecodableMetafileKeepsItsBytes) {
  TKDNPictures store;
  TBytesStream stream(TBytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'});
  // The extension given settles the type, so bytes that are no metafile still make a metafile
  // object. The failed load shows only as handle 0 and width 0.
  auto *meta = dynamic_cast<TKDNGraphicMetafile *>(store.AddPicture(&stream, u"emf"));
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->OrigData()->Size(), 14);
  EXPECT_EQ(meta->Handle(), 0u);
  EXPECT_EQ(meta->Width(), 0);
}

// A bitmap's bytes are decoded when the picture is first drawn, and measured from their header
// without decoding: bytes that do not decode give an empty bitmap instead of failing the load (of
// the size their header tells, if it is sound), and are kept to be saved as they came; a copy made
// before decoding decodes to the same picture.
TEST(KDNPictures, BitmapsDecodeWhenAskedFor) {
  const TBytes png = FileBytes("rgb.png");
  // Forty bytes of a PNG still hold its signature (8) and header chunk (25), so the truncated row
  // can tell its width of 4 but lacks complete image data. The bad GIF ends inside its header and
  // has no size to tell.
  const struct {
    const char *Name;
    const char16_t *Ext;
    TBytes Bytes;
    bool Decodes;
    Integer Width;  // measured, before and after decoding
  } cases[] = {
      {"png", u"png", png, true, 4},
      {"gif", u"gif", FileBytes("transparent.gif"), true, 4},
      {"truncated png", u"png", TBytes(png.begin(), png.begin() + 40), false, 4},
      {"not a gif", u"gif", TBytes{'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TKDNPictures store;
    TBytesStream stream(c.Bytes);
    auto *bmp = dynamic_cast<TKDNPictureBMP *>(store.AddPicture(&stream, c.Ext));
    ASSERT_NE(bmp, nullptr);
    TKDNPictures other;
    std::unique_ptr<TKDNPicture> copy = bmp->CreateSame(&other);
    copy->Assign(bmp);
    // Must come before Bitmap(), which triggers the decoding; after it, the Decoded() check would
    // prove nothing about measuring.
    EXPECT_EQ(bmp->Width(), c.Width);
    if (c.Width > 0) {
      EXPECT_FALSE(bmp->Decoded()) << "measured without decoding";
    }
    EXPECT_EQ(bmp->Bitmap()->PixWidth() > 0, c.Decodes);
    // Decoding must not change the answer: the truncated PNG has a bitmap 0 pixels wide by now and
    // still reports 4.
    EXPECT_EQ(bmp->Width(), c.Width);
    EXPECT_EQ(copy->Width(), bmp->Width());
    EXPECT_EQ(copy->Height(), bmp->Height());
    TMemoryStream saved;
    bmp->SaveToStream(&saved);
    // An assert, because memcmp below could read past the shorter buffer if the sizes differed.
    ASSERT_EQ(saved.Size(), static_cast<Int64>(c.Bytes.size()));
    EXPECT_EQ(std::memcmp(saved.Memory(), c.Bytes.data(), c.Bytes.size()), 0);
  }
}

TEST(KDNPictures, HeaderedBitmapStream) {
  TBytes body = FileBytes("bmp24.bmp");
  // Four fixed bytes, then room for the body's length, which has to exist before Put32 writes into
  // it. The header is not kept as part of the picture's original data.
  TBytes headed{1, 0, 0, 1, 0, 0, 0, 0};
  Put32(headed, 4, static_cast<int32_t>(body.size()));
  headed.insert(headed.end(), body.begin(), body.end());
  TKDNPictures store;
  TBytesStream stream(headed);
  TKDNPicture *p = store.AddPicture(&stream);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->OrigType(), aptBMP);
  EXPECT_EQ(p->OrigData()->Size(), static_cast<Int64>(body.size()));
  EXPECT_GT(p->Width(), 0);

  // A length that does not match the stream is no header.
  Put32(headed, 4, static_cast<int32_t>(body.size() + 1));
  TBytesStream wrong(headed);
  EXPECT_EQ(store.AddPicture(&wrong), nullptr);
}

TEST(KDNPictures, IdNames) {
  TKDNPictures store;
  for (int i = 0; i < 3; ++i) store.AddCanvas(u"c" + IntToStr(i), 2, 2);
  TKDNPictureBMP fresh(&store);
  EXPECT_EQ(fresh.IdName(), u"Picture4");
  EXPECT_EQ(fresh.UserName(), u"Picture4.bmp");

  // A taken id name moves on to the first free number.
  store.Items(0)->SetIdName(u"Picture4");
  store.Items(1)->SetIdName(u"Picture5");
  // Starts again from the number after the three pictures held, 4, finds Picture4 and Picture5
  // taken and settles on Picture6.
  fresh.MakeIdName();
  EXPECT_EQ(fresh.IdName(), u"Picture6");

  TKDNPictureBMP loose(nullptr);
  EXPECT_EQ(loose.IdName(), u"Picture1");
  loose.SetOrigType(aptRAW);
  EXPECT_EQ(loose.UserName(), u"Picture1");
}

TEST(KDNPictures, AddByFileName) {
  TKDNPictures store;
  String png = U16(test::DataFile("images/rgb.png").string());
  TKDNPicture *a = store.AddPicture(png);
  // The path serves as the id name, so the second call finds the first picture. The use count
  // stays 0, whereas AddIfNotHas() counts a user when it finds a match.
  EXPECT_EQ(store.AddPicture(png), a);
  EXPECT_EQ(a->IdName(), png);
  EXPECT_EQ(a->RefCount(), 0);
  EXPECT_EQ(store.Count(), 1);

  String missing = U16((TempDir() / "nothing.png").string());
  try {
    store.AddPicture(missing);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Can not find picture: " + missing);
  }
  // The file has to exist, or the call would stop at the missing-file error before it looks at the
  // type. The inner block closes the stream, so the content is written out before AddPicture()
  // runs.
  auto odd = TempDir() / "picture.xyz";
  { std::ofstream(odd) << "x"; }
  try {
    store.AddPicture(U16(odd.string()));
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Unknown picture type \".xyz\"");
  }
  std::filesystem::remove_all(odd.parent_path());
}

TEST(KDNPictures, SaveToFileWithOriginalExtension) {
  TKDNPictures store;
  TBytesStream jpg(FileBytes("baseline.jpg"));
  TKDNPicture *p = store.AddPicture(&jpg);
  auto dir = TempDir();
  p->SaveToFile(U16((dir / "out.dat").string()), true);
  // With true, the type's own extension replaces the one given, and it is "jpeg" even though the
  // source was named .jpg. With false the name is used as it stands.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
  ASSERT_TRUE(std::filesystem::exists(dir / "out.jpeg"));
  EXPECT_EQ(test::ReadFileBytes(dir / "out.jpeg"), test::ReadFileBytes(test::DataFile("images/baseline.jpg")));
  p->SaveToFile(U16((dir / "out.dat").string()), false);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.dat"));
  std::filesystem::remove_all(dir);
}

TEST(KDNPictures, CopyBetweenStoresKeepsClassAndShares) {
  TKDNPictures source, target;
  TBytesStream emf(MakeEmf());
  TBytesStream png(FileBytes("rgb.png"));
  TKDNPicture *meta = source.AddPicture(&emf);
  TKDNPicture *bmp = source.AddPicture(&png);
  TKDNGraphicBMPCanvas *canvas = source.AddCanvas(u"bar", 7, 3);
  // A new canvas has agbcuOnce, so a different value is needed to show that the copy takes this
  // setting over.
  canvas->SetUpdate(agbcuPaginate);

  struct Case {
    const char *name;
    TKDNPicture *pict;
  } cases[] = {{"metafile", meta}, {"bitmap", bmp}, {"canvas", canvas}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TKDNPicture *copy = target.AddIfNotHas(c.pict);
    ASSERT_NE(copy, c.pict);
    EXPECT_EQ(typeid(*copy), typeid(*c.pict));
    EXPECT_EQ(copy->Owner(), &target);
    EXPECT_TRUE(copy->Equal(c.pict));
    EXPECT_EQ(copy->OrigType(), c.pict->OrigType());
    EXPECT_EQ(copy->Width(), c.pict->Width());
    EXPECT_EQ(copy->Height(), c.pict->Height());
    EXPECT_EQ(copy->RefCount(), 0);
  }
  EXPECT_NE(dynamic_cast<TKDNGraphicMetafile *>(target.Items(0))->Handle(), 0u);
  EXPECT_EQ(dynamic_cast<TKDNGraphicBMPCanvas *>(target.Items(2))->Update(), agbcuPaginate);

  // Same bytes again: the stored copy, one more user.
  EXPECT_EQ(target.AddIfNotHas(bmp), target.Items(1));
  // The first add left the count at 0; finding the picture again raised it to 1.
  EXPECT_EQ(target.Items(1)->RefCount(), 1);
  EXPECT_EQ(target.Count(), 3);
}

TEST(KDNPictures, RemoveNeverFreesAPictureInUse) {
  TKDNPictures store;
  TBytesStream png(FileBytes("rgb.png"));
  TKDNPicture *p = store.AddPicture(&png)->Use();
  store.Remove(p);
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Items(0), p);
  // Giving up the last use does not take the picture out: the store still counts 1 until Remove()
  // is called again.
  p->Release();
  TKDNPictureBMP stranger(&store);
  // The stranger names this store as its owner but is not in its list, so removing it must leave
  // the listed picture alone.
  store.Remove(&stranger);
  EXPECT_EQ(store.Count(), 1);
  store.Remove(p);
  EXPECT_EQ(store.Count(), 0);
}

TEST(KDNPictures, CanvasByIdName) {
  TKDNPictures store;
  TKDNGraphicBMPCanvas *c = store.AddIfNotHas(u"code", 10, 4);
  EXPECT_EQ(c->Width(), 10);
  EXPECT_EQ(c->Height(), 4);
  EXPECT_EQ(c->Update(), agbcuOnce);
  EXPECT_EQ(c->RefCount(), 0);
  // The id name alone is matched: asking for 99 x 99 still gives the canvas made as 10 x 4, with
  // one more user.
  EXPECT_EQ(store.AddIfNotHas(u"code", 99, 99), c);
  EXPECT_EQ(c->RefCount(), 1);
  TBytesStream png(FileBytes("rgb.png"));
  store.AddPicture(&png, u"png", u"plain");
  EXPECT_EQ(store.AddPicture(&png, u"png", u"plain"), store.Items(1));
  EXPECT_EQ(store.AddPicture(&png, u"xyz", u"other"), nullptr);
  try {
    store.AddIfNotHas(u"plain", 1, 1);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Picture is not BMP Canvas");
  }
}

TEST(KDNPictures, Lookups) {
  TKDNPictures store;
  TBytesStream png(FileBytes("rgb.png"));
  TKDNPicture *a = store.AddPicture(&png, u".PNG");
  // The same stream again, with no rewind here, still yields the same bytes. A second entry is
  // made, because adding by stream without an id name does not merge equal pictures.
  TKDNPicture *b = store.AddPicture(&png, u"png");
  a->SetRId(u"rId7");
  b->SetTarget(u"media/image2.png");
  EXPECT_EQ(store.Find(u"Picture1.png"), a);
  EXPECT_EQ(store.Find(b), 1);
  EXPECT_EQ(store.FindByIdName(u"Picture2"), b);
  EXPECT_EQ(store.FindByRId(u"rId7"), a);
  EXPECT_EQ(store.FindByRId(u"rid7"), nullptr);
  EXPECT_EQ(store.FindByTarget(u"media/image2.png"), b);
  // Returns the first entry with equal bytes, here a and not b itself.
  EXPECT_EQ(store.FindEqData(b), a);
  EXPECT_EQ(
      KDNKnownImageFileFormatsFilter(),
      u"Image files(*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.png;*.tif;*.tiff)|*.bmp;*.jpg;*.jpeg;*.wmf;*.emf;*.png;*.tif;"
      u"*.tiff");
}

}  // namespace
}  // namespace kdn
