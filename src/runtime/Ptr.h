#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Kel {

/// A one-word counted pointer to a T that has referencesInc() and referencesDec(). A pointer that
/// is not null holds exactly one reference.
///
/// The count is inside the object, so a plain pointer converts safely at any time. Every assignment
/// releases the old object last: its destructor may own the new one, or read this very pointer.
template <class T>
class Ptr {
  template <class U>
  using IfAccepted = std::enable_if_t<std::is_convertible_v<U*, T*>>;

 public:
  using element_type = T;

  constexpr Ptr() noexcept = default;
  constexpr Ptr(std::nullptr_t) noexcept {}
  Ptr(T* object) noexcept : object_(object) {
    if (object_) object_->referencesInc();
  }
  Ptr(const Ptr& other) noexcept : Ptr(other.object_) {}
  Ptr(Ptr&& other) noexcept : object_(other.release()) {}

  template <class U, class = IfAccepted<U>>
  Ptr(const Ptr<U>& other) noexcept : Ptr(other.get()) {}

  template <class U, class = IfAccepted<U>>
  Ptr(Ptr<U>&& other) noexcept : object_(other.release()) {}

  ~Ptr() { replace(nullptr); }

  Ptr& operator=(const Ptr& other) noexcept {
    ptrAssign(other.object_);
    return *this;
  }

  Ptr& operator=(Ptr&& other) noexcept {
    replace(other.release());
    return *this;
  }

  void ptrAssign(T* object) noexcept {
    if (object == object_) return;
    if (object) object->referencesInc();
    replace(object);
  }

  /// Takes over a reference that the caller holds.
  static Ptr adopt(T* object) noexcept {
    Ptr result;
    result.object_ = object;
    return result;
  }

  /// Hands the reference to the caller and becomes null.
  [[nodiscard]] T* release() noexcept {
    T* const object = object_;
    object_ = nullptr;
    return object;
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  bool operator==(const T* other) const noexcept { return object_ == other; }

 private:
  void replace(T* adopted) noexcept {
    T* const old = object_;
    object_ = adopted;
    if (old) old->referencesDec();
  }

  T* object_ = nullptr;
};

template <class T, class U>
bool operator==(const Ptr<T>& left, const Ptr<U>& right) noexcept {
  return left.get() == right.get();
}

/// Null when the object is not a T.
template <class T, class U>
Ptr<T> dynamicCast(const Ptr<U>& pointer) noexcept {
  return dynamic_cast<T*>(pointer.get());
}

/// For an object known to be a T.
template <class T, class U>
Ptr<T> staticCast(const Ptr<U>& pointer) noexcept {
  return static_cast<T*>(pointer.get());
}

}  // namespace Kel
