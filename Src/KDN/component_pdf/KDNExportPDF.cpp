#include "KDNExportPDF.h"

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNSafeFile.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn {

namespace {

std::unique_ptr<TPdfEncryption> EncryptionOf(const TKDNPdfExportOptions &AOptions) {
  if (AOptions.OpenPassword.empty() && AOptions.PermissionsPassword.empty()) return nullptr;
  return TPdfEncryption::New(elRC4_128, AOptions.OpenPassword, AOptions.PermissionsPassword, AOptions.Permissions);
}

// Every bitmap picture of the store becomes an image of the PDF, named for the device. A JPEG
// keeps its own compressed bytes; other bitmaps go in as pixels, an equal one stored once.
// Metafiles are drawn by the device itself.
void SavePictures(TPdfDocument &APdf, TKDNGDIPDF &AGdi, TKDNPictures *APictures) {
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
    if (!name.empty()) AGdi.SetImageName(bmp, name);
  }
}

}  // namespace

void KDNCheckPdfExportOptions(const TKDNPdfExportOptions &AOptions) {
  if (std::unique_ptr<TPdfEncryption> encryption = EncryptionOf(AOptions))
    TPdfDocument(false, 0, AOptions.PDFA, std::move(encryption));
}

void KDNExportPDF(TKDNLogDocEditor *ADoc, TStream *AStream, const TKDNPdfExportOptions &AOptions) {
  if (!ADoc) throw Exception(String(u"The PDF writer has no document"));
  TPdfDocument pdf(false, 0, AOptions.PDFA, EncryptionOf(AOptions));
  TKDNGDIPDF gdi(pdf.Canvas());
  gdi.FPrinting = true;
  // Laid out for the PDF device now; the screen lays out again for its own device afterwards.
  struct TRelayout {
    TKDNLogDocEditor *Doc;
    ~TRelayout() {
      Doc->SetDirty(true);
      Doc->SetRepaint(true);
    }
  } relayout{ADoc};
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
  sizePage(first, ADoc->SEP());
  SavePictures(pdf, gdi, ADoc->Pictures());
  ADoc->SetDirty(true);
  const Integer count = KDNPaginateForPaint(ADoc, &gdi);
  for (Integer i = 0; i < count; ++i) {
    // Each page has the size and orientation of its own section.
    TKDNPhyPage *phy = ADoc->Pages()->GetItems(i);
    sizePage(i == 0 ? first : pdf.AddPage(), phy && phy->SEP() ? phy->SEP() : ADoc->SEP());
    KDNPaintPage(ADoc, &gdi, i);
  }
  pdf.SaveToStream(*AStream);
}

void KDNExportPDFToFile(TKDNLogDocEditor *ADoc, const String &AFilename, const TKDNPdfExportOptions &AOptions) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  TKDNSafeFile file(AFilename);
  {
    TFileStream stream(file.Name(), fmCreate);
    KDNExportPDF(ADoc, &stream, AOptions);
  }
  file.Commit();
}

}  // namespace kdn
