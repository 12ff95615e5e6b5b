#pragma once
// Loads the text of an OpenDocument text package into an editor: paragraphs and headings (list
// items and section content as plain paragraphs), their text with font name, size, colour and
// weight from the automatic text styles, and tables with their rows, cells and cell paragraphs.
#include <memory>

#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNODT;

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
  void DoText();

  std::unique_ptr<TKDNODT> FODT;
  TKDNLogDocEditor *FDoc;
};

}  // namespace kdn
