#pragma once
// The registration of each format, one function per format in a file of its own, called by
// KDNStartFormats.
namespace kdn {

void KDNRegisterRoutesDOCX();
void KDNRegisterRoutesRTF();
void KDNRegisterRoutesHTML();
void KDNRegisterRoutesODT();
void KDNRegisterRoutesTXT();

}  // namespace kdn
