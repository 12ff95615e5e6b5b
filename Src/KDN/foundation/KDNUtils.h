#pragma once
// Helper routines for strings and characters, numbers and units, colours, paper sizes and picture
// types, and the small classes built on them (areas, indexed lists, options, parameter lists).
//
// Every routine that answers a text position counts from 1 and answers -1 for "not found".
#include <initializer_list>
#include <span>
#include <string>

#include "foundation/KDNDefs.h"

namespace kdn {

// ---- Characters and strings ----

int CPos(Char AChar, StringView AText);
int CPos(char AChar, StringView AText);
// Searches from AStart (positions below 1 count as 1).
int CPos(int AStart, Char AChar, StringView AText);
// The first character of AText that is one of AChars; AFound receives it (0 when none).
int CPos(StringView AChars, StringView AText, Char &AFound);
// As CPos, but characters inside a stretch quoted with ' or " do not count; either quote opens and
// either closes.
int CPosExclQuoted(Char AChar, StringView AText);
int RCPos(Char AChar, StringView AText);

bool LeftText(StringView APrefix, StringView AText);
bool LeftTextIC(StringView APrefix, StringView AText);

void ReplaceChar(String &AText, Char AFrom, Char ATo);
// Answers the text before the first AChar and leaves the text after it in AText; without AChar the
// whole text is answered and AText becomes empty.
String SplitAtChar(Char AChar, String &AText);
String SplitAtChar(char AChar, String &AText);
// Splits at the first of AChars; AFound receives the character found (0 when none).
String SplitAtChar(StringView AChars, String &AText, Char &AFound);
String SplitAtCharExclQuoted(Char AChar, String &AText);
// When AOpen comes before the first AClose: answers the text between them and leaves what follows
// AClose; otherwise answers the whole text and empties AText.
String SplitAtChars(Char AOpen, Char AClose, String &AText);
int CountChars(Char AChar, StringView AText);

inline bool CharIsPrintable(Char C) {
  return C > 31;
}
inline bool CharIsSpace(Char C) {
  return C == 32;
}
// 8 is the placeholder of an inline graphic; line breaking treats it as white space.
inline bool CharIsWhitespace(Char C) {
  return C == 8 || C == 9 || C == 10 || C == 32;
}
inline bool CharIsWhitespaceOrHardLB(Char C) {
  return C == 8 || C == 9 || C == 10 || C == 11 || C == 32;
}
// A Unicode punctuation character (categories Pc Pd Ps Pe Pi Pf Po) or white space (Zs Zl Zp, 9..13, U+0085).
bool CharIsPunctuation(Char C);
inline bool CharIsBreakingChar(Char C) {
  return C == u'-';
}
inline bool CharIsAlphaNum(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}
TKDNCharType CharacterType(Char C);

// The first white-space character among positions 1 .. Length-1.
int WhitespacePos(StringView AText);
void StripQuotes(String &AText);
std::string AsciiUppercase(std::string_view AText);
// Drops the control characters 7, 12, 13, 14, 19, 20 and 21.
String ValidateText(StringView AText);
// The first line end at or after AStart: a carriage return, else a line feed. ALen is 2 when the other
// line-end character follows it, or precedes it at or after AStart (then the position moves back to it).
int ParaBreakPos(int AStart, StringView AText, int &ALen);
String TitleCase(StringView AText);
void FixupSmartQuotes(String &AText);
String FixupPath(StringView APath);
String UnixExtractFilename(StringView APath);
String VerifyPath(StringView APath);
String MakeIndent(int ALevel);

// Finds the first tag between AOpen and AClose in AText; see the implementation for the exact rules.
bool ExtractTaggedText(String &AText, StringView AOpen, StringView AClose, String &ATagName, String &ATagText,
                       String &AInner, int &AIndex, bool ADelete);
bool ExtractTaggedText(String &AText, String &ABefore, StringView AOpen, StringView AClose, String &ATagName,
                       String &ATagText, String &AInner);

// The sum of the UTF-16 code units.
Integer KDNHash(StringView AText);
// UTF-8 bytes of the text, one UTF-16 unit per byte.
String KDNUTF8Encode(StringView AText);
// The inverse of KDNUTF8Encode: the low byte of each unit is taken as UTF-8.
String KDNUTF8Decode(StringView AText);

// ---- Numbers ----

int Fork(int AValue, int ALow, int AHigh);
double Fork(double AValue, double ALow, double AHigh);
void Normalize(int &A, int &B);
inline bool Within(int AValue, int ALow, int AHigh) {
  return ALow <= AValue && AValue <= AHigh;
}
inline bool Within(double AValue, double ALow, double AHigh) {
  return ALow <= AValue && AValue <= AHigh;
}
void Swap(int &A, int &B);
void Swap(double &A, double &B);

int HexStrToInt(StringView AText);
int BinStrToInt(StringView AText);
String IntToBinStr(int AValue, int ADigits);
String IntToRoman(int AValue);
bool StrIsNumeric(StringView AText);
// A x B / C in 64 bits, truncated towards zero; raises "Division by zero" when C is 0.
int KDNMulDiv(int A, int B, int C);
float KDNMulDivF(float A, float B, float C);
// Rounds halves away from zero.
double RoundToDecimal(double AValue, int ADecimals);
void SortDoubleArray(TDynDoubleArray &AArray);
// Reads a number with '.' as decimal separator whatever the locale.
double XmlStrToFloatDef(StringView AText, double ADefault);

// The index of the first choice equal to AText, 0 when none (list the default first).
int Choose(StringView AText, std::initializer_list<StringView> AChoices);
int Choose(StringView AText, std::span<const StringView> AChoices);
// The index of the first choice equal to AText ignoring case, -1 when none.
int ChoiceIC(std::initializer_list<StringView> AChoices, StringView AText);
int ChoiceIC(std::span<const StringView> AChoices, StringView AText);

// ---- Lengths and units (points) ----

double EmuToPts(int AEmu);
// Rounds halves to even; values beyond the 32-bit range are limited to it.
int PtsToEmu(double APts);
double PtToCm(double APt);
double CmToPt(double ACm);
double PtToUnit(double APt, TKDNSysOptDistUnit AUnit);
double UnitToPt(double AValue, TKDNSysOptDistUnit AUnit);
// " pt", " cm", " mm", " in", " pc".
StringView UnitLabel(TKDNSysOptDistUnit AUnit);
String PtToUnitStr(double APt, TKDNSysOptDistUnit AUnit, bool AIncludeUnit);
TKDNPaperSize MatchPaperSize(double AWidth, double AHeight);

// ---- Colours ($RRGGBB) ----

uint32_t MakeRGB(uint8_t R, uint8_t G, uint8_t B);
void SplitRGB(uint32_t AColor, uint8_t &R, uint8_t &G, uint8_t &B);
uint32_t RevRGB(uint32_t AColor);
uint32_t DarkerColor(uint32_t AColor, double AFactor);
uint32_t LighterColor(uint32_t AColor, double AFactor);
uint32_t RGBStrToColor(StringView AText);
THLSRec RGBToHLS(TRGBRec ARGB);
TRGBRec HLSToRGB(THLSRec AHLS);
void RGBToHSL(int R, int G, int B, int &H, int &S, int &L);
void RGBToHSL(uint32_t AColor, int &H, int &S, int &L);
// H, S and L are fractions of 1.
uint32_t HSLToRGB(double H, double S, double L);
// H, S and L packed as bytes in bits 16-23, 8-15 and 0-7, each 255 standing for 1.
uint32_t HSLToRGB(uint32_t AHSL);

// ---- Picture and file types ----

TKDNPictureType PictureTypeFromExt(StringView AExt);

}  // namespace kdn
