#include "runtime/LiveHashMap.h"

#include <mutex>

namespace Kel {
namespace {

// Neither needs constructing or destroying, so a map may be a static of any library.
constinit std::mutex liveMapsLock;
constinit ListLink liveMaps;

}  // namespace

LiveHashMap::LiveHashMap() {
  const std::lock_guard lock(liveMapsLock);
  linkBefore(liveMaps);
}

LiveHashMap::~LiveHashMap() {
  const std::lock_guard lock(liveMapsLock);
  unlink();
}

void LiveHashMap::forEach(void (*visit)(void*, const LiveHashMap&), void* context) {
  const std::lock_guard lock(liveMapsLock);
  for (const ListLink* link = liveMaps.next(); link != &liveMaps; link = link->next()) {
    visit(context, static_cast<const LiveHashMap&>(*link));
  }
}

}  // namespace Kel
