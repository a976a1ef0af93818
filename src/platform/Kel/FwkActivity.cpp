/*
 * Queues changes for notifiees and dispatches them later. defer() gives each new entry a rising
 * serial and calls onPending(); deliverPending() works from the front of the queue.
 */
#include "platform/Kel/FwkActivity.h"

#include <utility>

#include "platform/Kel/Define.h"

namespace Kel {

KEL_DEFINE_TYPE(Kel::FwkActivity);

FwkActivity::FwkActivity(Name name) : Entity(std::move(name)) {}
FwkActivity::~FwkActivity() = default;

void FwkActivity::defer(PtrInterface::NotifieeConst& notifiee, const Change& change) {
  Ptr<const GenericIf> key;
  if (change.key) {
    key = notifiee.notifier()->fwkType()->attr(change.id)->keyType->fromVoidPointer(change.key);
  }
  for (const Pending& waiting : pending_) {
    if (waiting.notifiee != &notifiee || waiting.id != change.id) continue;
    if (key && waiting.key ? key->equals(*waiting.key) : key == waiting.key) return;
  }
  pending_.push_back({&notifiee, change.id, std::move(key), nextSerial_++});
  onPending();
}

void FwkActivity::withdraw(const PtrInterface::NotifieeConst& notifiee) {
  std::erase_if(pending_, [&](const Pending& waiting) { return waiting.notifiee == &notifiee; });
}

void FwkActivity::deliverPending() {
  // A handler may drop the last other reference to this activity while the loop still uses
  // pending_.
  const Ptr<FwkActivity> alive = this;
  // With serials 4 and 5 waiting, end is 6; an entry that a handler adds gets 6 and stays for the
  // next call.
  const U64 end = nextSerial_;
  while (!pending_.empty() && pending_.front().serial < end) {
    // Taken out before the dispatch, so the handler can queue the same change again or alter
    // pending_ freely.
    const Pending due = std::move(pending_.front());
    pending_.erase(pending_.begin());
    if (!due.notifiee->isListening()) continue;
    try {
      due.notifiee->kelDispatch({due.id, due.key ? due.key->data() : nullptr});
    } catch (...) {
      if (!pending_.empty()) onPending();
      throw;
    }
  }
}

}  // namespace Kel
