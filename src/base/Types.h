// The fixed-width integer names used throughout the framework and in agents' attribute lists.

#pragma once

#include <cstdint>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S8 = std::int8_t;
using S16 = std::int16_t;
using S32 = std::int32_t;
using S64 = std::int64_t;

static_assert(sizeof(void*) == 8, "Vantrel targets 64-bit Linux");
