/*
 * Keeps one process-wide list of page and class name pairs in call order, duplicates included, and
 * hands it out as a live reference.
 */
#include "ui/KDNUiRegistry.h"

namespace kdn {

namespace {
// Created on first use, so registrations made during static initialisation find a constructed
// list.
std::vector<TKDNRegisteredComponent> &Registered() {
  static std::vector<TKDNRegisteredComponent> list;
  return list;
}
}  // namespace

void RegisterComponents(const String &APage, std::initializer_list<StringView> AClassNames) {
  for (StringView name : AClassNames) Registered().push_back({APage, String(name)});
}

const std::vector<TKDNRegisteredComponent> &KDNRegisteredComponents() {
  return Registered();
}

void KDNClearRegisteredComponents() {
  Registered().clear();
}

}  // namespace kdn
