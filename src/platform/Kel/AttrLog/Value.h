#pragma once

#include <optional>
#include <string>

#include "platform/Kel/AttrLog/In.h"
#include "platform/Kel/AttrLog/Out.h"
#include "platform/Kel/GenericIf.h"

namespace Kel::NboAttrLog {

/// A key or a plain value between its raw form, which attributes take, and its form in a record.
/// Only a value type, which travels as its text form, costs an allocation.
class Value {
 public:
  /// Whether values of `type` have a form in a record.
  static bool travels(const KelType& type);

  /// A copy of `raw`, or the zero value.
  explicit Value(const KelType& type, const void* raw = nullptr);
  Value(const KelType& type, In& in);

  void* raw();
  const void* raw() const { return const_cast<Value*>(this)->raw(); }

  /// Whether the value's text, if it has one, is short enough for a record.
  bool fits() const;
  /// Raises the range error, naming `subject`, unless the value fits.
  void checkFits(std::string_view subject) const;

  /// The form in a record, also for a value that does not fit one. Equal keys have equal forms.
  std::string encoded() const;
  friend Out& operator<<(Out& out, const Value& value);

 private:
  /// The text that stands for the value, or null for a number.
  std::optional<String> text() const;

  const KelType& type_;
  alignas(U64) unsigned char number_[sizeof(U64)] = {};
  String text_;
  Ptr<GenericIf> boxed_;
};

/// Raises the range error for a text that no record takes.
[[noreturn, gnu::cold]] void throwTooLong(std::string_view subject);

}  // namespace Kel::NboAttrLog
