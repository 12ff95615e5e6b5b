#include "KDNFormatRoutes.h"

#include <array>

#include "KDNFormatRoutesPriv.h"

namespace kdn {

namespace {

struct TRoutes {
  std::array<TKDNReadRoute, aftTXT + 1> Read{};
  std::array<TKDNWriteRoute, aftTXT + 1> Write{};
};

TRoutes &Routes() {
  static TRoutes routes;
  return routes;
}

}  // namespace

void KDNRegisterReadRoute(TKDNFileType AType, TKDNReadRoute ARoute) {
  if (AType <= aftTXT) Routes().Read[AType] = ARoute;
}

void KDNRegisterWriteRoute(TKDNFileType AType, TKDNWriteRoute ARoute) {
  if (AType <= aftTXT) Routes().Write[AType] = ARoute;
}

TKDNReadRoute KDNFindReadRoute(TKDNFileType AType) {
  return AType <= aftTXT ? Routes().Read[AType] : nullptr;
}

TKDNWriteRoute KDNFindWriteRoute(TKDNFileType AType) {
  return AType <= aftTXT ? Routes().Write[AType] : nullptr;
}

void KDNStartFormats() {
  static bool started = false;
  if (started) return;
  started = true;
  KDNRegisterRoutesDOCX();
  KDNRegisterRoutesRTF();
  KDNRegisterRoutesHTML();
  KDNRegisterRoutesODT();
}

}  // namespace kdn
