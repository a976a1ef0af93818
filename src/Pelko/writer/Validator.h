#pragma once

#include <string>

#include "Mirk/Local.h"
#include "Pelko/writer/WriterHashMap.h"
#include "platform/Pelko/ConquerWriter.h"

namespace Pelko {

/// One pass that checks a table's files against each other: every slot is in one chain or on the
/// free list, every value has one slot, and every notification is its slot's latest. It repairs
/// nothing. For as long as it lives, the hash map's iteration reports to it.
class Validator : public Dravo::Debuggable {
 public:
  Validator(const RootPath& rootPath, const SlotWriterTable& slots, WriterHashMap& hashMap,
            const ConquerWriter& conquer);
  Validator(const Validator&) = delete;
  Validator& operator=(const Validator&) = delete;
  ~Validator();

  /// False, with the reason traced at level 0, if the files cannot be used as they are.
  bool validate(SharedMem::FenixId fenixId);

  /// Checks a slot that the iteration has reached. Throws CorruptionDetectedException.
  void markOccupied(U32 index);

 private:
  bool doValidate(SharedMem::FenixId fenixId);
  bool walkOccupiedSlots();
  void markNotification(U32 index);
  bool walkFreeSlots();
  bool walkQueue();

  template <class... Values>
  bool fail(const char* operation, const Values&... text);

  const RootPath& rootPath_;
  const SlotWriterTable& slots_;
  WriterHashMap& hashMap_;
  const ConquerWriter& conquer_;

  U32 numOccupied_ = 0;
  U32 numFree_ = 0;
  Mirk::Local<bool> occupiedMarks_;
  Mirk::Local<bool> freeMarks_;
  /// The queue positions that hold the latest notification of an occupied slot.
  Mirk::Local<bool> activePositions_;
  std::string reason_;
};

}  // namespace Pelko
