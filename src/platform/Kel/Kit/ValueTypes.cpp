#include "platform/Kel/Kit/ValueTypes.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/Assert.h"
#include "base/Text.h"
#include "platform/Kel/Builtin.h"
#include "runtime/Exception.h"

namespace Kel::Kit {
namespace {

std::string_view shortName(const KelType& type) {
  const std::string_view name = type.name;
  return name.substr(name.rfind(':') + 1);
}

std::vector<const KelAttr*> fieldsOf(const KelType& type) {
  std::vector<const KelAttr*> fields = type.attributes();
  std::erase_if(fields, [](const KelAttr* attr) { return !attr->isStored(); });
  return fields;
}

/// Whether the text form names the type and its fields.
bool isFramed(const KelType& type) {
  return type.kindWord != KelType::kSingleValue && type.sizeWord != KelType::kEmptySizeWord;
}

String opening(const KelType& type) { return Dravo::concat("Value('", type.name, "', ** {"); }
String label(const KelAttr& field, bool first) {
  return Dravo::concat(first ? "'" : ", '", field.name, "': ");
}
constexpr std::string_view kClosing = "})";

Ptr<GenericIf> read(const KelAttr& attr, const void* value) {
  Ptr<GenericIf> result = attr.valueType->fromVoidPointer(nullptr);
  attr.access.get(value, nullptr, result->data());
  return result;
}

void checkRange(const KelType& type, const void* object) {
  const KelAttr* const field = type.attr("value");
  const KelAttr* const min = type.attr("min");
  const KelAttr* const max = type.attr("max");
  if (!field || !min || !max) return;
  const Ptr<GenericIf> value = read(*field, object);
  if (value->less(*read(*min, object)) || read(*max, object)->less(*value)) {
    const std::string_view name = shortName(type);
    throwRangeException(
        Dravo::concat(name, "::value < ", name, "::min or > ", name, "::max not allowed"));
  }
}

void parseField(const KelAttr& field, std::string_view& text, void* out) {
  const Ptr<GenericIf> value = field.valueType->fromVoidPointer(nullptr);
  try {
    field.valueType->valueOps->parse(*field.valueType, text, value->data());
  } catch (const RangeException& error) {
    throwRangeException(Dravo::concat(error.what(), " in the attribute '", field.name, "'"));
  }
  field.access.set(out, nullptr, value->data());
}

String printEnum(const KelType& type, const void* value) {
  const KelAttr* const known = type.attr(as<U32>(value));
  return known ? known->name : valueToStrep(as<U32>(value));
}

void parseEnum(const KelType& type, std::string_view& text, void* out) {
  const auto inWord = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
  const std::string_view word(text.begin(), std::find_if_not(text.begin(), text.end(), inWord));
  const KelAttr* known = type.attr(word);
  if (U64 number; Dravo::parseDecimal(word, UINT32_MAX, number)) known = type.attr(U32(number));
  if (!known) throwUnparsable(Dravo::concat("a value of ", type.name), text);
  *static_cast<U32*>(out) = known->id;
  text.remove_prefix(word.size());
}

}  // namespace

constinit const ValueOps enumOps = valueOpsOf<U32>(parseEnum, printEnum);

String printFields(const KelType& type, const void* value) {
  String text;
  for (const KelAttr* field : fieldsOf(type)) {
    if (isFramed(type)) text += label(*field, text.empty());
    text += read(*field, value)->strRep();
  }
  return isFramed(type) ? opening(type) + text + kClosing : text;
}

void parseFields(const KelType& type, std::string_view& text, void* out) {
  const std::vector<const KelAttr*> fields = fieldsOf(type);
  for (const KelAttr* field : fields) {
    DRAVO_ASSERT(field->valueType->valueOps && field->valueType->valueOps->parse,
                 "No String constructor for ", shortName(type), " - has collection");
  }
  if (isFramed(type)) needString(text, opening(type));
  for (const KelAttr* field : fields) {
    if (isFramed(type)) needString(text, label(*field, field == fields.front()));
    parseField(*field, text, out);
  }
  if (isFramed(type)) needString(text, kClosing);
  checkRange(type, out);
}

Ptr<GenericIf> constructValue(const KelType& type, Arguments arguments) {
  std::size_t count = 0;
  while (type.params[count].name) ++count;
  checkArguments(arguments, count);

  Ptr<GenericIf> value = type.fromVoidPointer(nullptr);
  for (std::size_t index = 0; index < count; ++index) {
    const KelAttr& field = *type.attr(type.params[index].name);
    field.access.set(value->data(), nullptr, arguments[index]->voidPtrIs(*field.valueType));
  }
  checkRange(type, value->data());
  return value;
}

}  // namespace Kel::Kit
