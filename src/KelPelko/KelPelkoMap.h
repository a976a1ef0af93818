#pragma once

#include <string>

#include "Pelko/PelkoMap.h"
#include "base/Text.h"
#include "platform/Kel/Entity.h"
#include "platform/Kel/KelType.h"

namespace KelPelko {

/// A map that is a member of an entity. It is named after the entity's place and the attribute, and
/// until it is mounted it keeps what is written in this process. Table.h makes an attribute of it.
template <class K, class V>
class KelPelkoMap : public Pelko::PelkoMap<K, V> {
  using Map = Pelko::PelkoMap<K, V>;

 public:
  KelPelkoMap() : Map({}) {}
  ~KelPelkoMap() override {
    DRAVO_TRACE(this->debugHandler(), 2, "KelPelkoMap::~KelPelkoMap() deleting state");
  }

  /// Binds the map to the entity that holds it. Comes before any other use.
  template <class Owner>
  void entity(const Kel::String& attribute, Owner* owner, void (Owner::*onKey)(const K&),
              void (Owner::*onCollection)(), void (Owner::*onMountStatus)()) {
    parent_ = owner;
    attribute_ = attribute;
    this->debugHandlerIs(Dravo::Platform::getDebugHandler(Dravo::concat("PelkoTemp-", attribute)));
    nameAfterOwner();
    const auto keyChanged = [=](const K& key) { (owner->*onKey)(key); };
    this->callbacksIs({.onCollection = [=] { (owner->*onCollection)(); },
                       .onValue = [=](const V& value) { keyChanged(value.key()); },
                       .onKey = keyChanged,
                       .onKeyRemoved = keyChanged,
                       .onMountStatus = [=] { (owner->*onMountStatus)(); }});
    DRAVO_TRACE(this->debugHandler(), 5, "KelPelkoMap::entity() creating local PelkoWriter ",
                this->tableName());
    startLocalWriter();
  }

  /// For the owner's handleParent(). Placing the owner discards what was written before, and is
  /// allowed once. An orphan lets go of its table.
  void handleParent() {
    const std::string old = this->tableName();
    nameAfterOwner();
    if (!parent_->parent()) {
      DRAVO_TRACE(this->debugHandler(), 5, "KelPelkoMap::handleParent(): ", this->tableName(),
                  " is now an orphan");
      return this->controlDetach();
    }
    if (parentHandled_) {
      Dravo::InvalidInitializeException::throwException("Entity ", parent_->name(),
                                                        " already initialized");
    }
    parentHandled_ = true;
    DRAVO_TRACE(this->debugHandler(), 5, "KelPelkoMap::handleParent(): old: ", old,
                " new: ", this->tableName());
    startLocalWriter();
  }

  std::string classType() const override { return parent_->fwkType()->name; }

  bool validateFiles(const std::string& path, U32 n) override {
    DRAVO_TRACE(this->debugHandler(), 5,
                "KelPelkoMap::validateFiles() delegating to PelkoMap::validateFiles");
    return Map::validateFiles(path, n);
  }

 private:
  void nameAfterOwner() { this->tableNameIs(Dravo::concat(parent_->fullName(), "/", attribute_)); }
  void startLocalWriter() { this->backEndIs(this->createDefaultLocalWriter(this->debugHandler())); }

  Kel::Entity* parent_ = nullptr;  // Not counted: it holds the map.
  Kel::String attribute_;
  bool parentHandled_ = false;
};

}  // namespace KelPelko
