#pragma once
// Documents for the program-source generator's round trip: built through the programming
// interface (or read from a DOCX file), then described as text so that a document and the one its
// generated source builds can be compared: the file text, and every text run with its formatting.
#include <string>
#include <vector>

namespace kdn {
class TKDNLogDocEditor;
}

namespace kdn::ftctest {

// A generated document function and what it was generated from (a fixture name or a DOCX path);
// the build lists them in FtcRegistry.h.
struct FtcGenerated {
  const char *Name;
  void (*Build)(TKDNLogDocEditor *ADoc);
};

// The names of the built-in fixtures.
const std::vector<std::string> &FixtureNames();
// Whether a generated entry's name is a DOCX file rather than a fixture.
bool IsDocx(const std::string &AName);
// Loads a DOCX file into ADoc (a new main editor); false, with ADoc cleared, when it does not load.
bool LoadDocx(const std::string &APath, TKDNLogDocEditor *ADoc);
// Builds the fixture into ADoc (a new main editor).
void BuildFixture(const std::string &AName, TKDNLogDocEditor *ADoc);
// The file text of body, headers, footers and text boxes, and each paragraph's text runs with the
// character properties the generator writes (adjacent runs of equal formatting joined).
std::string Describe(TKDNLogDocEditor *ADoc);

}  // namespace kdn::ftctest
