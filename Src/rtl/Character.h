#pragma once
// Character classes and simple case mapping of single UTF-16 units (Unicode data through ICU).
// A surrogate half is none of the classes and maps to itself.
#include "rtl/Types.h"

namespace kdn {

bool IsLetter(Char C);
// Decimal digits of any script.
bool IsDigit(Char C);
bool IsLetterOrDigit(Char C);
bool IsUpper(Char C);
bool IsLower(Char C);
// Blanks, tabs, line and paragraph separators (also the no-break space).
bool IsWhiteSpace(Char C);
bool IsPunctuation(Char C);
bool IsControl(Char C);
Char ToUpper(Char C);
Char ToLower(Char C);

}  // namespace kdn
