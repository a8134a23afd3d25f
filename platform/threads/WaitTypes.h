#pragma once
// Numeric types and result codes shared by every wait of the platform layer. The values are the
// ones Windows code expects, so code written against them compares results the usual way.

#include <cstdint>

namespace plat {

using DWORD = std::uint32_t;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;       // + index of the signalled object
inline constexpr DWORD WAIT_IO_COMPLETION = 0x000000C0u;  // an alertable wait ran queued APCs
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// The most objects one wait accepts.
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

}  // namespace plat
