#pragma once
// Loads the text of an OpenDocument text package into an editor: paragraphs and headings (section
// content as plain paragraphs), list items with the labels of their list styles, their text with
// font name, size, colour and weight from the automatic text styles, tables with their rows,
// cells and cell paragraphs, footnotes and endnotes at their marks, tracked insertions and
// deletions, and the first master page's page size, margins, headers and footers.
#include <memory>
#include <string>

#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNODT;
class TKDNSEP;
struct TKDNOdtPageLayout;

class TKDNReadODT : public TObject {
 public:
  explicit TKDNReadODT(TKDNLogDocEditor *ADoc);
  ~TKDNReadODT() override;
  TKDNReadODT(const TKDNReadODT &) = delete;
  TKDNReadODT &operator=(const TKDNReadODT &) = delete;

  void LoadFromFile(const String &AFilename);
  // Clears the editor and fills it with the package's content. On failure the editor keeps what
  // was read so far and leaves its update state; the exception passes on.
  void LoadFromStream(TStream *AStream);

 private:
  // The document's default font and size: those of the default and the usual paragraph style.
  void DoDefaultFont();
  // The document's properties (title, subject, author, keywords, dates...) of the package's meta
  // part.
  void DoProperties();
  void DoText();
  // The page setup and the headers and footers of the master page the document starts with.
  void DoMasterPage(const std::string &AFirstParaStyle);
  // What the model does not lay out of the page setup (page borders, page-number format and
  // restart), kept with the section for the saves.
  void KeepPageSetup(const TKDNOdtPageLayout &ALayout, const std::string &AFirstParaStyle, TKDNSEP *ASEP);

  std::unique_ptr<TKDNODT> FODT;
  TKDNLogDocEditor *FDoc;
};

}  // namespace kdn
