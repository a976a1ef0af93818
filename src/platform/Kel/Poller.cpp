/*
 * Keeps the epoll set in step with what each watch is interested in, and routes events back to
 * handlers. A watch enters the table by descriptor, and a change of interest goes through update,
 * which opens the set if need be. Events carry a token that find checks against the table, so late
 * ones are ignored. The caller owns the watch; the table holds a bare pointer that the watch's
 * destructor clears.
 */
#include "platform/Kel/Poller.h"

#include <sys/eventfd.h>

#include "base/Assert.h"

namespace Kel {
namespace {

constexpr U32 kTrouble = EPOLLERR | EPOLLHUP;
// No watch has it: its descriptor is out of range.
constexpr U64 kWakeUpToken = ~U64{0};

}  // namespace

class Poller::Watch final : public Dravo::Platform::FdControl {
 public:
  Watch(Poller& poller, int fd, Dravo::Platform::FdEventHandler& handler)
      : handler(handler), fd(fd), token(U64{++poller.lastSerial_} << 32 | fd), poller_(poller) {}

  ~Watch() override {
    // An abandoned watch is no longer in the table, and its descriptor may by now belong to
    // another watch.
    if (poller_.find(token) != this) return;
    poller_.watches_[fd] = nullptr;
    // Without this test, update would open a new set merely to remove something from it.
    if (poller_.epoll_) poller_.update(fd, token, interest, 0);
  }

  void readInterestIs(bool interested) override { interestIs(EPOLLIN, interested); }
  void writeInterestIs(bool interested) override { interestIs(EPOLLOUT, interested); }

  Dravo::Platform::FdEventHandler& handler;
  const int fd;
  const U64 token;
  U32 interest = 0;

 private:
  void interestIs(U32 event, bool interested) {
    const U32 wanted = interested ? interest | event : interest & ~event;
    if (wanted == interest || poller_.find(token) != this) return;
    if (!poller_.update(fd, token, interest, wanted)) {
      Dravo::SystemException::throwException("cannot watch descriptor ", fd);
    }
    // Stored only after update, which may open the set and add all watches with their stored
    // interest. Were the new value there already, a first interest would be added twice and the
    // second attempt refused.
    interest = wanted;
  }

  Poller& poller_;
};

Dravo::Platform::FdWatch Poller::watch(int fd, Dravo::Platform::FdEventHandler& handler) {
  if (fd < 0) throw Dravo::SystemException(EBADF, "cannot watch a negative descriptor");
  if (watches_.size() <= static_cast<std::size_t>(fd)) watches_.resize(fd + 1);
  DRAVO_ASSERT(!watches_[fd], "descriptor ", fd, " is watched already");
  auto watch = std::make_unique<Watch>(*this, fd, handler);
  // Must precede readInterestIs, which does nothing for a watch that find does not return.
  watches_[fd] = watch.get();
  watch->readInterestIs(true);
  return watch;
}

int Poller::epollFd() {
  if (epoll_) [[likely]]
    return epoll_.get();
  wakeUp_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wakeUp_) epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  // Edge-triggered, so that the counter never has to be read.
  if (!epoll_ || !update(wakeUp_.get(), kWakeUpToken, 0, EPOLLIN | EPOLLET)) {
    closeSet();
    Dravo::SystemException::throwException("cannot set up the event loop");
  }
  for (const Watch* watch : watches_) {
    // A descriptor that the child has closed meanwhile is refused, and has no events to tell.
    if (watch) update(watch->fd, watch->token, 0, watch->interest);
  }
  return epoll_.get();
}

void Poller::wake() { ::eventfd_write(wakeUp_.get(), 1); }

bool Poller::update(int fd, U64 token, U32 before, U32 after) {
  if (before == after) return true;
  epoll_event event{after, {.u64 = token}};
  // No interest to EPOLLIN adds, EPOLLIN to EPOLLIN | EPOLLOUT modifies, and back to none deletes.
  const int operation = !before ? EPOLL_CTL_ADD : !after ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
  return ::epoll_ctl(epollFd(), operation, fd, &event) == 0;
}

Poller::Watch* Poller::find(U64 token) const {
  const U32 fd = static_cast<U32>(token);
  Watch* const watch = fd < watches_.size() ? watches_[fd] : nullptr;
  return watch && watch->token == token ? watch : nullptr;
}

Dravo::Platform::FdEventHandler* Poller::handlerOf(const epoll_event& event) const {
  const Watch* const watch = find(event.data.u64);
  return watch ? &watch->handler : nullptr;
}

void Poller::dispatch(const epoll_event& event) {
  // Asked anew after every call, which may have changed the watch or ended it.
  const auto watchFor = [&](U32 direction) -> Watch* {
    // An error or hang-up counts for both directions, but reaches only those the watch is
    // interested in.
    Watch* const watch = event.events & (direction | kTrouble) ? find(event.data.u64) : nullptr;
    return watch && watch->interest & direction ? watch : nullptr;
  };
  try {
    if (Watch* watch = watchFor(EPOLLIN)) watch->handler.readFdEvent(watch->fd);
    if (Watch* watch = watchFor(EPOLLOUT)) watch->handler.writeFdEvent(watch->fd);
  } catch (...) {
    // Looked up again, as the handler may have ended its watch before throwing; the exception then
    // goes to the caller.
    auto* const handler = handlerOf(event);
    if (!handler || !handler->handleFdException()) throw;
  }
}

void Poller::closeSet() {
  epoll_.reset();
  wakeUp_.reset();
}

void Poller::abandonWatches() {
  // With the table empty, the old watches' interest changes and destructors have no effect.
  watches_.clear();
  closeSet();
}

}  // namespace Kel
