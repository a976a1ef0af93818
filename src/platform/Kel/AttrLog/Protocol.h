// The constants of the attribute log. docs/formats.md describes its records byte by byte.

#pragma once

#include <cstddef>

#include "base/Exception.h"
#include "base/Types.h"

namespace Kel::NboAttrLog {

/// Names an entity on one connection. The serving end assigns the even ids and the mounting end
/// the odd ones, each upwards, so an id is never used twice.
enum class EntityId : U64 { kNone = 0, kConnection = 1 };

enum class Role { kServing, kMounting };

/// The attributes of the entity kConnection.
enum ControlId : S32 {
  kHello = 1,
  kRefusal = 2,
  kMountRequest = 3,
  kMountWaiting = 4,
  kMountBound = 5,
  kMountComplete = 6,
  kMountFailed = 7,
  kOrphan = 136,
  kOrphanRelease = -kOrphan,
};

/// Stands, with either sign, in the place of the attribute id of a wrapped collection record.
inline constexpr S32 kWrapperId = 144;

enum Qualifier : U32 { kPlain = 0, kMember = 151, kSyncRound = 152, kMarker = 153 };

enum RecordState : U8 { kWhole = 0, kMoreFollows = 1 };

/// The first and the last item of every record.
enum class TransactToken : U8 { kBegin = 0, kCommit = 2 };

/// What a transaction marker says of a complete copy, or of a string that is sent in parts.
enum class AttrTransactionType : U8 { kBegin = 0, kAbort = 1, kEnd = 2 };

/// Leads each item of an orphan record.
enum class PayloadSection : U8 { kType = 0, kName = 2, kId = 3 };

struct RecordContext {
  EntityId entityId;
  S32 attrId;  // Negative when a key is deleted.
  U32 qualifier = kPlain;
  U8 state = kWhole;
};

inline constexpr U32 kMagic = 0x564e544c;  // "VNTL"
inline constexpr U32 kVersion = 1;

inline constexpr std::size_t kLengthSize = 4;
inline constexpr std::size_t kMaxFrameSize = 256 << 10;
/// No record has more than three texts, so one whose texts are within this fits a frame.
inline constexpr std::size_t kMaxTextSize = 64 << 10;
inline constexpr std::size_t kStringPartSize = 16 << 10;
inline constexpr std::size_t kMaxStringSize = 16 << 20;
/// Bounds the recursion over a tree of directories that a peer has built.
inline constexpr std::size_t kMaxDepth = 64;

/// The peer has sent what it must not. Ends the connection and nothing else.
DRAVO_EXCEPTION(ProtocolException);

}  // namespace Kel::NboAttrLog
