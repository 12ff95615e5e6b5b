/*
 * Digs a PDF's visible text out of its raw bytes by plain string search, without consulting the
 * cross-reference table. PdfShownText finds the catalog and hands the root of the page tree to
 * PagesText, which walks down to the pages. For a page it first builds the fonts' code maps, then
 * lets ContentText gather positioned strings from the content streams, and last has ReadingOrder
 * turn them into lines. The functions share no state beyond their arguments, and a lookup that
 * finds nothing gives an empty result, so missing parts shorten the text instead of raising an
 * error.
 */
#pragma once
// The text a PDF of ours shows, page by page in the page tree's order, as UTF-8: the strings of
// the text-showing operators of each page's content streams, in reading order. Enough for the
// files this library writes (simple fonts with WinAnsi encoding, composite fonts with a
// ToUnicode map of two-byte codes); a code without a mapping gives U+FFFD, so that such text
// never compares equal by accident.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kdn::test {

namespace pdftext {

// The bytes of a zlib stream (a PDF's /FlateDecode data); empty when they do not inflate whole,
// so that a damaged stream never passes for a short one.
inline std::string Inflate(const char *AData, size_t ASize) {
  std::string out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData));
  z.avail_in = static_cast<uInt>(ASize);
  char buf[65536];
  int rc = Z_OK;
  // Each turn empties one buffer's worth into the result. Input that runs out early makes inflate
  // report Z_BUF_ERROR, which ends the loop without Z_STREAM_END and so yields an empty string.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

inline std::string Inflate(const std::string &AData) {
  return Inflate(AData.data(), AData.size());
}

// The text between "N 0 obj" and "endobj"; empty when absent.
inline std::string Object(const std::string &AFile, long ANumber) {
  const std::string head = std::to_string(ANumber) + " 0 obj";
  for (size_t at = AFile.find(head); at != std::string::npos; at = AFile.find(head, at + 1)) {
    // The number must start its line: looking for "2 0 obj" would otherwise stop inside "12 0
    // obj".
    if (at > 0 && AFile[at - 1] != '\n' && AFile[at - 1] != '\r') continue;
    const size_t end = AFile.find("endobj", at);
    return AFile.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
  }
  return {};
}

// The numbers of the references "N 0 R" after AKey in ADict (an array or a single one).
inline std::vector<long> Refs(const std::string &ADict, const std::string &AKey) {
  std::vector<long> refs;
  size_t at = ADict.find(AKey);
  if (at == std::string::npos) return refs;
  at += AKey.size();
  while (at < ADict.size() && (ADict[at] == ' ' || ADict[at] == '\n' || ADict[at] == '\r')) ++at;
  // Both forms are cut down to plain text first, so one loop reads them: "[3 0 R 5 0 R]" gives 3
  // and 5, "7 0 R" gives 7.
  const bool array = at < ADict.size() && ADict[at] == '[';
  const size_t end = array ? ADict.find(']', at) : ADict.find('R', at);
  // An array without its brackets; a single reference with its "R".
  const std::string part = array ? ADict.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1)
                                 : ADict.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
  const char *p = part.c_str();
  while (*p) {
    char *next = nullptr;
    long n = std::strtol(p, &next, 10);
    // No number starts here, so step one character on; without this the loop would never end.
    if (next == p) {
      ++p;
      continue;
    }
    long gen = std::strtol(next, &next, 10);
    while (*next == ' ') ++next;
    // Only a pair with generation 0 and a closing R counts. Reading resumes after whatever was
    // consumed, so other number pairs are passed over.
    if (*next == 'R' && gen == 0) refs.push_back(n), ++next;
    p = next;
  }
  return refs;
}

// The data of a stream object, inflated when its dictionary names /FlateDecode and as it stands
// otherwise; empty when the object has no stream.
inline std::string StreamOf(const std::string &AObject) {
  size_t at = AObject.find("stream");
  if (at == std::string::npos) return {};
  at += 6;
  // The line end after the keyword, CR LF or LF, is not part of the data; left in, it would spoil
  // the zlib header.
  if (at < AObject.size() && AObject[at] == '\r') ++at;
  if (at < AObject.size() && AObject[at] == '\n') ++at;
  // Searched from the back, since the data itself may happen to contain the word. A line end
  // before it stays in the data, which does no harm to a zlib stream, as inflating stops at the
  // stream's own end.
  const size_t end = AObject.rfind("endstream");
  std::string data = AObject.substr(at, end == std::string::npos || end < at ? std::string::npos : end - at);
  // The filter counts only if it is named before the data begins; a match inside the data lies
  // beyond that point.
  return AObject.find("/FlateDecode") < at ? Inflate(data) : data;
}

