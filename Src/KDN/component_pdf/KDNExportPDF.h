#pragma once
// The document's pages as a PDF: laid out for a PDF page device and every page written, each page
// in its own section's size and orientation. What the PDF writer component and the document
// component of the front ends call.
#include "PDF/KDNPdfPermissions.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
using TKDNPdfEncryptionPermissions = TPdfEncryptionPermissions;

struct TKDNPdfExportOptions {
  // PDF/A-1.
  bool PDFA = false;
  // 128-bit RC4 with the open password as the user password and the permissions password as the
  // owner password, when either is given.
  String OpenPassword;
  String PermissionsPassword;
  TKDNPdfEncryptionPermissions Permissions;
};

// Raises, in the engine's words, for settings no export can use (an open password alone, PDF/A
// with encryption).
void KDNCheckPdfExportOptions(const TKDNPdfExportOptions &AOptions);
// Each call writes a PDF of its own. The document is laid out again for the screen afterwards.
void KDNExportPDF(TKDNLogDocEditor *ADoc, TStream *AStream, const TKDNPdfExportOptions &AOptions);
// Through the safe-save file: AFilename is replaced only by a complete PDF.
void KDNExportPDFToFile(TKDNLogDocEditor *ADoc, const String &AFilename, const TKDNPdfExportOptions &AOptions);

}  // namespace kdn
