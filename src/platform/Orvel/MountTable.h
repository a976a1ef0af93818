#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "platform/Kel/AttrLog/Connection.h"
#include "platform/Kel/AttrLog/MountResolver.h"
#include "platform/Orvel/EntityManager.h"

namespace Orvel {

/// An entity manager's mounts, whether a peer answers them or the process itself.
class MountTable final : private Kel::NboAttrLog::Connection::Owner,
                         private Kel::NboAttrLog::MountResolver::Listener,
                         private Dravo::Platform::CallbackHandler {
 public:
  /// Given null after a failure.
  using Completion = std::function<void(const Kel::Ptr<Kel::Entity>&)>;

  explicit MountTable(EntityManager& manager);
  ~MountTable() override;

  void connect(Dravo::FileDescriptor socket, const Kel::String& peerName, bool deferChanges);
  /// Every mount that is open, or is still to come, fails for `reason`.
  void disconnect(const std::string& reason);

  /// `completion` is called once, from the event loop. With `wait`, an absent path is no failure.
  void request(const Mount& mount, bool wait, Completion completion);
  /// Blocks for at most `seconds`.
  bool mountNow(const Mount& mount, double seconds);
  /// Runs `work` from the event loop, in turn with the completions.
  void post(std::function<void()> work);

  Kel::Ptr<Kel::Entity> entityAt(const Kel::String& path) const;

  /// Whether every request has been reported, or waits for an absent path.
  bool isSettled() const;
  std::string troubleText() const;
  void print() const;

  std::function<void(const std::string&)> connectionLostHandler;

 private:
  using MountRequest = Kel::NboAttrLog::MountRequest;

  struct Open {
    enum State { kRequested, kWaiting, kBound, kEnded };

    MountRequest request;
    Completion completion;
    double start;
    State state = kRequested;
    Kel::Ptr<Kel::Entity> entity = nullptr;  // From kBound on, unless it fails.
  };

  void handleControl(S32 id, Kel::NboAttrLog::In& in) override;
  void handleClosed(const std::string& fault) override;
  void handleMountWaiting(const MountRequest& request) override;
  void handleMounted(const MountRequest& request, Kel::Entity& entity) override;
  void handleMountFailed(const MountRequest& request, const std::string& reason) override;
  void callback() override;

  bool holdsTheEntities() const { return manager_.local() || manager_.isServer(); }
  void resolveLocally(MountRequest request);
  void bind(Open& open, Kel::NboAttrLog::EntityId id);
  void advance(Open& open, Open::State state);
  void end(Open& open, Kel::Entity* entity);

  EntityManager& manager_;
  Kel::Ptr<Kel::NboAttrLog::Connection> connection_;
  Kel::String peerName_;
  std::string noConnection_ = "the entity manager is not connected";  // Why, if there is none.
  bool blocking_ = false;                                             // Inside mountNow().
  std::optional<Kel::NboAttrLog::MountResolver> resolver_;

  U32 nextId_ = 1;
  std::map<U32, Open> open_;
  std::map<std::vector<Kel::Name>, Kel::Ptr<Kel::Entity>> mounted_;
  std::map<Kel::String, std::string> failed_;  // The reason, by path.
  std::map<Kel::NboAttrLog::EntityId, Kel::Ptr<Kel::NboAttrLog::StreamAdapter>> adapters_;

  std::deque<std::function<void()>> posted_;
  const std::shared_ptr<Dravo::Platform::CallbackControl> control_;
};

}  // namespace Orvel
