#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/Text.h"
#include "runtime/Allocate.h"
#include "runtime/HashMap.h"

namespace Kel::Test {

/// A named counted object that runs a test's code when it dies.
class Probe : public PtrInterface, public HashMapMember {
 public:
  explicit Probe(Name name = {}) : name_(std::move(name)) {}
  ~Probe() override {
    if (onDestroy) onDestroy();
  }

  const Name& name() const { return name_; }

  std::function<void()> onDestroy;
  Ptr<Probe> held;

 private:
  Name name_;
};

/// The allocation record of T, found as a snapshot would find it; null if there is none.
template <class T>
const AllocTrackTypeInfo* recordOf() {
  const std::string name = Dravo::typeName<T>();
  for (const AllocTrackTypeInfo* record : AllocTrackTypeInfo::records()) {
    if (record->typeName() == name) return record;
  }
  return nullptr;
}

template <class T>
U64 liveCount() {
  const AllocTrackTypeInfo* const record = recordOf<T>();
  return record ? record->currentAllocations() : 0;
}

}  // namespace Kel::Test
