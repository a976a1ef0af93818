#pragma once

namespace Kel {

/// An entry of a collection of plain values. Its value is released before its key.
template <class Key, class Value>
struct KeyValuePair {
  Key key;
  Value value;
};

}  // namespace Kel
