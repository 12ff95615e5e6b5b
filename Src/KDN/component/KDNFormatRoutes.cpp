/*
 * Answers questions about formats from a constant table and keeps the reader, writer and sniffer
 * function pointers in arrays indexed by file type. Start-up code fills those arrays through the
 * register functions and the find functions read them back, so a lookup made before its
 * registration gives nullptr. File names are matched to a format by their lower-cased extension
 * alone.
 */
#include "KDNFormatRoutes.h"

#include "KDNFormatRoutesPriv.h"
#include "rtl/Exception.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

constexpr uint8_t kBoth = kdnVclPkg | kdnFmxPkg;

// Only the VCL deliverable carries the Word 97-2003 reader and the PDF engine.
constexpr std::array<TKDNFormat, aftTXT> kFormats = {{
    {aftDOCX, u"DOCX", {u".docx", u".dotx", u".docm", u".dotm"}, 1, kBoth, kBoth},
    {aftDOC, u"Word 97-2003", {u".doc"}, 1, kdnVclPkg, 0},
    {aftRTF, u"RTF", {u".rtf"}, 1, kBoth, kBoth},
    {aftHTML, u"HTML", {u".html", u".htm"}, 2, kBoth, kBoth},
    {aftPDF, u"PDF", {u".pdf"}, 1, 0, kdnVclPkg},
    {aftODT, u"ODT", {u".odt"}, 1, kBoth, 0},
    {aftTXT, u"plain text", {u".txt"}, 1, kBoth, kBoth},
}};

// The extra place lets the enum value itself be the index, and the empty braces leave unregistered
// routes null.
struct TRoutes {
  std::array<TKDNReadRoute, aftTXT + 1> Read{};
  std::array<TKDNWriteRoute, aftTXT + 1> Write{};
  std::array<TKDNSniffRoute, aftTXT + 1> Sniff{};
};

TRoutes &Routes() {
  static TRoutes routes;
  return routes;
}

}  // namespace

std::span<const TKDNFormat> KDNFormats() {
  return kFormats;
}

const TKDNFormat *KDNFormatOf(TKDNFileType AType) {
  // Row 0 is aftDOCX, so a table row out of enum order would answer for the wrong type.
  return AType >= aftDOCX && AType <= aftTXT ? &kFormats[AType - aftDOCX] : nullptr;
}

const TKDNFormat *KDNFormatOfFile(const String &AFilename) {
  const String ext = LowerCase(ExtractFileExt(AFilename));
  if (ext.empty()) return nullptr;
  for (const TKDNFormat &format : kFormats)
    for (const char16_t *e : format.Extensions)
      if (e && ext == e) return &format;
  return nullptr;
}

bool KDNWrittenAs(const TKDNFormat &AFormat, const String &AFilename) {
  const String ext = LowerCase(ExtractFileExt(AFilename));
  // Counts from the first extension: for DOCX, with WrittenAs 1, "a.docx" passes and "a.dotx"
  // fails, though KDNFormatOfFile finds DOCX for both.
  for (uint8_t i = 0; i < AFormat.WrittenAs; ++i)
    if (ext == AFormat.Extensions[i]) return true;
  return false;
}

void KDNRegisterReadRoute(TKDNFileType AType, TKDNReadRoute ARoute) {
  if (AType <= aftTXT) Routes().Read[AType] = ARoute;
}

void KDNRegisterWriteRoute(TKDNFileType AType, TKDNWriteRoute ARoute) {
  if (AType <= aftTXT) Routes().Write[AType] = ARoute;
}

void KDNRegisterSniffRoute(TKDNFileType AType, TKDNSniffRoute ARoute) {
  if (AType <= aftTXT) Routes().Sniff[AType] = ARoute;
}

TKDNReadRoute KDNFindReadRoute(TKDNFileType AType) {
  return AType <= aftTXT ? Routes().Read[AType] : nullptr;
}

TKDNWriteRoute KDNFindWriteRoute(TKDNFileType AType) {
  return AType <= aftTXT ? Routes().Write[AType] : nullptr;
}

TKDNSniffRoute KDNFindSniffRoute(TKDNFileType AType) {
  return AType <= aftTXT ? Routes().Sniff[AType] : nullptr;
}

void KDNNameFileIn(Exception &AError, const String &AFile) {
  String message = AError.Message();
  if (AFile.empty() || message.find(AFile) != String::npos) return;
  // Drops the full stop so that "Disk full." and "a.rtf" join as "Disk full: a.rtf".
  if (!message.empty() && message.back() == u'.') message.pop_back();
  AError.SetMessage(message + u": " + AFile);
}

void KDNStartFormats() {
  static bool started = false;
  if (started) return;
  // Set before the registrations, so a nested call returns at once.
  started = true;
  KDNRegisterRoutesDOCX();
  KDNRegisterRoutesRTF();
  KDNRegisterRoutesHTML();
  KDNRegisterRoutesODT();
  KDNRegisterRoutesTXT();
}

}  // namespace kdn
