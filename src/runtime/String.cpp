/*
 * Builds, grows and hashes the buffers behind shared texts. An append writes in place when this
 * handle is the buffer's single holder and there is room; otherwise it fills a new buffer and
 * swaps it in, so other holders keep the old characters.
 */
#include "runtime/String.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>

#include "base/Hash.h"
#include "runtime/Exception.h"

namespace Kel {
namespace {

constexpr std::size_t kMaxSize = std::numeric_limits<U32>::max();

}  // namespace

Ptr<String::Data> String::Data::withCapacity(std::size_t capacity) {
  // The extra byte is for the closing zero, which `capacity` does not count.
  void* const memory = ::operator new(sizeof(Data) + capacity + 1);
  return Ptr<Data>::adopt(new (memory) Data(static_cast<U32>(capacity)));
}

void String::Data::freeData() const noexcept { ::operator delete(const_cast<Data*>(this)); }

// The caller must hold the buffer alone and have checked the room. Clearing the hash makes the
// next hash() work it out again.
void String::Data::append(std::string_view more) noexcept {
  char* const end = const_cast<char*>(text()) + size_;
  std::memmove(end, more.data(), more.size());
  end[more.size()] = '\0';
  size_ += static_cast<U32>(more.size());
  hash_ = 0;
}

U32 String::Data::hash() const noexcept {
  // Relaxed: threads that race here all store the same value.
  U32 hash = __atomic_load_n(&hash_, __ATOMIC_RELAXED);
  if (hash == 0) {
    hash = Dravo::Util::hash(text(), size_);
    __atomic_store_n(&hash_, hash, __ATOMIC_RELAXED);
  }
  return hash;
}

// substr() throws for a start beyond the end, so the start is cut to the size and gives the empty
// text.
String::String(const String& text, std::size_t start, std::size_t length)
    : String(text.view().substr(std::min(start, text.size()), length)) {}

String& String::operator+=(std::string_view text) {
  if (text.empty()) return *this;
  // Subtracting from the limit avoids a sum that could overflow.
  if (text.size() > kMaxSize - size()) throwRangeException("a text must be shorter than 4 GiB");

  // With 10 characters held, adding 5 needs 15 and a new buffer gets 20; adding 15 needs 25 and
  // gets 25.
  const std::size_t needed = size() + text.size();
  if (data_ && data_->references() == 1 && needed <= data_->capacity_) {
    data_->append(text);
    return *this;
  }

  // A new text fits exactly; one that grows doubles. `text` may lie in the old buffer, which is
  // therefore released last.
  Ptr<Data> grown = Data::withCapacity(std::clamp(2 * size(), needed, kMaxSize));
  grown->append(view());
  grown->append(text);
  data_ = std::move(grown);
  return *this;
}

std::ostream& operator<<(std::ostream& out, const String& text) { return out << text.view(); }

}  // namespace Kel
