// The table that demo-agent publishes and demo-monitor follows.

#pragma once

#include <cstring>

#include "Pelko/PelkoMap.h"

namespace Demo {

/// One run of the agent. A stored value begins with its key; this one has nothing more.
struct Run {
  static constexpr U32 kMaxSerializedSize = sizeof(U32);

  explicit Run(U32 key = 0) : pid(key) {}
  U32 key() const { return pid; }
  bool operator==(const Run&) const = default;

  U32 serializeLen() const { return sizeof pid; }
  void serialize(void* out) const { std::memcpy(out, &pid, sizeof pid); }
  U32 deserializeLen(const void*, U32 length) const { return length < sizeof pid ? 0 : sizeof pid; }
  void deserialize(const void* in, U32) { std::memcpy(&pid, in, sizeof pid); }

  U32 pid;
};

using Runs = Pelko::PelkoMap<U32, Run>;

inline constexpr char kRunsTable[] = "Demo/runs";

}  // namespace Demo
