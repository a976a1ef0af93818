// A real state database for a test, and clients of it.
//
//     OrvelProcess orvel;
//     OrvelClient client;
//     auto status = client.mount<Agent::Status>(Cell::path("agent/status/Demo"), "rc");
//     EXPECT_TRUE(runUntil([&] { return status->ready(); }));

#pragma once

#include "platform/Orvel/EntityManager.h"
#include "support/ChildProcess.h"

/// `orvel` in the test's run directory; listening once the constructor has returned.
class OrvelProcess : public ChildProcess {
 public:
  explicit OrvelProcess(std::vector<std::string> arguments = {});
};

/// An entity manager of its own. Losing the connection does not end the test.
class OrvelClient {
 public:
  /// Connects to the system's database or, given its `sockName`, to an agent.
  explicit OrvelClient(const Kel::String& sysname = Orvel::kDefaultSysname,
                       const Kel::String& sockName = {});
  /// Takes a manager that has been set up.
  explicit OrvelClient(Kel::Ptr<Orvel::EntityManager> manager);

  const Kel::Ptr<Orvel::EntityManager>& manager() const { return manager_; }
  /// Why the connection was lost; empty while it stands.
  const std::string& lost() const { return *lost_; }

  /// Runs the event loop until the mounts have ended. False if any has failed.
  [[nodiscard]] bool tryMount(const std::vector<Orvel::Mount>& mounts);

  /// The same for one mount, whose failure is thrown.
  template <class T>
  Kel::Ptr<T> mount(const Kel::String& path, const Kel::String& mode = "r") {
    return Kel::staticCast<T>(mountOrThrow({path, T::_kelType.name, mode}));
  }

  /// Runs the event loop until the database has stored all that this client has changed, and the
  /// client has all that the database had stored by then.
  void roundTrip();

 private:
  Kel::Ptr<Kel::Entity> mountOrThrow(const Orvel::Mount& mount);

  Kel::Ptr<Orvel::EntityManager> manager_;
  std::shared_ptr<std::string> lost_ = std::make_shared<std::string>();
};
