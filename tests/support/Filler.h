#pragma once

#include "platform/Kel/Dir.h"

/// Marks each entry that comes into its directory pending, as whoever has yet to fill the entity
/// would, until the test completes it.
class Filler : public Kel::Dir::NotifieeConst {
 public:
  explicit Filler(const Kel::Ptr<Kel::Dir>& dir) {
    isRegisteredNotifieeIs(true);
    notifierIs(dir);
  }
  ~Filler() override { notifierIs(nullptr); }

  void complete(const Kel::Name& name) const {
    notifier()->entry(name)->statusIs(Kel::Dir::Entry::statusComplete);
  }

 private:
  void onEntry(const Kel::Name& name) override {
    Kel::Dir::Entry* const entry = notifier()->entry(name);
    if (entry) entry->statusIs(Kel::Dir::Entry::statusPending);
  }
};
