// Reading one value from properties a package gave and the model keeps as their XML, for the
// writers of other formats that can say it and for layout (a section's page numbers).
#pragma once

#include <string>
#include <string_view>

namespace kdn {

// The value of attribute AAttr of the first element AElement (prefix w) of kept XML, not of one
// whose name goes on (w:jc, not w:jcLast); empty when there is none.
inline std::string KDNKeptValue(const std::string &AXml, std::string_view AElement, std::string_view AAttr) {
  const std::string open = "<w:" + std::string(AElement);
  size_t at = AXml.find(open);
  while (at != std::string::npos && at + open.size() < AXml.size() && AXml[at + open.size()] != ' ' &&
         AXml[at + open.size()] != '/' && AXml[at + open.size()] != '>')
    at = AXml.find(open, at + open.size());
  if (at == std::string::npos) return std::string();
  const size_t end = AXml.find('>', at);
  const std::string element = AXml.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::string name = " " + std::string(AAttr) + "=";
  const size_t attr = element.find(name);
  if (attr == std::string::npos || attr + name.size() >= element.size()) return std::string();
  const char quote = element[attr + name.size()];
  const size_t from = attr + name.size() + 1;
  const size_t to = element.find(quote, from);
  return to == std::string::npos ? std::string() : element.substr(from, to - from);
}

}  // namespace kdn
