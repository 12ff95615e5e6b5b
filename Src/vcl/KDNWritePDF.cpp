#include "vcl/KDNWritePDF.h"

#include "foundation/KDNSafeFile.h"
#include "frontend/KDNPrintCore.h"
#include "layout/KDNGDIAbstract.h"
#include "layout/KDNLogEditor.h"
#include "layout/KDNLogPhyPosition.h"
#include "model/KDNLogPara.h"
#include "model/KDNLogParas.h"
#include "rtl/Exception.h"
#include "rtl/Streams.h"
#include "vcl/KDNPreviewVcl.h"

namespace kdn {

void TKDNPrinterPDF::NewPage(TObject *ASEP) {
  FSEP = ASEP;
  if (OnNewPage) OnNewPage(this);
}

TKDNWritePDF::TKDNWritePDF() = default;

TKDNWritePDF::TKDNWritePDF(bool APDFA, const String &AOpenPassword, const String &APermissionsPassword,
                           TKDNPdfEncryptionPermissions APermissions) {
  FOptions.PDFA = APDFA;
  FOptions.OpenPassword = AOpenPassword;
  FOptions.PermissionsPassword = APermissionsPassword;
  FOptions.Permissions = APermissions;
  // Unusable settings are refused now rather than at the first export.
  KDNCheckPdfExportOptions(FOptions);
}

TKDNWritePDF::~TKDNWritePDF() = default;

void TKDNWritePDF::SaveToFile(const String &AFilename) {
  if (AFilename.empty()) throw Exception(String(u"Filename is missing"));
  TKDNSafeFile file(AFilename);
  file.Write([&](TStream *AStream) { SaveToStream(AStream); });
  file.Commit();
}

void TKDNWritePDF::SaveToStream(TStream *AStream) {
  if (!FDoc) throw Exception(String(u"The PDF writer has no document"));
  TKDNPdfExport pdf(FOptions);
  TKDNPrintVcl print(nullptr);
  print.SetDocument(FDoc);
  TKDNPrinterPDF printer;
  printer.OnNewPage = [this](TObject *ASender) { NewPage(ASender); };
  TKDNPrinter *saved = G_KDNPrinter;
  G_KDNPrinter = &printer;
  FPDF = &pdf;
  FKDNPrint = &print;
  FCurrPage = 0;
  bool areaSaved = false;
  // Whatever happens: the print area, the printer and a layout for the screen come back.
  auto restore = [&] {
    if (areaSaved) print._RestoreArea();
    FDoc->SetDirty(true);
    FDoc->SetRepaint(true);
    G_KDNPrinter->EndDoc();
    G_KDNPrinter = saved;
    FPDF = nullptr;
    FKDNPrint = nullptr;
  };
  try {
    G_KDNPrinter->BeginDoc();
    // The device measures text on a page of the PDF: the first page exists before the layout, in
    // the size of the first section (the print component places pages within that width).
    pdf.AddPage(KDNFirstSEP(FDoc));
    print._SaveArea(pdf.PageWidth(), pdf.PageHeight(), pdf.GDI());
    areaSaved = true;
    pdf.SavePictures(FDoc->Pictures());
    print.Print(pdf.GDI());
    // Laid out now: the first page takes its own section's size too.
    if (FDoc->Pages()->Count() > 0) pdf.SizePage(0, FDoc->Pages()->GetItems(0)->SEP());
    pdf.SaveToStream(AStream);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TKDNWritePDF::NewPage(TObject *) {
  if (!FPDF) return;
  ++FCurrPage;
  TKDNPhyPages *pages = FDoc->Pages();
  TKDNPhyPage *page = FCurrPage < pages->Count() ? pages->GetItems(FCurrPage) : nullptr;
  FPDF->AddPage(page && page->SEP() ? page->SEP() : FDoc->SEP());
  FKDNPrint->_NextSheet(FCurrPage, FPDF->PageWidth(), FPDF->PageHeight(), FPDF->GDI());
}

}  // namespace kdn
