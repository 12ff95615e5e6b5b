#pragma once
// Loads the text of an OpenDocument text package into an editor: paragraphs and headings (section
// content as plain paragraphs), list items with the labels of their list styles, their text with
// font name, size, colour and weight from the automatic text styles, tables with their rows,
// cells and cell paragraphs, footnotes and endnotes at their marks, tracked insertions and
// deletions, and the first master page's page size, margins, headers and footers.
#include <memory>
#include <string>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNODT;
class TKDNSEP;
struct TKDNOdtPageLayout;
struct TKDNOdtMasterPage;

// A section of an OpenDocument text's body after its first: the paragraph that ends the section
// before it, the master page its first paragraph or table names, and the page number it starts
// at ("auto" or empty: counting on).
struct TKDNOdtSectionStart {
  TKDNLogPara *End = nullptr;
  std::string Master;
  std::string PageNumber;
};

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
  // The sections: the first with the master page the document starts with (AFirstMaster, empty:
  // the usual one) as the document's own page setup, headers and footers; each later one
  // (AStarts) with its own, held by the paragraph that ends the section before it.
  void DoSections(const std::string &AFirstMaster, const std::string &AFirstPageNumber,
                  const std::vector<TKDNOdtSectionStart> &AStarts);
  // A section's page setup: of the master page of its pages after the first (ABody), with room
  // for the headers and footers of either master page; the page count starts again at
  // APageNumber where it is a number.
  void SetUpPage(const TKDNOdtMasterPage &AFirst, const TKDNOdtMasterPage &ABody, const std::string &APageNumber,
                 TKDNSEP *ASEP);
  // What the model does not lay out of the page setup (page borders, page-number format and
  // restart), kept with the section for the saves.
  void KeepPageSetup(const TKDNOdtPageLayout &ALayout, const std::string &APageNumber, TKDNSEP *ASEP);

  std::unique_ptr<TKDNODT> FODT;
  TKDNLogDocEditor *FDoc;
};

}  // namespace kdn
