#pragma once
// The component registry: which component classes a package offers on which palette page, in
// the order they were registered.
#include <initializer_list>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

struct TKDNRegisteredComponent {
  String Page;
  String ClassName;
};

void RegisterComponents(const String &APage, std::initializer_list<StringView> AClassNames);
const std::vector<TKDNRegisteredComponent> &KDNRegisteredComponents();
void KDNClearRegisteredComponents();

}  // namespace kdn
