// The errors of the entity runtime. Each carries a text for people; code tells them apart by type.

#pragma once

#include <stdexcept>
#include <string_view>

namespace Kel {

/// Names a kind of error to an Expect scope.
enum ExceptionId : int {
  kOtherException = 0,
  kNameInUseException = 16,
  kErrnoException = 29,
};

class Exception : public std::runtime_error {
 public:
  explicit Exception(std::string_view text, ExceptionId id = kOtherException);
};

/// A value lies outside what its type or its place allows, or a text is not the form of a value.
struct RangeException : Exception {
  using Exception::Exception;
};

/// An object or a value is not of the type asked for.
struct TypeException : Exception {
  using Exception::Exception;
};

/// No type, attribute or entity goes by the given name or id.
struct NotFoundException : Exception {
  using Exception::Exception;
};

/// An attribute does not support a reflection operation.
struct OpNotSupportedException : Exception {
  using Exception::Exception;
};

/// An attribute of an entity that is mounted read-only was changed.
struct ReadOnlyException : Exception {
  using Exception::Exception;
};

/// A peer that may only read an entity sent a change of it.
struct WriteUpdateFromReadOnlyProxyException : Exception {
  using Exception::Exception;
};

/// The attribute-log record being written must be written again from its start.
struct AttrLogRecordException : Exception {
  using Exception::Exception;
};

/// The framework was used against its rules: a required hook is missing, for one.
struct InternalException : Exception {
  using Exception::Exception;
};

/// The name belongs to an object of another type, or to one made with other arguments.
struct NameInUseException : Exception {
  explicit NameInUseException(std::string_view text) : Exception(text, kNameInUseException) {}
};

/// A system call failed. The text is `operation`, a colon and the system's words for `error`.
class ErrnoException : public Exception {
 public:
  ErrnoException(std::string_view operation, int error);
  int error() const { return error_; }

 private:
  int error_;
};

// Out of line, to keep the raising of an error out of inline code.
[[noreturn, gnu::cold]] void throwRangeException(std::string_view text);
[[noreturn, gnu::cold]] void throwNameInUseException(std::string_view text);

/// Errors are traced where they are raised, through the debug handler "KelException". Inside this
/// scope one kind is not, because the thread expects it and deals with it. It is still thrown.
class Expect {
 public:
  explicit Expect(int id);
  Expect(const Expect&) = delete;
  Expect& operator=(const Expect&) = delete;
  ~Expect();

  static bool covers(int id);

 private:
  const int id_;
  const Expect* const outer_;
};

}  // namespace Kel
