/*
 * Converts the adjust values of shape geometry from and to text, and looks up DrawingML
 * enumeration names. The angle and coordinate types have the same fields, so one set of templates
 * serves both, and the public functions and the XsbOps tables are thin instances of it. In a
 * value, nVal decides which of the other two fields counts. The lookup goes through one registry
 * that is filled on first use and then shared.
 */
#include "schema/drawingml/xsbKDNDrawingCommon.h"

#include "xsbgen/dml_enums.h"

namespace kdn::dml {

namespace {

// The first character must be a digit or '-', so "+5" is taken as a name. "3cd4" passes that test
// but fails to parse and is a name too, as is a number too large for 32 bits. The field not chosen
// keeps its old content.
template <typename T>
void ReadAdj(std::string_view AValue, T *AResult) {
  int32_t v;
  bool number =
      !AValue.empty() && (AValue[0] == '-' || (AValue[0] >= '0' && AValue[0] <= '9')) && XmlTryStrToInt(AValue, v);
  if (number) {
    AResult->Val1 = v;
    AResult->nVal = 0;
  } else if (!AValue.empty()) {
    AResult->Val2.assign(AValue);
    AResult->nVal = 1;
  }
}

template <typename T>
void WriteAdj(const T *AValue, std::string &AText) {
  if (AValue->nVal == 0)
    AText = XmlIntToStr(AValue->Val1);
  else if (AValue->nVal == 1)
    AText = AValue->Val2;
}

// AField must point to a T, as the table holding this function promises.
template <typename T>
bool OpsRead(void *AField, std::string_view AText) {
  ReadAdj(AText, static_cast<T *>(AField));
  return !AText.empty();
}
// The result is false for an absent value, whose text is then not set.
template <typename T>
bool OpsWrite(const void *AField, std::string &AText) {
  auto *v = static_cast<const T *>(AField);
  WriteAdj(v, AText);
  return v->nVal >= 0;
}
template <typename T>
void OpsReset(void *AField) {
  *static_cast<T *>(AField) = T();
}

}  // namespace

void ReadUnionTST_AdjAngle(std::string_view AValue, PST_AdjAngle AResult) {
  ReadAdj(AValue, AResult);
}
void ReadUnionTST_AdjCoordinate(std::string_view AValue, PST_AdjCoordinate AResult) {
  ReadAdj(AValue, AResult);
}
void WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue, std::string &AText) {
  WriteAdj(AValue, AText);
}
void WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue, std::string &AText) {
  WriteAdj(AValue, AText);
}
std::string WriteUnionTST_AdjAngle(const TST_AdjAngle *AValue) {
  std::string s;
  WriteAdj(AValue, s);
  return s;
}
std::string WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate *AValue) {
  std::string s;
  WriteAdj(AValue, s);
  return s;
}

constinit const TXsbValueOps XsbOps_TST_AdjAngle = {OpsRead<TST_AdjAngle>, OpsWrite<TST_AdjAngle>,
                                                    OpsReset<TST_AdjAngle>};
constinit const TXsbValueOps XsbOps_TST_AdjCoordinate = {OpsRead<TST_AdjCoordinate>, OpsWrite<TST_AdjCoordinate>,
                                                         OpsReset<TST_AdjCoordinate>};

TXsbEnumRegistry &G_XSB_DrawingEnums() {
  static TXsbEnumRegistry *registry = [] {
    // raw new: kept for the whole run, never freed, so that no exit order matters
    auto *r = new TXsbEnumRegistry();
    for (int i = 0; i < XsbEnumCount_dml; ++i) r->AddEnum(*XsbEnums_dml[i]);
    return r;
  }();
  return *registry;
}

// The ordinal is set only when Find succeeds; a failed lookup leaves by the exception.
int DrawingStrToEnum(std::string_view AName) {
  int32_t ordinal;
  if (!G_XSB_DrawingEnums().Find(AName, ordinal)) throw Exception("Can not find enum \"" + std::string(AName) + "\"");
  return ordinal;
}

}  // namespace kdn::dml
