// For the one source file that defines a type of the kit. The macros stand at namespace scope and
// take the type's full name, under which it is registered when its library is loaded.

#pragma once

#include "platform/Kel/Kit.h"
#include "platform/Kel/Kit/Describer.h"

#define KEL_DEFINE_TYPE(Type)                                                        \
  constinit const ::Kel::KelType Type::_kelType = ::Kel::Kit::describe<Type>(#Type); \
  KEL_REGISTER(Type::_kelType)

#define KEL_DEFINE_ENUM(Enum)                                                      \
  constinit const ::Kel::KelType Enum##Descriptor::_kelType =                      \
      ::Kel::Kit::describeEnum(#Enum, ::Kel::Kit::kEnumerators<Enum##Descriptor>); \
  KEL_REGISTER(Enum##Descriptor::_kelType)

#define KEL_REGISTER(descriptor) KEL_REGISTER_AT_(descriptor, __LINE__)
#define KEL_REGISTER_AT_(descriptor, line) KEL_REGISTER_AS_(descriptor, line)
#define KEL_REGISTER_AS_(descriptor, line) \
  [[maybe_unused]] static const bool kelRegistered##line = (::Kel::typeNodeIs(&descriptor), true)
