// What the directory filter and the directory mounter do alike with their configurations.

#pragma once

#include <string_view>

#include "runtime/String.h"

namespace Agent {

/// Raises the not-found error, naming the helper, the key and the type, unless a type is named
/// `typeName`. For before anything is touched: a mount of an unknown type would fail out of sight
/// and wait for good, and a filter would delete what it cannot create again.
void requireKnownType(std::string_view helper, std::string_view keyKind, const Kel::String& key,
                      const Kel::String& typeName);

}  // namespace Agent
