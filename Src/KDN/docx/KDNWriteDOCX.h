#pragma once
// Turns one document (an editor with its sub-documents) into a DOCX package: the schema objects
// of every part are built from the model and handed to the part manager, which writes the package.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

class TDocxManager;
class TDocxPartHolder;
enum TDocxPartKind : uint8_t;
class TXsbXMLAttributeList;
class TKDNLogDocEditor;
class TKDNLogParas;
class TKDNGraphicObj;
class TKDNLogPara;
class TKDNLogParaItem;
class TKDNTable;
class TKDNSEP;
class TKDNCHPX;
class TKDNPAPX;
class TKDNComment;
class TKDNCharRun;
class TKDNCharRunLinked;
class TKDNGraphicRotate;
class TKDNGraphicShape;
class TKDNGraphicHorizLine;
class TKDNGraphicRectangle;
class TKDNGraphicLine;
class TKDNGrTextBox;
class TKDNPicture;
class TKDNDocPropBorder;
class TStream;

namespace vml {
class TCT_ShapeStd;
}  // namespace vml

template <typename T>
class TXsbChoiceList;
class TXSBBase;
class TXSBDocBase;

namespace wml {
class TDocxDocument;
class TCT_BlockContent;
class TCT_P;
class TCT_R;
class TCT_RPr;
class TCT_PPr;
class TCT_SectPr;
class TCT_Body;
class TCT_Tbl;
class TCT_Border;
class TEG_PContent;
class TCT_Hyperlink;
using TCT_BlockContentXsbList = TXsbChoiceList<TCT_BlockContent>;
using TEG_PContentXsbList = TXsbChoiceList<TEG_PContent>;
}  // namespace wml

class TKDNWriteDOCX : public TObject {
 public:
  explicit TKDNWriteDOCX(TKDNLogDocEditor *ADoc);
  ~TKDNWriteDOCX() override;

  void SaveToStream(TStream *AStream);
  // The package is built beside the file and put in its place only when complete: a failed save
  // leaves an existing file as it was.
  void SaveToFile(const String &AFilename);

 private:
  using TBlocks = wml::TCT_BlockContentXsbList;
  using TPContents = wml::TEG_PContentXsbList;

  void DoStyles();
  void DoNumbering();
  void DoMainDocument();
  // A part of content begins: its root declares the prefixes, and the shape types its shapes use
  // are declared in it again (a reader looks a shape's type up in the shape's own part only).
  void StartPart(TXsbXMLAttributeList &ARoot, TDocxPartKind AKind);
  void DoHeadersFooters();
  void DoHeaderFooter(TKDNLogDocEditor *ADoc, int AIndex, bool AIsHeader);
  void DoNotes(bool AEndnotes);
  void DoComments();

