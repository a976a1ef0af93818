// The type kit. A type is declared by one list of attributes (Kit/Attributes.h has the kinds):
//
//   #define DOOR_ATTRS(ATTR) ATTR(Value, 258, bool, open, Open) ATTR(Value, 259, U32, code, Code)
//
//   class Door : public Kel::Entity {
//     KEL_ENTITY(Door, DOOR_ATTRS)
//   };
//
// The list yields the accessors and setters, the handlers of Door::NotifieeConst and, where one
// source file says KEL_DEFINE_TYPE (Define.h), the descriptor and reflection.
//
// A type's macro comes first in its class, leaves the access public, and inherits the constructors
// of the direct base, which must be a type of the kit or one of the roots named below.

#pragma once

#include <iosfwd>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/Kel/Entity.h"
#include "platform/Kel/KelType.h"
#include "platform/Kel/Kit/Attributes.h"
#include "platform/Kel/Reactor.h"
#include "platform/Kel/Strep.h"

#define KEL_NO_ATTRS(ATTR)

/// A Kel::Entity.
#define KEL_ENTITY(Type, ATTRS)              \
  KEL_COUNTED_(Type, ATTRS, Entity, kEntity) \
  KEL_NOTIFIEE_(Type, ATTRS, NotifieeConst)

/// A Kel::Entity whose attributes travel in the attribute log.
#define KEL_LOGGED_ENTITY(Type, ATTRS)             \
  KEL_COUNTED_(Type, ATTRS, Entity, kLoggedEntity) \
  KEL_NOTIFIEE_(Type, ATTRS, NotifieeConst)

/// A Kel::Entity whose NotifieeConst is written by hand, as a class derived from Type::KelNotifiee.
#define KEL_ENTITY_WITH_NOTIFIEE(Type, ATTRS) \
  KEL_COUNTED_(Type, ATTRS, Entity, kEntity)  \
  class NotifieeConst;                        \
  KEL_NOTIFIEE_(Type, ATTRS, KelNotifiee)

/// A Kel::Notifier: it can be watched, but has no name and no place in a tree.
#define KEL_NOTIFIER(Type, ATTRS)              \
  KEL_COUNTED_(Type, ATTRS, Notifier, kObject) \
  KEL_NOTIFIEE_(Type, ATTRS, NotifieeConst)

/// A Kel::PtrInterface: its setters notify nobody.
#define KEL_OBJECT(Type, ATTRS) KEL_COUNTED_(Type, ATTRS, PtrInterface, kObject)

/// A Kel::Reactor. `Type::TypeIs(arguments)` creates one.
#define KEL_REACTOR(Type, ATTRS)                                     \
  KEL_COUNTED_(Type, ATTRS, Reactor, kReactor)                       \
  template <class... KelArgs>                                        \
  static ::Kel::Ptr<Type> Type##Is(KelArgs&&... kelArgs) {           \
    return ::Kel::allocate<Type>(std::forward<KelArgs>(kelArgs)...); \
  }

/// A copyable value, equal and ordered by its fields. Its default constructor gives the zero value.
/// A value with a field `value` and constants `min` and `max` is range-checked when it is parsed or
/// made by reflection. A key of a hashed collection also needs a `U32 hash() const`.
#define KEL_VALUE_TYPE(Type, ATTRS)                                                        \
  KEL_DESCRIBED_(Type, ATTRS, kValue)                                                      \
  auto kelFields() const { return ::Kel::Kit::tieFields(0 ATTRS(KEL_FIELD_)); }            \
  bool operator==(const Type&) const = default;                                            \
  template <::Kel::Kit::Ordered KelValue = Type>                                           \
  bool operator<(const std::type_identity_t<KelValue>& other) const {                      \
    return static_cast<const KelValue&>(*this).kelFields() < other.kelFields();            \
  }                                                                                        \
  bool operator!() const { return ::Kel::Kit::isZero(*this); }                             \
  [[maybe_unused]] friend ::Kel::String valueToStrep(const Type& value) {                  \
    return ::Kel::printValue(_kelType, &value);                                            \
  }                                                                                        \
  [[maybe_unused]] friend std::ostream& operator<<(std::ostream& out, const Type& value) { \
    return out << ::Kel::printValue(_kelType, &value);                                     \
  }

/// Names the parameters of a hand-written constructor by their accessors, in order. With it an
/// owner can tell whether it would create the same object again, and reflection can construct one.
/// The first is the key in an owner's Members. A derived type inherits the list; an entity's
/// default is (name), and any other type's is empty.
#define KEL_CONSTRUCTOR(...)                                                                       \
  static constexpr const char* kelArgumentNames[] = {KEL_EACH_(KEL_QUOTED_, __VA_ARGS__) nullptr}; \
  template <class KelUse>                                                                          \
  auto kelWithArguments(KelUse&& kelUse) const {                                                   \
    return ::Kel::Kit::callWith(kelUse KEL_EACH_(KEL_CALLED_, __VA_ARGS__));                       \
  }                                                                                                \
  template <class KelFirst = ::Kel::Kit::FirstArgument>                                            \
  auto fwkKey() const {                                                                            \
    return kelWithArguments(KelFirst());                                                           \
  }

