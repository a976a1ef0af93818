/*
 * Builds records in one byte string, with numbers in big-endian order. beginRecord() puts a zero
 * where the length belongs, and endRecord() writes the length there once the items are in.
 */
#include "platform/Kel/AttrLog/Out.h"

#include <endian.h>

#include <cstring>

#include "runtime/Exception.h"

namespace Kel::NboAttrLog {

Out& Out::operator<<(std::string_view text) {
  if (text.size() > kMaxTextSize) {
    throwRangeException(Dravo::concat("a text of ", text.size(), " bytes does not fit a record"));
  }
  return (*this << static_cast<U32>(text.size())).putEncoded(text);
}

Out& Out::put(U64 bits, std::size_t width) {
  const U64 ordered = htobe64(bits);
  // Big-endian order has the low bytes last, so a width of 2 takes bytes 6 and 7 of the eight:
  // 0x0102 leaves as 01 02.
  return putEncoded({reinterpret_cast<const char*>(&ordered) + sizeof ordered - width, width});
}

Out& Out::putEncoded(std::string_view items) {
  bytes_.append(items);
  return *this;
}

std::size_t Out::beginRecord(const RecordContext& context) {
  const std::size_t start = bytes_.size();
  put(0, kLengthSize) << context.entityId << context.attrId << context.qualifier << context.state
                      << TransactToken::kBegin;
  return start;
}

void Out::endRecord(std::size_t start) {
  *this << TransactToken::kCommit;
  // The length counts both tokens but not its own four bytes.
  const U32 length = htobe32(static_cast<U32>(bytes_.size() - start - kLengthSize));
  std::memcpy(&bytes_[start], &length, kLengthSize);
}

}  // namespace Kel::NboAttrLog
