#pragma once

#include <string>

#include "base/Types.h"

namespace Pelko {

/// The operations of a table type on serialised values, with the types erased; see kStoredForm.
/// A serialised value begins with the bytes of its key, so where only the key is looked at, the
/// address of a key serves as well as the address of a value.
struct StoredForm {
  U32 keySize;
  U32 maxSize;
  U32 (*hash)(const void* stored);
  /// Negative, zero or positive as the first key sorts before, with or after the second.
  int (*compare)(const void* storedA, const void* storedB);
  /// Also refuses a value too short to hold a key.
  bool (*wellFormed)(const void* stored, U32 length);
  std::string (*keyText)(const void* stored);
  /// Only for a well-formed value.
  std::string (*valueText)(const void* stored, U32 length);
};

}  // namespace Pelko
