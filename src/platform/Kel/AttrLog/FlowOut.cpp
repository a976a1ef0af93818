#include "platform/Kel/AttrLog/FlowOut.h"

#include <utility>

#include "base/Time.h"
#include "platform/Kel/AttrLog/Figures.h"
#include "platform/Kel/AttrLog/Out.h"

namespace Kel::NboAttrLog {

void FlowOut::retire() {
  if (!queued()) return;
  unlink();
  --figures().flowOuts;
}

FlowOutQueue::~FlowOutQueue() {
  while (!queue_.empty()) queue_.front().retire();
}

void FlowOutQueue::enqueue(FlowOut& flowOut) {
  const bool restarts = flowOut.queued();
  flowOut.retire();
  flowOut.passTicket_.reset();
  flowOut.ticket_ = served_ ? served_->ticket_ : nextTicket_++;
  if (!restarts) flowOut.owedSince_ = flowOut.ticket_;
  queue_.insert(served_ ? queue_.iterator_to(*served_) : queue_.end(), flowOut);
  figures().flowOutsAtCreation.add(++figures().flowOuts);
}

bool FlowOutQueue::continueFlowOut() const { return out_.hasRoom() && &queue_.front() == served_; }

void FlowOutQueue::serve() {
  if (queue_.empty() || !out_.hasRoom()) return;
  const double start = Dravo::monotonicTime();
  if (stalledSince_) figures().skipTime += start - *stalledSince_;

  double now = start;
  while (!queue_.empty() && out_.hasRoom()) {
    FlowOut& front = queue_.front();
    if (front.isBarrier() && holdBack(front)) continue;
    step(front);
    const double before = std::exchange(now, Dravo::monotonicTime());
    figures().stepTime.add(now - before);
  }
  figures().runTime.add(now - start);
  stalledSince_ = queue_.empty() ? std::nullopt : std::optional(now);
}

void FlowOutQueue::step(FlowOut& flowOut) {
  const Ptr<const PtrInterface> alive = flowOut.anchor();
  if (!flowOut.passTicket_) flowOut.passTicket_ = nextTicket_;
  FlowOut::Step outcome;
  served_ = &flowOut;
  try {
    outcome = flowOut.handleAttrFlowOut();
  } catch (...) {
    served_ = nullptr;
    throw;
  }
  served_ = nullptr;

  if (outcome == FlowOut::Step::kDone) flowOut.retire();
  if (outcome == FlowOut::Step::kDirtyAgain) giveWay(flowOut, *flowOut.passTicket_);
}

void FlowOutQueue::giveWay(FlowOut& flowOut, U64 ticket) {
  flowOut.unlink();
  flowOut.passTicket_.reset();
  flowOut.ticket_ = flowOut.owedSince_ = ticket;
  auto place = queue_.end();
  while (place != queue_.begin() && std::prev(place)->ticket_ >= ticket) --place;
  queue_.insert(place, flowOut);
}

bool FlowOutQueue::holdBack(FlowOut& barrier) {
  auto owing = queue_.end();
  for (auto place = std::next(queue_.iterator_to(barrier)); place != queue_.end(); ++place) {
    if (place->owedSince_ < barrier.owedSince_) owing = place;
  }
  if (owing == queue_.end()) return false;
  barrier.unlink();
  barrier.ticket_ = owing->ticket_;
  queue_.insert(std::next(owing), barrier);
  return true;
}

}  // namespace Kel::NboAttrLog
