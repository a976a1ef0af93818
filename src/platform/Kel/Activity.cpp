#include "platform/Kel/Activity.h"

#include "platform/Kel/EventLoop.h"

namespace Kel {

void Activity::schedule() { eventLoop().makeReady(*this); }

void Activity::scheduleAt(double time) {
  if (time < kEndOfTime) return eventLoop().makeWait(*this, time);
  cancel();
}

void Activity::cancel() {
  if (queue_) queue_->remove(*this);
}

Activity& ActivityQueue::takeFirst() {
  Activity& first = *heap_.front().activity;
  remove(first);
  return first;
}

void ActivityQueue::add(Activity& activity, double rank) {
  activity.cancel();
  heap_.emplace_back();
  activity.queue_ = this;
  settle(heap_.size() - 1, {rank, arrivals_++, &activity});
}

void ActivityQueue::remove(Activity& activity) {
  const Entry last = heap_.back();
  heap_.pop_back();
  activity.queue_ = nullptr;
  if (last.activity != &activity) settle(activity.position_, last);
}

void ActivityQueue::settle(std::size_t position, Entry entry) {
  while (position > 0) {
    const std::size_t parent = (position - 1) / 2;
    if (!entry.before(heap_[parent])) break;
    place(position, heap_[parent]);
    position = parent;
  }
  for (std::size_t child; (child = 2 * position + 1) < heap_.size(); position = child) {
    if (child + 1 < heap_.size() && heap_[child + 1].before(heap_[child])) ++child;
    if (!heap_[child].before(entry)) break;
    place(position, heap_[child]);
  }
  place(position, entry);
}

void ActivityQueue::place(std::size_t position, const Entry& entry) {
  heap_[position] = entry;
  entry.activity->position_ = position;
}

}  // namespace Kel
