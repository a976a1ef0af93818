/*
 * Turns a handle and its arguments into one syslog line, subject to a severity limit and a rate
 * limit for each key. The arguments that form the key are converted first and okToLog is asked;
 * only a yes leads to converting the rest and to log, which also reports how many like it were
 * held back. The destination is one shared object read at each call, so changed settings apply
 * from the next message.
 */
#include "platform/Kel/Log.h"

#include <syslog.h>

#include <algorithm>
#include <utility>

#include "base/Syslog.h"
#include "base/Text.h"
#include "platform/Kel/System.h"

namespace Kel {
namespace {

// "%%" gives one percent sign, a "%" before any other character is copied as it stands, and a "%s"
// with no argument left gives nothing.
std::string fillIn(std::string_view format, const String* texts, U32 count) {
  std::string line;
  for (U32 next = 0; !format.empty();) {
    std::size_t taken = 2;
    if (format.starts_with("%s")) {
      if (next < count) line += texts[next++].view();
    } else {
      line += format.front();
      if (!format.starts_with("%%")) taken = 1;
    }
    format.remove_prefix(taken);
  }
  return line;
}

}  // namespace

LogDestination& logDestination() {
  // Never deleted, so that destructors of static objects can still log.
  static LogDestination* const destination = new LogDestination{{}, LOG_USER, LOG_DEBUG};
  return *destination;
}

LogHandle::LogHandle(const char* id, int severity, const char* format, const char* explanation,
                     const char* recommendedAction, double interval, double burst,
                     U32 rateLimitArgs)
    : id_(id),
      severity_(std::clamp(severity, LOG_EMERG, LOG_DEBUG)),
      format_(format),
      explanation_(explanation),
      recommendedAction_(recommendedAction),
      interval_(interval),
      burst_(std::max(burst, 1.0)),
      rateLimitArgs_(rateLimitArgs),
      idHash_(String(id).hash()) {}

// restedAt moves one interval ahead for each message allowed. With interval 10 and burst 3 at time
// 100 it goes to 110, 120 and 130; a fourth message finds 130 > 100 + 2 * 10 and is held back
// until time 110.
bool LogHandle::okToLog(U32 key) {
  if (static_cast<U32>(severity_) > logDestination().severityLimit) return false;
  if (interval_ <= 0) return true;
  const double now = System::currentTime();
  if (limits_.size() >= forgetAtSize_) forgetRestedKeys(now);
  Limit& limit = limits_[key];
  if (limit.restedAt > now + (burst_ - 1) * interval_) {
    ++limit.suppressed;
    return false;
  }
  limit.restedAt = std::max(limit.restedAt, now) + interval_;
  return true;
}

// Keys may come from outside, so the table must not keep every one it has seen.
void LogHandle::forgetRestedKeys(double now) {
  constexpr std::size_t kSmallTable = 64;
  std::erase_if(limits_, [now](const auto& entry) { return entry.second.restedAt <= now; });
  // Waiting for the table to double keeps sweeps rare: if 100 keys survive, the next sweep comes
  // at 200.
  forgetAtSize_ = std::max(kSmallTable, 2 * limits_.size());
}

void LogHandle::log(U32 textHash, const String* texts, U32 count) {
  std::string line = Dravo::concat('%', id_, '-', severity_, ": ", fillIn(format_, texts, count));
  // This must be the key that logArguments gave to okToLog. A handle without an interval has no
  // entry.
  const auto limit = limits_.find(idHash_ ^ textHash);
  if (limit != limits_.end() && limit->second.suppressed) {
    line += Dravo::concat(" (", std::exchange(limit->second.suppressed, 0), " suppressed)");
  }
  LogDestination& destination = logDestination();
  ++destination.messagesWritten;
  Dravo::writeSyslog(destination.title.empty() ? nullptr : destination.title.charPtr(),
                     destination.facility | severity_, line);
}

void logArguments(LogHandle& handle, const LogArgument* arguments, U32 count) {
  String texts[LogHandle::kMaxArguments];
  const auto convert = [&](U32 i) { return texts[i] = arguments[i].toText(arguments[i].value); };

  const U32 keyCount = std::min(handle.rateLimitArgs(), count);
  String joined;
  for (U32 i = 0; i < keyCount; ++i) joined += convert(i);
  if (!handle.okToLog(handle.idHash() ^ joined.hash())) return;
  for (U32 i = keyCount; i < count; ++i) convert(i);
  handle.log(joined.hash(), texts, count);
}

}  // namespace Kel
