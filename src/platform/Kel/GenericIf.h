#pragma once

#include <string_view>

#include "platform/Kel/KelType.h"

namespace Kel {

/// A reflection handle: a copy of a value, or a counted pointer that may be null, together with its
/// type. An operation that cannot be done raises an error and changes nothing.
///
/// Users include Reflection.h, which completes the nested classes.
class GenericIf final : public PtrInterface {
 public:
  class Args;
  class Iterator;
  class NotifieeConst;

  struct AttributeOp {
    enum Code : U32 {
      kGet = 0,       // ([key]): the value; no handle for an absent key
      kSet = 1,       // ([key,] value), or an owned object's constructor arguments: that object
      kDel = 2,       // ([key]): what was removed; no handle when nothing was
      kSize = 3,      // ()
      kVersion = 4,   // ()
      kContains = 5,  // (key)
      kCall = 8,      // (the function's arguments): its result, if it has one
      kIsZero = 9,    // ()
      kEquals = 10,   // (other)
      kLess = 11,     // (other)
    };

    const KelAttr* attr;  // Null for the last three, which concern a value as a whole.
    Code code;
  };

  /// `raw` is in the raw form of `type`; null stands for the zero value.
  GenericIf(const KelType& type, const void* raw, bool isConst);
  ~GenericIf() override;

  /// Constructs an object or a value of a registered type.
  static Ptr<GenericIf> create(std::string_view typeName, const Args& arguments);

  /// For an object, the type that it really has.
  const KelType& type() const { return type_; }
  /// Nothing can be changed through a const handle.
  bool isConst() const { return isConst_; }

  /// The raw form.
  void* data() { return value_ ? value_ : &object_; }
  const void* data() const { return value_ ? value_ : &object_; }
  /// The raw form, after checking that it may be taken for a `wanted`.
  const void* voidPtrIs(const KelType& wanted, bool writable = false) const;
  /// Null for a value.
  const Ptr<PtrInterface>& object() const { return object_; }

  String strRep() const;
  U32 hash() const;
  /// Objects compare by identity.
  bool equals(const GenericIf& other) const;
  bool less(const GenericIf& other) const;

  /// These raise the not-found error for an attribute that the type lacks.
  const KelAttr& attr(AttributeId id) const;
  const KelAttr& attr(std::string_view name) const;

  Ptr<GenericIf> attributeOp(const AttributeOp& op, const Args& arguments) const;

  // attributeOp() by the attribute's name.
  Ptr<GenericIf> get(std::string_view name) const;
  Ptr<GenericIf> get(std::string_view name, const Args& key) const;
  Ptr<GenericIf> set(std::string_view name, const Args& arguments) const;
  Ptr<GenericIf> del(std::string_view name, const Args& key) const;
  Ptr<GenericIf> call(std::string_view name, const Args& arguments) const;

 private:
  /// What the operations of AttrAccess take as their object.
  void* target() const;
  Ptr<GenericIf> valueOp(AttributeOp::Code code, Arguments arguments) const;
  Ptr<GenericIf> read(const KelAttr& attr, const void* key) const;

  const KelType& type_;
  const bool isConst_;
  Ptr<PtrInterface> object_;
  void* const value_;  // Owned. Null for a counted type.
};

/// Raises the type error unless there are `count` arguments and each has a handle.
void checkArguments(Arguments arguments, std::size_t count);

}  // namespace Kel
