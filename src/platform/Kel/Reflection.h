// Reflection: creating, reading, changing, iterating and watching objects by type and attribute
// name, without compiled knowledge of their types.
//
//   const auto status = GenericIf::create("Agent::Status", {wrap(Name("demo"))});
//   status->set("pid", {wrap(U32{7})});
//   const U32 pid = unwrap<U32>(*status->get("pid"));

#pragma once

#include <boost/container/small_vector.hpp>

#include "platform/Kel/Builtin.h"
#include "platform/Kel/GenericIf.h"

namespace Kel {

class GenericIf::Args : public boost::container::small_vector<Ptr<const GenericIf>, 8> {
 public:
  using small_vector::small_vector;

  Arguments span() const { return {data(), size()}; }
};

/// Walks a collection attribute. The collection may change between two steps.
class GenericIf::Iterator {
 public:
  Iterator(Ptr<const GenericIf> owner, const KelAttr& attr);
  /// Starts at `key`; at the end when the collection lacks it.
  Iterator(Ptr<const GenericIf> owner, const KelAttr& attr, const GenericIf& key);

  explicit operator bool() const { return key_ != nullptr; }
  const Ptr<const GenericIf>& key() const { return key_; }
  /// No handle when the key has gone since the iterator reached it.
  Ptr<GenericIf> value() const { return owner_->read(attr_, key_->data()); }
  Iterator& operator++();

 private:
  Ptr<const GenericIf> owner_;
  const KelAttr& attr_;
  Ptr<const GenericIf> key_;
};

/// Watches an object of any type.
class GenericIf::NotifieeConst : public PtrInterface::NotifieeConst {
 public:
  /// A single attribute has changed, or a collection as a whole.
  virtual void onRawAttribute(AttributeId) {}
  /// One key of a collection has come, gone or changed its value.
  virtual void onRawAttribute(AttributeId, const GenericIf& /*key*/) {}

 protected:
  void kelDispatch(const Change& change) final;
};

}  // namespace Kel
