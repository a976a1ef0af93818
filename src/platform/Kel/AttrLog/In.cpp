#include "platform/Kel/AttrLog/In.h"

namespace Kel::NboAttrLog {
namespace {

constexpr std::size_t kContextSize = 17;
constexpr std::size_t kMinFrameSize = kContextSize + 2 * sizeof(TransactToken);

void expectToken(In& in, TransactToken token) {
  if (in.next<TransactToken>() != token) ProtocolException::throwException("bad transaction token");
}

}  // namespace

U64 In::nextBits(std::size_t width) {
  U64 bits = 0;
  for (const char byte : nextBytes(width)) bits = bits << 8 | static_cast<U8>(byte);
  return bits;
}

std::string_view In::nextString() {
  const U32 size = next<U32>();
  if (size > kMaxTextSize) ProtocolException::throwException("oversized text of ", size, " bytes");
  return nextBytes(size);
}

std::string_view In::nextBytes(std::size_t count) {
  const std::size_t start = position_;
  positionIs(start + count);
  return items_.substr(start, count);
}

void In::positionIs(std::size_t position) {
  if (position > items_.size()) ProtocolException::throwException("item runs past its record");
  position_ = position;
}

void In::finish() const {
  if (position_ != items_.size()) ProtocolException::throwException("surplus bytes in a record");
}

std::optional<Record> takeRecord(std::string_view& stream) {
  if (stream.size() < kLengthSize) return std::nullopt;
  In frame(stream);
  const U32 size = frame.next<U32>();
  if (size < kMinFrameSize || size > kMaxFrameSize) {
    ProtocolException::throwException("bad frame length ", size);
  }
  if (stream.size() < kLengthSize + size) return std::nullopt;
  stream.remove_prefix(kLengthSize + size);

  const RecordContext context{frame.nextEntityId(), frame.next<S32>(), frame.next<U32>(),
                              frame.next<U8>()};
  expectToken(frame, TransactToken::kBegin);
  const In items(frame.nextBytes(size - kMinFrameSize));
  expectToken(frame, TransactToken::kCommit);
  return Record{context, items};
}

}  // namespace Kel::NboAttrLog
