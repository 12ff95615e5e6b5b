#include "KDNExportPDF.h"

#include <string>

#include "PDF/KDNGDIPDF.h"
#include "PDF/KDNPdfEngine.h"
#include "foundation/KDNFramework.h"
#include "foundation/KDNMemoryBudget.h"
#include "foundation/KDNSafeFile.h"
#include "gdi/KDNImageCodecs.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "layout/KDNPaintDoc.h"
#include "model/KDNDocProps.h"
#include "model/KDNGraphics.h"
#include "rtl/Streams.h"

namespace kdn {

namespace {

std::unique_ptr<TPdfEncryption> EncryptionOf(const TKDNPdfExportOptions &AOptions) {
  if (AOptions.OpenPassword.empty() && AOptions.PermissionsPassword.empty()) {
    // Without a password nothing is encrypted: permissions asked for would be written nowhere.
    if (!AOptions.Permissions.Empty())
      throw Exception(String(u"permissions hold only in an encrypted file: they need a permissions password"));
    return nullptr;
  }
  return TPdfEncryption::New(elRC4_128, AOptions.OpenPassword, AOptions.PermissionsPassword, AOptions.Permissions);
}

Integer Points(double AValue) {
  return static_cast<Integer>(AValue + 0.5);
}

}  // namespace

void KDNCheckPdfExportOptions(const TKDNPdfExportOptions &AOptions) {
  if (std::unique_ptr<TPdfEncryption> encryption = EncryptionOf(AOptions))
    TPdfDocument(false, 0, AOptions.PDFA, std::move(encryption));
}

TKDNPdfExport::TKDNPdfExport(const TKDNPdfExportOptions &AOptions)
    : FPDF(std::make_unique<TPdfDocument>(false, 0, AOptions.PDFA, EncryptionOf(AOptions))),
      FGDI(std::make_unique<TKDNGDIPDF>(FPDF->Canvas())) {
  FGDI->FPrinting = true;
}

// The device draws on the document's canvas: it goes first.
TKDNPdfExport::~TKDNPdfExport() {
  FGDI.reset();
  FPDF.reset();
}

TKDNGDI *TKDNPdfExport::GDI() const {
  return FGDI.get();
}

void TKDNPdfExport::AddPage(TKDNSEP *ASEP) {
  TPdfPage *page = FPDF->AddPage();
  FPages.push_back(page);
  SizePage(PageCount() - 1, ASEP);
  FPDF->Canvas()->SetPage(page);
  FGDI->SetSize(FWidth, FHeight);
}

void TKDNPdfExport::SizePage(Integer AIndex, TKDNSEP *ASEP) {
  if (AIndex < 0 || AIndex >= PageCount() || !ASEP) return;
  FWidth = Points(ASEP->GetPageWidth());
  FHeight = Points(ASEP->GetPageHeight());
  FPages[static_cast<size_t>(AIndex)]->SetPageWidth(ASEP->GetPageWidth());
  FPages[static_cast<size_t>(AIndex)]->SetPageHeight(ASEP->GetPageHeight());
}

void TKDNPdfExport::SavePictures(TKDNPictures *APictures) {
  if (!APictures) return;
  for (int i = 0; i < APictures->Count(); ++i) {
    auto *bmp = dynamic_cast<TKDNPictureBMP *>(APictures->GetItems(i));
    if (!bmp) continue;
    std::string name;
    TMemoryStream *orig = bmp->OrigData();
    const bool held = bmp->Decoded();
    if (bmp->OrigType() == aptJPG && orig && orig->Size() > 0) {
      // A JPEG goes in with its own bytes, and only when they decode: one the pictures leave out
      // (damaged, cut short, or too large to draw) is left out here too, and counted so that the
      // export says so, as a render does; a reader would show it as a broken image or not at all.
      // Whether they decode is told from their header and coded data where that is certain (the
      // PDF needs no pixel of them); else they are decoded to know.
      bool decodes = !held && KDNJpegDecodes(orig->Memory(), static_cast<size_t>(orig->Size()));
      if (!decodes) {
        TKDNBitmap *pixels = bmp->Bitmap();
        decodes = pixels && pixels->PixWidth() > 0 && pixels->PixHeight() > 0;
        if (!held) bmp->FreePixels();
      }
      if (!decodes) continue;
      const Int64 at = orig->Position();
      try {
        orig->SetPosition(0);
        std::unique_ptr<TPdfImage> image(TPdfImage::CreateJpegDirect(FPDF.get(), *orig, true));
        orig->SetPosition(at);
        name = "KDNJpg" + std::to_string(i);
        FPDF->AddXObject(name, image.release());
      } catch (const Exception &) {
        orig->SetPosition(at);
        name.clear();
      }
    }
    // Only a picture that is not a JPEG needs its pixels; decoded here, they go once written, so
    // that the document holds one decoded picture at a time (pages draw the image by its name).
    if (TKDNBitmap *pixels = name.empty() ? bmp->Bitmap() : nullptr;
        pixels && pixels->PixWidth() > 0 && pixels->PixHeight() > 0)
      name = FPDF->CreateOrGetImage(pixels);
    if (!held) bmp->FreePixels();
    if (!name.empty()) FGDI->SetImageName(bmp, name);
  }
}

void TKDNPdfExport::SaveToStream(TStream *AStream) {
  FPDF->SaveToStream(*AStream);
}

void KDNExportPDF(TKDNLogDocEditor *ADoc, TStream *AStream, const TKDNPdfExportOptions &AOptions) {
  if (!ADoc) throw Exception(String(u"The PDF writer has no document"));
  const TKDNLoadBudget budget;
  TKDNPdfExport pdf(AOptions);
  try {
    pdf.AddPage(ADoc->SEP());
    pdf.SavePictures(ADoc->Pictures());
    ADoc->SetDirty(true);
    const Integer count = KDNPaginateForPaint(ADoc, pdf.GDI());
    for (Integer i = 0; i < count; ++i) {
      TKDNPhyPage *phy = ADoc->Pages()->GetItems(i);
      TKDNSEP *sep = phy && phy->SEP() ? phy->SEP() : ADoc->SEP();
      if (i == 0) {
        pdf.SizePage(0, sep);
        pdf.GDI()->SetSize(pdf.PageWidth(), pdf.PageHeight());
      } else {
        pdf.AddPage(sep);
      }
      KDNPaintPage(ADoc, pdf.GDI(), i);
    }
    pdf.SaveToStream(AStream);
  } catch (...) {
    ADoc->SetDirty(true);
    ADoc->SetRepaint(true);
    throw;
  }
  // Laid out for the PDF device: the screen lays it out again for its own.
  ADoc->SetDirty(true);
  ADoc->SetRepaint(true);
}

void KDNExportPDFToFile(TKDNLogDocEditor *ADoc, const String &AFilename, const TKDNPdfExportOptions &AOptions) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  const TKDNLoadBudget budget(AFilename);  // names the file if the save outgrows its budget
  TKDNSafeFile file(AFilename);
  file.Write([&](TStream *AStream) { KDNExportPDF(ADoc, AStream, AOptions); });
  file.Commit();
}

}  // namespace kdn
