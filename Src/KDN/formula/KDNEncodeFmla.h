#pragma once
// The formula encoder: compiles a token list into token code by the shunting-yard method.
#include <vector>

#include "formula/KDNFormulaTypes.h"

namespace kdn {

class TSpxManager;

// Compiles formula text into token code (A1 references). True when code was written and no
// error was recorded meanwhile; an empty formula gives false and leaves APtgs alone.
bool PruvEncodeFormula(TSpxManager *AManager, const String &AFormula, TPruvPtgs &APtgs, int32_t &APtgsSize,
                       bool AStrictMode);

class TPruvFormulaEncoder {
 public:
  explicit TPruvFormulaEncoder(TSpxManager *AManager);

  // Encodes the list; returns the size of the code written to APtgs, 0 when nothing was made.
  int32_t Encode(TPruvTokenList *ATokens, TPruvPtgs &APtgs, int32_t ARow = 0, int32_t ACol = 0, int32_t ASheetId = 0);

  // The formula's text, for the messages of errors found while encoding.
  void SetFormulaText(const String &AText) { FFormula = AText; }

  // Precedence of an operator code (higher binds tighter); raises for codes that are none.
  static int32_t Precedence(uint8_t Code);

 private:
  // One token of the code under construction.
  struct Ptg {
    TPruvPtgs Bytes;       // the token itself, code byte first
    int32_t Blanks = 0;    // a blank prefix written before it (0: none)
    int32_t ArgCount = 0;  // arguments of an open function or items of an open array
    int32_t Rows = 0;      // rows of an open array
    String Name;           // a function's name, for messages
    bool Fixed = false;    // a function of fixed argument count
    int32_t MinCount = 0, MaxCount = 0;
  };

  bool InfixToPostfix();
  bool ParseToken(int &Index);
  void AddOperator(Ptg T);
  void AddPostfix(Ptg T);
  void AddOperand(Ptg T) { AddPostfix(std::move(T)); }
  // A reference and its prefixes; false when they make none (see NotEncoded).
  bool AddCellRef(int &Index);
  Ptg AllocPtgs(uint8_t Id);
  uint8_t Peek() const;
  uint8_t PPeek() const;
  uint8_t Last(int Index) const;
  TPruvTokenType NextToken(int Index, int Offset) const;
  TPruvTokenType NextNonBlank(int Index) const;
  void CloseGroup();
  // Writes an array's columns and rows after its code (error 4022 for rows of unequal length).
  void FinishArray(Ptg &AGroup);
  void Error(int Number, const String &Text);
  // Text the encoder cannot compile: error 4006 with the formula, and encoding ends; false.
  bool NotEncoded();

  TSpxManager *FManager;
  String FFormula;
  TPruvTokenList *FTokens = nullptr;
  TPruvTokenType FPrevToken = xttNone;
  std::vector<Ptg> FStack;      // operators
  std::vector<size_t> FPStack;  // indexes into FStack of the open groups
  std::vector<Ptg> FPostfix;
  int32_t FPendingBlanks = 0;
  int32_t FSheetId = 0, FCol = 0, FRow = 0;
  bool FDone = false;
};

}  // namespace kdn
