#pragma once
// The program-source generator: turns the document held by an editor into C++ source that rebuilds
// it through the library's own programming interface. The source declares one function, in a
// namespace named after the unit, that clears a given editor and builds the styles, paragraphs with
// their runs and properties, tables, pictures, text boxes, headers and footers again. Pictures are
// written as byte arrays in the source, or saved as files beside it (floating pictures always).
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KDNDefs.h"
#include "rtl/Types.h"

namespace kdn {

class TStream;
class TStringList;
class TKDNLogDocEditor;
class TKDNLogParas;
class TKDNLogPara;
class TKDNCharRun;
class TKDNCharRunLinked;
class TKDNTable;
class TKDNGraphicObj;
class TKDNGraphicShape;
class TKDNPicture;
class TKDNPropList;
class TKDNCHPX;
class TKDNPAPX;
class TKDNTAPX;
class TKDNDocPropBorder;

// The variables the generated function declares, each when a statement uses it.
enum TKDNFTCVariables : uint8_t {
  aftcFootnote,
  aftcCHPX,
  aftcPAPX,
  aftcTAPX,
  aftcBookmark,
  aftcComment,
  aftcTable,
  aftcGrObj,
  aftcTxtBox,
  aftcStream
};

class TKDNFileToCode : public TObject {
 public:
  explicit TKDNFileToCode(TKDNLogDocEditor *ADoc);
  ~TKDNFileToCode() override;

  void Clear();
  // Appends the whole source to ALines, one line an entry (a constant or a long text may span
  // several lines in one entry). Picture files are saved as it goes; their errors propagate.
  void Execute(TStringList *ALines);

  const String &CodeUnitName() const { return FUnitName; }
  void SetCodeUnitName(const String &AValue) { FUnitName = AValue; }
  const String &ProcedureName() const { return FProcName; }
  void SetProcedureName(const String &AValue) { FProcName = AValue; }
  bool PicturesInCode() const { return FPictsInCode; }
  void SetPicturesInCode(bool AValue) { FPictsInCode = AValue; }
  bool Comments() const { return FComments; }
  void SetComments(bool AValue) { FComments = AValue; }
  const String &PicturesDir() const { return FPictsDir; }
  void SetPicturesDir(const String &AValue) { FPictsDir = AValue; }

  // ---- the text conventions, open for tests
  // A C++ string literal (u"...") for S, cut into pieces of 255 characters joined by a line break
  // and two spaces; quotes, backslashes, control and non-ASCII characters escaped.
  static std::string WText(const String &S);
  // A number with the given decimals and '.' whatever the locale.
  static std::string Num(double AValue, int ADecimals);
  // A colour as 0xRRGGBB (at least six upper-case hexadecimal digits).
  static std::string Color(uint32_t AValue);
  // A C++ identifier from a name: letters and digits kept, anything else '_'; empty gives "Name_".
  static std::string MakeSymbolname(const String &S);
  // The byte array of a picture: "const uint8_t Data_<symbol>[n] = {" and 32 bytes a line.
  static std::string WStream(const std::string &ASymbol, TStream *AStream);

 private:
  void W(const std::string &S);
  void WComment(const std::string &S);
  std::string Symbol(TKDNPicture *APicture);
  void DoBorder(const std::string &APrefix, const TKDNDocPropBorder *ABorder);
  void DoCHPX(const std::string &AVar, const TKDNPropList *ACHPX);
  void DoPAPX(const std::string &AVar, const TKDNPropList *APAPX);
  void DoTAPX(const std::string &AVar, const TKDNPropList *ATAPX);
  void DoPictures();
  void DoStyles();
  void DoDocument(const std::string &AContainer, TKDNLogDocEditor *ADoc);
  void DoParas(const std::string &AContainer, TKDNLogParas *AParas);
  void DoPara(const std::string &AContainer, TKDNLogPara *APara);
  void DoCharRun(const std::string &AContainer, TKDNLogPara *APara, TKDNCharRun *ACharRun);
  void DoTable(const std::string &AContainer, TKDNTable *ATable);
  void DoGraphic(TKDNGraphicObj *AGraphic);
  void DoTextBox(const std::string &AContainer, TKDNGraphicShape *AShape, bool AInline);
  std::string PictureFile(TKDNPicture *APicture);
  struct TRangeSlots {
    std::vector<TKDNCharRunLinked *> Open;  // by variable: the first marker of the range it holds
  };
  static std::string OpenRange(TRangeSlots &ASlots, TKDNCharRunLinked *AFirst, const char *ABase);
  static std::string CloseRange(TRangeSlots &ASlots, TKDNCharRunLinked *AMarker, const char *ABase);

  TKDNLogDocEditor *FDoc = nullptr;  // not owned
  TStringList *FLines = nullptr;     // not owned
  std::unique_ptr<TKDNCHPX> FCurrCHPX;
  bool FCurrSet = false;  // FCurrCHPX holds what the CHPX variable holds in this paragraph
  String FUnitName = u"FileToCodeDoc";
  String FProcName = u"FTCCreateDocument";
  bool FPictsInCode = true;
  bool FComments = true;
  String FPictsDir;
  std::array<bool, aftcStream + 1> FVars{};
  // Nesting of tables being written: depth 0 uses Table/Row/Cell, depth n Table<n+1> and so on.
  int FTableDepth = 0;
  int FTableDepthMax = 0;
  int FTextBoxDepth = 0;  // likewise TxtBox, TxtBox2 ... for text boxes in text boxes
  int FTextBoxDepthMax = 0;
  std::map<TKDNPicture *, std::string> FSymbols;
  std::map<TKDNPicture *, std::string> FPictureFiles;  // saved this run
  int FRunPictures = 0;                                // pictures held by runs, numbered as met
  int FDataPos = 0;                                    // where their byte arrays go, after the store's
  TRangeSlots FBookmarkSlots, FCommentSlots;
};

namespace ftc {
// The enumerations the generator writes by identifier.
enum TEnum : uint8_t {
  Underline,
  Border,
  ParaAlign,
  PictureType,
  CompoundLineStyle,
  LineDashStyle,
  HorizAlign,
  TabAlign,
  TabLeader,
  WidthType,
  BreakType,
  CellAlignVert
};
// The identifier of AValue of AEnum ("kdcuDouble"); a value past the names, a cast that compiles.
std::string Ident(TEnum AEnum, size_t AValue);
// How many values of AEnum have names.
size_t IdentCount(TEnum AEnum);
}  // namespace ftc

}  // namespace kdn