  void DoParas(TKDNLogParas *AParas, TBlocks *ABlocks, int AFirst, int ALast);
  void DoPara(TKDNLogPara *APara, wml::TCT_P *AP);
  void DoTable(TKDNTable *ATable, wml::TCT_Tbl *ATbl);
  void DoSEP(TKDNSEP *ASEP, wml::TCT_SectPr *ASectPr);
  // AProps, a content control's w:sdtPr (and w:sdtEndPr) as read, into ASdt, a control written.
  template <typename TSdt>
  void KeptControl(const std::string &AProps, TSdt *ASdt);
  // AXml, a link element's attributes the model does not hold (an empty w:hyperlink), onto ALink.
  void KeptLink(const std::string &AXml, wml::TCT_Hyperlink *ALink);
  // The equation ARun keeps, written into AContents in the run's place while the run shows its
  // text; false (nothing written) otherwise.
  bool KeptEquation(TKDNCharRun *ARun, TPContents *AContents);
  // The phonetic guide the run at AIndex of APara begins, written into AContents in the place of
  // its base's runs while they hold the base text as read; ANext then is the run after them.
  // False (nothing written) otherwise.
  bool KeptRuby(TKDNLogPara *APara, int AIndex, TPContents *AContents, int &ANext);
  // The blocks kept after AItem (imported chunks), with the parts they relate to, into ABlocks.
  void KeptBlocksAfter(TKDNLogParaItem *AItem, wml::TCT_BlockContentXsbList *ABlocks);
  // Run properties, with the elements the model keeps as read.
  template <typename TRPr>
  void DoRPr(TKDNCHPX *ACHPX, TRPr *ARPr);
  int DoRun(TKDNLogPara *APara, int AIndex, TPContents *AContents);
  // DoRun, within the tags (smart tags, custom XML marks) from level ALevel on that the run at
  // AIndex kept, each around the runs after it that kept it too; answers the index of the next run.
  int DoWrappedRun(TKDNLogPara *APara, int AIndex, TPContents *AContents, size_t ALevel);
  void DoCharRun(TKDNCharRun *ARun, wml::TCT_R *AR);
  // A picture of the document, or (APicture nil) the picture at ALinked, outside the package.
  void DoPicture(TKDNGraphicRotate *AGraphic, TKDNPicture *APicture, wml::TCT_R *AR, bool AAnchored,
                 const String &ALinked = String());
  // A drawing the model does not hold, written again as it was read, with the parts it relates to.
  void DoKept(TKDNGraphicObj *AGraphic, wml::TCT_R *AR);
  // The drawing AGraphic was read from, with the model's picture, link and text, while the object
  // is as read; false (nothing written) otherwise. One read as a choice of alternate content is
  // written as that choice, AFallback (if any) writing the fallback into the run it is given.
  bool DoKeptRead(TKDNGraphicObj *AGraphic, wml::TCT_R *AR,
                  const std::function<void(wml::TCT_R *)> &AFallback = nullptr);
  // The objects made of the drawing AGraphic's kept group keeps, in the order they were read, while
  // all of them are as read in their paragraph; empty otherwise (each is then the model's to write).
  std::vector<TKDNGraphicObj *> KeptGroup(TKDNGraphicObj *AGraphic);
  // The names of the parts of AParas's kept drawings (and of those in their tables and text boxes).
  void KeptPartNames(TKDNLogParas *AParas, std::vector<String> &ANames);
  void DoHorizLine(TKDNGraphicHorizLine *ALine, wml::TCT_R *AR);
  void DoRectangle(TKDNGraphicRotate *ARect, wml::TCT_R *AR, bool AInline = false);
  void DoLine(TKDNGraphicLine *ALine, wml::TCT_R *AR, bool AInline);
  void DoShape(TKDNGraphicShape *AShape, wml::TCT_R *AR, bool AInline);
  // The text of ABox (nothing without one) as the shape's text box, with its insets.
  void DoVmlTextBox(TKDNGrTextBox *ABox, vml::TCT_ShapeStd *AShape);
  void DoInjectShape(TKDNGraphicShape *AShape, wml::TCT_R *AR);
  void DoCHPXRevision(TKDNCHPX *ACHPX, wml::TCT_RPr *ARPr);
  void DoComplexField(TKDNCharRunLinked *ARun, wml::TCT_R *AR, TPContents *AContents);
  // A simple field read from a field with markers, in that form while it is the field read (its
  // runs from AIndex); false when it is to be written as a simple field. ANext: the run after it.
  bool DoKeptFieldForm(TKDNLogPara *APara, int AIndex, TPContents *AContents, int &ANext);
  // Paragraph properties, or those a change of them kept (without the paragraph mark's).
  template <typename TPPr>
  void DoPAPX(TKDNPAPX *APAPX, TPPr *APPr);

  std::unique_ptr<TDocxManager> FManager;
  TKDNLogDocEditor *FDoc;
  // The text-box shape type is declared by the first text box of a part only.
  bool FShapeTypeWritten = false;
  // The ids of the model's shape types declared so far in the part being written.
  std::vector<std::string> FShapeTypeIds;
  int FShapeId = 1000;
  int FRevisionId = 0;
  int FPermissionId = 0;
  // Kept drawings are written as they were read (not in notes, whose part relates to nothing).
  bool FKeepDrawings = true;
  // The id the first footnote [0] and endnote [1] is written under: after the separators' ids.
  int32_t FFirstNoteId[2] = {1, 1};
  std::vector<TKDNComment *> FComments;
  // Parts the watermark fragments were read into; their pictures are owned by the saved parts.
  std::vector<std::unique_ptr<wml::TDocxDocument>> FFragments;
  // The kept range marks written in the paragraph being written.
  std::unordered_set<std::string> FRangeMarksWritten;
  // What KeptGroup found for each kept group, by its key.
  std::unordered_map<uint64_t, std::vector<TKDNGraphicObj *>> FKeptGroups;
  // The sections' own stories already written as parts of their own.
  std::unordered_set<const void *> FStoryHdrFtrs;
};

}  // namespace kdn
