/*
 * Supplies the fixed XML text of four DOCX parts: extended properties, core properties, settings
 * and theme. The first three are compile-time literals handed out as views, so reading them costs
 * no allocation. The theme is put together at run time from a head, two font collections and a
 * tail, because both collections come from one table of script fonts. Those four pieces form
 * well-formed XML only together and in that order. The finished theme is kept in a function-local
 * static, and later calls share it.
 */
#include "docx/KDNDocxTemplates.h"

namespace kdn {

namespace {

// Adjacent literals are joined with nothing between them, so a piece that ends inside a start tag
// needs its trailing space, or two attributes would run together. The statistics are constants
// that agree with each other: 5 words have 4 gaps, and 29 characters plus 4 spaces give the 33 of
// CharactersWithSpaces. They describe no particular document.
constexpr std::string_view App =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<Template>Normal.dotm</Template><TotalTime>0</TotalTime><Pages>1</Pages><Words>5</Words>"
    "<Characters>29</Characters><Application>Quorvel</Application><DocSecurity>0</DocSecurity>"
    "<Lines>1</Lines><Paragraphs>1</Paragraphs><ScaleCrop>false</ScaleCrop><Company></Company>"
    "<LinksUpToDate>false</LinksUpToDate><CharactersWithSpaces>33</CharactersWithSpaces>"
    "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion>"
    "</Properties>";

// The creator and last-modified-by elements are present without text, so code that looks them up
// finds a node to fill. The xsi:type values name their type through the dcterms prefix, so that
// declaration is needed for the values as well as for the element names. Both times end in Z,
// which makes them UTC.
constexpr std::string_view Core =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><cp:revision>1</cp:revision>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2014-11-26T14:20:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2014-11-26T14:20:00Z</dcterms:modified>"
    "</cp:coreProperties>";

// The children stand in the sequence the settings schema prescribes, so an added one has to go in
// its proper place: w:autoHyphenation, for example, belongs between w:defaultTabStop and
// w:hyphenationZone. Lengths are twips, so the default tab stop of 1304 is 65.2 points. The text
// names no automatic hyphenation and no footnote or endnote properties; where a file lacks those,
// TKDNReadDOCX falls back to the final section's note settings or its own defaults.
constexpr std::string_view Settings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:settings xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\">"
    "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"1304\"/><w:hyphenationZone w:val=\"425\"/>"
    "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat/>"
    "<w:rsids><w:rsidRoot w:val=\"00ED3005\"/><w:rsid w:val=\"00ED3005\"/><w:rsid w:val=\"00F36F4F\"/></w:rsids>"
    "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:brkBin m:val=\"before\"/><m:brkBinSub m:val=\"--\"/>"
    "<m:smallFrac m:val=\"off\"/><m:dispDef/><m:lMargin m:val=\"0\"/><m:rMargin m:val=\"0\"/>"
    "<m:defJc m:val=\"centerGroup\"/><m:wrapIndent m:val=\"1440\"/><m:intLim m:val=\"subSup\"/>"
    "<m:naryLim m:val=\"undOvr\"/></m:mathPr>"
    "<w:themeFontLang w:val=\"sv-SE\"/>"
    "<w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark1\" w:bg2=\"light2\" w:t2=\"dark2\" w:accent1=\"accent1\" "
    "w:accent2=\"accent2\" w:accent3=\"accent3\" w:accent4=\"accent4\" w:accent5=\"accent5\" w:accent6=\"accent6\" "
    "w:hyperlink=\"hyperlink\" w:followedHyperlink=\"followedHyperlink\"/>"
    "<w:shapeDefaults><o:shapedefaults v:ext=\"edit\" spidmax=\"2050\"/>"
    "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout></w:shapeDefaults>"
    "<w:decimalSymbol w:val=\",\"/><w:listSeparator w:val=\";\"/>"
    "</w:settings>";

// Script fonts of the font scheme: script, major typeface, minor typeface.
constexpr struct {
  // Script is a four-letter script tag. The typefaces differ between major and minor in five rows
  // (Arab, Hebr, Thai, Khmr, Viet), hence the two columns. All three strings go into XML
  // attributes unescaped, so a new row must avoid quotes, ampersands and angle brackets, and none
  // may be null, since they are appended to a std::string.
  const char *Script, *Major, *Minor;
} ScriptFonts[] = {
    {"Jpan", "Arial", "Arial"},
    {"Hang", "Arial", "Arial"},
    {"Hans", "Arial", "Arial"},
    {"Hant", "Arial", "Arial"},
    {"Arab", "Times New Roman", "Arial"},
    {"Hebr", "Times New Roman", "Arial"},
    {"Thai", "Angsana New", "Cordia New"},
    {"Ethi", "Nyala", "Nyala"},
    {"Beng", "Vrinda", "Vrinda"},
    {"Gujr", "Shruti", "Shruti"},
    {"Khmr", "MoolBoran", "DaunPenh"},
    {"Knda", "Tunga", "Tunga"},
    {"Guru", "Raavi", "Raavi"},
    {"Cans", "Euphemia", "Euphemia"},
    {"Cher", "Plantagenet Cherokee", "Plantagenet Cherokee"},
    {"Yiii", "Microsoft Yi Baiti", "Microsoft Yi Baiti"},
    {"Tibt", "Microsoft Himalaya", "Microsoft Himalaya"},
    {"Thaa", "MV Boli", "MV Boli"},
    {"Deva", "Mangal", "Mangal"},
    {"Telu", "Gautami", "Gautami"},
    {"Taml", "Latha", "Latha"},
    {"Syrc", "Estrangelo Edessa", "Estrangelo Edessa"},
    {"Orya", "Kalinga", "Kalinga"},
    {"Mlym", "Kartika", "Kartika"},
    {"Laoo", "DokChampa", "DokChampa"},
    {"Sinh", "Iskoola Pota", "Iskoola Pota"},
    {"Mong", "Mongolian Baiti", "Mongolian Baiti"},
    {"Viet", "Times New Roman", "Arial"},
    {"Uigh", "Microsoft Uighur", "Microsoft Uighur"},
};

// One font collection: latin, empty ea and cs, then the script fonts.
std::string FontCollection(const char *ATag, const char *ALatin, bool AMajor) {
  // Starting from a std::string makes each plus a string concatenation; two plain char pointers
  // cannot be added. The schema wants latin, ea and cs in this order and ahead of the script
  // fonts, so the ea and cs elements are written even though they name no face.
  std::string s =
      std::string("<a:") + ATag + "><a:latin typeface=\"" + ALatin + "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
  // AMajor picks the column independently of ATag, so the caller has to pass a matching pair. For
  // Thai, the major collection gets Angsana New and the minor one Cordia New.
  for (const auto &f : ScriptFonts)
    s += std::string("<a:font script=\"") + f.Script + "\" typeface=\"" + (AMajor ? f.Major : f.Minor) + "\"/>";
  // Closes with the same ATag that opened the collection, which keeps the element balanced
  // whatever name is passed.
  return s + "</a:" + ATag + ">";
}

// Ends with a:theme, a:themeElements and a:fontScheme still open, for the font collections to
// follow directly. The twelve colours keep the schema's order, and they are the slots that
// w:clrSchemeMapping in Settings refers to. The first two are system colours, whose lastClr gives
// the value to use when the system colour cannot be looked up.
constexpr std::string_view ThemeHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
    "<a:themeElements><a:clrScheme name=\"Office\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink><a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme><a:fontScheme name=\"Office\">";

// Begins by closing the a:fontScheme that ThemeHead opened, and at the end closes the other two
// elements. Each of the four style lists holds three entries, the least the schema allows, and
// shapes pick from them by position, so reordering changes their look. The colour phClr stands for
// the one the referring shape supplies. Line widths are in EMU, 12700 to a point: 9525, 25400 and
// 38100 are 0.75, 2 and 3 points. Angles are 60000ths of a degree, so 5400000 is 90 degrees.
constexpr std::string_view ThemeTail =
    "</a:fontScheme><a:fmtScheme name=\"Office\"><a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"35000\"><a:schemeClr val=\"phClr\"><a:tint val=\"37000\"/><a:satMod val=\"300000\"/></a:schemeClr>"
    "</a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:tint val=\"15000\"/><a:satMod val=\"350000\"/></a:schemeClr>"
    "</a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"1\"/></a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"51000\"/><a:satMod val=\"130000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"80000\"><a:schemeClr val=\"phClr\"><a:shade val=\"93000\"/><a:satMod val=\"130000\"/></a:schemeClr>"
    "</a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/><a:satMod val=\"135000\"/></a:schemeClr>"
    "</a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"0\"/></a:gradFill>"
    "</a:fillStyleLst><a:lnStyleLst>"
    "<a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\">"
    "<a:shade val=\"95000\"/><a:satMod val=\"105000\"/></a:schemeClr></a:solidFill><a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "</a:lnStyleLst><a:effectStyleLst>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"38000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
    "<a:scene3d><a:camera prst=\"orthographicFront\"><a:rot lat=\"0\" lon=\"0\" rev=\"0\"/></a:camera>"
    "<a:lightRig rig=\"threePt\" dir=\"t\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/></a:lightRig></a:scene3d>"
    "<a:sp3d><a:bevelT w=\"63500\" h=\"25400\"/></a:sp3d></a:effectStyle>"
    "</a:effectStyleLst><a:bgFillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"40000\"/><a:satMod val=\"350000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"40000\"><a:schemeClr val=\"phClr\"><a:tint val=\"45000\"/><a:shade val=\"99000\"/>"
    "<a:satMod val=\"350000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"20000\"/><a:satMod val=\"255000\"/></a:schemeClr>"
    "</a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\"/></a:path>"
    "</a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"80000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"30000\"/><a:satMod val=\"200000\"/></a:schemeClr>"
    "</a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>"
    "</a:gradFill>"
    "</a:bgFillStyleLst></a:fmtScheme></a:themeElements>"
    "<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";

}  // namespace

// The view points at a literal with static storage, so it stays valid for the whole run and
// callers need not copy it to keep it.
std::string_view DocxTemplateApp() {
  return App;
}

// The text is constant: a caller that needs other times or an author changes its own copy or
// parsed tree, and the next call still gives the template's values.
std::string_view DocxTemplateCore() {
  return Core;
}

// Returned whole, XML declaration included, so it can be parsed or written as a complete part.
std::string_view DocxTemplateSettings() {
  return Settings;
}

// The static is initialised on the first call, and the language makes concurrent first calls wait
// for that one build. If building throws, the next call tries again. The font names here are
// narrow literals, separate from the UTF-16 constants in the header, so the compiler will not
// notice when only one of the two is changed.
const std::string &DocxTemplateTheme() {
  // The names of DocxTemplateMajorFont and DocxTemplateMinorFont.
  static const std::string theme = std::string(ThemeHead) + FontCollection("majorFont", "Cambria", true) +
                                   FontCollection("minorFont", "Calibri", false) + std::string(ThemeTail);
  // A reference to the shared string: binding it costs nothing, while a caller that wants to alter
  // the text has to copy it first.
  return theme;
}

}  // namespace kdn
