#pragma once

#include <array>
#include <memory>

#include "Plint/Offset.h"
#include "Plint/SlabReader.h"

namespace Plint {

/// A reader's views of a table's slab files. Each is mapped when a value in it is first read.
class ReaderAllocator {
 public:
  ReaderAllocator(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath,
                  U32 maxValueSize) {
    for (U32 index = 0; index < kNumSlabs; ++index) {
      slabs_[index] = std::make_unique<SlabReader>(handler, rootPath, index, maxValueSize);
    }
  }

  /// The identity that every slab file must carry.
  void fenixIdIs(SharedMem::FenixId fenixId) { fenixId_ = fenixId; }

  /// See SlabReader::getValue().
  U32 getValue(Offset offset, void* destination, U32 limit) {
    SlabReader& slab = *slabs_[offset.slab()];
    if (!slab.attached()) [[unlikely]]
      slab.attach(fenixId_);
    return slab.getValue(offset.index(), destination, limit);
  }

  U64 mappedSize(U32 slab) const { return slabs_[slab]->mappedSize(); }

  void detach() {
    for (const auto& slab : slabs_) slab->detach();
  }

 private:
  std::array<std::unique_ptr<SlabReader>, kNumSlabs> slabs_;
  SharedMem::FenixId fenixId_ = 0;
};

}  // namespace Plint
