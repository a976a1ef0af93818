// The flow-out queue: what a connection owes its peer, in the order in which it came to be owed.
// A flow-out holds no values, only a note of what is dirty, so waiting changes merge.
//
// 1. Flow-outs are served first in, first out, while the outbound log has room. One that runs out
//    of room keeps its place.
// 2. A flow-out that is created by the step of another goes in front of that one, so a member's
//    state leaves before anything that was queued behind its owner.
// 3. A pass writes everything that was dirty when it began. A flow-out that is dirty again after a
//    pass gives way to those queued before the pass began, and to no others.
// 4. A flow-out that restarts moves to the tail with all it owes. A barrier gives way to every
//    one that was owed before the barrier was queued and has so come to stand behind it.
//
// So whatever joins the tail leaves after every earlier change, and however fast one entity
// changes, it does leave. Flush barriers are no more than that; a mount's completion is a barrier.

#pragma once

#include <optional>

#include <boost/intrusive/list.hpp>

#include "runtime/PtrInterface.h"

namespace Kel::NboAttrLog {

class Out;

class FlowOut : public boost::intrusive::list_base_hook<
                    boost::intrusive::link_mode<boost::intrusive::auto_unlink>> {
 public:
  enum class Step { kInterrupted, kDirtyAgain, kDone };

  FlowOut() = default;
  FlowOut(const FlowOut&) = delete;
  FlowOut& operator=(const FlowOut&) = delete;

  bool queued() const { return is_linked(); }

 protected:
  ~FlowOut() { retire(); }

  /// Begins or resumes a pass. Must write something unless the pass ends.
  virtual Step handleAttrFlowOut() = 0;
  /// What must be held for the flow-out to outlive its own step, if anything.
  virtual Ptr<const PtrInterface> anchor() const { return nullptr; }
  /// Whether it says that everything owed before it has been written.
  virtual bool isBarrier() const { return false; }

 private:
  friend class FlowOutQueue;

  void retire();

  U64 ticket_ = 0;                 // Never falls along the queue.
  U64 owedSince_ = 0;              // The ticket of the oldest change that it still owes.
  std::optional<U64> passTicket_;  // The queue's next ticket when the present pass began.
};

class FlowOutQueue {
 public:
  explicit FlowOutQueue(const Out& out) : out_(out) {}
  ~FlowOutQueue();

  bool empty() const { return queue_.empty(); }

  /// Puts `flowOut` at the tail, or moves it there; during a step, in front of the one served.
  void enqueue(FlowOut& flowOut);

  /// False when the step under way must stop.
  bool continueFlowOut() const;

  /// Runs steps until the log is full or nothing is owed.
  void serve();

 private:
  using Queue = boost::intrusive::list<FlowOut, boost::intrusive::constant_time_size<false>>;

  void step(FlowOut& flowOut);
  void giveWay(FlowOut& flowOut, U64 ticket);
  /// Moves a barrier behind the last flow-out that owes what is older than the barrier, if any.
  bool holdBack(FlowOut& barrier);

  const Out& out_;
  Queue queue_;
  FlowOut* served_ = nullptr;
  U64 nextTicket_ = 0;
  std::optional<double> stalledSince_;  // When the log last filled with flow-outs left over.
};

}  // namespace Kel::NboAttrLog
