/*
 * Supports round-trip tests that compare a WordprocessingML part with the text written back from
 * it. ReadZipEntries takes the parts out of a package, and the small helpers wrap or cut out a
 * body. Canonical parses a text into a tree and removes what the comparison ignores. CanonicalDiff
 * then walks two such trees in step and returns the first difference, or an empty string. Both
 * texts should go through Canonical with the same set of unwrapped names, original first in the
 * comparison, since the tolerances work in one direction.
 */
#include "WmlSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "foundation/xsbKDNPXML.h"

namespace kdn::test {

// ABody is inserted unescaped, so it must be well-formed and use only the prefixes declared here.
// Since "w14" is ignorable, Canonical drops whatever carries that prefix.
std::string WmlDocument(const std::string &ABody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
         "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
         "xmlns:v=\"urn:schemas-microsoft-com:vml\" mc:Ignorable=\"w14\"><w:body>" +
         ABody + "</w:body></w:document>";
}

// Expects the writer's carriage return after both tags. Text without them comes back whole, so a
// failed comparison shows everything. The last closing tag is taken, to match the first opening
// one.
std::string WmlBodyOf(const std::string &AWritten) {
  const std::string open = "<w:body>\r", close = "</w:body>\r";
  size_t a = AWritten.find(open), b = AWritten.rfind(close);
  if (a == std::string::npos || b == std::string::npos) return AWritten;
  return AWritten.substr(a + open.size(), b - a - open.size());
}

// ---------------------------------------------------------------------------------------------
namespace {

// Little-endian: the bytes 34 12 give 0x1234. The casts to uint8_t keep a byte above 0x7F from
// being sign-extended, and at() throws when a truncated file ends too early.
uint32_t U16(const std::string &s, size_t at) {
  return static_cast<uint8_t>(s.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(s.at(at + 1))) << 8;
}
// The low half comes first: 50 4B 01 02 gives 0x4B50 and 0x0201, together the 0x02014b50 that
// ReadZipEntries checks for.
uint32_t U32(const std::string &s, size_t at) {
  return U16(s, at) | U16(s, at + 2) << 16;
}

std::string Inflate(const std::string &AData, size_t ASize) {
  std::string out(ASize, '\0');
  z_stream z{};
  // Negative window bits select raw deflate data, since zip entries carry no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflate");
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(AData.data()));
  z.avail_in = static_cast<uInt>(AData.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // The output buffer already has the full size, so one call must reach the end of the stream.
  // Truncated data or a size that is too small gives another code and throws. inflateEnd comes
  // before that check so that the state is freed either way.
  int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
  return out;
}

}  // namespace

std::map<std::string, std::string> ReadZipEntries(const std::string &APath) {
  std::ifstream f(APath, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + APath);
  std::string z((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The end record stands at the back of the file, so the search runs backwards from there.
  size_t eocd = z.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) throw std::runtime_error("no zip directory in " + APath);
  uint32_t count = U16(z, eocd + 10), at = U32(z, eocd + 16);
  std::map<std::string, std::string> entries;
  for (uint32_t i = 0; i < count; ++i) {
    if (U32(z, at) != 0x02014b50) throw std::runtime_error("bad zip directory in " + APath);
    // Sizes come from the directory, because a local header may hold zeros when the sizes follow
    // the data.
    uint32_t method = U16(z, at + 10), csize = U32(z, at + 20), usize = U32(z, at + 24);
    uint32_t nlen = U16(z, at + 28), xlen = U16(z, at + 30), clen = U16(z, at + 32), local = U32(z, at + 42);
    std::string name = z.substr(at + 46, nlen);
    // The local header has its own name and extra lengths, and the extra field can differ from the
    // directory's. A header at 0 with an 8-character name and no extra field puts the data at 38.
    size_t data = local + 30 + U16(z, local + 26) + U16(z, local + 28);
    std::string raw = z.substr(data, csize);
    // Method 0 is stored data; every other method is treated as deflate. A repeated name keeps the
    // last entry.
    entries[name] = method == 0 ? raw : Inflate(raw, usize);
    at += 46 + nlen + xlen + clen;
  }
  return entries;
}

// ---------------------------------------------------------------------------------------------
namespace {

// Builds the tree below a nameless Root. Stack holds the open elements as plain pointers while
// their parents' Children own them; growth of those lists moves the owning pointers, not the
// nodes. Root must be declared before Stack, which starts with it.
class TCanonReader : public TXsbReadXML {
 public:
  std::unique_ptr<TCanonNode> Root = std::make_unique<TCanonNode>();
  std::vector<TCanonNode *> Stack{Root.get()};

  void BeginTag() override {
    auto node = std::make_unique<TCanonNode>();
    node->Name = QName();
    TXsbXMLAttributeList *a = Attributes();
    for (int i = 0; i < a->Count(); ++i) node->Attrs.emplace_back(a->GetAttributes(i), a->GetValues(i));
    if (HasText()) node->Text = Text();
    TCanonNode *raw = node.get();
    Stack.back()->Children.push_back(std::move(node));
    Stack.push_back(raw);
  }
  void EndTag() override {
    // Root is never popped, so BeginTag always finds a parent.
    if (Stack.size() > 1) Stack.pop_back();
  }
};

// "w:p" splits into "w" and "p". A name without a colon has an empty prefix, which is why a bare
// "xmlns" needs its own test in Transform. The result of both functions points into the argument
// and must not outlive it.
std::string_view Prefix(std::string_view n) {
  size_t c = n.find(':');
  return c == std::string_view::npos ? std::string_view() : n.substr(0, c);
}
std::string_view Local(std::string_view n) {
  size_t c = n.find(':');
  return c == std::string_view::npos ? n : n.substr(c + 1);
}
bool Blank(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

struct TCanonContext {
  std::set<std::string> Ignorable;
  const std::set<std::string> *Unwrap;
};

// Elements whose content the binding keeps verbatim, declarations included (drawings and VML are
// bound and written with their declarations where the graphic begins).
bool KeepsVerbatim(std::string_view AName) {
  std::string_view l = Local(AName);
  return l == "settings" || l == "background";
}

void Transform(TCanonNode &ANode, const TCanonContext &AC, int ADepth, bool AVerbatim,
               std::vector<std::unique_ptr<TCanonNode>> &AOut);

// The children are gathered in a new list because one child may turn into none, one or several.
void TransformChildren(TCanonNode &ANode, const TCanonContext &AC, int ADepth, bool AVerbatim) {
  std::vector<std::unique_ptr<TCanonNode>> kids;
  for (auto &c : ANode.Children) Transform(*c, AC, ADepth, AVerbatim, kids);
  ANode.Children.clear();
  for (auto &k : kids) ANode.Children.push_back(std::move(k));
}

// Appends to AOut whatever ANode becomes, and uses ANode up, as its children are moved away.
// Ignorable elements go first, with all their content. Elements replaced by their content come
// next, and their children keep the same depth. What remains is copied with filtered attributes.
void Transform(TCanonNode &ANode, const TCanonContext &AC, int ADepth, bool AVerbatim,
               std::vector<std::unique_ptr<TCanonNode>> &AOut) {
  std::string prefix(Prefix(ANode.Name));
  if (AC.Ignorable.count(prefix)) return;
  if (Local(ANode.Name) == "AlternateContent") {
    // The first Choice stands in for the whole element and any Fallback is dropped; without a
    // Choice nothing remains.
    for (auto &c : ANode.Children)
      if (Local(c->Name) == "Choice") {
        for (auto &g : c->Children) Transform(*g, AC, ADepth, AVerbatim, AOut);
        break;
      }
    return;
  }
  if (!AVerbatim && AC.Unwrap->count(ANode.Name)) {
    for (auto &c : ANode.Children) Transform(*c, AC, ADepth, AVerbatim, AOut);
    return;
  }
  auto node = std::make_unique<TCanonNode>();
  node->Name = ANode.Name;
  for (auto &a : ANode.Attrs) {
    std::string_view ap = Prefix(a.first);
    if (AC.Ignorable.count(std::string(ap))) continue;
    // Below the top element the binding keeps no declarations or compatibility attributes,
    // except in what it keeps verbatim.
    if (ADepth > 0 && !AVerbatim && (ap == "xmlns" || a.first == "xmlns" || ap == "mc")) continue;
    node->Attrs.push_back(a);
  }
  // Attribute order has no meaning in XML, and SameElement compares the lists position by
  // position.
  std::sort(node->Attrs.begin(), node->Attrs.end());
  // Drops the line ends between tags; an element's text that is only whitespace counts as none
  // too.
  node->Text = Blank(ANode.Text) ? std::string() : ANode.Text;
  node->Children = std::move(ANode.Children);
  // Verbatim treatment starts with the content of such an element, not its own attributes, and
  // only below the top. A part whose top element is w:settings is therefore normalised like any
  // other.
  TransformChildren(*node, AC, ADepth + 1, AVerbatim || (ADepth > 0 && KeepsVerbatim(ANode.Name)));
  AOut.push_back(std::move(node));
}

}  // namespace

std::unique_ptr<TCanonNode> Canonical(const std::string &AXml, const std::set<std::string> &AUnwrap) {
  TCanonReader r;
  TBytesStream s(TBytes(AXml.begin(), AXml.end()));
  r.LoadFromStream(&s);
  std::set<std::string> ignorable;
  if (!r.Root->Children.empty())
    for (auto &a : r.Root->Children.front()->Attrs)
      if (Local(a.first) == "Ignorable") {
        std::string v = a.second;
        size_t p = 0;
        while (p < v.size()) {
          // For "w14 wp14" e is 3, then 8, which gives "w14" and "wp14". Repeated spaces make
          // empty pieces, which the next test leaves out.
          size_t e = v.find(' ', p);
          if (e == std::string::npos) e = v.size();
          if (e > p) ignorable.insert(v.substr(p, e - p));
          p = e + 1;
        }
      }
  TCanonContext context{ignorable, &AUnwrap};
  TransformChildren(*r.Root, context, 0, false);
  // The move is required: Root is a member of a local object, and a member is not moved implicitly
  // on return.
  return std::move(r.Root);
}

// ---------------------------------------------------------------------------------------------
// The normalisations of the binding:
// - attributes of a schema default that the writer always writes (a border's sz and space 0, a
//   width's w 0 and type dxa, shading clear, columns' space 0 and num 1) may be added;
// - an on/off value that is on ("on", "true", "1") may be written as a bare element, and an
//   empty attribute text may be left out;
// - hexadecimal numbers are written with at least six upper-case digits, dates without fractions
//   of a second and time zone, booleans of drawings as "1" and "0";
// - the elements of a VML shape are written in a fixed order, elements of the drawing vocabularies
//   under their usual prefixes;
// - the children of property elements (names ending in "Pr", styles, levels, fonts) are written in
//   schema order, and a property given twice alike is written once;
// - a property container (a name ending in "Pr" or "PrDefault") that holds nothing may be left out.
namespace {

// Compares by value, so "ff" equals "0000FF". It applies to any text made of hexadecimal digits,
// so "08" and "8" match as well. Sixteen digits just fill 64 bits; longer or empty text is never
// equal here.
bool HexEqual(const std::string &a, const std::string &b) {
  auto hex = [](const std::string &s, uint64_t &v) {
    if (s.empty() || s.size() > 16) return false;
    v = 0;
    for (char c : s) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      v = v * 16 + static_cast<uint64_t>(d);
    }
    return true;
  };
  uint64_t x, y;
  return hex(a, x) && hex(b, y) && x == y;
}

// The first 19 characters reach from the year to the seconds, with the T at index 10; what follows
// is ignored.
bool DateEqual(const std::string &a, const std::string &b) {
  return a.size() >= 19 && b.size() >= 19 && a[10] == 'T' && a.compare(0, 19, b, 0, 19) == 0;
}

// Looks at the attribute's local name and value, not at the element: an added w="0" passes
// anywhere, while an added w="1" is reported.
bool AddedDefault(std::string_view ALocal, const std::string &AValue) {
  static const std::set<std::pair<std::string, std::string>> defaults = {
      {"sz", "0"}, {"space", "0"}, {"w", "0"}, {"type", "dxa"}, {"val", "clear"}, {"num", "1"}, {"val", "on"}};
  return defaults.count({std::string(ALocal), AValue}) > 0;
}

bool Empty(const TCanonNode &n) {
  return n.Attrs.empty() && n.Text.empty() &&
         std::all_of(n.Children.begin(), n.Children.end(), [](auto &c) { return Empty(*c); });
}

// "w:rPr" qualifies by its ending and every VML element by its prefix. sdtPr is excepted, so the
// order of its children is compared.
bool SortsChildren(const std::string &AName) {
  static const std::set<std::string_view> more = {"style", "lvl", "font", "abstractNum", "num", "docDefaults"};
  std::string_view l = Local(AName);
  return (l.size() > 2 && l.substr(l.size() - 2) == "Pr" && l != "sdtPr") || more.count(l) || Prefix(AName) == "v";
}

// Booleans of the drawing vocabularies are written "1" and "0".
std::string Boolean(const std::string &AValue) {
  if (AValue == "true" || AValue == "t") return "1";
  if (AValue == "false" || AValue == "f") return "0";
  return AValue;
}

// Property containers whose emptiness means nothing.
bool PropertyContainer(std::string_view AName) {
  std::string_view l = Local(AName);
  auto ends = [&](std::string_view e) { return l.size() >= e.size() && l.substr(l.size() - e.size()) == e; };
  return ends("Pr") || ends("PrDefault");
}

// Elements with children never count as the same, so only simple repeated properties are merged.
bool SameElement(const TCanonNode *a, const TCanonNode *b) {
  return a->Name == b->Name && a->Attrs == b->Attrs && a->Children.empty() && b->Children.empty();
}

// Names are equal, or name the same element of another vocabulary, which is written under its
// usual prefix.
bool SameName(const std::string &a, const std::string &b) {
  // "a:off" matches "x:off", but once either side has the prefix "w" the full names must agree.
  return a == b || (Prefix(a) != "w" && Prefix(b) != "w" && Local(a) == Local(b));
}

// Checks the name, the attributes in both directions, the text and then the children, and stops at
// the first difference. A path such as "/w:document[0]/w:body[2]/w:p" gives in brackets the
// child's position in its parent, counted after any sorting.
std::string Diff(const TCanonNode &o, const TCanonNode &w, const std::string &path) {
  std::string here = path + "/" + o.Name;
  if (!SameName(o.Name, w.Name)) return here + ": written as " + w.Name;
  for (auto &a : o.Attrs) {
    auto it = std::find_if(w.Attrs.begin(), w.Attrs.end(), [&](auto &x) { return x.first == a.first; });
    if (it == w.Attrs.end()) {
      bool onValue = Local(a.first) == "val" && (a.second == "on" || a.second == "true" || a.second == "1");
      if (!onValue && !a.second.empty()) return here + ": attribute " + a.first + " lost";
      continue;
    }
    if (it->second != a.second && !HexEqual(it->second, a.second) && !DateEqual(a.second, it->second) &&
        Boolean(it->second) != Boolean(a.second))
      return here + ": attribute " + a.first + "=\"" + a.second + "\" written as \"" + it->second + "\"";
  }
  for (auto &a : w.Attrs) {
    bool there = std::any_of(o.Attrs.begin(), o.Attrs.end(), [&](auto &x) { return x.first == a.first; });
    if (!there && !AddedDefault(Local(a.first), a.second)) return here + ": attribute " + a.first + " added";
  }
  if (o.Text != w.Text) return here + ": text \"" + o.Text + "\" written as \"" + w.Text + "\"";
  std::vector<const TCanonNode *> oc, wc;
  for (auto &c : o.Children) oc.push_back(c.get());
  for (auto &c : w.Children) wc.push_back(c.get());
  if (SortsChildren(o.Name)) {
    // The stable sort keeps children of one name in document order, so repeated ones are still
    // compared in sequence.
    auto byName = [](const TCanonNode *a, const TCanonNode *b) { return Local(a->Name) < Local(b->Name); };
    std::stable_sort(oc.begin(), oc.end(), byName);
    std::stable_sort(wc.begin(), wc.end(), byName);
    // A property given twice is read into one object.
    oc.erase(std::unique(oc.begin(), oc.end(), SameElement), oc.end());
  }
  size_t i = 0, j = 0;
  // Both lists advance together and there is no search ahead. With an empty rPr and a t against a
  // lone t, rPr is skipped and t matches. The match is tried first, so an empty container that was
  // written is compared rather than skipped.
  while (i < oc.size() || j < wc.size()) {
    if (i < oc.size() && j < wc.size() && SameName(oc[i]->Name, wc[j]->Name)) {
      std::string d = Diff(*oc[i], *wc[j], here + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
      ++i;
      ++j;
    } else if (i < oc.size() && Empty(*oc[i]) && PropertyContainer(oc[i]->Name)) {
      ++i;
    } else if (i < oc.size()) {
      return here + ": child " + std::to_string(i) + " " + oc[i]->Name + " written as " +
             (j < wc.size() ? wc[j]->Name : std::string("nothing"));
    } else {
      return here + ": child " + wc[j]->Name + " added";
    }
  }
  return {};
}

}  // namespace

std::string CanonicalDiff(const TCanonNode &AOriginal, const TCanonNode &AWritten) {
  // The tops here are Canonical's nameless roots. Input that yielded no element gives a message,
  // so two empty trees do not pass as equal.
  if (AOriginal.Children.size() != 1 || AWritten.Children.size() != 1) return "not one top element";
  return Diff(*AOriginal.Children[0], *AWritten.Children[0], "");
}

}  // namespace kdn::test
