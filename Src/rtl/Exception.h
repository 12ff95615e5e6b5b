#pragma once
// The general exception class of the platform and the runtime's own exceptions.
#include <exception>
#include <string>

#include "rtl/Types.h"

namespace kdn {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  explicit Exception(std::string_view utf8Message);
  Exception(const Exception &) = default;
  Exception &operator=(const Exception &) = default;
  ~Exception() override = default;

  const String &Message() const { return FMessage; }
  void SetMessage(const String &message);
  // The message as UTF-8.
  const char *what() const noexcept override { return FWhat.c_str(); }

 private:
  String FMessage;
  std::string FWhat;
};

// A text that does not convert to the number or date asked for.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Reading or writing a stream failed.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kdn
