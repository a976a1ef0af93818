#pragma once

namespace Kel {

/// A place in a circular, doubly linked list of objects that the list does not own. The list's head
/// is a link too. A link that is in no list points at itself.
class ListLink {
 public:
  constexpr ListLink() noexcept : previous_(this), next_(this) {}
  ListLink(const ListLink&) = delete;
  ListLink& operator=(const ListLink&) = delete;

  bool linked() const noexcept { return next_ != this; }
  ListLink* previous() const noexcept { return previous_; }
  ListLink* next() const noexcept { return next_; }

  /// Linking before the head appends to the list.
  void linkBefore(ListLink& place) noexcept {
    unlink();
    previous_ = place.previous_;
    next_ = &place;
    previous_->next_ = place.previous_ = this;
  }

  void unlink() noexcept {
    previous_->next_ = next_;
    next_->previous_ = previous_;
    previous_ = next_ = this;
  }

 private:
  ListLink* previous_;
  ListLink* next_;
};

}  // namespace Kel
