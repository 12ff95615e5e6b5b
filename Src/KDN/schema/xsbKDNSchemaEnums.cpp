/*
 * Adds the wp enumeration tables and then the wml ones to the shared registry, with a static flag
 * stopping repeats.
 */
#include "schema/xsbKDNSchemaEnums.h"

#include "xsbgen/wml_enums.h"
#include "xsbgen/wp_enums.h"

namespace kdn {

void XsbRegisterSchemaEnums() {
  static bool done = false;
  if (done) return;
  done = true;
  TXsbEnumRegistry &r = G_XSB_Enums();
  for (int i = 0; i < wp::XsbEnumCount_wp; ++i) r.AddEnum(*wp::XsbEnums_wp[i]);
  for (int i = 0; i < wml::XsbEnumCount_wml; ++i) r.AddEnum(*wml::XsbEnums_wml[i]);
}

}  // namespace kdn
