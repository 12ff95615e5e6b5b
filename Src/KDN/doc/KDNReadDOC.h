#pragma once
// Loads the text of a Word 97-2003 document into an editor: the text of every piece of the piece
// table (the main text, then the text of notes, headers and footers, comments and text boxes) as
// paragraphs, with the paragraph and character properties of a handful of property codes.
#include <memory>
#include <vector>

#include "doc/KDNDOCTypes.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TKDNLogDocEditor;
class TKDNLogPara;
class TKDNCharRun;
class TKDNDocPropBorder;
class TKdMSWordStreams;

struct TKDNTextChunk {
  int32_t CP = 0;
  uint16_t Flags = 0;
  uint32_t fc = 0;
  uint16_t prm = 0;
  uint32_t Offs = 0;  // byte offset of the piece in WordDocument
  bool Compressed = false;
  String Text;
};

class TKDNReadDOC : public TObject {
 public:
  explicit TKDNReadDOC(TKDNLogDocEditor *ADoc);
  ~TKDNReadDOC() override;
  TKDNReadDOC(const TKDNReadDOC &) = delete;
  TKDNReadDOC &operator=(const TKDNReadDOC &) = delete;

  void LoadFromFile(const String &AFilename);
  // The same from a stream holding the compound file (not owned).
  void LoadFromStream(TStream *AStream);

  // The text between two character positions; empty when no piece holds the range.
  String FindText(int32_t ACp1, int32_t ACp2) const;
  // Names of the paragraph property codes met and not applied, each once.
  const std::vector<String> &UnknownSprms() const { return FUnknownSprm; }
  const TKDNDocFIB &FIB() const { return FFIB; }
  // How many of the paragraphs made are of the main text; those of notes, headers, footers,
  // comments and text boxes follow them.
  int MainTextParas() const { return FMainTextParas; }
  const TKDNDocFonts &Fonts() const { return *FFonts; }

 private:
  struct TRange {
    uint32_t Start, End;  // byte offsets in WordDocument: [Start, End)
    uint32_t Prop;        // offset of the properties in WordDocument, 0 for none
  };
  void Load();
  void ReadFIB();
  void ReadClx();
  void ReadText();
  void ReadPlcBte(uint32_t AFc, uint32_t ALcb, bool APapx, std::vector<TRange> &ARanges);
  void BuildDoc();
  void ReadPapx(TKDNLogPara *APara, uint32_t AOffs);
  void ReadChpx(TKDNCharRun *ARun, uint32_t AOffs);
  void DoBorder(TKDNDocPropBorder *ABorder, const uint8_t *ABrc);
  void AddUnknownSprm(uint16_t ACode);

  TKDNLogDocEditor *FDoc;
  TKDNDocFIB FFIB;
  std::vector<TKDNTextChunk> FTextChunks;
  String FText;
  std::unique_ptr<TKdMSWordStreams> FStreams;
  std::unique_ptr<TKDNDocFonts> FFonts;
  std::vector<String> FUnknownSprm;
  std::vector<TRange> FChpx;
  std::vector<TRange> FPapx;
  int FMainTextParas = 0;
};

}  // namespace kdn
