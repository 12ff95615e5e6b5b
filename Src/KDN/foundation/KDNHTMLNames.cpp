/*
 * Holds the HTML vocabulary of tag, attribute, colour and entity names, and uses it to look up
 * colours and to decode and encode character references. Constant tables carry the data. Each G_
 * function builds a name index from its table on the first call, then hands out the same object by
 * const reference for the rest of the program. Decoding works on bytes and appends UTF-8, finding
 * names through the entity index. Encoding works on Char text and goes the other way, from code to
 * name, using the latin-1 table by position and a map for the codes above 255.
 */
#include "foundation/KDNHTMLNames.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>

#include "rtl/Unicode.h"

namespace kdn {

// The array takes its size from KDNHTagCount, so names and count have to change together. One name
// too many does not compile, while one too few leaves an empty view at the end, which
// G_KDNHHTMLTags would add to its index like a real name.
const StringView KDNHTagNames[KDNHTagCount] = {
    u"text",     u"document", u"a",       u"abbr",     u"acronym",    u"address", u"applet",   u"area",   u"b",
    u"base",     u"basefont", u"bdo",     u"big",      u"blockquote", u"body",    u"br",       u"button", u"caption",
    u"center",   u"cite",     u"code",    u"col",      u"colgroup",   u"dd",      u"del",      u"dfn",    u"dir",
    u"div",      u"dl",       u"dt",      u"em",       u"fieldset",   u"font",    u"footer",   u"form",   u"frame",
    u"frameset", u"h1",       u"h2",      u"h3",       u"h4",         u"h5",      u"h6",       u"head",   u"header",
    u"hr",       u"html",     u"i",       u"iframe",   u"ilayer",     u"img",     u"input",    u"ins",    u"isindex",
    u"kbd",      u"label",    u"layer",   u"legend",   u"li",         u"link",    u"map",      u"mark",   u"menu",
    u"meta",     u"noframes", u"nolayer", u"noscript", u"object",     u"ol",      u"optgroup", u"option", u"p",
    u"param",    u"pre",      u"q",       u"s",        u"samp",       u"script",  u"select",   u"small",  u"span",
    u"strike",   u"strong",   u"style",   u"sub",      u"sup",        u"table",   u"tbody",    u"td",     u"textarea",
    u"tfoot",    u"th",       u"thead",   u"title",    u"tr",         u"tt",      u"u",        u"ul",     u"var",
    u"doctype",  u"debug",    u"unknown",
};

namespace {

struct TKDNHColorEntry {
  const char16_t *Name;
  // Written as 0xRRGGBB with red in the high byte, so red is 0xFF0000 and navy, half-strength
  // blue, is 0x000080. Several names may share a value, as aqua and cyan do, so a colour does not
  // lead back to a single name.
  uint32_t Color;
};

// The extended colour keywords, alphabetical, with two of the values as the library has always
// written them (mediumpurple, palevioletred) and the system colour graytext.
constexpr TKDNHColorEntry KDNHColors[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkgrey", 0xA9A9A9},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkslategrey", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dimgrey", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"graytext", 0xA0A0A0},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"grey", 0x808080},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgray", 0xD3D3D3},
    {u"lightgreen", 0x90EE90},
    {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightslategrey", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370D8},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xD87093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"slategrey", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
};

}  // namespace

const TKDNNameIndex &G_KDNHHTMLTags() {
  // A function-local static is built when control first reaches it, and the language lets only one
  // thread run the initialiser while others wait. The returned reference stays valid until static
  // objects are destroyed at exit.
  static const TKDNNameIndex tags = [] {
    TKDNNameIndex list(false, KDNHTagCount);
    // Names go in by table order and without a value, unlike the colours and entities, which carry
    // a number each.
    for (StringView name : KDNHTagNames) list.Add(name);
    return list;
  }();
  return tags;
}

// Built once on first use, with the colour stored as the value of its name. GetHtmlColor relies on
// this pairing.
const TKDNNameIndex &G_KDNHHTMLColors() {
  static const TKDNNameIndex colors = [] {
    TKDNNameIndex list(false, static_cast<int>(std::size(KDNHColors)));
    // The index takes a signed 32-bit value. The largest colour, 0xFFFFFF, is 16777215 and fits,
    // so the cast back in GetHtmlColor returns the same number.
    for (const TKDNHColorEntry &e : KDNHColors) list.Add(e.Name, static_cast<int32_t>(e.Color));
    return list;
  }();
  return colors;
}

// Returns the 0xRRGGBB value of a colour name, for example 0xFFA500 for orange, or ADefault
// unchanged when the name is not in the table. Black is 0, so a default of 0 cannot be told from a
// real match; a default above 0xFFFFFF can. Only names are handled here: a text such as #FF0000
// has no entry in the table.
uint32_t GetHtmlColor(StringView AName, uint32_t ADefault) {
  const TKDNNameIndex &colors = G_KDNHHTMLColors();
  int i = colors.IndexOf(AName);
  return i < 0 ? ADefault : static_cast<uint32_t>(colors.Values(i));
}

// Sized by KDNHAttributeCount under the same rule as the tag names: a missing name would leave an
// empty view behind unknown, and G_KDNHHTMLAttributes would index it.
const StringView KDNHAttributeNames[KDNHAttributeCount] = {
    u"abbr",        u"acceptcharset", u"accept",      u"accesskey",  u"action",     u"align",       u"alt",
    u"archive",     u"axis",          u"background",  u"bgcolor",    u"border",     u"cellpadding", u"char",
    u"charoff",     u"charset",       u"checked",     u"cite",       u"class",      u"classid",     u"clear",
    u"code",        u"codebase",      u"codetype",    u"color",      u"cols",       u"colspan",     u"compact",
    u"content",     u"coords",        u"data",        u"datetime",   u"declare",    u"defer",       u"dir",
    u"disabled",    u"enctype",       u"face",        u"for",        u"frame",      u"frameborder", u"headers",
    u"height",      u"href",          u"hreflang",    u"hspace",     u"http-equiv", u"id",          u"ismap",
    u"label",       u"lang",          u"language",    u"link",       u"leftmargin", u"longdesc",    u"marginheight",
    u"marginwidth", u"maxlength",     u"media",       u"method",     u"multiple",   u"name",        u"nohref",
    u"noresize",    u"noshade",       u"nowrap",      u"object",     u"onblur",     u"onchange",    u"onclick",
    u"ondblclick",  u"onfocus",       u"onkeydown",   u"onkeypress", u"onkeyup",    u"onload",      u"onmousedown",
    u"onmousemove", u"onmouseout",    u"onmouseover", u"onmouseup",  u"onreset",    u"onselect",    u"onsubmit",
    u"onunload",    u"profile",       u"prompt",      u"adonl",      u"rel",        u"rev",         u"rows",
    u"rowspan",     u"rules",         u"scheme",      u"scope",      u"scrolling",  u"selected",    u"shape",
    u"size",        u"span",          u"src",         u"standby",    u"start",      u"style",       u"summary",
    u"tabindex",    u"target",        u"text",        u"title",      u"topmargin",  u"type",        u"usemap",
    u"valign",      u"value",         u"valuetype",   u"version",    u"vlink",      u"vspace",      u"width",
    u"unknown",
};

// The position is the meaning: entry i names code point 160 + i. Copy stands at position 9 and so
// names 169, and eacute at 73 names 233. Inserting, removing or swapping an entry would shift the
// characters in both directions, since the entity index and the encoder each compute from the
// position.
const StringView KDNHtmlEntities_160_255[96] = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",
    u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",
    u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12",
    u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde",
    u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",
    u"Uuml",   u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",
    u"aelig",  u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
    u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

namespace {

// Pairs a name, spelled without the ampersand and semicolon, with its code point. Unlike the
// latin-1 table, the number is stated outright, because these codes have gaps: Rho is 929 and
// Sigma 931.
struct TKDNHEntity {
  const char16_t *Name;
  int32_t CodePoint;
};

// After the latin-1 names: the markup characters, the symbols and the special characters.
constexpr TKDNHEntity KDNHEntitiesAbove159[] = {
    {u"quot", 34},      {u"amp", 38},       {u"lt", 60},       {u"gt", 62},       {u"fnof", 402},    {u"Alpha", 913},
    {u"Beta", 914},     {u"Gamma", 915},    {u"Delta", 916},   {u"Epsilon", 917}, {u"Zeta", 918},    {u"Eta", 919},
    {u"Theta", 920},    {u"Iota", 921},     {u"Kappa", 922},   {u"Lambda", 923},  {u"Mu", 924},      {u"Nu", 925},
    {u"Xi", 926},       {u"Omicron", 927},  {u"Pi", 928},      {u"Rho", 929},     {u"Sigma", 931},   {u"Tau", 932},
    {u"Upsilon", 933},  {u"Phi", 934},      {u"Chi", 935},     {u"Psi", 936},     {u"Omega", 937},   {u"alpha", 945},
    {u"beta", 946},     {u"gamma", 947},    {u"delta", 948},   {u"epsilon", 949}, {u"zeta", 950},    {u"eta", 951},
    {u"theta", 952},    {u"iota", 953},     {u"kappa", 954},   {u"lambda", 955},  {u"mu", 956},      {u"nu", 957},
    {u"xi", 958},       {u"omicron", 959},  {u"pi", 960},      {u"rho", 961},     {u"sigmaf", 962},  {u"sigma", 963},
    {u"tau", 964},      {u"upsilon", 965},  {u"phi", 966},     {u"chi", 967},     {u"psi", 968},     {u"omega", 969},
    {u"thetasym", 977}, {u"upsih", 978},    {u"piv", 982},     {u"bull", 8226},   {u"hellip", 8230}, {u"prime", 8242},
    {u"Prime", 8243},   {u"oline", 8254},   {u"frasl", 8260},  {u"weierp", 8472}, {u"image", 8465},  {u"real", 8476},
    {u"trade", 8482},   {u"alefsym", 8501}, {u"larr", 8592},   {u"uarr", 8593},   {u"rarr", 8594},   {u"darr", 8595},
    {u"harr", 8596},    {u"crarr", 8629},   {u"lArr", 8656},   {u"uArr", 8657},   {u"rArr", 8658},   {u"dArr", 8659},
    {u"hArr", 8660},    {u"forall", 8704},  {u"part", 8706},   {u"exist", 8707},  {u"empty", 8709},  {u"nabla", 8711},
    {u"isin", 8712},    {u"notin", 8713},   {u"ni", 8715},     {u"prod", 8719},   {u"sum", 8721},    {u"minus", 8722},
    {u"lowast", 8727},  {u"radic", 8730},   {u"prop", 8733},   {u"infin", 8734},  {u"ang", 8736},    {u"and", 8743},
    {u"or", 8744},      {u"cap", 8745},     {u"cup", 8746},    {u"int", 8747},    {u"there4", 8756}, {u"sim", 8764},
    {u"cong", 8773},    {u"asymp", 8776},   {u"ne", 8800},     {u"equiv", 8801},  {u"le", 8804},     {u"ge", 8805},
    {u"sub", 8834},     {u"sup", 8835},     {u"nsub", 8836},   {u"sube", 8838},   {u"supe", 8839},   {u"oplus", 8853},
    {u"otimes", 8855},  {u"perp", 8869},    {u"sdot", 8901},   {u"lceil", 8968},  {u"rceil", 8969},  {u"lfloor", 8970},
    {u"rfloor", 8971},  {u"lang", 9001},    {u"rang", 9002},   {u"loz", 9674},    {u"spades", 9824}, {u"clubs", 9827},
    {u"hearts", 9829},  {u"diams", 9830},   {u"OElig", 338},   {u"oelig", 339},   {u"Scaron", 352},  {u"scaron", 353},
    {u"Yuml", 376},     {u"circ", 710},     {u"tilde", 732},   {u"ensp", 8194},   {u"emsp", 8195},   {u"thinsp", 8201},
    {u"zwnj", 8204},    {u"zwj", 8205},     {u"lrm", 8206},    {u"rlm", 8207},    {u"ndash", 8211},  {u"mdash", 8212},
    {u"lsquo", 8216},   {u"rsquo", 8217},   {u"sbquo", 8218},  {u"ldquo", 8220},  {u"rdquo", 8221},  {u"bdquo", 8222},
    {u"dagger", 8224},  {u"Dagger", 8225},  {u"permil", 8240}, {u"lsaquo", 8249}, {u"rsaquo", 8250}, {u"euro", 8364},
};

// Code point to entity name for the entities above 255, indexed for the encoder.
const std::unordered_map<Char, StringView> &EntityNamesAbove255() {
  // The views stored here point at string literals, which live as long as the program, so the map
  // can keep them without copying the text.
  static const std::unordered_map<Char, StringView> names = [] {
    std::unordered_map<Char, StringView> m;
    // Entries up to 255 are left out; these are the four markup characters 34, 38, 60 and 62,
    // which the encoder writes itself. The largest code in the table is 9830, so narrowing to Char
    // loses nothing; a code above 0xFFFF would not survive it. If two names shared a code, emplace
    // would keep the first.
    for (const TKDNHEntity &e : KDNHEntitiesAbove159)
      if (e.CodePoint > 255) m.emplace(static_cast<Char>(e.CodePoint), e.Name);
    return m;
  }();
  return names;
}

// Appends one complete named reference, so eacute comes out as &eacute; with both delimiters added
// here. The name is not checked or escaped, so callers pass names from the tables only.
void AppendEntity(String &AOut, StringView AName) {
  AOut += u'&';
  AOut += AName;
  AOut += u';';
}

}  // namespace

const TKDNNameIndex &G_KDNHHTMLAttributes() {
  static const TKDNNameIndex attributes = [] {
    TKDNNameIndex list(false, KDNHAttributeCount);
    for (StringView name : KDNHAttributeNames) list.Add(name);
    return list;
  }();
  return attributes;
}

// Maps entity names to code points for the decoder, merging both tables: 96 latin-1 names and 156
// others. Letter case carries meaning in these names, as Alpha is 913 and alpha 945, or Dagger
// 8225 and dagger 8224. This is the one index here created with true as its first argument.
const TKDNNameIndex &G_KDNHHTMLEnteties() {
  static const TKDNNameIndex entities = [] {
    TKDNNameIndex list(true, KDNHEntityCount);
    // The code point comes from the position, so nbsp at 0 gets 160 and yuml at 95 gets 255.
    for (int i = 0; i < 96; ++i) list.Add(KDNHtmlEntities_160_255[i], 160 + i);
    for (const TKDNHEntity &e : KDNHEntitiesAbove159) list.Add(e.Name, e.CodePoint);
    return list;
  }();
  return entities;
}

// Appends ARaw to AOut with its character references replaced by UTF-8, keeping what AOut already
// holds. Anything that is not a valid reference passes through as written, so no input is
// rejected. Each reference is decoded once and the result is not scanned again: &amp;lt; becomes
// the text &lt; and not a less-than sign.
void KDNHtmlAppendDecoded(std::string_view ARaw, std::string &AOut) {
  // No name HTML knows is longer; a longer run is no reference.
  constexpr size_t kLongestName = 32;
  size_t i = 0;
  while (i < ARaw.size()) {
    const size_t amp = ARaw.find('&', i);
    if (amp == std::string_view::npos) {
      AOut.append(ARaw.substr(i));
      return;
    }
    AOut.append(ARaw.substr(i, amp - i));
    // From here i stands just behind the ampersand. Each rejecting branch below writes only the
    // ampersand and continues, so the following text is scanned afresh. In &foo&amp; the first
    // candidate name is foo&amp, which fails; foo is then copied, the second reference decoded,
    // and the result is &foo&.
    i = amp + 1;
    const size_t semi = ARaw.find(';', i);
    // Rejects a missing semicolon, an empty name and an overlong one. Excluding the empty name is
    // what makes reading name[0] below valid. The limit covers numeric references too, counting
    // the # and any leading zeros.
    if (semi == std::string_view::npos || semi == i || semi - i > kLongestName) {
      AOut.push_back('&');
      continue;
    }
    const std::string_view name = ARaw.substr(i, semi - i);
    uint32_t cp = 0;
    if (name[0] == '#') {
      // The size test comes first because a lone # has no second character to read.
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      const std::string_view digits = name.substr(hex ? 2 : 1);
      // Without this, references with no digits, such as &#; and &#x;, would count as zero and
      // turn into U+FFFD instead of staying as text.
      bool ok = !digits.empty();
      for (char c : digits) {
        // Stays -1 for a character that is no digit in the current base, so a letter in a decimal
        // reference makes the whole reference literal text.
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) ok = false;
        if (!ok) break;
        // For &#x41; this gives 4, then 4 * 16 + 1 = 65, the letter A. The cap, one above the last
        // code point, stops a long run of digits from wrapping round 32 bits into a valid
        // character. Once reached it holds, since further digits can only give a larger number
        // that is capped again.
        cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
      }
      if (!ok) {
        AOut.push_back('&');
        continue;
      }
      // Zero, the surrogate range and values past 0x10FFFF are no usable characters and become the
      // replacement character U+FFFD. The reference still counts as consumed, unlike a malformed
      // one.
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    } else if (name == "amp") {
      cp = '&';
    } else if (name == "lt") {
      cp = '<';
    } else if (name == "gt") {
      cp = '>';
    } else if (name == "quot") {
      cp = '"';
    } else if (name == "apos") {
      // The entity tables have no apos, so this branch is the only way it gets decoded. The four
      // names tested before it are in the table as well; testing them here avoids building a
      // String for each.
      cp = '\'';
    } else {
      // Widening byte by byte is enough because every name in the tables is plain ASCII.
      const int at = G_KDNHHTMLEnteties().IndexOf(String(name.begin(), name.end()));
      if (at < 0) {
        AOut.push_back('&');
        continue;
      }
      cp = static_cast<uint32_t>(G_KDNHHTMLEnteties().Values(at));
    }
    // Named and numeric references meet here with cp holding a code point; nbsp, for instance,
    // gives 160, which is the bytes C2 A0.
    AppendUTF8(cp, AOut);
    i = semi + 1;
  }
}

