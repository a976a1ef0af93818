/*
 * Carries out reflective operations on handles by checking them against the type's descriptor and
 * then calling its untyped access functions. The named calls look up an attribute and go to
 * attributeOp(), which checks owner, support and constness before it touches the object; without
 * an attribute, valueOp() compares whole values. Raw pointers pass between the steps: voidPtrIs()
 * vouches for an argument's type, target() supplies the object, and read() wraps what comes out.
 * The iterator walks a collection by key through nextKey.
 */
#include "platform/Kel/GenericIf.h"

#include <functional>

#include "base/Text.h"
#include "platform/Kel/Dir.h"
#include "platform/Kel/Reflection.h"
#include "platform/Kel/Strep.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

using Op = GenericIf::AttributeOp;

[[noreturn, gnu::cold]] void throwOpNotSupportedException(const KelType& type, const Op& op) {
  throw OpNotSupportedException(Dravo::concat("Operation ", op.code, " is not supported by ",
                                              type.name, op.attr ? "::" : "",
                                              op.attr ? op.attr->name : ""));
}

const Ptr<PtrInterface>& rawObject(const void* raw) {
  static constinit const Ptr<PtrInterface> kNone;
  return raw ? *static_cast<const Ptr<PtrInterface>*>(raw) : kNone;
}

// A null object, or one without a descriptor, keeps the declared type; otherwise the handle takes
// the type that the object reports.
const KelType& realType(const KelType& declared, const void* raw) {
  const PtrInterface* const object = declared.isCounted() ? rawObject(raw).get() : nullptr;
  return object && object->fwkType() ? *object->fwkType() : declared;
}

bool supports(const KelAttr& attr, Op::Code code) {
  const AttrAccess& access = attr.access;
  switch (code) {
    case Op::kGet:
      return access.get;
    case Op::kSet:
      // A value's parameters are given when it is made whole, which is where ranges are checked.
      if (attr.flags & KelAttr::kFixed) return false;
      // An instantiating attribute is set by creating its object from constructor arguments, so it
      // needs call where others need set.
      return attr.isInstantiating() ? access.call != nullptr : access.set != nullptr;
    case Op::kDel:
      return access.del;
    case Op::kSize:
      return access.size;
    case Op::kVersion:
      return access.version;
    case Op::kContains:
      return attr.isCollection() && access.get;
    case Op::kCall:
      return attr.isFunction();
    default:
      return false;
  }
}

/// Checks that the arguments are the attribute's key, if it has one, and `further` more.
const void* keyArgument(const KelAttr& attr, Arguments arguments, std::size_t further = 0) {
  // The bool counts as 0 or 1: with `further` 1, setting a collection's member takes two
  // arguments, key then value, and setting a plain attribute takes one.
  checkArguments(arguments, attr.isCollection() + further);
  // The result points into the argument's own handle, so it is good only while the arguments live.
  return attr.isCollection() ? arguments.front()->voidPtrIs(*attr.keyType) : nullptr;
}

Ptr<PtrInterface> entityAt(const String& fullName) {
  std::string_view path = fullName;
  // The text before the first slash must be empty: "/a/b" starts at the global directory, then
  // steps to a and to b, while "a/b" is not found.
  Ptr<Entity> entity = Dravo::takeItem(path, "/").empty() ? globalDir() : nullptr;
  while (entity && !path.empty()) entity = entity->entity(Dravo::takeItem(path, "/"));
  if (!entity) throw NotFoundException(Dravo::concat("No entity is named '", fullName, "'"));
  return entity;
}

}  // namespace

void checkArguments(Arguments arguments, std::size_t count) {
  if (arguments.size() != count) {
    throw TypeException(Dravo::concat("Expected ", count, " arguments, got ", arguments.size()));
  }
  // Once this has passed, callers dereference the arguments without testing them for null.
  for (const Ptr<const GenericIf>& argument : arguments) {
    if (!argument) throw TypeException("An argument has no handle");
  }
}

Ptr<GenericIf> KelType::fromVoidPointer(const void* value) const {
  return allocate<GenericIf>(*this, value, false);
}

Ptr<GenericIf> KelType::fromStrRep(const String& text) const {
  if (isCounted()) {
    const Ptr<PtrInterface> entity = entityAt(text);
    // The inner handle takes the entity's real type, so voidPtrIs() raises the type error if the
    // entity found is not of this type. It lives until the outer handle has been made from its
    // pointer.
    return fromVoidPointer(fromVoidPointer(&entity)->voidPtrIs(*this));
  }
  Ptr<GenericIf> value = fromVoidPointer(nullptr);
  parseWhole(*this, text, value->data());
  return value;
}

