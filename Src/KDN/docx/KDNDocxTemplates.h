#pragma once
// The parts a saved DOCX package always carries, as UTF-8 XML: extended (application) and core
// properties, settings and theme. The part manager parses each into a simple DOM, patches what
// it must and writes it.
#include <string>
#include <string_view>

namespace kdn {

std::string_view DocxTemplateApp();
std::string_view DocxTemplateCore();
std::string_view DocxTemplateSettings();
// Built once from the colour, font and format schemes.
const std::string &DocxTemplateTheme();
// The heading and body fonts of that theme.
inline constexpr std::u16string_view DocxTemplateMajorFont = u"Cambria";
inline constexpr std::u16string_view DocxTemplateMinorFont = u"Calibri";

}  // namespace kdn
