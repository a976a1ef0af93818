#pragma once

#include <algorithm>
#include <string>
#include <type_traits>

#include "Mirk/Interface.h"
#include "base/Assert.h"
#include "base/DebugHandler.h"
#include "platform/Mem/Mapping.h"

namespace Mirk {

/// A growable array in pages of its own, which go back to the system with it. It throws
/// MemoryResourceException, and stays as it was, when it cannot grow.
template <class T>
class Local final : public Interface<T>, public Dravo::Debuggable {
  static_assert(std::is_trivially_copyable_v<T>, "growing moves the elements as bytes");

 public:
  Local() : Local(0, T{}) { doResize(1); }
  Local(U32 count, const T& value)
      : Debuggable(Dravo::concat("Mirk::Local<", Dravo::typeName<T>(), ">")) {
    sizeIs(count, value);
  }

  const T* data() const override { return static_cast<const T*>(memory_.base()); }
  T* data() override { return static_cast<T*>(memory_.base()); }
  std::string rootPath() const override { return "Local"; }
  U32 mode() const override { return 0; }

  void push(const T& value) override {
    const T copy = value;  // it may be an element, and those are about to move
    if (size_ == capacity()) doResize(std::max(U64{1}, U64{size_} * kGrowthFactor));
    data()[size_++] = copy;
  }
  void pop() override { --size_; }

  T get(U32 index) const override { return data()[index]; }
  T& get(U32 index) override { return data()[index]; }
  void write(U32 index, const T& value) override {
    DRAVO_ASSERT(index < size_, "Mirk::Local::write() out-of-range index:", index,
                 " size_:", size_);
    data()[index] = value;
  }

  U32 members() const override { return size_; }
  /// A smaller count keeps the memory.
  void capacityIs(U32 count) override { sizeIs(count, T{}); }

 private:
  static constexpr U32 kGrowthFactor = 2;

  U64 capacity() const { return memory_.memSize() / sizeof(T); }

  void sizeIs(U32 count, const T& fill) {
    if (count > capacity()) doResize(count);
    if (count > size_) std::fill(data() + size_, data() + count, fill);
    size_ = count;
  }

  void doResize(U64 count) {
    if (memory_.resize(Mem::multiplyOverflowCheck(count, sizeof(T)))) return;
    const auto text = Dravo::concat("Mirk::Local::doResize( n=", count, " ) unable to resize");
    DRAVO_TRACE(debugHandler(), 0, text);
    Dravo::MemoryResourceException::throwException(text);
  }

  U32 size_ = 0;
  Mem::Local memory_;
};

}  // namespace Mirk
