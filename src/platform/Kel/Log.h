// Operational messages. Each is declared once, as a handle, and goes to syslog as
// "%IDENTIFIER-severity: text", no more often than its handle allows.

#pragma once

#include <limits>
#include <unordered_map>

#include "runtime/String.h"
#include "runtime/ValueText.h"

namespace Kel {

inline constexpr char NoActionRequired[] = "No action is required -- this is for information only.";

class LogHandle {
 public:
  static constexpr U32 kMaxArguments = 15;

  /// `severity` is syslog's, 0 to 7. Each "%s" of `format` takes the next argument.
  ///
  /// Messages with the same key may come in a `burst` of so many, and after that one for each
  /// `interval` seconds; an interval of 0 sets no limit. The key is the identifier together with
  /// the first `rateLimitArgs` arguments. The texts must outlive the handle.
  LogHandle(const char* id, int severity, const char* format, const char* explanation,
            const char* recommendedAction, double interval, double burst, U32 rateLimitArgs);

  const char* id() const { return id_; }
  int severity() const { return severity_; }
  const char* explanation() const { return explanation_; }
  const char* recommendedAction() const { return recommendedAction_; }
  U32 rateLimitArgs() const { return rateLimitArgs_; }
  U32 idHash() const { return idHash_; }

  /// Whether a message with this key may be logged now. A yes counts against the limit.
  bool okToLog(U32 key);

  /// Writes the message, with the number of its like that were held back before it.
  void log(U32 textHash, const String* texts, U32 count);

 private:
  struct Limit {
    double restedAt = -std::numeric_limits<double>::infinity();  // When a whole burst is allowed.
    U64 suppressed = 0;
  };

  void forgetRestedKeys(double now);

  const char* const id_;
  const int severity_;
  const char* const format_;
  const char* const explanation_;
  const char* const recommendedAction_;
  const double interval_;
  const double burst_;
  const U32 rateLimitArgs_;
  const U32 idHash_;
  std::unordered_map<U32, Limit> limits_;
  std::size_t forgetAtSize_ = 0;
};

/// Where messages go. The log manager sets it; until then it is the program's name and LOG_USER.
struct LogDestination {
  String title;
  int facility;
  /// Messages of a greater severity number are dropped.
  U32 severityLimit;
  U64 messagesWritten = 0;
};
LogDestination& logDestination();

/// An argument of log(), not yet turned into text.
struct LogArgument {
  const void* value;
  String (*toText)(const void*);
};
void logArguments(LogHandle& handle, const LogArgument* arguments, U32 count);

/// Arguments that are not part of the rate limit's key are converted only if the message is logged.
template <class... Values>
void log(LogHandle& handle, const Values&... values) {
  static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= LogHandle::kMaxArguments);
  const LogArgument arguments[] = {{&values, [](const void* value) -> String {
                                      return valueToString(*static_cast<const Values*>(value));
                                    }}...};
  logArguments(handle, arguments, sizeof...(Values));
}

}  // namespace Kel
