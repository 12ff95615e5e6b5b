// A program outside the project that uses the installed library.
#include <cstdio>

// A model header: its own includes of lower layers must resolve in the installed tree too.
#include <quorvel/model/KDNDocProps.h>
#include <quorvel/rtl/StringList.h>
#include <quorvel/rtl/SysUtils.h>
#include <quorvel/rtl/Unicode.h>

int main() {
  kdn::TStringList list;
  list.SetCommaText(u"\"a b\",c");
  kdn::String s = kdn::Format(u"%d lines: %s %.2f", {list.Count(), list[0], 1.005});
  std::printf("%s\n", kdn::StringToUTF8(s).c_str());
  return s == u"2 lines: a b 1.00" ? 0 : 1;
}
