#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

#include "base/Text.h"

namespace Dravo {

/// Root of the utility library's and the tables' exceptions. what() is the bare message.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~Exception() override;

  /// The name of the exception's class.
  virtual std::string typeText() const;
  /// Type and message: `Dravo::NoPermissionException("write to read-only Pelko table")`.
  std::string msg() const;
};

/// Gives an exception type its one-statement refusal, which keeps the text off the hot path:
///
///     if (index >= size) CorruptionDetectedException::throwException("bad index:", index);
template <class Derived>
class ExceptionOf : public Exception {
 public:
  using Exception::Exception;

  template <class... Values>
  [[noreturn, gnu::cold, gnu::noinline]] static void throwException(const Values&... values) {
    throw Derived(join({values...}));
  }
};

/// Declares an exception type, in any namespace.
#define DRAVO_EXCEPTION(Name)                \
  struct Name : ::Dravo::ExceptionOf<Name> { \
    using ExceptionOf::ExceptionOf;          \
  }

/// A programming error; see base/Assert.h.
DRAVO_EXCEPTION(AssertException);
/// Shared data that breaks its own rules.
DRAVO_EXCEPTION(CorruptionDetectedException);
/// A setting or a name that cannot be used.
DRAVO_EXCEPTION(InvalidArgumentException);
DRAVO_EXCEPTION(InvalidInitializeException);
DRAVO_EXCEPTION(InvalidSizeException);
/// Memory or a mapping could not be had.
DRAVO_EXCEPTION(MemoryResourceException);
DRAVO_EXCEPTION(NoPermissionException);
DRAVO_EXCEPTION(UnimplementedException);

/// A failed system call. The message ends with ": " and the system's text for the error.
class SystemException : public Exception {
 public:
  SystemException(int error, const std::string& action);
  int error() const { return error_; }

  /// Throws for the present errno: `SystemException::throwException("cannot open ", path)`.
  template <class... Values>
  [[noreturn, gnu::cold, gnu::noinline]] static void throwException(const Values&... values) {
    const int error = errno;
    throw SystemException(error, join({values...}));
  }

 private:
  int error_;
};

}  // namespace Dravo
