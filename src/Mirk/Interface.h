#pragma once

#include <string>

#include "base/Exception.h"
#include "base/Types.h"

namespace Mirk {

/// An array of plain data, which is read-only unless the implementation overrides the refusals.
template <class T>
class Interface {
 public:
  virtual ~Interface() = default;

  virtual const T* data() const = 0;
  virtual T* data() { refuse(); }
  virtual void cleanup() { refuse("cleanup() invoked on "); }
  virtual std::string rootPath() const = 0;
  /// 0 for an array that can be written.
  virtual U32 mode() const = 0;
  virtual void push(const T& value) = 0;
  /// The array must not be empty.
  virtual void pop() = 0;
  /// Neither get() checks its index.
  virtual T get(U32 index) const = 0;
  virtual T& get(U32 /*index*/) { refuse(); }
  virtual void write(U32 /*index*/, const T& /*value*/) { refuse(); }
  virtual U32 members() const = 0;
  /// Sets the number of elements. New ones are value-initialised.
  virtual void capacityIs(U32 count) = 0;

 private:
  [[noreturn]] static void refuse(const char* what = "") {
    Dravo::NoPermissionException::throwException(what, "read-only Mirk");
  }
};

}  // namespace Mirk
