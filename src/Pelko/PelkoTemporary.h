#pragma once

#include <string>

#include "Pelko/writer/PelkoWriter.h"

namespace Pelko {

/// A writer that keeps its entries in this process. It lets an entity use a table that has not
/// been mounted yet, and so never claims to be mounted.
template <class K, class V, class O = Ops<K, V>>
class PelkoTemporary final : public PelkoWriter<K, V, O> {
 public:
  PelkoTemporary(Dravo::Platform::DebugHandler& handler, const std::string& name, const O& ops)
      : PelkoWriter<K, V, O>(handler, name, TempMapDescriptor(), ops, "") {}

  int mountStatus() const override { return 0; }

 private:
  struct TempMapDescriptor : MapDescriptor {
    TempMapDescriptor() {
      local = true;
      size = 100;
    }
  };
};

}  // namespace Pelko
