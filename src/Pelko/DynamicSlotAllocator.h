#pragma once

#include "Plint/Offset.h"

/// What writer and readers share of the storage of values that vary in size.
namespace Pelko::DynamicSlotAllocator {

/// Throws the CorruptionDetectedException for stored bytes that the value type does not accept.
[[noreturn, gnu::cold]] void corruptedData(const char* context, Plint::Offset offset,
                                           const void* data, U32 length);

}  // namespace Pelko::DynamicSlotAllocator
