#pragma once
// The per-document log of numbered messages (1000-1999), warnings (3000-3999) and errors (4000-4999).
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "rtl/Exception.h"
#include "rtl/Sets.h"
#include "rtl/Types.h"

namespace kdn {

class TStringList;

enum TKDNErrorLevel : uint8_t { aelMessage, aelHint, aelWarning, aelError, aelFatal, aelDebug };
using TKDNErrorLevels = TSet<TKDNErrorLevel>;

using TKDNErrorEvent =
    std::function<void(TObject *ASender, TKDNErrorLevel ALevel, Integer ANumber, const String &AText)>;

// The exception the error manager raises for the levels it is told to raise on.
class KDNException : public Exception {
 public:
  using Exception::Exception;
};

// One recorded line of the log.
struct TKDNErrorEntry {
  String Text;
  Integer Number;
};

class TKDNErrorManager : public TObject {
 public:
  TKDNErrorManager();
  TKDNErrorManager(const TKDNErrorManager &) = delete;
  TKDNErrorManager &operator=(const TKDNErrorManager &) = delete;
  ~TKDNErrorManager() override;

  void Clear();
  // Recorded with the number 1000; not counted.
  void Message(const String &AText);
  // Hints, debug texts and fatal errors are not recorded.
  void Hint(const String &AText, Integer ANumber);
  void Hint(std::initializer_list<String> AArgs, Integer ANumber);
  void Debug(const String &AText);
  void Fatal(const String &AText, Integer ANumber);
  void Fatal(std::initializer_list<String> AArgs, Integer ANumber);
  // Counts, then records the text of ANumber (AText fills in the quoted name where the text has one);
  // raises KDNException after recording when warnings are in the raising levels.
  void Warning(const String &AText, Integer ANumber);
  // For the warnings whose texts take two names; any other number does nothing.
  void Warning(std::initializer_list<String> AArgs, Integer ANumber);
  void Error(const String &AText, Integer ANumber);
  // What the errors recorded from now on belong to (a report's band and template, say), added to
  // each error's text in brackets; empty for none.
  const String &Context() const { return FContext; }
  void SetContext(const String &AValue) { FContext = AValue; }
  // For 4500 (a band that cannot have a child band); any other number does nothing.
  void Error(std::initializer_list<String> AArgs, Integer ANumber);

  // Every recorded text whose number lies in the range, in recording order, appended with AList.Add.
  template <class TList>
  void GetTexts(TList &AList, Integer ALow, Integer AHigh) const {
    for (const TKDNErrorEntry &e : FEntries)
      if (e.Number >= ALow && e.Number <= AHigh) AList.Add(e.Text);
  }
  template <class TList>
  void GetMessages(TList &AList) const {
    GetTexts(AList, 1000, 1999);
  }
  template <class TList>
  void GetWarnings(TList &AList) const {
    GetTexts(AList, 3000, 3999);
  }
  template <class TList>
  void GetErrors(TList &AList) const {
    GetTexts(AList, 4000, 4999);
  }

  Integer ErrorCount() const { return FErrorCount; }
  Integer MessageCount() const { return FMsgCount; }
  Integer HintCount() const { return FHintCount; }
  Integer WarningCount() const { return FWarnCount; }
  Integer FatalCount() const { return FFatalCount; }
  // Hints, warnings, errors and fatal errors; messages are not counted.
  Integer Count() const { return FHintCount + FWarnCount + FErrorCount + FFatalCount; }
  // The recorded lines with their numbers.
  const std::vector<TKDNErrorEntry> &Entries() const { return FEntries; }
  // The recorded lines, each with its number as the line's object (ObjectToInt).
  const TStringList &Text() const { return *FText; }

  // The levels that are recorded (all after construction).
  TKDNErrorLevels Levels() const { return FLevels; }
  void SetLevels(TKDNErrorLevels AValue) { FLevels = AValue; }
  // The levels that raise KDNException after recording (none after construction).
  TKDNErrorLevels ExceptionLevels() const { return FException; }
  void SetExceptionLevels(TKDNErrorLevels AValue) { FException = AValue; }

  // Called after an entry is recorded, before a raise.
  const TKDNErrorEvent &OnError() const { return FErrorEvent; }
  void SetOnError(TKDNErrorEvent AValue) { FErrorEvent = std::move(AValue); }

 private:
  void Record(TKDNErrorLevel ALevel, const String &AText, Integer ANumber);

  std::vector<TKDNErrorEntry> FEntries;
  std::unique_ptr<TStringList> FText;
  TKDNErrorLevels FLevels;
  TKDNErrorLevels FException;
  Integer FMsgCount = 0;
  Integer FHintCount = 0;
  Integer FWarnCount = 0;
  Integer FErrorCount = 0;
  Integer FFatalCount = 0;
  TKDNErrorEvent FErrorEvent;
  String FContext;
};

// The formula engine's manager: the same log.
class TPruvErrorManager : public TKDNErrorManager {
 public:
  using TKDNErrorManager::TKDNErrorManager;
};

}  // namespace kdn
