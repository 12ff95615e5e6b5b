#pragma once
// Helpers of the WordprocessingML tests: reading a part from text into its wrapper and writing it
// back, the parts of a package, and a canonical form of XML in which two texts of one part can
// be compared.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "schema/wordprocessingml/xsbKDNDOCX.h"

namespace kdn::test {

// A part wrapper that keeps every report of its error sink.
template <typename TPart>
struct TWmlPart {
  TPart Part;
  std::vector<std::string> Reports;

  TWmlPart() {
    Part.Sink()->SetErrorEvent([this](TXsbPErrors *ASender) { Reports.push_back(ASender->LastErrorText()); });
  }
  void Read(const std::string &AXml) {
    TBytesStream s(TBytes(AXml.begin(), AXml.end()));
    Part.LoadFromStream(&s);
  }
  std::string Write() {
    TBytesStream out;
    Part.SaveToStream(&out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }
};

// A main document part around the body content ABody, with the usual declarations and "w14"
// ignorable.
std::string WmlDocument(const std::string &ABody);
// The text between <w:body> and </w:body> of a written document part.
std::string WmlBodyOf(const std::string &AWritten);

// The entries of a zip package by name; throws std::runtime_error when it cannot be read.
std::map<std::string, std::string> ReadZipEntries(const std::string &APath);

// An element of the canonical form.
struct TCanonNode {
  std::string Name;                                        // qualified, as in the text
  std::vector<std::pair<std::string, std::string>> Attrs;  // sorted by name
  std::string Text;                                        // text directly inside, blanks kept
  std::vector<std::unique_ptr<TCanonNode>> Children;
};

// Parses XML text into canonical nodes: alternate content replaced by its first choice, elements
// and attributes of ignorable prefixes removed, whitespace-only text dropped, elements named in
// AUnwrap (qualified names) replaced by their children.
std::unique_ptr<TCanonNode> Canonical(const std::string &AXml, const std::set<std::string> &AUnwrap);

// The first difference between an original part and the part as written, with the path to it;
// empty when they are equal up to the normalisations the binding documents (see the .cpp).
std::string CanonicalDiff(const TCanonNode &AOriginal, const TCanonNode &AWritten);

}  // namespace kdn::test
