#pragma once
// TIniFile: sections of Key=Value lines in a text file. Names of sections and keys ignore case.
// Every write goes to the file at once; lines that were not changed are written back as they were.
#include <memory>

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace kdn {

class TIniFile : public TObject {
 public:
  // Reads the file when it exists (UTF-8 or UTF-16 with a byte-order mark, UTF-8, or else the
  // system code page); a missing file is an empty one.
  explicit TIniFile(const String &AFileName);
  explicit TIniFile(const std::string &AFileNameUTF8);
  ~TIniFile() override;

  const String &FileName() const { return FFileName; }

  // The value without surrounding blanks and without one pair of enclosing double quotes.
  String ReadString(const String &Section, const String &Ident, const String &Default) const;
  // A decimal or "$" hexadecimal number; Default when the value is missing or not a number.
  Integer ReadInteger(const String &Section, const String &Ident, Integer Default) const;
  // A number other than 0 is true; Default when the value is missing or not a number.
  bool ReadBool(const String &Section, const String &Ident, bool Default) const;
  // A number with '.' as the decimal separator; Default when missing or not a number.
  double ReadFloat(const String &Section, const String &Ident, double Default) const;

  // Sets the value (adding the section and the key at the end when they are missing) and writes
  // the file; raises EFCreateError when it cannot be written.
  void WriteString(const String &Section, const String &Ident, const String &Value);
  void WriteInteger(const String &Section, const String &Ident, Integer Value);
  // "1" or "0".
  void WriteBool(const String &Section, const String &Ident, bool Value);
  void WriteFloat(const String &Section, const String &Ident, double Value);

  // The keys of the section (of its first occurrence), in file order.
  void ReadSection(const String &Section, TStringList &Strings) const;
  // The section names in file order.
  void ReadSections(TStringList &Strings) const;
  // The Key=Value lines of the section.
  void ReadSectionValues(const String &Section, TStringList &Strings) const;
  bool SectionExists(const String &Section) const;
  bool ValueExists(const String &Section, const String &Ident) const;
  // Removes the section header and all its lines.
  void EraseSection(const String &Section);
  // Removes the first line of that key.
  void DeleteKey(const String &Section, const String &Ident);
  // Writes the file.
  void UpdateFile();

 private:
  // The line range of the first section of that name: header line and end (exclusive); -1 when absent.
  int FindSection(const String &Section, int &End) const;
  // The line of the key within [first, end), or -1.
  int FindKey(int First, int End, const String &Ident, String *Value) const;
  String FFileName;
  std::vector<String> FLines;
  Cardinal FCodePage = CP_UTF8;
  bool FBOM = false;
};

}  // namespace kdn
