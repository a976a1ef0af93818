// Type descriptors: what the runtime knows of a type without having been compiled against it.
// They are constant data, complete before any initialiser runs.
//
// Untyped pointers here follow two rules. An `object` is the Kel::PtrInterface of a counted object,
// or a value itself. A key or a value is in its raw form (Kit/Raw.h).

#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Kel/Entity.h"

namespace Kel {

class GenericIf;

using Arguments = std::span<const Ptr<const GenericIf>>;

/// The operations of one attribute; null where it has none. `key` is null unless it is a
/// collection. Changes go through the attribute's setters, and so notify.
struct AttrAccess {
  /// False, with `out` unspecified, when the collection lacks the key.
  bool (*get)(const void* object, const void* key, void* out) = nullptr;
  void (*set)(void* object, const void* key, const void* value) = nullptr;
  /// Calls a function, or the setter of an instantiating attribute.
  Ptr<GenericIf> (*call)(void* object, Arguments arguments) = nullptr;
  void (*del)(void* object, const void* key) = nullptr;
  /// Empties a collection or an instantiating attribute.
  void (*clear)(void* object) = nullptr;
  /// The key that follows `after`, which need not be present; the first when it is null. `out` may
  /// be `after`. False at the end.
  bool (*nextKey)(const void* object, const void* after, void* out) = nullptr;
  U32 (*size)(const void* object) = nullptr;
  /// Changes whenever a key comes or goes.
  U32 (*version)(const void* object) = nullptr;
};

/// A constructor parameter. A list of them ends with a null name.
struct KelParam {
  const char* name = nullptr;
  const KelType* type = nullptr;
};

struct KelAttr {
  enum Flag : U32 {
    kNoKeyAttr = 0xff,  // Else the low byte is the index of the members' key attribute.
    kLogged = 1u << 8,
    kStored = 1u << 9,
    kCollection = 1u << 16,
    kConstant = 1u << 19,
    kFunction = 1u << 20,
    kCounted = 1u << 21,
    kEnumValue = 1u << 23,
    kInstantiating = 1u << 24,
    kState = 1u << 27,  // Part of what a copy of the object would hold.
    kAttribute = 1u << 28,
    kSetter = 1u << 29,
    kFixed = 1u << 30,
    kHandler = 1u << 31,
  };

  const char* name = nullptr;
  const KelType* owner = nullptr;      // The type that declares the attribute.
  const KelType* valueType = nullptr;  // Null for an event, or a function without a result.
  const KelType* keyType = nullptr;
  const char* keyAttr = nullptr;
  const KelParam* memberParams = nullptr;  // Of the objects that the owner creates.
  AttributeId id = 0;
  U32 flags = 0;
  bool constPointee = false;  // The value is a counted object that is only read through here.
  bool constFunction = false;
  AttrAccess access = {};

  constexpr bool isLogged() const { return flags & kLogged; }
  constexpr bool isStored() const { return flags & kStored; }
  constexpr bool isCollection() const { return flags & kCollection; }
  constexpr bool isFunction() const { return flags & kFunction; }
  constexpr bool isCounted() const { return flags & kCounted; }
  constexpr bool isInstantiating() const { return flags & kInstantiating; }
  constexpr bool hasSetter() const { return flags & kSetter; }
  constexpr bool hasHandler() const { return flags & kHandler; }

  // The operations of `access` on a counted object. The attribute must have them.
  bool get(const PtrInterface& object, const void* key, void* out) const {
    return access.get(&object, key, out);
  }
  void set(PtrInterface& object, const void* key, const void* value) const {
    access.set(&object, key, value);
  }
  void del(PtrInterface& object, const void* key) const { access.del(&object, key); }
  bool nextKey(const PtrInterface& object, const void* after, void* out) const {
    return access.nextKey(&object, after, out);
  }
  /// Gets or creates the member of a collection whose members are made from their key alone.
  Ptr<PtrInterface> memberIs(PtrInterface& object, const void* key) const;
};

/// How to keep and compare the raw form of a type that is not counted.
struct ValueOps {
  /// A copy on the heap; the zero value for null.
  void* (*clone)(const void* value) = nullptr;
  void (*destroy)(void* value) = nullptr;
  String (*print)(const KelType& type, const void* value) = nullptr;
  // The rest are null where the type has no such operation.
  bool (*equal)(const void* left, const void* right) = nullptr;
  bool (*less)(const void* left, const void* right) = nullptr;
  U32 (*hash)(const void* value) = nullptr;
  /// Takes the value's text from the front of `text`, or raises the range error.
  void (*parse)(const KelType& type, std::string_view& text, void* out) = nullptr;
};

/// The raw form of a built-in type. An enumeration's is U32 and a name's is String.
enum class Primitive : U8 {
  None,
  Bool,
  U8,
  U16,
  U32,
  U64,
  S8,
  S16,
  S32,
  S64,
  Float,
  Double,
  String
};

struct KelType {
  enum Kind : U32 {
    kLoggedEntity = 0x0282ffff,
    kEntity = 0x0202ffff,
    kReactor = 0x0204ffff,
    kObject = 0x0200ffff,
    kValue = 0x0001ffff,
    kSingleValue = 0x0001ff00,  // Its only field is of a built-in type.
    kEnum = 0x0091ffff,
  };
  static constexpr U32 kEmptySizeWord = 0x10000001;
  static constexpr U32 sizeWordOf(std::size_t size) { return 0x40000000 | static_cast<U32>(size); }

  const char* name = nullptr;
  const KelType* base = nullptr;
  /// The attributes that the type declares itself; an enumeration's values.
  std::span<const KelAttr> attrs = {};
  const KelParam* params = nullptr;
  Ptr<Entity> (*newEntityForDir)(const Name& name) = nullptr;
  Ptr<Entity> (*newEntityForAttrLog)(const Name& name) = nullptr;
  /// Null for a type that reflection cannot construct.
  Ptr<GenericIf> (*genericIfFromCtorArgs)(const KelType& type, Arguments arguments) = nullptr;
  const ValueOps* valueOps = nullptr;  // Null for a counted type.
  U32 sizeWord = 0;
  U32 kindWord = 0;
  Primitive primitive = Primitive::None;

  bool isCounted() const { return valueOps == nullptr; }
  bool isLogged() const { return kindWord == kLoggedEntity; }
  bool isA(const KelType& other) const;

  /// The inherited attributes, then the type's own.
  std::vector<const KelAttr*> attributes() const;
  /// Null for an attribute that neither the type nor a base has.
  const KelAttr* attr(AttributeId id) const;
  const KelAttr* attr(std::string_view attrName) const;

  /// An entity for a directory. Raises the type error when the type is not made that way.
  Ptr<Entity> newEntity(const Name& entityName) const;

  /// A handle on a copy of the raw `value`, or on the zero value for null.
  Ptr<GenericIf> fromVoidPointer(const void* value) const;
  /// Parses a value's text form. An entity's is its full name under the global directory.
  Ptr<GenericIf> fromStrRep(const String& text) const;
};

/// Stands for Kel::PtrInterface, and for the counted types that have no descriptor.
extern const KelType ptrInterfaceType;

/// Makes a type known by its name, for the life of the process. Of two types with one name the
/// first keeps it. Safe at any point of any library's initialisation.
void typeNodeIs(const KelType* type);
/// Null for an unknown name.
const KelType* typeNode(std::string_view name);
/// Raises the not-found error for an unknown name.
const KelType& knownType(std::string_view name);

/// What the instantiating attributes of `owner` hold, in attribute order.
std::vector<Ptr<PtrInterface>> ownedObjects(const PtrInterface& owner);

}  // namespace Kel
