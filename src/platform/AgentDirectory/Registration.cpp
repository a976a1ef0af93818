#include "platform/AgentDirectory/Registration.h"

#include <unistd.h>

#include "base/Exception.h"
#include "base/File.h"
#include "base/RunDir.h"
#include "platform/Kel/Define.h"
#include "platform/ZovuRor/WatchdogEnable.h"

namespace KelAgentDirectory {

KEL_DEFINE_TYPE(KelAgentDirectory::Registration);

Registration::Registration(Kel::Name name, Kel::String sysname, Kel::String subsystemId,
                           U16 listeningPort, Kel::String listeningSocketName)
    : Entity(std::move(name)),
      sysname_(std::move(sysname)),
      subsystemId_(std::move(subsystemId)),
      listeningPort_(listeningPort),
      listeningSocketName_(std::move(listeningSocketName)) {}

void Registration::doWrite() {
  std::string record;
  const auto add = [&](const char* key, Dravo::TextPiece value) {
    record += Dravo::join({key, '=', value, '\n'});
  };
  add("name", name());
  add("sysname", sysname());
  add("subsystemId", subsystemId());
  add("listeningPort", listeningPort());
  add("listeningSocketName", listeningSocketName());
  add("pid", ::getpid());
  add("watchdog", ZovuRor::watchdogEnabled());

  const std::string path = Dravo::runDirEntry(Dravo::concat("agents/", sysname()), name());
  if (!Dravo::replaceFile(path, record)) {
    Dravo::SystemException::throwException("cannot write ", path);
  }
}

}  // namespace KelAgentDirectory
