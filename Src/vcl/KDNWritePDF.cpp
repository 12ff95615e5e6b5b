#include "KDNWritePDF.h"

#include "PDF/KDNPdfEngine.h"
#include "formats/QuorvelCore.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNDocProps.h"
#include "foundation/KDNFramework.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

#if __has_include("PDF/KDNGDIPDF.h") && __has_include("layout/KDNPaintDoc.h")
#include "PDF/KDNGDIPDF.h"
#include "layout/KDNPaintDoc.h"
#define QUORVEL_HAVE_PDF_EXPORT 1
#endif

namespace kdn {

#ifdef QUORVEL_HAVE_PDF_EXPORT
namespace {

// Every bitmap picture of the store becomes an image of the PDF, named in the picture, where the
// PDF device finds it. A JPEG keeps its own compressed bytes; other bitmaps go in as pixels, an
// equal one stored once. Metafiles are drawn by the device itself.
void SavePictures(TPdfDocument &APdf, TKDNPictures *APictures) {
  if (!APictures) return;
  for (int i = 0; i < APictures->Count(); ++i) {
    auto *bmp = dynamic_cast<TKDNPictureBMP *>(APictures->GetItems(i));
    if (!bmp) continue;
    std::string name;
    TMemoryStream *orig = bmp->OrigData();
    if (bmp->OrigType() == aptJPG && orig && orig->Size() > 0) {
      const Int64 at = orig->Position();
      try {
        orig->SetPosition(0);
        std::unique_ptr<TPdfImage> image(TPdfImage::CreateJpegDirect(&APdf, *orig, true));
        orig->SetPosition(at);
        name = "KDNJpg" + std::to_string(i);
        APdf.AddXObject(name, image.release());
      } catch (const Exception &) {
        orig->SetPosition(at);
        name.clear();
      }
    }
    // Only a picture that is not a JPEG needs its pixels.
    if (TKDNBitmap *pixels = name.empty() ? bmp->Bitmap() : nullptr;
        pixels && pixels->PixWidth() > 0 && pixels->PixHeight() > 0)
      name = APdf.CreateOrGetImage(pixels);
    bmp->SetTempName(UTF8ToString(name));
  }
}

}  // namespace
#endif

TKDNWritePDF::TKDNWritePDF() = default;

TKDNWritePDF::TKDNWritePDF(bool APDFA, const String &AOpenPassword, const String &APermissionsPassword,
                           TKDNPdfEncryptionPermissions APermissions)
    : FPDFA(APDFA),
      FOpenPassword(AOpenPassword),
      FPermissionsPassword(APermissionsPassword),
      FPermissions(APermissions) {
  // Unusable settings (an open password alone, PDF/A with encryption) are refused now, in the
  // engine's words, rather than at the first export.
  if (!AOpenPassword.empty() || !APermissionsPassword.empty())
    TPdfDocument(false, 0, APDFA, TPdfEncryption::New(elRC4_128, AOpenPassword, APermissionsPassword, APermissions));
}

TKDNWritePDF::~TKDNWritePDF() = default;

void TKDNWritePDF::SaveToFile(const String &AFilename) {
  TKDNSafeFile file(AFilename);
  {
    TFileStream stream(file.Name(), fmCreate);
    SaveToStream(&stream);
  }
  file.Commit();
}

void TKDNWritePDF::SaveToStream([[maybe_unused]] TStream *AStream) {
  if (!FDoc) throw Exception(String(u"The PDF writer has no document"));
#ifdef QUORVEL_HAVE_PDF_EXPORT
  std::unique_ptr<TPdfEncryption> encryption;
  if (!FOpenPassword.empty() || !FPermissionsPassword.empty())
    encryption = TPdfEncryption::New(elRC4_128, FOpenPassword, FPermissionsPassword, FPermissions);
  TPdfDocument pdf(false, 0, FPDFA, std::move(encryption));
  TKDNGDIPDF gdi(pdf.Canvas());
  gdi.FPrinting = true;
  // Laid out for the PDF device now; the screen lays out again for its own device afterwards.
  struct TAfterExport {
    TKDNLogDocEditor *Doc;
    ~TAfterExport() {
      Doc->SetDirty(true);
      Doc->SetRepaint(true);
      // The image names belong to this export only.
      if (TKDNPictures *pictures = Doc->Pictures())
        for (int i = 0; i < pictures->Count(); ++i) pictures->GetItems(i)->SetTempName(String());
    }
  } after{FDoc};
  // The device measures text on a page of the PDF: the first page exists before the layout.
  TPdfPage *first = pdf.AddPage();
  pdf.Canvas()->SetPage(first);
  auto sizePage = [&](TPdfPage *APage, TKDNSEP *ASEP) {
    const Integer w = static_cast<Integer>(ASEP->GetPageWidth() + 0.5);
    const Integer h = static_cast<Integer>(ASEP->GetPageHeight() + 0.5);
    APage->SetPageWidth(w);
    APage->SetPageHeight(h);
    pdf.Canvas()->SetPage(APage);
    gdi.SetSize(w, h);
  };
  sizePage(first, FDoc->SEP());
  SavePictures(pdf, FDoc->Pictures());
  FDoc->SetDirty(true);
  const Integer count = KDNPaginateForPaint(FDoc, &gdi);
  for (Integer i = 0; i < count; ++i) {
    // Each page has the size and orientation of its own section.
    TKDNPhyPage *phy = FDoc->Pages()->GetItems(i);
    sizePage(i == 0 ? first : pdf.AddPage(), phy && phy->SEP() ? phy->SEP() : FDoc->SEP());
    KDNPaintPage(FDoc, &gdi, i);
  }
  pdf.SaveToStream(*AStream);
#else
  throw EQuorvelNotAvailable(String(u"PDF files cannot be written: this build has no PDF page device"));
#endif
}

}  // namespace kdn
