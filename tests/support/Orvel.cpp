/*
 * Starts the database program as a child and connects clients to it within the test process.
 * Mounting is asynchronous: a client hands its mounts to a group, closes it, and runs the event
 * loop until a RecordingMounter has received the result. The other mounting calls and roundTrip()
 * build on that.
 */
#include "support/Orvel.h"

#include <optional>
#include <stdexcept>

#include "platform/Kel/AttrLog/Figures.h"
#include "platform/Orvel/Mounter.h"
#include "support/Loop.h"

namespace {

struct RecordingMounter : Orvel::Mounter {
  void doMountsComplete(Orvel::MountStatus result, const Kel::Ptr<Orvel::EntityManager>&) override {
    status = result;
  }

  // Empty until the mounts have ended, which tells waiting from failure.
  std::optional<Orvel::MountStatus> status;
};

std::vector<std::string> commandLine(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORVEL_PROGRAM);
  return arguments;
}

}  // namespace

OrvelProcess::OrvelProcess(std::vector<std::string> arguments)
    : ChildProcess(commandLine(std::move(arguments))) {
  // Also false if the program ends early, in which case its output says why.
  if (!awaitLine("orvel: serving")) throw std::runtime_error("orvel did not start: " + output());
}

// The delegated constructor runs first, so the handler for a lost connection is in place before
// doInit().
OrvelClient::OrvelClient(const Kel::String& sysname, const Kel::String& sockName)
    : OrvelClient(Kel::allocate<Orvel::EntityManager>("test")) {
  manager_->doInit(sysname, {}, {}, 0, {}, sockName);
}

OrvelClient::OrvelClient(Kel::Ptr<Orvel::EntityManager> manager) : manager_(std::move(manager)) {
  // The handler shares ownership of the string, so it may outlive this client.
  manager_->connectionLostHandlerIs([lost = lost_](const std::string& reason) { *lost = reason; });
}

bool OrvelClient::tryMount(const std::vector<Orvel::Mount>& mounts) {
  const auto mounter = Kel::allocate<RecordingMounter>();
  const Kel::Ptr<Orvel::MountGroup> group = manager_->getMountGroup(mounter);
  for (const Orvel::Mount& mount : mounts) group->doMount(mount);
  group->doClose();
  return runUntil([&] { return mounter->status.has_value(); }) &&
         mounter->status == Orvel::mountSuccess();
}

Kel::Ptr<Kel::Entity> OrvelClient::mountOrThrow(const Orvel::Mount& mount) {
  if (tryMount({mount})) return manager_->getEntity(mount.path);
  throw std::runtime_error("cannot mount: " + manager_->getMountFailureDebugInfo().stdString());
}

void OrvelClient::roundTrip() {
  // A mount request does not wait for the changes that are still in flow-outs.
  if (!runUntil([] { return Kel::NboAttrLog::figures().flowOuts == 0; })) {
    throw std::runtime_error("changes are still waiting to be sent");
  }
  mount<Orvel::Status>(Orvel::Status::kPath);
}
