#pragma once
// The registration of each format, one function per format in a file of its own, called by
// KDNStartFormats.
#include "rtl/Types.h"

namespace kdn {

class Exception;

void KDNRegisterRoutesDOCX();
void KDNRegisterRoutesRTF();
void KDNRegisterRoutesHTML();
void KDNRegisterRoutesODT();
void KDNRegisterRoutesTXT();

// A failure of a load or save by file name names the file after its message, as the memory
// budget's does ("...: path"), unless the message names it already; AFile empty: a stream of the
// program's own, nothing to name.
void KDNNameFileIn(Exception &AError, const String &AFile);

}  // namespace kdn
