#pragma once
// Registration of the schema units' enumeration keys in the common registry.

namespace kdn {

// Adds the keys of the wordprocessing-drawing types (32) and of the WordprocessingML types (601)
// to G_XSB_Enums(); later calls do nothing. The part wrappers call it before they read, so that
// StrToEnum finds every key; the schema classes themselves look values up per type.
void XsbRegisterSchemaEnums();

}  // namespace kdn
