// What the directory filter and the directory mounter do alike with their configurations.

#pragma once

#include <string_view>
#include <vector>

#include "runtime/HashMap.h"

namespace Agent {

/// The keys of a configuration as they are now, so that a handler may change the configuration
/// while they are handled one by one.
template <class Entry>
std::vector<Kel::String> keysNow(const Kel::HashMap<Entry, Kel::String>& config) {
  std::vector<Kel::String> keys;
  for (const Entry* entry : config) keys.push_back(Kel::HashMapTraits<Entry>::key(*entry));
  return keys;
}

/// Raises the not-found error, naming the helper, the key and the type, unless a type is named
/// `typeName`. For before anything is touched: a mount of an unknown type would fail out of sight
/// and wait for good, and a filter would delete what it cannot create again.
void requireKnownType(std::string_view helper, std::string_view keyKind, const Kel::String& key,
                      const Kel::String& typeName);

}  // namespace Agent