// Appends one code as one to three bytes, which covers codes up to 0xFFFF; Utf16Hex writes the
// four-byte form for surrogate pairs itself. For example, 0x20AC becomes E2 82 AC.
inline void AppendUTF8(std::string &AOut, unsigned ACode) {
  if (ACode < 0x80) {
    AOut += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACode >> 6));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    AOut += static_cast<char>(0xE0 | (ACode >> 12));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

// The Unicode code of a WinAnsi byte. Only 0x80 to 0x9F need the table; other bytes equal their
// code, so 0xE9 stays 0xE9. Slots without a character give 0xFFFD.
inline unsigned WinAnsi(unsigned char AByte) {
  static const unsigned k80[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                   0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  return AByte >= 0x80 && AByte < 0xA0 ? k80[AByte - 0x80] : AByte;
}

// A font's code-to-text map from its ToUnicode CMap (two-byte codes), as UTF-8.
using TToUnicode = std::map<unsigned, std::string>;

inline unsigned Hex(const std::string &AText) {
  return static_cast<unsigned>(std::strtoul(AText.c_str(), nullptr, 16));
}

// UTF-16BE hexadecimal digits as UTF-8.
inline std::string Utf16Hex(const std::string &ADigits) {
  std::string out;
  // Digits go in groups of four, and a shorter rest at the end is dropped.
  for (size_t i = 0; i + 4 <= ADigits.size(); i += 4) {
    unsigned u = Hex(ADigits.substr(i, 4));
    if (u >= 0xD800 && u < 0xDC00 && i + 8 <= ADigits.size()) {
      unsigned lo = Hex(ADigits.substr(i + 4, 4));
      // A surrogate pair joins into one code: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra step of 4 below skips the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 4;
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
      continue;
    }
    AppendUTF8(out, u);
  }
  return out;
}

// The hexadecimal strings "<...>" of a text, in order.
inline std::vector<std::string> HexStrings(const std::string &AText) {
  std::vector<std::string> out;
  for (size_t at = AText.find('<'); at != std::string::npos; at = AText.find('<', at)) {
    size_t end = AText.find('>', at);
    if (end == std::string::npos) break;
    out.push_back(AText.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

// Reads the bfchar blocks and then the bfrange blocks, so a range overwrites a single mapping of
// the same code. A block without its end keyword is read to the end of the text and ends the
// search.
inline TToUnicode ParseCMap(const std::string &ACMap) {
  TToUnicode map;
  for (size_t at = ACMap.find("beginbfchar"); at != std::string::npos; at = ACMap.find("beginbfchar", at)) {
    size_t end = ACMap.find("endbfchar", at);
    std::vector<std::string> h = HexStrings(ACMap.substr(at, end - at));
    // The strings come in pairs, code and then text; an odd one at the end is ignored.
    for (size_t i = 0; i + 1 < h.size(); i += 2) map[Hex(h[i])] = Utf16Hex(h[i + 1]);
    at = end;
  }
  for (size_t at = ACMap.find("beginbfrange"); at != std::string::npos; at = ACMap.find("beginbfrange", at)) {
    size_t end = ACMap.find("endbfrange", at);
    std::istringstream lines(ACMap.substr(at, end - at));
    // Ranges are read line by line, so each must stand whole on its line. The keyword's own line
    // holds no hex strings and is skipped by the size check.
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> h = HexStrings(line);
      if (h.size() < 3) continue;
      unsigned lo = Hex(h[0]), hi = Hex(h[1]);
      if (line.find('[') != std::string::npos) {
        // An array gives each code its own text, starting at h[2]: in <0003> <0005> [<0041> <0042>
        // <0043>] code 5 takes h[4], 0043. An array shorter than the range leaves the remaining
        // codes unmapped.
        for (unsigned c = lo; c <= hi && c - lo + 2 < h.size(); ++c) map[c] = Utf16Hex(h[c - lo + 2]);
      } else {
        unsigned dst = Hex(h[2]);
        // One start value counts up with the code: <0010> <0012> <0041> maps 0x11 to 0x42. The
        // second bound caps a range at 65536 entries, however large its upper end is.
        for (unsigned c = lo; c <= hi && c - lo < 0x10000; ++c) {
          std::string t;
          AppendUTF8(t, dst + (c - lo));
          map[c] = t;
        }
      }
    }
    at = end;
  }
  return map;
}

// One shown string and the text position in force when it was shown. Y comes before X, and
// ContentText fills the members in that order.
struct TShown {
  double Y, X;
  std::string Text;
};

// The strings shown by one content stream with their positions. AFonts maps a font resource
// name to its ToUnicode map (absent for simple fonts, whose strings are WinAnsi).
inline void ContentText(const std::string &AContent, const std::map<std::string, TToUnicode> &AFonts,
                        std::vector<TShown> &AOut) {
  std::string shown;  // the strings since the last operator
  std::vector<double> nums;
  std::string name, font;
  double lineX = 0, lineY = 0;
  const TToUnicode *cmap = nullptr;
  const size_t n = AContent.size();
  // A small tokenizer: operands pile up in shown, nums and name until an operator uses them. Each
  // branch moves i on by itself, so a new branch must do so too.
  for (size_t i = 0; i < n;) {
    const char c = AContent[i];
    if (c == '(') {
      int depth = 1;
      for (++i; i < n && depth > 0; ++i) {
        char ch = AContent[i];
        if (ch == '\\' && i + 1 < n) {
          char e = AContent[++i];
          if (e >= '0' && e <= '7') {
            unsigned v = 0;
            // Up to three octal digits make one byte, so \101 is 65, the letter A. The loop ends
            // one past the last digit, hence the step back before the for loop advances again.
            for (int k = 0; k < 3 && i < n && AContent[i] >= '0' && AContent[i] <= '7'; ++k, ++i)
              v = v * 8 + static_cast<unsigned>(AContent[i] - '0');
            --i;
            AppendUTF8(shown, WinAnsi(static_cast<unsigned char>(v)));
          } else if (e == 'n' || e == 'r' || e == 't') {
            // Escaped line ends and tabs read as a space, while a backslash before a real line
            // break joins the lines and adds nothing.
            shown += ' ';
          } else if (e != '\n' && e != '\r') {
            shown += e;
          }
        } else if (ch == '(') {
          ++depth;
          shown += ch;
        } else if (ch == ')') {
          // The parenthesis that brings the depth to 0 closes the string and is not text; inner
          // balanced ones are.
          if (--depth > 0) shown += ch;
        } else {
          // Literal strings are read byte by byte as WinAnsi whatever the font; the font's map
          // serves the hexadecimal strings only.
          AppendUTF8(shown, WinAnsi(static_cast<unsigned char>(ch)));
        }
      }
    } else if (c == '<' && i + 1 < n && AContent[i + 1] == '<') {
      size_t end = AContent.find(">>", i);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '<') {
      size_t end = AContent.find('>', i);
      std::string digits;
      for (size_t k = i + 1; k < (end == std::string::npos ? n : end); ++k)
        if (std::isxdigit(static_cast<unsigned char>(AContent[k]))) digits += AContent[k];
      // Two-byte codes, four digits each. With no map for the current font every code becomes
      // U+FFFD. The iterator is read only when there is a map.
      for (size_t k = 0; k + 4 <= digits.size(); k += 4) {
        auto it = cmap ? cmap->find(Hex(digits.substr(k, 4))) : TToUnicode::const_iterator();
        if (cmap && it != cmap->end())
          shown += it->second;
        else
          AppendUTF8(shown, 0xFFFD);
      }
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '/') {
      size_t start = ++i;
      while (i < n && !std::isspace(static_cast<unsigned char>(AContent[i])) && AContent[i] != '/' &&
             AContent[i] != '[' && AContent[i] != '<' && AContent[i] != '(')
        ++i;
      name = AContent.substr(start, i - start);
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '+') {
      char *next = nullptr;
      double v = std::strtod(AContent.c_str() + i, &next);
      size_t used = static_cast<size_t>(next - (AContent.c_str() + i));
      if (used == 0) {
        ++i;
        continue;
      }
      // The strings of a TJ array thus join into one text, with the shifts between them left out.
      if (shown.empty()) nums.push_back(v);  // numbers inside a TJ array are shifts
      i += used;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '*') {
      size_t start = i;
      while (i < n && (std::isalpha(static_cast<unsigned char>(AContent[i])) || AContent[i] == '*' ||
                       AContent[i] == '\'' || AContent[i] == '"'))
        ++i;
      const std::string op = AContent.substr(start, i - start);
      if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
        // Showing text does not move the position, so strings shown one after another have the
        // same X, and the stable sort in ReadingOrder keeps them in order.
        AOut.push_back({lineY, lineX, shown});
      } else if (op == "BT") {
        lineX = lineY = 0;
      } else if ((op == "Td" || op == "TD") && nums.size() >= 2) {
        // Td and TD are relative to the current line start, while Tm sets it outright from its
        // last two operands.
        lineX += nums[nums.size() - 2];
        lineY += nums[nums.size() - 1];
      } else if (op == "Tm" && nums.size() >= 6) {
        lineX = nums[nums.size() - 2];
        lineY = nums[nums.size() - 1];
      } else if (op == "Tf") {
        font = name;
        auto it = AFonts.find(font);
        // A font missing from AFonts clears the map, so that the one of the font before it is not
        // used for its strings.
        cmap = it == AFonts.end() ? nullptr : &it->second;
      } else if (op == "BI") {  // an inline image: skip its data
        size_t end = AContent.find("EI", i);
        i = end == std::string::npos ? n : end + 2;
      }
      // Every operator uses up its operands, known or not. The name is kept, as only the next name
      // replaces it.
      shown.clear();
      nums.clear();
    } else {
      ++i;
    }
  }
}

// The page's shown strings in reading order: lines from the top (strings whose baselines lie
// within a few points of each other, such as a superscript, share a line), left to right.
inline void ReadingOrder(std::vector<TShown> &AItems, std::string &AOut) {
  // PDF's Y grows upwards, so the largest comes first.
  std::stable_sort(AItems.begin(), AItems.end(), [](const TShown &a, const TShown &b) { return a.Y > b.Y; });
  for (size_t i = 0; i < AItems.size();) {
    // The distance is measured from the line's topmost string, not from the neighbour: baselines
    // 700, 697 and 695 give one line with the first two and another with the third.
    size_t j = i + 1;
    while (j < AItems.size() && AItems[i].Y - AItems[j].Y < 4.0) ++j;
    std::stable_sort(AItems.begin() + static_cast<long>(i), AItems.begin() + static_cast<long>(j),
                     [](const TShown &a, const TShown &b) { return a.X < b.X; });
    for (size_t k = i; k < j; ++k) AOut += AItems[k].Text + (k + 1 < j ? " " : "\n");
    i = j;
  }
}

// The inside of the dictionary that follows AKey directly or after one space, nested dictionaries
// included; empty when the key is absent, its value is no inline dictionary, or the brackets do
// not balance.
inline std::string Dict(const std::string &AText, const std::string &AKey) {
  size_t at = AText.find(AKey + "<<");
  if (at == std::string::npos) at = AText.find(AKey + " <<");
  if (at == std::string::npos) return {};
  at = AText.find("<<", at);
  int depth = 0;
  for (size_t i = at; i + 1 < AText.size(); ++i) {
    // Brackets are taken in pairs. The closing test lowers the depth even when it fails, and the
    // last branch then skips the second bracket, so ">>>>" counts as two ends and not three.
    if (AText[i] == '<' && AText[i + 1] == '<')
      ++depth, ++i;
    else if (AText[i] == '>' && AText[i + 1] == '>' && --depth == 0)
      return AText.substr(at + 2, i - at - 2);
    else if (AText[i] == '>' && AText[i + 1] == '>')
      ++i;
  }
  return {};
}

// Appends the text of a node of the page tree: an inner node passes its kids on in order, a page
// ends with a form feed even if it shows nothing.
inline void PagesText(const std::string &AFile, long ANode, std::string &AOut, int ADepth) {
  // Stops a tree whose kids lead back to a parent from recursing without end.
  if (ADepth > 32) return;
  const std::string node = Object(AFile, ANode);
  if (node.find("/Kids") != std::string::npos) {
    for (long kid : Refs(node, "/Kids")) PagesText(AFile, kid, AOut, ADepth + 1);
    return;
  }
  std::map<std::string, TToUnicode> fonts;
  const std::string fontDict = Dict(node, "/Font");
  for (size_t at = fontDict.find('/'); at != std::string::npos; at = fontDict.find('/', at + 1)) {
    size_t end = at + 1;
    while (end < fontDict.size() && std::isalnum(static_cast<unsigned char>(fontDict[end]))) ++end;
    const std::string name = fontDict.substr(at + 1, end - at - 1);
    // The search starts at this very entry, so a longer name further on that begins alike, F10
    // after F1, cannot be taken for it.
    std::vector<long> ref = Refs(fontDict.substr(at), "/" + name);
    if (ref.empty()) continue;
    std::vector<long> cmap = Refs(Object(AFile, ref[0]), "/ToUnicode");
    // Fonts without a ToUnicode map get no entry, which is how ContentText tells that there is
    // none.
    if (!cmap.empty()) fonts[name] = ParseCMap(StreamOf(Object(AFile, cmap[0])));
  }
  std::vector<TShown> items;
  // All content streams of the page fill one list before sorting, so a line drawn by two streams
  // still comes out as one.
  for (long content : Refs(node, "/Contents")) ContentText(StreamOf(Object(AFile, content)), fonts, items);
  ReadingOrder(items, AOut);
  AOut += '\f';
}

}  // namespace pdftext

// The text of the whole file, or an empty string when no catalog is found. The catalog must be
// written exactly "/Type/Catalog", with /Pages after it in the same object.
inline std::string PdfShownText(const std::string &AFile) {
  std::string out;
  const size_t catalog = AFile.find("/Type/Catalog");
  if (catalog == std::string::npos) return out;
  const size_t objEnd = AFile.find("endobj", catalog);
  std::vector<long> pages = pdftext::Refs(AFile.substr(catalog, objEnd - catalog), "/Pages");
  if (!pages.empty()) pdftext::PagesText(AFile, pages[0], out, 0);
  return out;
}

}  // namespace kdn::test
