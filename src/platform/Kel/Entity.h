#pragma once

#include <typeinfo>
#include <vector>

#include "platform/Kel/Notifiee.h"
#include "runtime/String.h"
#include "runtime/ValueText.h"

namespace Kel {

/// A named, watchable object with a place in a tree. A parent holds its children counted; the link
/// back is not, and the parent clears it when it lets the child go.
class Entity : public Notifier {
 public:
  using KelSelf = Entity;
  static const KelType _kelType;

  class NotifieeConst : public PtrInterface::NotifieeConst {
   public:
    const Entity* notifier() const {
      return static_cast<const Entity*>(PtrInterface::NotifieeConst::notifier());
    }

   protected:
    const Notifier* kelWatchable(const PtrInterface* object) const override;
  };

  Entity() = default;
  explicit Entity(Name name) : name_(std::move(name)) {}

  const KelType* fwkType() const override { return &_kelType; }

  const Name& name() const { return name_; }
  /// The names from the root of the tree down to this entity, joined by "/".
  Name fullName() const;

  Entity* parent() const { return parent_; }
  void parentIs(Entity* parent);
  /// Called when the parent has changed.
  virtual void handleParent(const Ptr<Entity>&) {}

  /// The attribute of the parent that holds this entity.
  AttributeId parentAttrId() const { return parentAttrId_; }
  void parentAttrIdIs(AttributeId id) { parentAttrId_ = id; }
  /// Empty without a parent.
  String parentAttrName() const;

  /// The entities that this one owns.
  virtual std::vector<Ptr<Entity>> children() const;
  /// The child of that name, or null.
  Ptr<Entity> entity(const String& name) const;

  bool kelHasAttrLogInterface() const;

  /// The process's one T, created at the first call and never destroyed.
  template <class T>
  static Ptr<T> singleton() {
    return staticCast<T>(singletonIs(&T::_kelType, demangle(typeid(T))));
  }
  /// Null when there is none.
  static Ptr<Entity> singletonExists(const Name& name);
  static Ptr<Entity> singletonIs(const KelType* type, const Name& name);

  // What KEL_CONSTRUCTOR(name) would declare.
  static constexpr const char* kelArgumentNames[] = {"name", nullptr};
  template <class Use>
  auto kelWithArguments(Use&& use) const {
    return use(name());
  }

 private:
  const Name name_{};
  Entity* parent_ = nullptr;
  AttributeId parentAttrId_ = 0;
};

/// Empty for null.
inline Name nameOf(const Ptr<const Entity>& entity) { return entity ? entity->name() : Name(); }

}  // namespace Kel
