#pragma once

#include <vector>

#include "platform/Kel/Kit.h"

namespace Kel {

#define KEL_DIR_ENTRY_STATUS_VALUES(VALUE) \
  VALUE(statusPending, 0)                  \
  VALUE(statusComplete, 1)                 \
  VALUE(statusDeleted, 2)

#define KEL_DIR_ENTRY_ATTRS(ATTR)       \
  ATTR(Arg, 130, Name, name, Name)      \
  ATTR(Arg, 131, Ptr<Entity>, ptr, Ptr) \
  ATTR(Value, 132, Status, status, Status, statusComplete)

#define KEL_DIR_ATTRS(ATTR) ATTR(Collection, 258, Name, Entry*, entry, Entry, entryAccess)

/// Entities of any type, by name. `onEntry(name)` tells that one has come, gone or been replaced.
class Dir : public Entity {
 public:
  /// One entity's place in a directory. It is complete from the start, unless whoever fills the
  /// entity marks it pending, and it is marked deleted when it leaves.
  class Entry : public Notifier, public HashMapMember {
   public:
    KEL_NESTED_ENUM(Status, KEL_DIR_ENTRY_STATUS_VALUES);
    KEL_NOTIFIER(Entry, KEL_DIR_ENTRY_ATTRS)

    explicit Entry(Ptr<Entity> entity) : name_(entity->name()), ptr_(std::move(entity)) {}
  };

  KEL_ENTITY(Dir, KEL_DIR_ATTRS)

  const HashMap<Entry, Name>& entry() const { return entry_; }
  Entry* entry(const Name& name) const { return entry_[name]; }

  /// Keeps the entity of that name if it is of the named type, and otherwise puts a new one in its
  /// place. An unknown type raises the not-found error and changes nothing.
  Ptr<const Entry> entryIs(const Name& name, const String& typeName);
  /// Puts `entity` under its own name, in place of any other.
  Ptr<const Entry> entryIs(const Ptr<Entity>& entity);
  /// Returns the entry that was removed, or null.
  Ptr<const Entry> entryDel(Name name);
  void entryDelAll();

  /// Gets or creates. Raises the name-in-use error when the name is not a directory's.
  Ptr<Dir> subdirIs(const Name& name);

  /// Null when there is none, or it is no T.
  template <class T = Entity>
  Ptr<T> entityRef(const Name& name) const {
    const Entry* const found = entry(name);
    return found ? dynamicCast<T>(found->ptr()) : nullptr;
  }

  std::vector<Ptr<Entity>> children() const override;

  ~Dir() override;

 private:
  static constexpr AttrAccess entryAccess();

  /// Without notifying.
  void remove(Entry& entry);

  HashMap<Entry, Name> entry_;
};

/// The root of the process's entity tree. Its name is empty, so full names begin with "/".
const Ptr<Dir>& globalDir();

}  // namespace Kel
