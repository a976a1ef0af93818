#include "Pelko/BackEnd.h"

#include "base/Exception.h"

namespace Pelko {
namespace {

[[noreturn]] void unimplemented(const char* operation) {
  Dravo::UnimplementedException::throwException(operation, "() not implemented");
}

}  // namespace

BackEnd::~BackEnd() = default;

void BackEnd::refuseAsReadOnly(const char* operation) {
  Dravo::NoPermissionException::throwException(operation, " to read-only Pelko table");
}

bool BackEnd::validate() { refuseAsReadOnly("validate"); }

bool BackEnd::validateFiles() { refuseAsReadOnly("validateFiles"); }

void BackEnd::cleanup() { refuseAsReadOnly("cleanup"); }

void BackEnd::directCommit() { refuseAsReadOnly("write"); }

Writer::Counters BackEnd::writerCounters() const { unimplemented("writerCounters"); }

Reader::Counters BackEnd::readerCounters() const { unimplemented("readerCounters"); }

bool BackEnd::clientQuiesced(const std::string&) const { unimplemented("clientQuiesced"); }

Mem::CacheVersionAnchor BackEnd::getCacheVersionAnchor() const {
  unimplemented("getCacheVersionAnchor");
}

}  // namespace Pelko
