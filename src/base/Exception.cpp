/*
 * Composes exception texts from the class of the thrown object and from system error numbers.
 */
#include "base/Exception.h"

#include <cstring>

namespace Dravo {

Exception::~Exception() = default;

// typeid sees the object's dynamic type, so derived classes need no override.
std::string Exception::typeText() const { return typeName(typeid(*this)); }

std::string Exception::msg() const { return concat(typeText(), "(\"", what(), "\")"); }

SystemException::SystemException(int error, const std::string& action)
    : Exception(concat(action, ": ", std::strerror(error))), error_(error) {}

}  // namespace Dravo
