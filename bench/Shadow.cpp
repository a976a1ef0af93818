// From a write to the key callback of a shadow in another process, against a bare Unix-socket round
// trip between two processes.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "Figures.h"
#include "Process.h"
#include "platform/Kel/EventLoop.h"

namespace Bench {
namespace {

constexpr char kLatencyTable[] = "bench/latency";
constexpr int kSamples = 200;

/// Nanoseconds from writing the probe key to the shadow's callback, one write at a time. Each write
/// finds the shadow caught up and its report heard, as a writer whose changes are apart does.
double shadowLatency() {
  Map table(kLatencyTable);
  Pelko::MapDescriptor descriptor(Pelko::PelkoType::writer, 1024);
  descriptor.cleanupFirst = true;
  table.init(descriptor);
  table.safeWrite(Entry(1));
  Process shadow(self({"shadow", kLatencyTable, "1"}));
  shadow.readLine();  // "ready"
  std::vector<double> samples;
  for (int i = 0; i < kSamples; ++i) {
    table.safeWrite(Entry(kProbeKey, nowNs()));
    samples.push_back(std::stod(shadow.readLine()));
    // The shadow reports after its callback, so after the line.
    await("the shadow's report", [&] { return table.quiesced(); });
  }
  table.cleanupAndDetach();
  return median(samples);
}

void exchange(int fd, bool first) {
  U64 word = 0;
  if (first && ::write(fd, &word, sizeof word) != sizeof word) throw std::runtime_error("write");
  if (::read(fd, &word, sizeof word) != sizeof word) throw std::runtime_error("read");
  if (!first && ::write(fd, &word, sizeof word) != sizeof word) throw std::runtime_error("write");
}

/// Nanoseconds for eight bytes to go to another process and back.
double socketRoundTrip() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error("socketpair");
  Process echo([&] {
    ::close(ends[0]);
    for (;;) exchange(ends[1], false);
  });
  ::close(ends[1]);
  std::vector<double> samples;
  for (int i = 0; i < kSamples; ++i)
    samples.push_back(nsPerOp(1, [&](std::size_t) { exchange(ends[0], true); }));
  ::close(ends[0]);
  return median(samples);
}

}  // namespace

void measureShadowLatency(Figures& figures) {
  const double ours = shadowLatency();
  figures["shadow_latency"].add(ours, socketRoundTrip());
}

void runShadow(const std::string& table, std::size_t entries) {
  Map map(table);
  bool ready = false;
  map.callbacksIs({.onKey = [&](const U64& key) {
    if (!ready || key != kProbeKey) return;
    bool found;
    const Entry& entry = map.directLookup(key, found);
    const U64 heard = nowNs();
    if (found) std::printf("%llu\n", static_cast<unsigned long long>(heard - entry.stamp()));
    std::fflush(stdout);
  }});
  map.init(Pelko::MapDescriptor(Pelko::PelkoType::keyshadow));
  for (;;) {
    Kel::eventLoop().runOnce(ready ? Kel::kEndOfTime : 0.01);
    if (!ready && map.members() >= entries) {
      ready = true;
      std::puts("ready");
      std::fflush(stdout);
    }
  }
}

}  // namespace Bench
