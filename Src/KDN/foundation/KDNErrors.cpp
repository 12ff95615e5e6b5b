/*
 * Turns numbered warnings and errors into readable text and keeps them in a log that can be read
 * back, listened to or raised as exceptions. Warning and Error raise their counter first, stop if
 * their level is switched off, then choose a text by number and hand it to Record, which stores it
 * and calls the listener. KDNException is thrown only after that, so the log already holds the
 * line. The overloads that take a list of names format them and go on through the single-text
 * overloads, which do the counting and filtering.
 */
#include "foundation/KDNErrors.h"

#include <string>

#include "rtl/StringList.h"

namespace kdn {

namespace {

// std::to_string yields only ASCII digits and a minus sign, so copying char by char into the wide
// string needs no conversion.
String NumberText(StringView APrefix, Integer ANumber) {
  String r(APrefix);
  std::string digits = std::to_string(ANumber);
  r.append(digits.begin(), digits.end());
  return r;
}

// Replaces each "%s" of AFormat by the next argument (missing arguments count as empty).
String FormatNames(StringView AFormat, std::initializer_list<String> AArgs) {
  String r;
  auto arg = AArgs.begin();
  for (size_t i = 0; i < AFormat.size(); ++i) {
    // The bounds test keeps a '%' at the very end from reading past the text; such a '%', or one
    // before another letter, is copied as it is.
    if (AFormat[i] == u'%' && i + 1 < AFormat.size() && AFormat[i + 1] == u's') {
      // Inserted arguments are not scanned again, so a name that itself contains "%s" stays
      // intact. Surplus arguments are ignored.
      if (arg != AArgs.end()) r += *arg++;
      ++i;
    } else {
      r.push_back(AFormat[i]);
    }
  }
  return r;
}

// The texts of the warnings that take one quoted name.
const char16_t *WarningPrefix(Integer ANumber) {
  // Each text ends with the opening quote, and WarningText adds the closing one. nullptr sends
  // WarningText on to its number ranges.
  switch (ANumber) {
    case 3500:
      return u"Can not find Data Set \"";
    case 3502:
      return u"Can not find Data Field \"";
    case 3504:
      return u"Invalid value for boolean parameter \"";
    case 3505:
      return u"Invalid value for integer parameter \"";
    case 3506:
      return u"Invalid value for float parameter \"";
    case 3507:
      return u"Invalid unit for parameter \"";
    case 3509:
      return u"Can not find parent band \"";
    case 3510:
      return u"Invalid field name \"";
    case 3512:
      return u"Invalid color value \"";
    case 3513:
      return u"Unknown field parameter \"";
    case 3514:
      return u"Unknown field parameter value \"";
    case 3515:
      return u"Missing condition in band \"";
    case 3517:
      return u"Missing graphic source in \"";
    case 3520:
      return u"Missing argument in formula \"";
    case 3523:
      return u"Missing range end of band \"";
    default:
      return nullptr;
  }
}

// The texts of the warnings that take two names.
const char16_t *WarningFormat(Integer ANumber) {
  // A number listed here must not also have a prefix in WarningPrefix, because the formatted text
  // passes through WarningText again and would be wrapped a second time. It must also lie in a
  // range that WarningText returns unchanged, or the text is replaced by the bare number.
  switch (ANumber) {
    case 3501:
      return u"Unknown Data Set \"%s\" in Field \"%s\"";
    case 3503:
      return u"Can not find Field \"%s\" in Data Set \"%s\"";
    case 3508:
      return u"Unknown parameter \"%s\" in band \"%s\"";
    case 3511:
      return u"Unknown band type \"%s\" in Band \"%s\"";
    case 3516:
      return u"Unknown name \"%s\" in Formula \"%s\"";
    case 3518:
      return u"Invalid parameter \"%s\" in band \"%s\"";
    case 3519:
      return u"Unknown band \"%s\" in formula \"%s\"";
    case 3521:
      return u"Invalid parameter field \"%s\" in band \"%s\"";
    case 3522:
      return u"Unknown barcode type \"%s\" in band \"%s\"";
    default:
      return nullptr;
  }
}

String WarningText(const String &AText, Integer ANumber) {
  // Tested before the ranges, so 3523 gets its quoted text although it lies past 3522. For
  // example, 3500 with Orders gives: Can not find Data Set "Orders".
  if (const char16_t *prefix = WarningPrefix(ANumber)) return prefix + AText + u"\"";
  // The other numbers of the band range arrive formatted by the argument overload.
  if (ANumber >= 3500 && ANumber <= 3522) return AText;
  // Damage in a file that its reader got over: the reader's text says what and where.
  if (ANumber >= 3600 && ANumber <= 3699) return AText;
  // For any other number AText is dropped: 3700 gives "Warning 3700".
  return NumberText(u"Warning ", ANumber);
}

String ErrorText(const String &AText, Integer ANumber) {
  // The formula engine's errors each say what is wrong, then the formula.
  switch (ANumber) {
    case 4002:
      return u"Missing digits of the exponent in formula: " + AText;
    case 4003:
      return u"Missing digits after the decimal separator in formula: " + AText;
    case 4004:
      return u"Missing quote in formula: " + AText;
    case 4005:
      return u"Invalid array in formula: " + AText;
    case 4006:
      return u"Error in formula: " + AText;
    case 4007:
      return u"Missing closing parenthesis in formula: " + AText;
    case 4008:
      return u"Missing operand after a sign in formula: " + AText;
    case 4010:
      return u"Invalid cell reference in formula: " + AText;
    case 4011:
      return u"Missing sheet name in formula: " + AText;
    case 4012:
      return u"Invalid workbook name in formula: " + AText;
    case 4013:
      return u"Missing closing quote of a sheet name in formula: " + AText;
    case 4014:
      return u"Invalid row or column offset in formula: " + AText;
    case 4100:
      return u"Duplicate bookmark name \"" + AText + u"\"";
    // The list overload of Error has already built the whole sentence.
    case 4500:
      return AText;
    // This text and that of 4503 are fixed and ignore AText.
    case 4501:
      return u"Invalid report band comment. Start and end must be on the same table row.";
    case 4502:
      return u"Band \"" + AText + u"\" is allready defined";
    case 4503:
      return u"All bands must be in the same table";
    // An unlisted number loses AText as well: 4009 gives "Error 4009".
    default:
      return NumberText(u"Error ", ANumber);
  }
}

}  // namespace

TKDNErrorManager::TKDNErrorManager()
    : FText(std::make_unique<TStringList>()), FLevels{aelMessage, aelHint, aelWarning, aelError, aelFatal, aelDebug} {}

// Defined here because deleting FText needs the complete TStringList, which the header only
// forward-declares.
TKDNErrorManager::~TKDNErrorManager() = default;

// Levels, raising levels, context and listener are settings and survive a clear.
void TKDNErrorManager::Clear() {
  FMsgCount = FHintCount = FWarnCount = FErrorCount = FFatalCount = 0;
  FEntries.clear();
  FText->Clear();
}

// Entries and Text() must stay in step, so lines are added only here. The listener runs after both
// are filled and can already find the new line in the log.
void TKDNErrorManager::Record(TKDNErrorLevel ALevel, const String &AText, Integer ANumber) {
  FEntries.push_back({AText, ANumber});
  FText->AddObject(AText, IntToObject(ANumber));
  if (FErrorEvent) FErrorEvent(this, ALevel, ANumber, AText);
}

void TKDNErrorManager::Message(const String &AText) {
  if (FLevels.Contains(aelMessage)) Record(aelMessage, AText, 1000);
}

void TKDNErrorManager::Hint(const String &, Integer) {}
void TKDNErrorManager::Hint(std::initializer_list<String>, Integer) {}
void TKDNErrorManager::Debug(const String &) {}
void TKDNErrorManager::Fatal(const String &, Integer) {}
void TKDNErrorManager::Fatal(std::initializer_list<String>, Integer) {}

void TKDNErrorManager::Warning(const String &AText, Integer ANumber) {
  // Counted before the level test, so WarningCount also covers warnings that are not recorded.
  ++FWarnCount;
  if (!FLevels.Contains(aelWarning)) return;
  String text = WarningText(AText, ANumber);
  // Empty only when a number that passes AText through came with an empty text; the warning stays
  // counted but leaves no line.
  if (text.empty()) return;
  Record(aelWarning, text, ANumber);
  if (FException.Contains(aelWarning)) throw KDNException(text);
}

void TKDNErrorManager::Warning(std::initializer_list<String> AArgs, Integer ANumber) {
  // A number without a two-name format returns here without being counted.
  if (const char16_t *format = WarningFormat(ANumber)) Warning(FormatNames(format, AArgs), ANumber);
}

void TKDNErrorManager::Error(const String &AText, Integer ANumber) {
  ++FErrorCount;
  if (!FLevels.Contains(aelError)) return;
  String text = ErrorText(AText, ANumber);
  if (text.empty()) return;
  // Added before Record, so the log, the listener and the exception carry the same text, as in
  // "Error 4009 (Band1)" for the context Band1.
  if (!FContext.empty()) text += u" (" + FContext + u")";
  Record(aelError, text, ANumber);
  if (FException.Contains(aelError)) throw KDNException(text);
}

void TKDNErrorManager::Error(std::initializer_list<String> AArgs, Integer ANumber) {
  // Counting and the level test are left to the single-text overload, so the error is counted
  // once.
  if (ANumber == 4500) Error(FormatNames(u"Parent band \"%s\" can not have child band \"%s\"", AArgs), 4500);
}

}  // namespace kdn
