// The PDF document: creation of an empty file's objects, PDF/A-1, pages, fonts, saving.
#include <lcms2.h>
#include <nettle/md5.h>

#include <cstring>

#include "PDF/KDNPdfEngine.h"
#include "foundation/xsbKDNPXML.h"
#include "rtl/CodePages.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"
#include "system/KDNLateLibrary.h"
#include "system/KDNPlatformWin.h"

namespace kdn {

void PdfRandomValues(uint32_t (&AValues)[4]);

namespace {

// Widths of codes 32 to 255 in thousandths of the font size, WinAnsi order: Times regular, bold,
// italic, bold italic, then Helvetica in the same order. Taken from the metric files of the
// metric-compatible URW base-35 faces (Nimbus Roman, Nimbus Sans).
constexpr Word kStandardWidths[8][224] = {
    {250,  333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250,  278, 500, 500,  500, 500, 500,
     500,  500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667,  722, 611, 556,  722, 722, 333,
     389,  722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722,  722, 611, 333,  278, 333, 469,
     500,  333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778,  500, 500, 500,  500, 333, 389,
     278,  500, 500, 722, 500, 500, 444, 480, 200, 480, 541, 0,   500, 0,   333,  500, 444, 1000, 500, 500, 333,
     1000, 556, 333, 889, 0,   611, 0,   0,   333, 333, 444, 444, 350, 500, 1000, 333, 980, 389,  333, 722, 0,
     444,  722, 0,   333, 500, 500, 500, 500, 200, 500, 333, 760, 276, 500, 564,  0,   760, 333,  400, 564, 300,
     300,  333, 500, 453, 250, 333, 300, 310, 500, 750, 750, 750, 444, 722, 722,  722, 722, 722,  722, 889, 667,
     611,  611, 611, 611, 333, 333, 333, 333, 722, 722, 722, 722, 722, 722, 722,  564, 722, 722,  722, 722, 722,
     722,  556, 500, 444, 444, 444, 444, 444, 444, 667, 444, 444, 444, 444, 444,  278, 278, 278,  278, 500, 500,
     500,  500, 500, 500, 500, 564, 500, 500, 500, 500, 500, 500, 500, 500},
    {250,  333, 555, 500,  500, 1000, 833, 278, 333, 333, 500, 570, 250, 333,  250,  278, 500,  500,  500, 500,  500,
     500,  500, 500, 500,  500, 333,  333, 570, 570, 570, 500, 930, 722, 667,  722,  722, 667,  611,  778, 778,  389,
     500,  778, 667, 944,  722, 778,  611, 778, 722, 556, 667, 722, 722, 1000, 722,  722, 667,  333,  278, 333,  581,
     500,  333, 500, 556,  444, 556,  444, 333, 500, 556, 278, 333, 556, 278,  833,  556, 500,  556,  556, 444,  389,
     333,  556, 500, 722,  500, 500,  444, 394, 220, 394, 520, 0,   500, 0,    333,  500, 500,  1000, 500, 500,  333,
     1000, 556, 333, 1000, 0,   667,  0,   0,   333, 333, 500, 500, 350, 500,  1000, 333, 1000, 389,  333, 722,  0,
     444,  722, 0,   333,  500, 500,  500, 500, 220, 500, 333, 747, 300, 500,  570,  0,   747,  333,  400, 570,  300,
     300,  333, 556, 540,  250, 333,  300, 330, 500, 750, 750, 750, 500, 722,  722,  722, 722,  722,  722, 1000, 722,
     667,  667, 667, 667,  389, 389,  389, 389, 722, 722, 778, 778, 778, 778,  778,  570, 778,  722,  722, 722,  722,
     722,  611, 556, 500,  500, 500,  500, 500, 500, 722, 444, 444, 444, 444,  444,  278, 278,  278,  278, 500,  556,
     500,  500, 500, 500,  500, 570,  500, 556, 556, 556, 556, 500, 556, 500},
    {250, 333, 420, 500, 500, 833, 778, 214, 333, 333, 500, 675, 250, 333,  250, 278, 500, 500, 500, 500, 500, 500, 500,
     500, 500, 500, 333, 333, 675, 675, 675, 500, 920, 611, 611, 667, 722,  611, 611, 722, 722, 333, 444, 667, 556, 833,
     667, 722, 611, 722, 611, 500, 556, 722, 611, 833, 611, 556, 556, 389,  278, 389, 422, 500, 333, 500, 500, 444, 500,
     444, 278, 500, 500, 278, 278, 444, 278, 722, 500, 500, 500, 500, 389,  389, 278, 500, 444, 667, 444, 444, 389, 400,
     275, 400, 541, 0,   500, 0,   333, 500, 556, 889, 500, 500, 333, 1000, 500, 333, 944, 0,   556, 0,   0,   333, 333,
     556, 556, 350, 500, 889, 333, 980, 389, 333, 667, 0,   389, 556, 0,    389, 500, 500, 500, 500, 275, 500, 333, 760,
     276, 500, 675, 0,   760, 333, 400, 675, 300, 300, 333, 500, 523, 250,  333, 300, 310, 500, 750, 750, 750, 500, 611,
     611, 611, 611, 611, 611, 889, 667, 611, 611, 611, 611, 333, 333, 333,  333, 722, 667, 722, 722, 722, 722, 722, 675,
     722, 722, 722, 722, 722, 556, 611, 500, 500, 500, 500, 500, 500, 500,  667, 444, 444, 444, 444, 444, 278, 278, 278,
     278, 500, 500, 500, 500, 500, 500, 500, 675, 500, 500, 500, 500, 500,  444, 500, 444},
    {250,  389, 555, 500, 500, 833, 778, 278, 333, 333, 500, 570, 250, 333, 250,  278, 500,  500,  500, 500, 500,
     500,  500, 500, 500, 500, 333, 333, 570, 570, 570, 500, 832, 667, 667, 667,  722, 667,  667,  722, 778, 389,
     500,  667, 611, 889, 722, 722, 611, 722, 667, 556, 611, 722, 667, 889, 667,  611, 611,  333,  278, 333, 570,
     500,  333, 500, 500, 444, 500, 444, 333, 500, 556, 278, 278, 500, 278, 778,  556, 500,  500,  500, 389, 389,
     278,  556, 444, 667, 500, 444, 389, 348, 220, 348, 570, 0,   500, 0,   333,  500, 500,  1000, 500, 500, 333,
     1000, 556, 333, 944, 0,   611, 0,   0,   333, 333, 500, 500, 350, 500, 1000, 333, 1000, 389,  333, 722, 0,
     389,  611, 0,   389, 500, 500, 500, 500, 220, 500, 333, 747, 266, 500, 606,  0,   747,  333,  400, 570, 300,
     300,  333, 576, 500, 250, 333, 300, 300, 500, 750, 750, 750, 500, 667, 667,  667, 667,  667,  667, 944, 667,
     667,  667, 667, 667, 389, 389, 389, 389, 722, 722, 722, 722, 722, 722, 722,  570, 722,  722,  722, 722, 722,
     611,  611, 500, 500, 500, 500, 500, 500, 500, 722, 444, 444, 444, 444, 444,  278, 278,  278,  278, 500, 556,
     500,  500, 500, 500, 500, 570, 500, 556, 556, 556, 556, 444, 500, 444},
    {278,  278, 355, 556,  556, 889, 667, 191, 333, 333, 389, 584,  278, 333, 278,  278, 556,  556,  556, 556,  556,
     556,  556, 556, 556,  556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722,  722, 667,  611,  778, 722,  278,
     500,  667, 556, 833,  722, 778, 667, 778, 722, 667, 611, 722,  667, 944, 667,  667, 611,  278,  278, 278,  469,
     556,  333, 556, 556,  500, 556, 556, 278, 556, 556, 222, 222,  500, 222, 833,  556, 556,  556,  556, 333,  500,
     278,  556, 500, 722,  500, 500, 500, 334, 260, 334, 584, 0,    556, 0,   222,  556, 333,  1000, 556, 556,  333,
     1000, 667, 333, 1000, 0,   611, 0,   0,   222, 222, 333, 333,  350, 556, 1000, 333, 1000, 500,  333, 944,  0,
     500,  667, 0,   333,  556, 556, 556, 556, 260, 556, 333, 737,  370, 556, 584,  0,   737,  333,  400, 584,  333,
     333,  333, 556, 537,  278, 333, 333, 365, 556, 834, 834, 834,  611, 667, 667,  667, 667,  667,  667, 1000, 722,
     667,  667, 667, 667,  278, 278, 278, 278, 722, 722, 778, 778,  778, 778, 778,  584, 778,  722,  722, 722,  722,
     667,  667, 611, 556,  556, 556, 556, 556, 556, 889, 500, 556,  556, 556, 556,  278, 278,  278,  278, 556,  556,
     556,  556, 556, 556,  556, 584, 611, 556, 556, 556, 556, 500,  556, 500},
    {278,  333, 474, 556,  556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278,  278, 556,  556,  556, 556,  556,
     556,  556, 556, 556,  556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722,  722, 667,  611,  778, 722,  278,
     556,  722, 611, 833,  722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,  667, 611,  333,  278, 333,  584,
     556,  333, 556, 611,  556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889,  611, 611,  611,  611, 389,  556,
     333,  611, 556, 778,  556, 556, 500, 389, 280, 389, 584, 0,   556, 0,   278,  556, 500,  1000, 556, 556,  333,
     1000, 667, 333, 1000, 0,   611, 0,   0,   278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556,  333, 944,  0,
     500,  667, 0,   333,  556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584,  0,   737,  333,  400, 584,  333,
     333,  333, 611, 556,  278, 333, 333, 365, 556, 834, 834, 834, 611, 722, 722,  722, 722,  722,  722, 1000, 722,
     667,  667, 667, 667,  278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778,  584, 778,  722,  722, 722,  722,
     667,  667, 611, 556,  556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556,  278, 278,  278,  278, 611,  611,
     611,  611, 611, 611,  611, 584, 611, 611, 611, 611, 611, 556, 611, 556},
    {278,  278, 355, 556,  556, 889, 667, 191, 333, 333, 389, 584,  278, 333, 278,  278, 556,  556,  556, 556,  556,
     556,  556, 556, 556,  556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722,  722, 667,  611,  778, 722,  278,
     500,  667, 556, 833,  722, 778, 667, 778, 722, 667, 611, 722,  667, 944, 667,  667, 611,  278,  278, 278,  469,
     556,  333, 556, 556,  500, 556, 556, 278, 556, 556, 222, 222,  500, 222, 833,  556, 556,  556,  556, 333,  500,
     278,  556, 500, 722,  500, 500, 500, 334, 260, 334, 584, 0,    556, 0,   222,  556, 333,  1000, 556, 556,  333,
     1000, 667, 333, 1000, 0,   611, 0,   0,   222, 222, 333, 333,  350, 556, 1000, 333, 1000, 500,  333, 944,  0,
     500,  667, 0,   333,  556, 556, 556, 556, 260, 556, 333, 737,  370, 556, 584,  0,   737,  333,  400, 584,  333,
     333,  333, 556, 537,  278, 333, 333, 365, 556, 834, 834, 834,  611, 667, 667,  667, 667,  667,  667, 1000, 722,
     667,  667, 667, 667,  278, 278, 278, 278, 722, 722, 778, 778,  778, 778, 778,  584, 778,  722,  722, 722,  722,
     667,  667, 611, 556,  556, 556, 556, 556, 556, 889, 500, 556,  556, 556, 556,  278, 278,  278,  278, 556,  556,
     556,  556, 556, 556,  556, 584, 611, 556, 556, 556, 556, 500,  556, 500},
    {278,  333, 474, 556,  556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278,  278, 556,  556,  556, 556,  556,
     556,  556, 556, 556,  556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722,  722, 667,  611,  778, 722,  278,
     556,  722, 611, 833,  722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,  667, 611,  333,  278, 333,  584,
     556,  333, 556, 611,  556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889,  611, 611,  611,  611, 389,  556,
     333,  611, 556, 778,  556, 556, 500, 389, 280, 389, 584, 0,   556, 0,   278,  556, 500,  1000, 556, 556,  333,
     1000, 667, 333, 1000, 0,   611, 0,   0,   278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556,  333, 944,  0,
     500,  667, 0,   333,  556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584,  0,   737,  333,  400, 584,  333,
     333,  333, 611, 556,  278, 333, 333, 365, 556, 834, 834, 834, 611, 722, 722,  722, 722,  722,  722, 1000, 722,
     667,  667, 667, 667,  278, 278, 278, 278, 722, 722, 778, 778, 778, 778, 778,  584, 778,  722,  722, 722,  722,
     667,  667, 611, 556,  556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556,  278, 278,  278,  278, 611,  611,
     611,  611, 611, 611,  611, 584, 611, 611, 611, 611, 611, 556, 611, 556}};

// Four faces for each family: regular, bold, italic, bold italic. The index is family times 4 plus
// face, so bold italic of family 1 is entry 7, Helvetica-BoldOblique.
const char *const kStandardNames[12] = {"Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                                        "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                        "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
// One value per family in thousandths of the font size, shared by its four faces. Descents are
// negative because they lie below the baseline.
const Integer kStandardAscent[3] = {891, 905, 833};
const Integer kStandardDescent[3] = {-216, -212, -300};

// The setters index these tables with the enumeration value and the getters turn a position back
// into one, so the order must match the enumerations. The same holds for the viewer preferences
// and paper sizes below.
const char *const kPageLayoutNames[4] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
const char *const kPageModeNames[4] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen"};
const char *const kViewerPreferenceNames[6] = {"HideToolbar", "HideMenubar",  "HideWindowUI",
                                               "FitWindow",   "CenterWindow", "PrintScaling"};
// Width and height in whole points, upright: 595 by 842 is A4. SetDefaultPaperSize does not look
// up psUserDefined here.
const Cardinal kPaperSizes[8][2] = {{595, 842},   {419, 595},   {842, 1190}, {1190, 1683},
                                    {1683, 2382}, {2382, 3369}, {612, 792},  {612, 1008}};

// The Windows character set of a code page.
Integer CodePageToCharSet(Cardinal ACodePage) {
  switch (ACodePage) {
    case 932:
      return 128;
    case 949:
      return 129;
    case 1361:
      return 130;
    case 936:
      return 134;
    case 950:
      return 136;
    case 1253:
      return 161;
    case 1254:
      return 162;
    case 1258:
      return 163;
    case 1255:
      return 177;
    case 1256:
      return 178;
    case 1257:
      return 186;
    case 1251:
      return 204;
    case 874:
      return 222;
    case 1250:
      return 238;
    case 42:
      return 2;
    default:
      return 0;
  }
}

// lcms2 is loaded when the first PDF/A file is written: no other work needs it.
struct TLcms {
  decltype(&cmsBuildGamma) BuildGamma;
  decltype(&cmsCreateRGBProfile) CreateRGBProfile;
  decltype(&cmsFreeToneCurve) FreeToneCurve;
  decltype(&cmsSetProfileVersion) SetProfileVersion;
  decltype(&cmsSetDeviceClass) SetDeviceClass;
  decltype(&cmsMLUalloc) MLUalloc;
  decltype(&cmsMLUsetASCII) MLUsetASCII;
  decltype(&cmsWriteTag) WriteTag;
  decltype(&cmsMLUfree) MLUfree;
  decltype(&cmsSaveProfileToMem) SaveProfileToMem;
  decltype(&cmsCloseProfile) CloseProfile;
};

const TLcms &Lcms() {
  static TKDNLateLibrary library("lcms2", {"liblcms2.so.2"});
  // A local static is set up once, on the first call, also when several threads arrive together.
  // The library object is static too, so it lives as long as the pointers into it.
  static const TLcms api = [] {
    TLcms a;
    library.Find(a.BuildGamma, "cmsBuildGamma");
    library.Find(a.CreateRGBProfile, "cmsCreateRGBProfile");
    library.Find(a.FreeToneCurve, "cmsFreeToneCurve");
    library.Find(a.SetProfileVersion, "cmsSetProfileVersion");
    library.Find(a.SetDeviceClass, "cmsSetDeviceClass");
    library.Find(a.MLUalloc, "cmsMLUalloc");
    library.Find(a.MLUsetASCII, "cmsMLUsetASCII");
    library.Find(a.WriteTag, "cmsWriteTag");
    library.Find(a.MLUfree, "cmsMLUfree");
    library.Find(a.SaveProfileToMem, "cmsSaveProfileToMem");
    library.Find(a.CloseProfile, "cmsCloseProfile");
    return a;
  }();
  return api;
}

// An sRGB display profile, ICC version 2, built once: the sRGB primaries and white point with one
// gamma curve of 563/256 per channel, which keeps it near half a kilobyte.
const std::string &SRGBProfile() {
  static const std::string profile = [] {
    const TLcms &lcms = Lcms();
    std::string bytes;
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *gamma = lcms.BuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = lcms.CreateRGBProfile(&white, &primaries, curves);
    // The three channels share one curve, so it is freed once. The profile keeps its own copy.
    lcms.FreeToneCurve(gamma);
    if (!h) return bytes;
    // lcms2 creates version 4 profiles by default. The version has to be set before the text tags
    // are written, because lcms2 picks their storage format by it.
    lcms.SetProfileVersion(h, 2.1);
    lcms.SetDeviceClass(h, cmsSigDisplayClass);
    cmsMLU *text = lcms.MLUalloc(nullptr, 1);
    lcms.MLUsetASCII(text, "en", "US", "sRGB");
    lcms.WriteTag(h, cmsSigProfileDescriptionTag, text);
    // The text object can be filled anew, since cmsWriteTag stored a duplicate of it for the
    // description.
    lcms.MLUsetASCII(text, "en", "US", "No copyright, use freely");
    lcms.WriteTag(h, cmsSigCopyrightTag, text);
    lcms.MLUfree(text);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, yields the size, and the second fills the buffer. A
    // failure in either leaves an empty string, and that result is kept for later calls as well.
    if (lcms.SaveProfileToMem(h, nullptr, &size) && size > 0) {
      bytes.resize(size);
      if (!lcms.SaveProfileToMem(h, bytes.data(), &size)) bytes.clear();
    }
    lcms.CloseProfile(h);
    return bytes;
  }();
  return profile;
}

}  // namespace

// ---- Fonts

void TPdfDictionaryWrapper::SetData(TPdfDictionary *AValue) {
  // Marking the dictionary to be saved at the end keeps SaveToStreamDirectPageFlush from writing
  // it early, so entries changed through the wrapper later still reach the file.
  FData = AValue;
  if (FData) FData->SetSaveAtTheEnd(true);
}

// The font dictionary belongs to the cross-reference list; the font object just points to it.
// FreeDoc therefore clears the fonts before it frees that list.
TPdfFont::TPdfFont(TPdfXref *AXref, std::string AName) : fName(std::move(AName)) {
  FData = AXref->Add(std::make_unique<TPdfDictionary>(AXref));
}

// Base fonts report no width. The text measuring in TPdfPage gives characters of width 0 no
// character space either.
Integer TPdfFont::GetAnsiCharWidth(std::string_view, int) const {
  return 0;
}

Integer TPdfFontWinAnsi::GetAnsiCharWidth(std::string_view AText, int APos) const {
  // APos counts from 1, as in the measuring loops of TPdfPage. A position outside the text has
  // width 0 instead of reading past the end.
  if (APos < 1 || APos > static_cast<int>(AText.size())) return 0;
  auto c = static_cast<unsigned char>(AText[static_cast<size_t>(APos - 1)]);
  // The table starts at code 32, so the letter A, code 65, is entry 33. Control codes and fonts
  // without a table use the default width.
  if (!fWinAnsiWidth.empty() && c >= 32) return fWinAnsiWidth[c - 32];
  return fDefaultWidth;
}

TPdfFontType1::TPdfFontType1(TPdfXref *AXref, int AFamily, TPdfFontStyles AStyle) : TPdfFontWinAnsi(AXref, "") {
  // An unknown family falls back to 1, Helvetica. GetStandardFont applies the same rule, so the
  // name it searches for is the name set here.
  if (AFamily < 0 || AFamily > 2) AFamily = 1;
  int face = (AStyle.Contains(pfsBold) ? 1 : 0) + (AStyle.Contains(pfsItalic) ? 2 : 0);
  fName = kStandardNames[AFamily * 4 + face];
  fAscent = kStandardAscent[AFamily];
  fDescent = kStandardDescent[AFamily];
  // In thousandths of the font size. Courier, family 2, has no width table because all its
  // characters are this wide.
  fDefaultWidth = 600;
  if (AFamily < 2) {
    fWinAnsiWidth.assign(kStandardWidths[AFamily * 4 + face], kStandardWidths[AFamily * 4 + face] + 224);
    // A no-break space is shown as a blank (and is the blank in this encoding): it is as wide.
    fWinAnsiWidth[160 - 32] = fWinAnsiWidth[0];
  }
  FData->AddItem("Type", "Font");
  FData->AddItem("Subtype", "Type1");
  FData->AddItem("BaseFont", fName);
  FData->AddItem("Encoding", "WinAnsiEncoding");
}

TPdfFont *TPdfDocument::RegisterFont(std::unique_ptr<TPdfFont> AFont) {
  std::string name = "F";
  // Numbers start at 1: the count is taken before the font joins the list, so the first font is
  // F1. The name serves as the key in the page's Font resources and as the operand of Tf, so it
  // must not change after registration.
  name += std::to_string(FFontList.Count() + 1);
  AFont->SetShortCut(std::move(name));
  TPdfFont *f = FFontList.AddNew(std::move(AFont));
  f->Data()->AddItem("Name", f->ShortCut());
  return f;
}

TPdfFont *TPdfDocument::GetStandardFont(int AFamily, TPdfFontStyles AStyle) {
  if (AFamily < 0 || AFamily > 2) AFamily = 1;
  int face = (AStyle.Contains(pfsBold) ? 1 : 0) + (AStyle.Contains(pfsItalic) ? 2 : 0);
  const char *name = kStandardNames[AFamily * 4 + face];
  // Reuses a font that is already registered, so asking twice for Helvetica-Bold gives the same
  // object. Index 0 marks fonts that are not TrueType, which keeps an installed font of the same
  // name from being taken.
  for (const auto &f : FFontList)
    if (f->TrueTypeFontsIndex() == 0 && f->Name() == name) return f.get();
  return RegisterFont(std::make_unique<TPdfFontType1>(FXref.get(), AFamily, AStyle));
}

// ---- TPdfInfo

String TPdfInfo::Get(std::string_view AKey) const {
  return FData ? FData->PdfTextStringValueByName(AKey) : String();
}

void TPdfInfo::Set(std::string_view AKey, const String &AValue) {
  if (FData) FData->AddItemTextString(AKey, AValue);
}

TDateTime TPdfInfo::GetDate(std::string_view AKey) const {
  if (!FData) return 0;
  TPdfText *t = FData->PdfTextByName(AKey);
  if (!t) return 0;
  // A date that cannot be parsed is treated like a missing one and gives 0, so reading the
  // properties does not throw for it.
  try {
    return _PdfDateToDateTime(t->Value());
  } catch (const Exception &) {
    return 0;
  }
}

void TPdfInfo::SetCreationDate(TDateTime v) {
  if (FData) FData->AddItemText("CreationDate", _DateTimeToPdfDate(v));
}

void TPdfInfo::SetModDate(TDateTime v) {
  if (FData) FData->AddItemText("ModDate", _DateTimeToPdfDate(v));
}

// ---- TPdfCatalog

namespace {

// Sets a name in place when the key holds one already, else appends it.
void SetNameInPlace(TPdfDictionary *D, std::string_view AKey, const char *AName) {
  TPdfDictionaryElement *e = D->ElementByName(AKey);
  if (e && dynamic_cast<TPdfName *>(e->Value()))
    static_cast<TPdfName *>(e->Value())->SetValue(AName);
  else
    D->AddItem(AKey, AName);
}

// The array length is deduced from the table, so a longer table needs no change here. A missing
// dictionary, a missing key and an unknown name all give -1, which the getters turn into their
// default.
template <size_t N>
int NameIndex(TPdfDictionary *D, std::string_view AKey, const char *const (&ANames)[N]) {
  TPdfName *n = D ? D->PdfNameByName(AKey) : nullptr;
  if (!n) return -1;
  for (size_t i = 0; i < N; ++i)
    if (n->Value() == ANames[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

TPdfPageLayout TPdfCatalog::PageLayout() const {
  int i = NameIndex(FData, "PageLayout", kPageLayoutNames);
  return i < 0 ? plSinglePage : static_cast<TPdfPageLayout>(i);
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout AValue) {
  SetNameInPlace(FData, "PageLayout", kPageLayoutNames[AValue]);
}

TPdfPageMode TPdfCatalog::PageMode() const {
  int i = NameIndex(FData, "PageMode", kPageModeNames);
  return i < 0 ? pmUseNone : static_cast<TPdfPageMode>(i);
}

void TPdfCatalog::SetPageMode(TPdfPageMode AValue) {
  SetNameInPlace(FData, "PageMode", kPageModeNames[AValue]);
}

TPdfPageMode TPdfCatalog::NonFullScreenPageMode() const {
  int i = NameIndex(FData->PdfDictionaryByName("ViewerPreferences"), "NonFullScreenPageMode", kPageModeNames);
  return i < 0 ? pmUseNone : static_cast<TPdfPageMode>(i);
}

// Full-screen and no panel have no entry of their own: they remove the key, and the getter then
// reports pmUseNone. Setting pmFullScreen is therefore read back as pmUseNone.
void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode AValue) {
  TPdfDictionary *vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (!vp) {
    vp = FData->AddItem("ViewerPreferences", std::make_unique<TPdfDictionary>(FData->ObjectMgr()));
  }
  if (AValue == pmUseOutlines || AValue == pmUseThumbs)
    SetNameInPlace(vp, "NonFullScreenPageMode", kPageModeNames[AValue]);
  else
    vp->RemoveItem("NonFullScreenPageMode");
}

TPdfViewerPreferences TPdfCatalog::ViewerPreference() const {
  TPdfViewerPreferences result;
  TPdfDictionary *vp = FData->PdfDictionaryByName("ViewerPreferences");
  if (!vp) return result;
  // A preference counts as set when its key is present; the value under the key is not looked at.
  // The setter keeps to this by removing the keys of preferences that are off instead of writing
  // false.
  for (int i = 0; i < 6; ++i)
    if (vp->ValueByName(kViewerPreferenceNames[i])) result.Include(static_cast<TPdfViewerPreference>(i));
  return result;
}

void TPdfCatalog::SetViewerPreference(TPdfViewerPreferences AValue) {
  TPdfDictionary *vp = FData->PdfDictionaryByName("ViewerPreferences");
  // The dictionary is created when there is something to store. Clearing the preferences of a
  // document without one leaves the catalog untouched.
  if (!vp && !AValue.Empty()) {
    vp = FData->AddItem("ViewerPreferences", std::make_unique<TPdfDictionary>(FData->ObjectMgr()));
  }
  if (!vp) return;
  for (int i = 0; i < 6; ++i) {
    auto p = static_cast<TPdfViewerPreference>(i);
    if (!AValue.Contains(p))
      vp->RemoveItem(kViewerPreferenceNames[i]);
    else if (p == vpEnforcePrintScaling)
      vp->AddItem("PrintScaling", "None");
    else
      vp->AddItem(kViewerPreferenceNames[i], std::make_unique<TPdfBoolean>(true));
  }
  if (AValue.Contains(vpEnforcePrintScaling)) {
    // Names the preferences the viewer should hold to. The PrintScaling key came with PDF 1.6,
    // hence the change of file format; switching the preference off again does not lower it.
    vp->AddItem("Enforce", TPdfArray::CreateNames(nullptr, {"PrintScaling"}));
    if (FOwner) FOwner->SetFileFormat(pdf16);
  } else {
    vp->RemoveItem("Enforce");
  }
}

TPdfDictionary *TPdfCatalog::Pages() const {
  TPdfDictionary *p = FData ? FData->PdfDictionaryByName("Pages") : nullptr;
  if (!p) throw EPdfInvalidOperation(u"GetPages");
  return p;
}

void TPdfCatalog::SetPages(TPdfDictionary *AValue) {
  // A dictionary whose Type is not Pages is ignored without a message. NewDoc therefore sets the
  // Type before it hands the page tree over.
  if (AValue && AValue->TypeOf() == "Pages") FData->AddItem("Pages", AValue);
}

// Called when saving starts, so an action changed or cleared up to that moment is what the file
// holds.
void TPdfCatalog::SaveOpenAction() {
  if (FOpenAction)
    FData->AddItem("OpenAction", FOpenAction->GetValue());
  else
    FData->RemoveItem("OpenAction");
}

// ---- TPdfDocument

TPdfDocument::TPdfDocument(bool AUseOutlines, Cardinal ACodePage, bool APDFA1,
                           std::unique_ptr<TPdfEncryption> AEncryption)
    : FUseOutlines(AUseOutlines), fPDFA1(APDFA1), fEncryption(std::move(AEncryption)) {
  // Code page 0 stands for the system's own. The character set is derived from the result, so it
  // fits in both cases.
  FCodePage = ACodePage != 0 ? ACodePage : SystemCodePage();
  FCharSet = CodePageToCharSet(FCodePage);
  // The order matters here. The canvas divides by the screen resolution in its constructor, so
  // that must be set before the canvas is made. NewDoc comes last because it reads the PDF/A and
  // encryption settings.
  SetDefaultPaperSize(psA4);
  FScreenLogPixels = KDNScreenPPILinux();
  FCanvas = std::make_unique<TPdfCanvas>(this);
  NewDoc();
}

TPdfDocument::~TPdfDocument() {
  FCanvas->Unbind();
  FreeDoc();
}

// Takes down all content and leaves the document without a cross-reference list, so NewDoc must
// follow before it can be used again. Page, font and outline pointers handed out earlier are
// invalid afterwards.
void TPdfDocument::FreeDoc() {
  // The canvas, the bookmarks and the waiting links point into the content freed here.
  if (FCanvas) FCanvas->Unbind();
  fBookMarks.clear();
  fMissingBookmarks.clear();
  fLastOutline = nullptr;
  fRawPages.clear();
  FFontList.Clear();
  while (FObjectList.Count() > 0) FObjectList.Delete(FObjectList.Count() - 1);
  // The trailer was built on the cross-reference list and goes first. The raw pointers below
  // referred to objects owned by what has just been freed, so they are all cleared.
  FTrailer.reset();
  FXref.reset();
  FRoot = nullptr;
  FInfo = nullptr;
  FCurrentPages = nullptr;
  FOutputIntents = nullptr;
  FMetaData = nullptr;
  FOutlineRoot = nullptr;
  FStructTree = nullptr;
  FXObjectList = nullptr;
  FXObjectIndex.clear();
  FImageByContent.clear();
  fEncryptionObject = nullptr;
}

// Builds the fixed skeleton of an empty file: catalog, information, page tree and the optional
// parts. It makes no page, so AddPage must be called before the document can be drawn on or saved.
void TPdfDocument::NewDoc() {
  FreeDoc();
  FXref = std::make_unique<TPdfXref>();
  FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
  // The registry is kept as a numbered-free auxiliary: owned here, never written.
  struct ArrayHolder : TObject {
    std::unique_ptr<TPdfArray> A;
  };
  auto holder = std::make_unique<ArrayHolder>();
  holder->A = std::make_unique<TPdfArray>(FXref.get());
  FXObjectList = holder->A.get();
  FXObjectList->SetSaveAtTheEnd(true);
  FObjectList.Add(std::move(holder));

  auto *catalog = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
  catalog->AddItem("Type", "Catalog");
  FTrailer->Attributes()->AddItem("Root", catalog);
  FRoot = AddAuxiliary(std::make_unique<TPdfCatalog>(this));
  FRoot->SetData(catalog);
  FRoot->SetPageLayout(plSinglePage);

  if (FUseOutlines) {
    FOutlineRoot = AddAuxiliary(std::make_unique<TPdfOutlineRoot>(this));
    catalog->AddItem("Outlines", FOutlineRoot->Data());
  }

  auto *info = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
  info->AddItemText("Producer", PDF_PRODUCER);
  FTrailer->Attributes()->AddItem("Info", info);
  FInfo = AddAuxiliary(std::make_unique<TPdfInfo>());
  FInfo->SetData(info);
  FInfo->SetCreationDate(Now());

  auto *pages = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
  // Kids and Count grow with each AddPage, so the page tree must not be written by a flush while
  // pages are still to come.
  pages->SetSaveAtTheEnd(true);
  pages->AddItem("Type", "Pages");
  pages->AddItem("Kids", std::make_unique<TPdfArray>(FXref.get()));
  pages->AddItem("Count", 0);
  FRoot->SetPages(pages);
  FCurrentPages = pages;

  if (FUseOptionalContent) {
    // Optional content groups belong to PDF 1.5, so the file format is raised along with the
    // catalog entry.
    RaiseFileFormat(pdf15);
    auto *oc = catalog->AddItem("OCProperties", std::make_unique<TPdfDictionary>(FXref.get()));
    auto *d = oc->AddItem("D", std::make_unique<TPdfDictionary>(FXref.get()));
    d->AddItem("BaseState", "ON");
    // OFF, Order, RBGroups and OCGs start as empty arrays, present from the start so that layers
    // can be entered in them later.
    d->AddItem("OFF", std::make_unique<TPdfArray>(FXref.get()));
    d->AddItem("Order", std::make_unique<TPdfArray>(FXref.get()));
    d->AddItem("ListMode", "AllPages");
    d->AddItem("RBGroups", std::make_unique<TPdfArray>(FXref.get()));
    oc->AddItem("OCGs", std::make_unique<TPdfArray>(FXref.get()));
  }
  if (fPDFA1) CreatePDFA1();
  // The identifier must be made before the handler is attached, because the file key is hashed
  // from it. PDF/A-1 requires it without encryption too.
  if (fEncryption || fPDFA1) CreateFileID();
  if (fEncryption) fEncryption->AttachDocument(this);
}

void TPdfDocument::CreatePDFA1() {
  RaiseFileFormat(pdf14);
  // PDF/A-1 forbids encryption. NewDoc runs this before it attaches the handler, so a document
  // asked for both fails in its constructor.
  if (fEncryption) throw EPdfInvalidOperation(u"PDF/A-1 not allowed when encryption is enabled");
  fUseFontFallBack = true;
  TPdfDictionary *catalog = FRoot->Data();
  // The output intent ties the device colours to the sRGB profile. N states its three colour
  // components and has to match the profile stored in the stream.
  FOutputIntents = catalog->AddItem("OutputIntents", std::make_unique<TPdfArray>(FXref.get()));
  auto *intent = FOutputIntents->AddItem(std::make_unique<TPdfDictionary>(FXref.get()));
  intent->AddItem("Type", "OutputIntent");
  intent->AddItem("S", "GTS_PDFA1");
  intent->AddItemText("OutputConditionIdentifier", "sRGB");
  intent->AddItemText("RegistryName", "http://www.color.org");
  auto *icc = FXref->Add(std::make_unique<TPdfStream>(this, true));
  icc->Attributes()->AddItem("N", 3);
  icc->Writer().Add(SRGBProfile());
  intent->AddItem("DestOutputProfile", icc);

  // The stream stays empty here. WriteXmpPacket fills it when saving starts, because title, author
  // and dates may change until then.
  FMetaData = FXref->Add(std::make_unique<TPdfStream>(this, true));
  FMetaData->SetFilter("");
  FMetaData->Attributes()->AddItem("Subtype", "XML");
  FMetaData->Attributes()->AddItem("Type", "Metadata");
  // Marks the document as tagged, which conformance level A demands together with the structure
  // tree below.
  catalog->AddItem("MarkInfo", std::make_unique<TPdfRawText>("<</Marked true>>"));
  catalog->AddItem("Metadata", FMetaData);
  FStructTree = catalog->AddItem("StructTreeRoot", std::make_unique<TPdfDictionary>(FXref.get()));
}

void TPdfDocument::CreateFileID() {
  uint32_t values[4];
  PdfRandomValues(values);
  uint8_t seed[16];
  // The bytes are taken from each value by shifting, lowest first, so the seed does not depend on
  // the byte order of the machine.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) seed[i * 4 + k] = static_cast<uint8_t>(values[i] >> (8 * k));
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, sizeof seed, seed);
  md5_digest(&ctx, MD5_DIGEST_SIZE, fFileID);
  static const char hex[] = "0123456789abcdef";
  std::string id = "<";
  // The 16 bytes become 32 hexadecimal digits between angle brackets, PDF's form of a byte string;
  // a byte of 0xA7 gives "a7".
  for (uint8_t b : fFileID) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  id += '>';
  // The first entry identifies the document for good and the second one this state of it. For a
  // newly made file the two are the same.
  auto *a = FTrailer->Attributes()->AddItem("ID", std::make_unique<TPdfArray>(FXref.get()));
  a->AddItem(std::make_unique<TPdfRawText>(id));
  a->AddItem(std::make_unique<TPdfRawText>(id));
}

// Repeats the fields of the information dictionary as XML, because PDF/A-1 wants both to agree. It
// runs after the modification date has been set. Fields changed later, while pages are being
// flushed, no longer reach the packet.
void TPdfDocument::WriteXmpPacket() {
  auto date = [this](TDateTime d) {
    // A writer without a stream collects its output in memory, so the document's own date
    // formatting can be used for a string.
    TPdfWrite w(this, nullptr);
    w.AddIso8601(d);
    return w.ToPDFString() + "Z";
  };
  // Titles and names may hold characters such as & or <, which would break the XML, so each text
  // is converted to UTF-8 and escaped.
  auto text = [](const String &s) { return TXsbWriteXML::Escaped(StringToUTF8(s)); };
  TPdfWrite &W = FMetaData->Writer();
  W.Add("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
  W.Add("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"KDNPdf\">");
  W.Add("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
  W.Add("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">");
  W.Add("<xmp:CreateDate>").Add(date(FInfo->CreationDate())).Add("</xmp:CreateDate>");
  W.Add("<xmp:ModifyDate>").Add(date(FInfo->ModDate())).Add("</xmp:ModifyDate>");
  W.Add("<xmp:CreatorTool>").Add(text(FInfo->Creator())).Add("</xmp:CreatorTool>");
  W.Add("</rdf:Description>");
  W.Add("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
  W.Add("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">").Add(text(FInfo->Title()));
  W.Add("</rdf:li></rdf:Alt></dc:title>");
  W.Add("<dc:creator><rdf:Seq><rdf:li xml:lang=\"x-default\">").Add(text(FInfo->Author()));
  W.Add("</rdf:li></rdf:Seq></dc:creator>");
  W.Add("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">").Add(text(FInfo->Subject()));
  W.Add("</rdf:li></rdf:Alt></dc:description>");
  W.Add("</rdf:Description>");
  W.Add("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">");
  W.Add("<pdf:Keywords>").Add(text(FInfo->Keywords())).Add("</pdf:Keywords>");
  W.Add("<pdf:Producer>").Add(PDF_PRODUCER).Add("</pdf:Producer>");
  W.Add("</rdf:Description>");
  W.Add("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">");
  W.Add("<pdfaid:part>1</pdfaid:part><pdfaid:conformance>A</pdfaid:conformance>");
  W.Add("</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
}

// The font families are asked for when first needed: asking costs a walk over the installed
// fonts, which most documents never need.
void TPdfDocument::EnsureFonts() const {
  if (fFontsEnumerated) return;
  // Set before the walk, so the list is built at most once, and a fallback chosen by
  // SetFontFallBackName is not replaced by a later call.
  fFontsEnumerated = true;
  for (const String &family : KDNFontFamilies()) FTrueTypeFonts.push_back(StringToUTF8(family));
  // The fallback: the family made for every script when it is there, else the first whose name
  // says it covers Unicode.
  for (size_t i = 0; i < FTrueTypeFonts.size(); ++i)
    if (FTrueTypeFonts[i] == "Arial Unicode MS") fFontFallBackIndex = static_cast<Integer>(i);
  // Runs only while no fallback has been found and ends at the first match. If neither loop finds
  // one the index stays negative, which FontFallBackName reports as an empty name.
  for (size_t i = 0; fFontFallBackIndex < 0 && i < FTrueTypeFonts.size(); ++i)
    if (FTrueTypeFonts[i].find("Unicode") != std::string::npos) fFontFallBackIndex = static_cast<Integer>(i);
}

const std::vector<std::string> &TPdfDocument::TrueTypeFonts() const {
  EnsureFonts();
  return FTrueTypeFonts;
}

String TPdfDocument::FontFallBackName() const {
  EnsureFonts();
  if (fFontFallBackIndex < 0 || fFontFallBackIndex >= static_cast<Integer>(FTrueTypeFonts.size())) return String();
  return UTF8ToString(FTrueTypeFonts[static_cast<size_t>(fFontFallBackIndex)]);
}

void TPdfDocument::SetFontFallBackName(const String &AValue) {
  // The list has to be filled first: otherwise there would be nothing to compare with, and the
  // first later use would put the default fallback in place of this choice.
  EnsureFonts();
  std::string name = StringToUTF8(AValue);
  // The name must match an installed family exactly, including case. With no match the index stays
  // at -1 and the document has no fallback font.
  fFontFallBackIndex = -1;
  for (size_t i = 0; i < FTrueTypeFonts.size(); ++i)
    if (FTrueTypeFonts[i] == name) fFontFallBackIndex = static_cast<Integer>(i);
}

TPdfInfo *TPdfDocument::Info() {
  if (!FInfo) {
    auto *info = FXref->Add(std::make_unique<TPdfDictionary>(FXref.get()));
    FTrailer->Attributes()->AddItem("Info", info);
    FInfo = AddAuxiliary(std::make_unique<TPdfInfo>());
    FInfo->SetData(info);
  }
  return FInfo;
}

TPdfOutlineRoot *TPdfDocument::OutlineRoot() {
  // Throws rather than returning null, so callers can use the result directly. The outline exists
  // only when the document was created with outlines switched on.
  if (!FUseOutlines || !FOutlineRoot) RaiseInvalidOperation();
  return FOutlineRoot;
}

void TPdfDocument::RaiseInvalidOperation() {
  throw EPdfInvalidOperation(u"TPdfDocument.Document is null");
}

void TPdfDocument::SetDefaultPaperSize(TPDFPaperSize AValue) {
  FDefaultPaperSize = AValue;
  // psUserDefined has no row in the table. Choosing it keeps the width and height already set.
  if (AValue != psUserDefined) {
    FDefaultPageWidth = kPaperSizes[AValue][0];
    FDefaultPageHeight = kPaperSizes[AValue][1];
  }
}

// A size given by hand turns the paper size into psUserDefined, so that the stored name never
// contradicts the numbers. The new size applies to pages added later, since TPdfPage reads it in
// its constructor.
void TPdfDocument::SetDefaultPageWidth(Cardinal AValue) {
  FDefaultPageWidth = AValue;
  FDefaultPaperSize = psUserDefined;
}

void TPdfDocument::SetDefaultPageHeight(Cardinal AValue) {
  FDefaultPageHeight = AValue;
  FDefaultPaperSize = psUserDefined;
}

void TPdfDocument::SetDefaultPageLandscape(bool AValue) {
  // Swaps the two sizes only when the orientation really changes, so repeated calls with the same
  // value do no harm. The paper size keeps its name, unlike after setting a width or height.
  if (AValue != DefaultPageLandscape()) std::swap(FDefaultPageWidth, FDefaultPageHeight);
}

// Starts the document anew, because the PDF/A objects are created together with the skeleton.
// Pages, fonts and bookmarks made so far are lost, so this has to be called before any content is
// added.
void TPdfDocument::SetPDFA1(bool AValue) {
  fPDFA1 = AValue;
  NewDoc();
}

// Discards the content in the same way as SetPDFA1, since the catalog entry for layers is made in
// NewDoc.
void TPdfDocument::SetUseOptionalContent(bool AValue) {
  FUseOptionalContent = AValue;
  NewDoc();
}

void TPdfDocument::SetGeneratePDF15File(bool AValue) {
  // A file already raised to 1.6 stays there, as a feature in use may depend on it. Otherwise the
  // choice is between 1.5 and 1.4, also for a document that stood at 1.3.
  if (fFileFormat != pdf16) fFileFormat = AValue ? pdf15 : pdf14;
}

TPdfPage *TPdfDocument::AddPage() {
  if (!FCurrentPages) throw EPdfInvalidOperation(u"AddPage");
  // The cross-reference list takes ownership of the page; fRawPages and the page tree refer to it.
  TPdfPage *page = FXref->Add(CreatePageObject());
  fRawPages.push_back(page);
  TPdfArray *kids = FCurrentPages->PdfArrayByName("Kids");
  kids->AddItem(page);
  // The page tree is flat, with all pages in one Kids array, so Count is simply the number of its
  // items and has to be set again for each new page.
  FCurrentPages->AddItem("Count", kids->ItemCount());
  page->AddItem("Type", "Page");
  page->AddItem("Parent", FCurrentPages);
  auto *res = page->AddItem("Resources", std::make_unique<TPdfDictionary>(FXref.get()));
  // Both dictionaries must exist even when empty: the canvas enters fonts and XObjects in them on
  // first use, and drawing an XObject throws when its dictionary is missing.
  res->AddItem("Font", std::make_unique<TPdfDictionary>(FXref.get()));
  res->AddItem("XObject", std::make_unique<TPdfDictionary>(FXref.get()));
  res->AddItem("ProcSet", TPdfArray::CreateNames(FXref.get(), {"PDF", "Text", "ImageC"}));
  page->AddItem("Contents", FXref->Add(std::make_unique<TPdfStream>(this, true)));
  // Comes after the resources and the content stream, because SetPage looks both up and keeps
  // pointers to them. From here on drawing goes to the new page.
  FCanvas->SetPage(page);
  return page;
}

std::unique_ptr<TPdfPage> TPdfDocument::CreatePageObject() {
  return std::make_unique<TPdfPage>(this);
}

// From 1.4 on a comment line with four bytes above 127 follows the version. It tells transfer
// programs that the file is binary and must not be converted as text.
void TPdfDocument::WriteHeader(TPdfWrite &W) {
  switch (fFileFormat) {
    case pdf13:
      W.Add("%PDF-1.3\n");
      break;
    case pdf14:
      W.Add("%PDF-1.4\n%\xE4\xE5\xE6\xF0\n");
      break;
    case pdf15:
      W.Add("%PDF-1.5\n%\xF1\xF2\xF3\xF4\n");
      break;
    case pdf16:
      W.Add("%PDF-1.6\n%\xF5\xF6\xF7\xF8\n");
      break;
  }
}

void TPdfDocument::SaveToStream(TStream &AStream, TDateTime ForceModDate) {
  // The test is for a page bound to the canvas, so a document without pages is refused before
  // anything is written to the stream.
  if (!FCanvas->PageOrNil()) throw EPdfInvalidOperation(u"GetPage");
  SaveToStreamDirectBegin(AStream, ForceModDate);
  SaveToStreamDirectEnd();
}

// Reports failure as false and drops the reason. The file is created before the content is
// written, so a failed save can leave an incomplete file behind.
bool TPdfDocument::SaveToFile(const String &aFileName) {
  try {
    TFileStream f(aFileName, fmCreate);
    SaveToStream(f, 0);
    return true;
  } catch (const Exception &) {
    return false;
  }
}

// First step of saving in parts: begin, any number of page flushes, then end. The header is
// written here, so a later rise of the file format no longer shows in the version line.
void TPdfDocument::SaveToStreamDirectBegin(TStream &AStream, TDateTime ForceModDate) {
  if (fSaveToStreamWriter) throw EPdfInvalidOperation(u"SaveToStreamDirectBegin called twice");
  // Set before the XMP packet is made, which copies this date. A date of 0 means the current time.
  FInfo->SetModDate(ForceModDate != 0 ? ForceModDate : Now());
  FRoot->SaveOpenAction();
  if (fPDFA1 && FMetaData) WriteXmpPacket();
  // The writer also serves as the sign that a save is under way: a second begin is refused while
  // it exists, and flush and end are refused without it.
  fSaveToStreamWriter = std::make_unique<TPdfWrite>(this, &AStream);
  WriteHeader(*fSaveToStreamWriter);
}

// Writes out what is finished, so that a long document need not wait for the end. Objects marked
// to be saved at the end are passed over; FlushCurrentPageNow asks the current page to be written
// with this round.
void TPdfDocument::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  if (!fSaveToStreamWriter || !FCanvas->PageOrNil()) throw EPdfInvalidOperation(u"SaveToStreamDirectPageFlush");
  if (FlushCurrentPageNow) FCanvas->PageOrNil()->ForceSaveNow();
  TPdfWrite &W = *fSaveToStreamWriter;
  // Entry 0 is the head of the free list and has no object, so the loop starts at 1.
  for (Integer i = 1; i < FXref->ItemCount(); ++i) {
    TPdfXrefEntry *e = FXref->GetItem(i);
    // An offset above 0 means the object is already in the file. This works because the header
    // comes first, so no object can start at position 0.
    if (e->ByteOffset() > 0 || e->Value()->SaveAtTheEnd()) continue;
    // The position is taken before the object is written, as the cross-reference table must point
    // to its first byte.
    e->SetByteOffset(W.Position());
    e->Value()->WriteValueTo(W);
  }
}

void TPdfDocument::SaveToStreamDirectEnd() {
  if (!fSaveToStreamWriter) throw EPdfInvalidOperation(u"SaveToStreamDirectEnd");
  // Taking the writer out of the member ends the save even if a later step throws, so a new
  // SaveToStreamDirectBegin is not refused.
  std::unique_ptr<TPdfWrite> writer = std::move(fSaveToStreamWriter);
  TPdfWrite &W = *writer;
  // Fonts add their widths, maps and programs now that every character is known; twins are
  // registered after their WinAnsi font, so they see its subset name.
  for (int i = 0; i < FFontList.Count(); ++i)
    if (FFontList[i]->TrueTypeFontsIndex() != 0) static_cast<TPdfFontTrueType *>(FFontList[i])->PrepareForSaving();
  // The outline entries are completed before the loop below writes the objects, since an object
  // that has been written is not written again.
  if (FUseOutlines && FOutlineRoot) FOutlineRoot->Save();
  // From PDF 1.5 on the cross-reference data is kept in a stream object instead of the classic
  // table. It has to be created before the loop, which must recognise it and leave it out.
  if (fFileFormat >= pdf15) FTrailer->ToCrossReference(this);
  TPdfStream *xrefStream = FTrailer->CrossReference();
  for (Integer i = 1; i < FXref->ItemCount(); ++i) {
    TPdfXrefEntry *e = FXref->GetItem(i);
    // Writes what the flushes left over, now including objects marked for the end. The
    // cross-reference stream waits, because it records the offsets of the others and these are
    // complete only after the loop.
    if (e->ByteOffset() > 0 || e->Value() == xrefStream) continue;
    e->SetByteOffset(W.Position());
    e->Value()->WriteValueTo(W);
  }
  // Taken before the table or the stream is written, because the end of the file must give the
  // place where the cross-reference data begins.
  FTrailer->SetXrefAddress(W.Position());
  if (!xrefStream) FXref->WriteTo(W);
  // Size counts the free entry 0 as well, so a file with 9 objects has a Size of 10. It is set
  // when no more objects are to be added, and before the trailer that contains it is written.
  FTrailer->Attributes()->PdfNumberByName("Size")->SetValue(FXref->ItemCount());
  FTrailer->WriteTo(W);
  W.Save();
}

}  // namespace kdn
