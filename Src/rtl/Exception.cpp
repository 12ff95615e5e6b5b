/*
 * Keeps the message twice, as String and as UTF-8, so that what() can return a pointer without
 * converting anything.
 */
#include "rtl/Exception.h"

#include "rtl/Unicode.h"

namespace kdn {

Exception::Exception(String message) : FMessage(std::move(message)), FWhat(StringToUTF8(FMessage)) {}

Exception::Exception(std::string_view utf8Message) : FMessage(UTF8ToString(utf8Message)), FWhat(utf8Message) {}

void Exception::SetMessage(const String &message) {
  FMessage = message;
  FWhat = StringToUTF8(FMessage);
}

}  // namespace kdn
