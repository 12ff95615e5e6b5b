// The identifiers of the enumerations the program-source generator writes by name: each is a
// prefix and the value's name, from the library's own name table where it has one.
#include <span>

#include "foundation/KDNDefs.h"
#include "foundation/KDNGraphicTypes.h"
#include "layout/KDNFileToCode.h"
#include "rtl/Unicode.h"

namespace kdn::ftc {

namespace {

constexpr StringView KUnderline[] = {
    u"None",         u"Single",     u"Words",           u"Double",   u"Thick",         u"Dotted",
    u"DottedHeavy",  u"Dash",       u"DashedHeavy",     u"DashLong", u"DashLongHeavy", u"DotDash",
    u"DashDotHeavy", u"DotDotDash", u"DashDotDotHeavy", u"Wave",     u"WavyHeavy",     u"WavyDouble"};
constexpr StringView KParaAlign[] = {u"Left", u"Center", u"Right", u"Justify"};
constexpr StringView KPictureType[] = {u"BMP", u"JPG", u"PNG", u"GIF", u"EMF",
                                       u"WMF", u"PIC", u"TIF", u"RAW", u"Unknown"};
constexpr StringView KTabAlign[] = {u"Clear", u"Left", u"Center", u"Right", u"Decimal", u"Num"};
constexpr StringView KTabLeader[] = {u"None", u"Dot", u"Hyphen", u"Underscore", u"Heavy", u"MiddleDot"};
constexpr StringView KWidthType[] = {u"None", u"Auto", u"Percent", u"Points"};
// The marker's identifier lacks the 't' of the other break kinds.
constexpr StringView KBreakType[] = {u"tLineBreak", u"tPageBreak", u"tColumn",
                                     u"Marker",     u"tSeparator", u"tContinuationSeparator"};
constexpr StringView KCellAlignVert[] = {u"Top", u"Center", u"Bottom", u"Both"};

struct TIdents {
  const char *Prefix;
  std::span<const StringView> Names;
};

// By TEnum.
const TIdents KIdents[] = {
    {"kdcu", KUnderline},
    {"stb", TST_BorderStr},
    {"kdpta", KParaAlign},
    {"apt", KPictureType},
    {"agcls", KDNGrCompoundLineStyleName},
    {"aglds", KDNGrLineDashStyleName},
    {"agohat", KDNGrObjHorizAlignmentTypeName},
    {"atsa", KTabAlign},
    {"atsl", KTabLeader},
    {"atwt", KWidthType},
    {"acrb", KBreakType},
    {"atcav", KCellAlignVert},
};

}  // namespace

size_t IdentCount(TEnum AEnum) {
  return KIdents[AEnum].Names.size();
}

std::string Ident(TEnum AEnum, size_t AValue) {
  const TIdents &t = KIdents[AEnum];
  if (AValue < t.Names.size()) return t.Prefix + StringToUTF8(String(t.Names[AValue]));
  // A value past the table still compiles: a cast to the enumeration of its first identifier.
  return "static_cast<decltype(" + Ident(AEnum, 0) + ")>(" + std::to_string(AValue) + ")";
}

}  // namespace kdn::ftc
