#pragma once

#include <string>

#include "Pelko/Operations.h"
#include "Pelko/StoredForm.h"

namespace Pelko {

/// All that the writer knows of a table's types. It takes keys and values by their address.
struct TableType : StoredForm {
  std::string (*valueTypeName)();
  U32 (*serializeLen)(const void* value);
  void (*serialize)(const void* value, void* out);
  /// Only for well-formed bytes.
  void (*deserialize)(void* value, const void* stored, U32 length);
  std::string (*objectText)(const void* value);
  /// The instance half of the next writer identity that this process makes up for the type.
  U16* instanceId;
};

template <class O>
class TableTypeOf {
  using V = typename O::Value;

  static const V& valueAt(const void* value) { return *static_cast<const V*>(value); }
  static inline U16 instanceId_ = 0;

 public:
  static constexpr TableType kType = {
      kStoredForm<O>,
      [] { return std::string(O::valueTypeName()); },
      [](const void* value) -> U32 { return O::serializeLen(valueAt(value)); },
      [](const void* value, void* out) { O::serialize(valueAt(value), out); },
      [](void* value, const void* stored, U32 length) {
        O::deserialize(*static_cast<V*>(value), stored, length);
      },
      [](const void* value) { return O::valueText(valueAt(value)); },
      &instanceId_,
  };
};

}  // namespace Pelko
