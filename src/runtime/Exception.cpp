/*
 * Each raised error reports its text to the debug trace unless a scope in the thread's chain of
 * Expect objects names its id.
 */
#include "runtime/Exception.h"

#include <string>
#include <system_error>

#include "base/DebugHandler.h"

namespace Kel {
namespace {

constinit thread_local const Expect* innermostExpect = nullptr;

}  // namespace

Exception::Exception(std::string_view text, ExceptionId id)
    : std::runtime_error(std::string(text)) {
  // Types that pass no id arrive as kOtherException, so a scope for that id silences them all.
  if (Expect::covers(id)) return;
  static const auto& debugHandler = Dravo::Platform::getDebugHandler("KelException");
  DRAVO_TRACE(debugHandler, 0, "raised: ", text);
}

ErrnoException::ErrnoException(std::string_view operation, int error)
    : Exception(std::string(operation) + ": " + std::generic_category().message(error),
                kErrnoException),
      error_(error) {}

void throwRangeException(std::string_view text) { throw RangeException(text); }
void throwNameInUseException(std::string_view text) { throw NameInUseException(text); }

Expect::Expect(int id) : id_(id), outer_(innermostExpect) { innermostExpect = this; }
// Scopes must end in reverse order of construction, or the head would point to a dead one.
Expect::~Expect() { innermostExpect = outer_; }

bool Expect::covers(int id) {
  for (const Expect* scope = innermostExpect; scope; scope = scope->outer_) {
    if (scope->id_ == id) return true;
  }
  return false;
}

}  // namespace Kel