// Exactly one of object_ and value_ is in use, by whether the declared type is counted. A value is
// cloned, and the destructor destroys the clone through the same valueOps.
GenericIf::GenericIf(const KelType& type, const void* raw, bool isConst)
    : type_(realType(type, raw)),
      isConst_(isConst),
      object_(type.isCounted() ? rawObject(raw) : nullptr),
      value_(type.isCounted() ? nullptr : type.valueOps->clone(raw)) {}

GenericIf::~GenericIf() {
  if (value_) type_.valueOps->destroy(value_);
}

Ptr<GenericIf> GenericIf::create(std::string_view typeName, const Args& arguments) {
  const KelType& type = knownType(typeName);
  if (!type.genericIfFromCtorArgs) {
    throw OpNotSupportedException(Dravo::concat(typeName, " cannot be constructed by reflection"));
  }
  return type.genericIfFromCtorArgs(type, arguments.span());
}

const void* GenericIf::voidPtrIs(const KelType& wanted, bool writable) const {
  // Names and strings share one raw form, so either may be passed for the other although their
  // types differ.
  const bool bothTexts =
      type_.primitive == Primitive::String && wanted.primitive == Primitive::String;
  // A null pointer fits any counted type, since there is no object whose type could be wrong.
  const bool noObject = type_.isCounted() && wanted.isCounted() && !object_;
  if (!type_.isA(wanted) && !bothTexts && !noObject) {
    throw TypeException(Dravo::concat("Expected a ", wanted.name, ", got a ", type_.name));
  }
  // Only objects need this check. A value from read() is marked const too, yet it must still be
  // accepted as the argument of a set.
  if (writable && isConst_ && object_) {
    throw TypeException(Dravo::concat("Expected a writable ", wanted.name, ", got a const one"));
  }
  return data();
}

String GenericIf::strRep() const {
  return value_ ? printValue(type_, value_) : objectText(object_.get());
}

U32 GenericIf::hash() const {
  if (!value_) return std::hash<const void*>()(object_.get());
  // Without a hash operation the printed text is hashed, so values that print alike hash alike.
  return type_.valueOps->hash ? type_.valueOps->hash(value_) : strRep().hash();
}

bool GenericIf::equals(const GenericIf& other) const {
  // ptrInterfaceType admits any counted type, so unrelated objects compare as unequal; comparing
  // an object with a value raises the type error instead.
  if (!value_) return object_ == rawObject(other.voidPtrIs(ptrInterfaceType));
  if (!type_.valueOps->equal) throwOpNotSupportedException(type_, {nullptr, Op::kEquals});
  return type_.valueOps->equal(value_, other.voidPtrIs(type_));
}

bool GenericIf::less(const GenericIf& other) const {
  if (!value_ || !type_.valueOps->less) throwOpNotSupportedException(type_, {nullptr, Op::kLess});
  return type_.valueOps->less(value_, other.voidPtrIs(type_));
}

const KelAttr& GenericIf::attr(AttributeId id) const {
  if (const KelAttr* const found = type_.attr(id)) return *found;
  throw NotFoundException(Dravo::concat(type_.name, " has no attribute with the id ", id));
}

const KelAttr& GenericIf::attr(std::string_view name) const {
  if (const KelAttr* const found = type_.attr(name)) return *found;
  throw NotFoundException(Dravo::concat(type_.name, " has no attribute '", name, "'"));
}

// The pointer is writable even for a const handle. Constness is kept only in isConst_, so whoever
// changes something through the result must test that first, as attributeOp() does.
void* GenericIf::target() const {
  if (value_) return value_;
  if (!object_) throw TypeException(Dravo::concat("The pointer to ", type_.name, " is null"));
  return object_.get();
}

Ptr<GenericIf> GenericIf::read(const KelAttr& attr, const void* key) const {
  // A zero value of the declared type serves as the buffer that the getter fills.
  const Ptr<GenericIf> raw = attr.valueType->fromVoidPointer(nullptr);
  if (!attr.access.get(target(), key, raw->data())) return nullptr;
  // A value is a copy, which it would be a mistake to change.
  const bool isConst = !attr.valueType->isCounted() || isConst_ || attr.constPointee;
  // A second handle is needed because the buffer's type was fixed while it was still empty; this
  // one picks up the real type of the object that was read. Constness spreads, so objects reached
  // through a const handle are const as well.
  return allocate<GenericIf>(*attr.valueType, raw->data(), isConst);
}

Ptr<GenericIf> GenericIf::valueOp(Op::Code code, Arguments arguments) const {
  if (!value_ || code < Op::kIsZero || code > Op::kLess) {
    throwOpNotSupportedException(type_, {nullptr, code});
  }
  checkArguments(arguments, code == Op::kIsZero ? 0 : 1);
  // Zero means equal to a fresh zero value, so a type without an equal operation raises the
  // not-supported error here too.
  if (code == Op::kIsZero) return wrap(equals(*type_.fromVoidPointer(nullptr)));
  return wrap(code == Op::kEquals ? equals(*arguments[0]) : less(*arguments[0]));
}

