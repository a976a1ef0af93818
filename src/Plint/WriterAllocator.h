#pragma once

#include <array>
#include <memory>
#include <string>

#include "Plint/SizeConfig.h"
#include "Plint/SlabWriter.h"

namespace Plint {

/// The writer's store of serialised values: one slab for each size class. A slab is attached, and
/// its file made, when it is first used.
class WriterAllocator : public Dravo::Debuggable {
 public:
  WriterAllocator(Dravo::Platform::DebugHandler& handler, const Mem::RootPath& rootPath, bool local,
                  U32 maxValueSize, const SlabWriter::MoveCallback& moveCallback);

  /// The identity under which slabs are attached; 0 at first.
  SharedMem::FenixId fenixId() const { return fenixId_; }
  void fenixIdIs(SharedMem::FenixId fenixId) { fenixId_ = fenixId; }

  /// An entry for `size` bytes, which the caller fills, and its place. An entry's address holds
  /// until the next alloc() or dealloc(); its offset until the move callback names another.
  SlabEntry alloc(U32 size, Offset& offset);
  void dealloc(Offset offset) { maybeAttach(offset.slab()).dealloc(offset.index()); }
  SlabEntry lookup(Offset offset) const {
    return maybeAttach(offset.slab()).lookup(offset.index());
  }

  const SlabWriter& slab(U32 index) const { return *slabs_[index]; }

  /// Throws CorruptionDetectedException unless every slab is sound and they hold `expected` values
  /// in all. The caller has looked up each of those, and so attached their slabs.
  void validate(SharedMem::FenixId fenixId, U32 expected, std::string& reason) const;
  void validateFiles() const;

  void detach();
  /// Removes every slab file.
  void cleanup() const;

 private:
  SlabWriter& maybeAttach(U32 index) const {
    SlabWriter& slab = *slabs_[index];
    if (!slab.attached()) [[unlikely]]
      attach(slab);
    return slab;
  }
  void attach(SlabWriter& slab) const;

  const LinearSizeConfig sizes_;
  std::array<std::unique_ptr<SlabWriter>, kNumSlabs> slabs_;
  SharedMem::FenixId fenixId_ = 0;
};

}  // namespace Plint
