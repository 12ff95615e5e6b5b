#pragma once
// The formula tokenizer: turns formula text into a flat token list by recursive descent,
// reporting syntax problems to the error manager without ever stopping.
#include <memory>

#include "formula/KDNFormulaTypes.h"

namespace kdn {

class TKDNErrorManager;

class TPruvTokenizer {
 public:
  explicit TPruvTokenizer(TKDNErrorManager *AErrors);

  // On: "." is the decimal separator and "," the list separator; off: both come from the
  // default format settings.
  void SetStrictMode(bool Value);
  bool StrictMode() const { return FStrictMode; }
  void SetR1C1Mode(bool Value) { FR1C1Mode = Value; }
  bool R1C1Mode() const { return FR1C1Mode; }
  void SetFormula(const String &Text);
  const String &Formula() const { return FFormula; }

  // The tokens of the formula; nullptr for an empty or blank formula.
  std::unique_ptr<TPruvTokenList> Parse();

  // Character operations; positions are 1-based.
  Char CurrChar() const { return CharAt(FIndex); }
  Char NextChar() const { return CharAt(FIndex + 1); }
  String CurrChars(int Count) const { return NextChars(0, Count); }
  String NextChars(int Offset, int Count) const;
  String PrevChars(int Count) const;
  bool NextCharsIs(StringView Text) const;
  bool IsEOF() const { return FIndex > static_cast<int>(FFormula.size()); }
  bool IsOperatorChar() const { return IsOperatorChar(CurrChar()); }
  static bool IsOperatorChar(Char C);
  static bool IsNameChar(Char C);
  void Eat(int Count) { FIndex += Count; }
  void EatAndSaveChar(Char C, TPruvTokenType TokenType);
  int EatWhitespaces();
  void SkipUntilNot(StringView Chars);
  void DropAnchor() { FAnchor = FIndex; }
  void GotoAnchor() { FIndex = FAnchor; }
  int AnchorPos() const { return FAnchor; }
  double SpxStrToFloat(const String &Text) const;

  Char DecimalSep() const { return FDecimalSep; }
  Char ListSep() const { return FListSep; }

 private:
  Char CharAt(int Pos) const {
    return (Pos >= 1 && Pos <= static_cast<int>(FFormula.size())) ? FFormula[static_cast<size_t>(Pos - 1)] : Char(0);
  }
  TPruvTokenPos PosOf(int P1, int P2) const;
  void Error(int Number);

  bool Expression();
  bool Constant();
  bool RowRange();
  bool Number();
  bool StringConst();
  bool Array();
  bool ArrayItem();
  bool PrefixOperator();
  bool InfixOperator();
  bool CellRefOrName();
  bool SheetPrefix(bool &Handled);
  bool QuotedPrefix();
  bool UnquotedPrefix(int From, bool AllowFail);
  bool A1Reference();
  bool A1Single(bool Second);
  bool R1C1Reference();
  bool R1C1Part(Char Letter, bool Row);
  bool NameRule();
  void TableParts();

  TKDNErrorManager *FErrors;
  bool FR1C1Mode = false;
  String FFormula;
  int FIndex = 1;
  TPruvTokenList *FTokenList = nullptr;
  bool FStrictMode = true;
  Char FDecimalSep = u'.';
  Char FListSep = u',';
  int FAnchor = 1;
};

}  // namespace kdn