Ptr<GenericIf> GenericIf::attributeOp(const AttributeOp& op, const Args& args) const {
  const Arguments arguments = args.span();
  if (!op.attr) return valueOp(op.code, arguments);

  const KelAttr& attr = *op.attr;
  // The access functions take an untyped object, so this must come before any of them is called:
  // an attribute of another type would make them misread it.
  if (!type_.isA(*attr.owner)) {
    throw NotFoundException(Dravo::concat(type_.name, " is not a ", attr.owner->name));
  }
  if (!supports(attr, op.code)) throwOpNotSupportedException(type_, op);
  // A function counts as a change unless it is declared const; the remaining operations work
  // through a const handle.
  const bool changes =
      op.code == Op::kSet || op.code == Op::kDel || (op.code == Op::kCall && !attr.constFunction);
  if (changes && isConst_) {
    throw ReadOnlyException(Dravo::concat(type_.name, "::", attr.name, " through a const handle"));
  }

  switch (op.code) {
    case Op::kGet:
      return read(attr, keyArgument(attr, arguments));
    case Op::kContains:
      return wrap(read(attr, keyArgument(attr, arguments)) != nullptr);
    case Op::kSet: {
      if (attr.isInstantiating()) return attr.access.call(target(), arguments);
      const void* const key = keyArgument(attr, arguments, 1);
      // Unless the attribute only reads its pointee, the value must come from a writable handle.
      // Otherwise storing a const object and reading it back would yield a writable one.
      attr.access.set(target(), key,
                      arguments.back()->voidPtrIs(*attr.valueType, !attr.constPointee));
      return nullptr;
    }
    case Op::kDel: {
      const void* const key = keyArgument(attr, arguments);
      // Read before the deletion, since afterwards the key would no longer lead to the value. The
      // handle keeps the removed object or copy for the caller.
      Ptr<GenericIf> removed = read(attr, key);
      attr.access.del(target(), key);
      return removed;
    }
    case Op::kSize:
    case Op::kVersion:
      checkArguments(arguments, 0);
      return wrap((op.code == Op::kSize ? attr.access.size : attr.access.version)(target()));
    default:
      // Only kCall gets here, as supports() has turned down every code without a case.
      return attr.access.call(target(), arguments);
  }
}

Ptr<GenericIf> GenericIf::get(std::string_view name) const { return get(name, {}); }

Ptr<GenericIf> GenericIf::get(std::string_view name, const Args& key) const {
  return attributeOp({&attr(name), Op::kGet}, key);
}

Ptr<GenericIf> GenericIf::set(std::string_view name, const Args& arguments) const {
  return attributeOp({&attr(name), Op::kSet}, arguments);
}

Ptr<GenericIf> GenericIf::del(std::string_view name, const Args& key) const {
  return attributeOp({&attr(name), Op::kDel}, key);
}

Ptr<GenericIf> GenericIf::call(std::string_view name, const Args& arguments) const {
  return attributeOp({&attr(name), Op::kCall}, arguments);
}

GenericIf::Iterator::Iterator(Ptr<const GenericIf> owner, const KelAttr& attr)
    : owner_(std::move(owner)), attr_(attr) {
  if (!owner_->type().isA(*attr.owner) || !attr.access.nextKey) {
    throw OpNotSupportedException(
        Dravo::concat(owner_->type().name, " has no collection '", attr.name, "' to iterate"));
  }
  // With key_ still null, this step moves to the first key, or leaves key_ null if the collection
  // is empty.
  ++*this;
}

GenericIf::Iterator::Iterator(Ptr<const GenericIf> owner, const KelAttr& attr, const GenericIf& key)
    : Iterator(std::move(owner), attr) {
  key_ = attr.keyType->fromVoidPointer(key.voidPtrIs(*attr.keyType));
  // A key that the collection lacks gives an iterator at its end, not at the next key.
  if (!value()) key_ = nullptr;
}

GenericIf::Iterator& GenericIf::Iterator::operator++() {
  // A fresh handle for each step leaves the previous key unchanged for anyone who still holds it.
  const Ptr<GenericIf> next = attr_.keyType->fromVoidPointer(nullptr);
  // The step depends on the key alone, so the current member may have been removed meanwhile. A
  // null key_ means the start: advancing an iterator that has ended begins again at the first key.
  const void* const after = key_ ? key_->data() : nullptr;
  key_ = attr_.access.nextKey(owner_->target(), after, next->data()) ? next : nullptr;
  return *this;
}

void GenericIf::NotifieeConst::kelDispatch(const Change& change) {
  if (!change.key) return onRawAttribute(change.id);
  const KelType* const keyType = notifier()->fwkType()->attr(change.id)->keyType;
  // The temporary handle holds a copy of the key for the length of the handler's call.
  onRawAttribute(change.id, *keyType->fromVoidPointer(change.key));
}

}  // namespace Kel
