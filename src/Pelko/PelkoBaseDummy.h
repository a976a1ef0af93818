#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Pelko/PelkoBase.h"
#include "base/Assert.h"
#include "base/DebugHandler.h"

namespace Pelko {

/// The placeholder: the back end of a map that is attached to no table. It answers as an empty
/// table would and refuses every write.
template <class K, class V, class O = Ops<K, V>>
class PelkoBaseDummy final : public Dravo::Debuggable, public PelkoBase<K, V, O> {
 public:
  /// `held` is the detached back end that this one replaces, if any. Holding it keeps alive an
  /// operation of it that is still on the stack, and lets cleanup() reach a detached writer.
  PelkoBaseDummy(Dravo::Platform::DebugHandler& handler, const std::string& name, const O& ops,
                 std::unique_ptr<BackEnd> held)
      : Debuggable(handler),
        PelkoBase<K, V, O>(ops),
        rootPath_(handler, name, /*mayCreate=*/false),
        held_(std::move(held)) {}

  bool initialize() override { return traced("initialize", true); }
  void detach() override { trace("detach"); }
  void cleanup() override {
    trace("cleanup");
    if (held_) held_->cleanup();
  }

  const V& lookup(const K&, bool& found, void*) const override {
    found = traced("lookup", false);
    return O::defaultValue();
  }
  bool first(V& value, IterHint&) const override {
    value = O::defaultValue();
    return traced("first", false);
  }
  bool next(const K&, V& value, IterHint& hint) const override {
    trace("next");
    return first(value, hint);
  }

  U32 members() const override { return traced("members", 0u); }
  U32 minSize() const override { return traced("minSize", 0u); }
  U32 maxSize() const override { return traced("maxSize", 0u); }
  U32 capacity() const override { return traced("capacity", 0u); }
  PelkoType type() const override { return traced("type", PelkoType::reader); }
  Reader::Counters readerCounters() const override {
    return traced("readerCounters", Reader::Counters());
  }
  RootPath rootPath() const override { return rootPath_; }
  std::string pelkoName() const override { return rootPath_.pelkoName(); }
  bool validate() override { return traced("validate", true); }
  bool validateFiles() override { return traced("validateFiles", true); }
  int mountStatus() const override { return traced("mountStatus", 0); }
  void validateVersionAnchor() const override {
    DRAVO_FAIL(
        "PelkoBaseDummy::validateVersionAnchor() should never be called since it's impossible for "
        "a lookup to succeed");
  }

 private:
  void trace(const char* operation) const {
    DRAVO_TRACE(debugHandler(), 5, "PelkoBaseDummy::", operation, "() ", rootPath_.name());
  }
  template <class Answer>
  Answer traced(const char* operation, Answer answer) const {
    trace(operation);
    return answer;
  }

  const RootPath rootPath_;
  const std::unique_ptr<BackEnd> held_;
};

}  // namespace Pelko
