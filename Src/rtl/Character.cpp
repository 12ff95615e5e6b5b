/*
 * Hands each unit to ICU as the code point of the same number; a case mapping whose result does
 * not fit 16 bits returns the input, so one unit stays one unit.
 */
#include "rtl/Character.h"

#include <unicode/uchar.h>

namespace kdn {

bool IsLetter(Char C) {
  return u_isalpha(C);
}
bool IsDigit(Char C) {
  return u_isdigit(C);
}
bool IsLetterOrDigit(Char C) {
  return u_isalnum(C);
}
bool IsUpper(Char C) {
  return u_isupper(C);
}
bool IsLower(Char C) {
  return u_islower(C);
}
bool IsWhiteSpace(Char C) {
  return u_isUWhiteSpace(C);
}
bool IsPunctuation(Char C) {
  return u_ispunct(C);
}
bool IsControl(Char C) {
  return u_iscntrl(C);
}
Char ToUpper(Char C) {
  UChar32 u = u_toupper(C);
  return u <= 0xFFFF ? static_cast<Char>(u) : C;
}
Char ToLower(Char C) {
  UChar32 l = u_tolower(C);
  return l <= 0xFFFF ? static_cast<Char>(l) : C;
}

}  // namespace kdn