/// An enumeration with text forms, from a list of `VALUE(name, number)`; for namespace scope.
#define KEL_ENUM(Enum, VALUES) KEL_ENUM_(Enum, VALUES, inline)
/// The same inside a class.
#define KEL_NESTED_ENUM(Enum, VALUES) KEL_ENUM_(Enum, VALUES, friend)

namespace Kel {

/// `inline constexpr Kel::Factory<Door> doorFactory;` gives `doorFactory(arguments)`.
template <class T>
struct Factory {
  template <class... Args>
  Ptr<T> operator()(Args&&... args) const {
    return allocate<T>(std::forward<Args>(args)...);
  }
};

}  // namespace Kel

// The parts that the macros above are made of.

// kelAttrs() is a template so that only the source that defines the type pays for its table.
#define KEL_DESCRIBED_(Type, ATTRS, kind)                               \
 public:                                                                \
  using KelSelf = Type;                                                 \
  static const ::Kel::KelType _kelType;                                 \
  static constexpr ::Kel::KelType::Kind kelKind = ::Kel::KelType::kind; \
  template <class KelDescriber>                                         \
  static constexpr auto kelAttrs() {                                    \
    return KelDescriber::table(0 ATTRS(KEL_DESCRIBE_));                 \
  }                                                                     \
  ATTRS(KEL_MEMBERS_)                                                   \
 public:

// KelBase is read before the type declares its own KelSelf, and so names the base's.
#define KEL_COUNTED_(Type, ATTRS, Root, kind)                                                    \
 public:                                                                                         \
  using KelBase = Type::KelSelf;                                                                 \
  static_assert(std::is_base_of_v<::Kel::Root, KelBase>, #Type " must derive from Kel::" #Root); \
  using KelBase::KelBase;                                                                        \
  KEL_DESCRIBED_(Type, ATTRS, kind)                                                              \
  const ::Kel::KelType* fwkType() const override { return &_kelType; }                           \
                                                                                                 \
 private:                                                                                        \
  ::Kel::Kit::Teardown<Type> kelTeardown_{*this};                                                \
                                                                                                 \
 public:

#define KEL_NOTIFIEE_(Type, ATTRS, Class)                                                   \
  class Class : public KelBase::NotifieeConst {                                             \
   public:                                                                                  \
    const Type* notifier() const {                                                          \
      return static_cast<const Type*>(::Kel::PtrInterface::NotifieeConst::notifier());      \
    }                                                                                       \
    ATTRS(KEL_HANDLERS_)                                                                    \
                                                                                            \
   protected:                                                                               \
    void kelDispatch(const ::Kel::Change& kelChange) override {                             \
      switch (kelChange.id) {                                                               \
        ATTRS(KEL_ROUTE_)                                                                   \
        default:                                                                            \
          return Type::KelBase::NotifieeConst::kelDispatch(kelChange);                      \
      }                                                                                     \
    }                                                                                       \
    const ::Kel::Notifier* kelWatchable(const ::Kel::PtrInterface* object) const override { \
      return dynamic_cast<const Type*>(object);                                             \
    }                                                                                       \
  };                                                                                        \
  using Notifiee = ::Kel::Kit::WritableNotifiee<Type>;

#define KEL_ENUM_(Enum, VALUES, linkage)                                             \
  enum Enum : U32 { VALUES(KEL_ENUMERATOR_) };                                       \
  struct Enum##Descriptor {                                                          \
    static const ::Kel::KelType _kelType;                                            \
    template <class KelDescriber>                                                    \
    static constexpr auto kelAttrs() {                                               \
      return KelDescriber::table(0 VALUES(KEL_DESCRIBE_ENUMERATOR_));                \
    }                                                                                \
  };                                                                                 \
  [[maybe_unused]] linkage constexpr const ::Kel::KelType* kelEnumType(Enum) {       \
    return &Enum##Descriptor::_kelType;                                              \
  }                                                                                  \
  [[maybe_unused]] linkage ::Kel::String valueToStrep(Enum value) {                  \
    return ::Kel::valueToStrep(value);                                               \
  }                                                                                  \
  [[maybe_unused]] linkage std::ostream& operator<<(std::ostream& out, Enum value) { \
    return out << ::Kel::valueToStrep(value);                                        \
  }                                                                                  \
  static_assert(true)
#define KEL_ENUMERATOR_(name, number) name = number,
#define KEL_DESCRIBE_ENUMERATOR_(name, number) , KelDescriber::enumerator(#name, number)

#define KEL_QUOTED_(accessor) #accessor,
#define KEL_CALLED_(accessor) , accessor()

// Applies F to each of up to sixteen arguments. A macro cannot name itself, so each further step
// waits for one more scan.
#define KEL_EACH_(F, ...) \
  __VA_OPT__(KEL_SCAN_(KEL_SCAN_(KEL_SCAN_(KEL_EACH_STEP_(F, __VA_ARGS__)))))
#define KEL_EACH_STEP_(F, first, ...) \
  F(first) __VA_OPT__(KEL_EACH_AGAIN_ KEL_PARENS_(F, __VA_ARGS__))
#define KEL_EACH_AGAIN_() KEL_EACH_STEP_
#define KEL_PARENS_ ()
#define KEL_SCAN_(...) KEL_SAME_(KEL_SAME_(KEL_SAME_(KEL_SAME_(__VA_ARGS__))))
#define KEL_SAME_(...) __VA_ARGS__
