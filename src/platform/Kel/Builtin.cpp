/*
 * Builds the constant descriptors through which reflection handles bool, numbers and text. For
 * each type, a parser from here and the kit's printer go into a table of operations, to which the
 * descriptor points.
 */
#include "platform/Kel/Builtin.h"

#include <charconv>

namespace Kel {
namespace {

template <class T>
void parseBuiltin(const KelType& type, std::string_view& text, void* out) {
  T& value = *static_cast<T*>(out);
  if constexpr (std::is_same_v<T, String>) {
    value = parseQuoted(text);
  } else if constexpr (std::is_same_v<T, bool>) {
    // Text that does not start with "True" counts as false for now; the next line then holds it
    // against the printed form of that value.
    value = text.starts_with("True");
    needString(text, valueToStrep(value));
  } else {
    // A number out of range for T is an error too: 300 for a U8 raises instead of wrapping.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) throwUnparsable(type.name, text);
    text.remove_prefix(end - text.data());
  }
}

template <class T>
constexpr ValueOps kBuiltinOps = Kit::valueOpsOf<T>(parseBuiltin<T>, Kit::printPlain<T>);

}  // namespace

// The operations are picked by the raw form of T, while name and size are those of T itself.
#define KEL_DEFINE_BUILTIN(T, form)                                                           \
  template <>                                                                                 \
  constinit const KelType Builtin<T>::_kelType = {.name = #T,                                 \
                                                  .valueOps = &kBuiltinOps<Kit::Raw<T>>,      \
                                                  .sizeWord = KelType::sizeWordOf(sizeof(T)), \
                                                  .kindWord = KelType::kSingleValue,          \
                                                  .primitive = Primitive::form};
KEL_BUILTIN_TYPES(KEL_DEFINE_BUILTIN)

}  // namespace Kel
