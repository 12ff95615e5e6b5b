#pragma once
// Turns a DOCX package into the document model inside an editor: the part manager parses the
// package, then the reader walks the schema objects and fills the editor's options, style sheet,
// lists, master section and paragraph tree.
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "rtl/Types.h"
#include "xsbgen/wml_enums.h"

namespace kdn {

class TStream;
class TDocxManager;
class TKDNLogDocEditor;
class TKDNLogParas;
class TKDNLogPara;
class TKDNCHPX;
class TKDNPAPX;
class TKDNSEP;
class TKDNTable;
class TKDNHyperlink;
class TKDNSimpleField;
class TKDNCharRun;
class TKDNFootnotesList;
class TKDNNumbering;
class TKDNTAPX;
class TKDNTableCellProps;
class TKDNDocPropBorder;
class TKDNBookmark;
class TKDNComment;

template <typename T>
class TXsbList;

namespace wml {
class TCT_BlockContent;
class TEG_PContent;
class TEG_RunInnerContent;
class TCT_R;
class TCT_RPr;
class TCT_PPr;
class TCT_ParaRPr;
class TCT_SectPr;
class TCT_Tbl;
class TCT_P;
class TCT_Styles;
class TCT_FtnEdn;
class TCT_TblPrBase;
class TCT_TcPr;
class TCT_Border;

}  // namespace wml

// A colour of the built-in theme by its scheme name ("accent1", "tx1", ...); white when unknown.
uint32_t DocxSchemeColor(std::string_view AName);
// A colour with a DrawingML lightness modulation and offset (thousandths of a percent; negative
// when absent): lightness x mod + 255 x off, kept within the scale.
uint32_t DocxLumColor(uint32_t AColor, int32_t ALumMod, int32_t ALumOff);
// A model colour from a VML colour: one of the 16 names or "#" and hexadecimal digits; else 0.
uint32_t VmlColorToRGB(const String &AText);
// Points from a VML length (cm, mm, in, pc, pt; EMU without a unit); "." or "," as decimal
// separator; ADefault when there is no number.
double VmlLengthToPoints(const String &AText, double ADefault);

class TKDNReadDOCX : public TObject {
 public:
  explicit TKDNReadDOCX(TKDNLogDocEditor *ADoc);
  ~TKDNReadDOCX() override;
  TKDNReadDOCX(const TKDNReadDOCX &) = delete;
  TKDNReadDOCX &operator=(const TKDNReadDOCX &) = delete;

  void LoadFromFile(const String &AFilename);
  // A package that cannot be opened raises before the editor is touched.
  void LoadFromStream(TStream *AStream);

  void DoPAP();
  void DoCHP();
  void DoTheme();
  void DoStyles(wml::TCT_Styles *AStyles);
  void DoNumbering();
  // The list level of numbering instance ANumId, or nil.
  TKDNNumbering *FindNumbering(int ANumId, int ALevel);
  void DoTAPX(const wml::TCT_TblPrBase *ATblPr, TKDNTAPX *ATAPX);
  void DoCellProps(const wml::TCT_TcPr *ATcPr, TKDNTableCellProps *AProps);
  void DoBorder(const wml::TCT_Border *ABorder, TKDNDocPropBorder *ADest);
  void AfterRead();
  void Cleanup();
  void CleanupParas(TKDNLogParas *AParas);

  TDocxManager *Manager() const { return FManager.get(); }

  template <typename TList>
  void DoParas(TKDNLogParas *AParas, TList *ABlocks);
  void DoBlock(TKDNLogParas *AParas, wml::TCT_BlockContent *ABlock);
  void DoPara(wml::TCT_P *AP, TKDNLogPara *APara);
  template <typename TList>
  void DoPContents(TList *AContents, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  void DoPContent(wml::TEG_PContent *AItem, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  void DoCharRun(wml::TCT_R *AR, TKDNLogPara *APara, TKDNHyperlink *ALink, TKDNSimpleField *AField);
  void DoTable(wml::TCT_Tbl *ATbl, TKDNTable *ATable);
  void DoSEP(wml::TCT_SectPr *ASectPr, TKDNSEP *ASEP);
  void DoFootnotesEndnotes();
  void DoFootnotesEndnotes(const std::vector<wml::TCT_FtnEdn *> &ANotes, TKDNLogDocEditor *ANotesDoc, bool AEndnote,
                           TKDNFootnotesList *AList);
  void CheckRevision(TKDNCharRun *ARun);
  // Reads the comments part ahead of the body, so that a range start can take its comment's text.
  void DoComments();
  // A bookmark or comment range marker in a paragraph; false when AItem is none.
  bool DoMarkup(wml::TEG_PContent *AItem, TKDNLogPara *APara);
  // A picture run for a drawing's inline picture or a VML picture shape of the body; nil when
  // AContent is none or its picture is not in the store. An anchored picture becomes one of the
  // paragraph's floating pictures (and gives nil).
  TKDNCharRun *DoPicture(wml::TEG_RunInnerContent *AContent, TKDNLogPara *APara);
  bool BodyHasText(TXsbList<wml::TCT_BlockContent> *ABlocks);
  void DoHeadersFooters(wml::TCT_SectPr *ASectPr);
  void DoHeaderFooter(bool AIsHeader, const String &ARId, wml::TST_HdrFtr AType);
  void DoAppAndCore();
  void DoCHPX(const wml::TCT_RPr *ARPr, TKDNCHPX *ACHPX);
  void DoCHPX(const wml::TCT_ParaRPr *ARPr, TKDNCHPX *ACHPX);
  void DoPAPX(const wml::TCT_PPr *APPr, TKDNPAPX *APAPX);

 private:
  std::unique_ptr<TDocxManager> FManager;
  TKDNLogDocEditor *FDoc;
  TKDNLogDocEditor *FCurrDoc;
  // Complex fields being read, innermost last: true once the field's separator was met, so that
  // its result is read and its instruction is not.
  std::vector<bool> FFieldsStack;
  // The tracked change whose runs are being read; FTrackKind 0 outside one.
  struct TTrack {
    int Kind = 0;
    int32_t Id = 0;
    String Author;
    double Date = 0;
  } FTrack;
  // Comments of the comments part by id, and the bookmark and comment ranges still open by id.
  struct TCommentData {
    String Author;
    String Initials;
    double Date = 0;
    String Text;
    bool Used = false;
  };
  std::map<int32_t, TCommentData> FCommentData;
  // True while the main document's body is read: its relationship ids name the stored pictures.
  bool FReadingBody = false;
  std::map<int32_t, TKDNBookmark *> FOpenBookmarks;
  std::map<int32_t, TKDNComment *> FOpenComments;
  // Bookmarks begun between paragraphs, started in the next paragraph read.
  std::vector<std::pair<int32_t, String>> FPendingBookmarks;
};

// Reads AXml, the XML text of a styles part, into AEditor's style sheet as the styles step of a
// load does (styles with an id the sheet has are reused); the document's built-in styles.
void KDNReadXmlDefaultStyles(TKDNLogDocEditor *AEditor, const String &AXml);

}  // namespace kdn