// Returns AText with markup characters, and all characters from 160 up, written as references. An
// apostrophe is left alone, so the result suits attribute values in double quotes but not in
// single quotes. Encode a text once only: an ampersand is always escaped, so &lt; given as input
// comes out as &amp;lt;.
String KDNHtmlEntityEncodeStr(StringView AText) {
  String out;
  // Sets aside room for text without references; the string grows further when references make it
  // longer.
  out.reserve(AText.size());
  for (Char c : AText) {
    if (c >= 160 && c <= 255) {
      // The subtraction undoes the 160 + i numbering of the table: 233 - 160 = 73, which is
      // eacute.
      AppendEntity(out, KDNHtmlEntities_160_255[c - 160]);
    } else if (c == u'"') {
      out += u"&quot;";
    } else if (c == u'&') {
      out += u"&amp;";
    } else if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else if (c > 255) {
      const auto &names = EntityNamesAbove255();
      // A character with a name gets it, as 8364 becomes &euro;, and one without falls back to its
      // decimal number, as 1046 becomes &#1046;. The decoder above reads both forms.
      auto it = names.find(c);
      if (it != names.end()) {
        AppendEntity(out, it->second);
      } else {
        out += u"&#";
        // The decimal digits are ASCII, so each can be widened to Char on its own.
        for (char d : std::to_string(static_cast<unsigned>(c))) out += static_cast<Char>(d);
        out += u';';
      }
    } else {
      // What remains is below 160 and no markup character, including control characters and line
      // breaks, and is copied as it is.
      out += c;
    }
  }
  return out;
}

}  // namespace kdn
