#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/FileDescriptor.h"
#include "platform/Mem/RootPath.h"

namespace Mem {

/// This process's name as `ps` shows it, at most 15 characters. It is the name under which the
/// process owns a table, and by which a writer knows it as a reader.
std::string processName();

/// The right to change the files under a root path. One holder at a time, whether the rival is in
/// this process or another; the kernel frees the lock of a process that dies.
class WriterLock {
 public:
  /// Holds the name and the process id of whoever took a lock for writing last.
  static constexpr char LAST_OWNER_NAME[] = "last-owner";

  class AutoLock;

  /// Takes the lock `name`, or throws InvalidInitializeException. Never waits.
  WriterLock(const RootPath& root, std::string name);
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock();

  /// Records this process as the holder.
  void recordOwner() const;

  /// The holder's process id, and its name in `ownerName`; 0 and the empty name if there is none.
  static U32 readOwnerPid(Dravo::Platform::DebugHandler& handler, const RootPath& root,
                          const std::string& name, std::string& ownerName);

 private:
  bool lockFileNamed();

  RootPath root_;
  std::string name_;
  pid_t holder_;
  Dravo::FileDescriptor file_;
};

/// Holds the lock for a scope, unless the caller has it already or there is no directory to guard.
class WriterLock::AutoLock {
 public:
  using Handle = const WriterLock*;
  static constexpr Handle UNLOCKED = nullptr;

  /// `held` is the caller's lock, or UNLOCKED. Throws as WriterLock does.
  AutoLock(Dravo::Platform::DebugHandler& handler, const RootPath& root, const std::string& name,
           Handle held);

 private:
  std::optional<WriterLock> lock_;
};

}  // namespace Mem
