#pragma once
// What a document must keep through an RTF save and load, gathered from its model: the text of
// its paragraphs, tables with their rows, cells and nesting, run formatting, hyperlinks with their
// targets, bookmarks, notes, headers and footers, pictures with their bytes.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kdn {
class TKDNLogDocEditor;
}

namespace kdn::test {

struct TRtfSignature {
  // The non-empty paragraphs of the body, cells included, white space collapsed.
  std::vector<std::string> Paras;
  int AllParas = 0;
  // Per table in document order: its depth, rows and the cells of each row.
  std::vector<std::string> Tables;
  // Per paragraph with text: its stretches of equal formatting ("b i u size colour font|text").
  std::vector<std::string> Formats;
  // Address (bookmark links with '#') and text of each link.
  std::vector<std::string> Links;
  std::set<std::string> Bookmarks;
  // The text of each note in order, and of the headers and footers (of a document of sections,
  // what each page shows).
  std::vector<std::string> Notes;
  std::vector<std::string> HeadersFooters;
  // Per picture: its bytes' kind and a checksum of them (kinds written as they are), else "other".
  std::vector<std::string> Pictures;
};

TRtfSignature RtfSignatureOf(TKDNLogDocEditor *ADoc);

// The first difference between two signatures by its part's name, empty when they agree in the
// parts asked for.
std::string FirstDifference(const TRtfSignature &AWant, const TRtfSignature &AGot, const std::set<std::string> &AParts);

}  // namespace kdn::test
