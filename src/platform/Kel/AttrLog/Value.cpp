/*
 * Holds a value whose type is known only at run time and moves it between memory and records.
 * Numbers are kept as raw bytes, strings as text, and a type without a primitive is boxed and
 * travels in its printed form. One constructor copies from memory, and the other decodes a record
 * and turns bad input into a protocol error. raw() gives the address that a setter reads or a
 * getter fills, and text() decides whether the value is written as text or as bits.
 */
#include "platform/Kel/AttrLog/Value.h"

#include <bit>
#include <cstring>

#include "runtime/Exception.h"

namespace Kel::NboAttrLog {
namespace {

// A number of any width is the first bytes of the U64 that has its bits.
static_assert(std::endian::native == std::endian::little);

// 0 for what is not a number.
std::size_t widthOf(const KelType& type) {
  switch (type.primitive) {
    case Primitive::Bool:
    case Primitive::U8:
    case Primitive::S8:
      return 1;
    case Primitive::U16:
    case Primitive::S16:
      return 2;
    case Primitive::U32:
    case Primitive::S32:
    case Primitive::Float:
      return 4;
    case Primitive::U64:
    case Primitive::S64:
    case Primitive::Double:
      return 8;
    default:
      return 0;
  }
}

Ptr<GenericIf> parse(const KelType& type, std::string_view text) {
  try {
    Ptr<GenericIf> value = type.fromStrRep(text);
    // What is taken from one peer must be fit to pass on to the next.
    if (value->strRep().size() > kMaxTextSize) throwRangeException("its text form is too long");
    return value;
  } catch (const RangeException& error) {
    // The length check above ends here too, so bad text from a peer counts as its protocol error
    // and not as a local range error.
    ProtocolException::throwException("bad ", type.name, ": ", error.what());
  }
}

}  // namespace

bool Value::travels(const KelType& type) {
  if (type.primitive != Primitive::None) return true;
  // Without a primitive the text form is the only one that can travel, so the type must be able
  // both to print and to parse it.
  return !type.isCounted() && type.valueOps->print && type.valueOps->parse;
}

Value::Value(const KelType& type, const void* raw) : type_(type) {
  if (type.primitive == Primitive::None) {
    boxed_ = type.fromVoidPointer(raw);
  } else if (raw && type.primitive == Primitive::String) {
    text_ = *static_cast<const String*>(raw);
  } else if (raw) {
    // Copies only the width of the type. A U16 of 0x0102 puts 02 01 at the front of number_, which
    // operator<< later reads as the low bytes and sends as 01 02.
    std::memcpy(number_, raw, widthOf(type));
  }
}

Value::Value(const KelType& type, In& in) : type_(type) {
  if (type.primitive == Primitive::None) {
    boxed_ = parse(type, in.nextString());
  } else if (type.primitive == Primitive::String) {
    text_ = in.nextString();
  } else {
    const U64 bits = in.nextBits(widthOf(type));
    // A bool object may hold only 0 or 1, and reading one with other bits is undefined.
    if (type.primitive == Primitive::Bool && bits > 1) {
      ProtocolException::throwException("bad bool ", bits);
    }
    std::memcpy(number_, &bits, sizeof bits);
  }
}

void* Value::raw() {
  // The setter or getter works on the boxed object itself, so the pointer is good only as long as
  // this Value.
  if (boxed_) return boxed_->data();
  return type_.primitive == Primitive::String ? static_cast<void*>(&text_) : number_;
}

std::optional<String> Value::text() const {
  if (boxed_) return boxed_->strRep();
  if (type_.primitive == Primitive::String) return text_;
  return std::nullopt;
}

bool Value::fits() const {
  const std::optional<String> form = text();
  // A number has no text and always fits. The limit is inclusive: 65536 bytes pass and 65537 do
  // not.
  return !form || form->size() <= kMaxTextSize;
}

void Value::checkFits(std::string_view subject) const {
  if (!fits()) throwTooLong(subject);
}

void throwTooLong(std::string_view subject) {
  throwRangeException(Dravo::concat(subject, " is too long to be sent: its text has more than ",
                                    kMaxTextSize, " bytes"));
}

std::string Value::encoded() const {
  Out out;
  if (const std::optional<String> form = text()) {
    // Writes the length and the text directly, because operator<< for text raises the range error
    // above kMaxTextSize. A longer value can thus still be encoded here.
    out.put(form->size(), sizeof(U32)).putEncoded(form->view());
  } else {
    out << *this;
  }
  return std::string(out.pending());
}

Out& operator<<(Out& out, const Value& value) {
  if (const std::optional<String> form = value.text()) return out << form->view();
  // The bits are taken as a U64 whatever the type, and put() sends only the low bytes that the
  // type has.
  return out.put(std::bit_cast<U64>(value.number_), widthOf(value.type_));
}

}  // namespace Kel::NboAttrLog
