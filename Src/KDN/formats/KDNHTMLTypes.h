#pragma once
// The HTML vocabulary as the format converters and the report engine use it. Element, attribute,
// colour and entity tables live in the foundation (the CSS parser needs the element and colour
// names there); this header adds the attribute value kinds and the names of link relations and
// media.
#include <cstdint>

#include "foundation/KDNHTMLNames.h"
#include "rtl/Types.h"

namespace kdn {

enum TKDNHAttrAlign : uint8_t { aaLeft, aaCenter, aaRight, aaJustify, aaChar, aaTop, aaMiddle, aaBottom };
enum TKDNHAttributeType : uint8_t { atString, atNumber, atPercent, atColor, atAlign };
enum TKDNHHTMLAlign : uint8_t { haLeft, haCenter, haRight };

// The values of the rel attribute of link elements.
enum TKDNHtmlLinkRelation : uint8_t {
  ahlrAlternate,
  ahlrArchives,
  ahlrAuthor,
  ahlrBookmark,
  ahlrExternal,
  ahlrFirst,
  ahlrHelp,
  ahlrIcon,
  ahlrLast,
  ahlrLicense,
  ahlrNext,
  ahlrNofollow,
  ahlrNoreferrer,
  ahlrPingback,
  ahlrPrefetch,
  ahlrPrev,
  ahlrSearch,
  ahlrSidebar,
  ahlrStylesheet,
  ahlrTag,
  ahlrUp,
  ahlrUnknown
};
inline constexpr StringView KDNHtmlLinkRelationNames[22] = {
    u"alternate", u"archives", u"author",     u"bookmark", u"external",   u"first",      u"help",     u"icon",
    u"last",      u"license",  u"next",       u"nofollow", u"noreferrer", u"pingback",   u"prefetch", u"prev",
    u"search",    u"sidebar",  u"stylesheet", u"tag",      u"up",         u"__UNKNOWN__"};

// The values of the media attribute of link elements.
enum TKDNHtmlLinkMediaDevice : uint8_t {
  ahlmdAll,
  ahlmdAural,
  ahlmdBraille,
  ahlmdHandheld,
  ahlmdProjection,
  ahlmdPrint,
  ahlmdScreen,
  ahlmdTty,
  ahlmdTv,
  ahlmdUnknown
};
inline constexpr StringView KDNHtmlLinkMediaDeviceNames[10] = {
    u"all", u"aural", u"braille", u"handheld", u"projection", u"print", u"screen", u"tty", u"tv", u"__UNKNOWN__"};

}  // namespace kdn
