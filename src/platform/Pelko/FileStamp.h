#pragma once

#include <string>
#include <string_view>

#include "platform/Mem/Fenix.h"
#include "platform/Mem/SharedMemWrapper.h"

namespace Pelko {

/// The first 16 bytes of the bucket file and of the queue files.
struct FileStamp {
  static constexpr U32 kVersion = 1;

  char magic[8] = {};
  U32 version = 0;
  SharedMem::FenixId fenix = 0;

  FileStamp() = default;
  FileStamp(std::string_view fileMagic, SharedMem::FenixId id);

  /// What is wrong with it; empty if nothing is. A wanted identity of 0 accepts any.
  std::string fault(std::string_view wantedMagic, SharedMem::FenixId wanted) const;
};
static_assert(sizeof(FileStamp) == 16);

/// Turns the result of a check into a validation's: a fault becomes the reason, behind the name of
/// the check, and is traced at level 0.
bool passes(Dravo::Platform::DebugHandler& handler, std::string_view check,
            const std::string& fault, std::string& reason);

/// Throws MemoryResourceException, with the mapping's reason, if `base` is null.
void requireMapped(const void* base, const Mem::SharedMemWrapper& file, std::string_view operation,
                   U64 size);

}  // namespace Pelko
