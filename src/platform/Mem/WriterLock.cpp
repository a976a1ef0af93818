#include "platform/Mem/WriterLock.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/Exception.h"

namespace Mem {
namespace {

// The locks belong to the open file and not to the process, so two in one process exclude each
// other, and closing some other descriptor of the file does not drop one.
struct flock wholeFile() {
  struct flock range {};
  range.l_type = F_WRLCK;
  return range;
}

bool isHeld(const RootPath& root, const std::string& name) {
  const Dravo::FileDescriptor file = root.openFile(name, O_RDONLY);
  struct flock range = wholeFile();
  return file && ::fcntl(file.get(), F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

[[noreturn, gnu::cold]] void refuse(const RootPath& root, const std::string& name) {
  std::string reason = std::strerror(errno);
  if (errno == EAGAIN) {
    std::string owner;
    const U32 pid = WriterLock::readOwnerPid(root.debugHandler(), root, name, owner);
    reason = Dravo::concat("it is held by ", owner, ':', pid);
  }
  const std::string text = Dravo::concat("WriterLock cannot lock ", root, ": ", reason);
  DRAVO_TRACE(root.debugHandler(), 0, text);
  throw Dravo::InvalidInitializeException(text);
}

}  // namespace

std::string processName() {
  char name[16] = {};
  ::prctl(PR_GET_NAME, name);
  return name;
}

WriterLock::WriterLock(const RootPath& root, std::string name)
    : root_(root), name_(std::move(name)), holder_(::getpid()) {
  // The last holder removes the file as it leaves, and a lock on a removed file excludes nobody.
  do {
    file_ = root_.openFile(name_, O_RDWR | O_CREAT);
    struct flock range = wholeFile();
    if (!file_ || ::fcntl(file_.get(), F_OFD_SETLK, &range) != 0) refuse(root_, name_);
  } while (!lockFileNamed());
}

WriterLock::~WriterLock() {
  if (::getpid() == holder_ && lockFileNamed()) root_.removeFile(name_);
}

bool WriterLock::lockFileNamed() {
  struct stat status;
  return ::fstat(file_.get(), &status) != 0 || status.st_nlink > 0;
}

void WriterLock::recordOwner() const {
  if (root_.replaceFile(LAST_OWNER_NAME, Dravo::concat(holder_, ' ', processName(), '\n'))) return;
  // The record only informs, so a full file system must not keep a writer from freeing space.
  DRAVO_TRACE(root_.debugHandler(), 0, "WriterLock cannot record the owner of ", root_, ": ",
              std::strerror(errno));
  root_.removeFile(LAST_OWNER_NAME);
}

U32 WriterLock::readOwnerPid(Dravo::Platform::DebugHandler&, const RootPath& root,
                             const std::string& name, std::string& ownerName) {
  constexpr std::size_t kLongestRecord = 32;
  ownerName.clear();
  if (!isHeld(root, name)) return 0;
  const std::string record = root.readFile(LAST_OWNER_NAME, kLongestRecord);
  std::string_view rest = record;
  U64 pid = 0;
  if (!Dravo::parseDecimal(Dravo::takeItem(rest, " "), UINT32_MAX, pid)) return 0;
  ownerName = Dravo::takeItem(rest, "\n");
  return static_cast<U32>(pid);
}

WriterLock::AutoLock::AutoLock(Dravo::Platform::DebugHandler&, const RootPath& root,
                               const std::string& name, Handle held) {
  if (held == UNLOCKED && (root.openDirectory() || errno != ENOENT)) lock_.emplace(root, name);
}

}  // namespace Mem
