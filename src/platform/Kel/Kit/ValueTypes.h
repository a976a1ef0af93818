// The reflection of value types and enumerations. All of it works from their descriptors.

#pragma once

#include <span>
#include <string_view>

#include "platform/Kel/KelType.h"

namespace Kel::Kit {

String printFields(const KelType& type, const void* value);
void parseFields(const KelType& type, std::string_view& text, void* out);

/// Starts from the zero value and sets the fields that are the type's constructor parameters.
Ptr<GenericIf> constructValue(const KelType& type, Arguments arguments);

extern const ValueOps enumOps;

constexpr KelAttr enumValue(const KelType* type, const char* name, U32 number) {
  return {
      .name = name,
      .owner = type,
      .valueType = type,
      .id = number,
      .flags = KelAttr::kAttribute | KelAttr::kNoKeyAttr | KelAttr::kEnumValue | KelAttr::kFixed};
}

constexpr KelType describeEnum(const char* name, std::span<const KelAttr> values) {
  return {.name = name,
          .attrs = values,
          .valueOps = &enumOps,
          .sizeWord = KelType::sizeWordOf(sizeof(U32)),
          .kindWord = KelType::kEnum,
          .primitive = Primitive::U32};
}

}  // namespace Kel::Kit
