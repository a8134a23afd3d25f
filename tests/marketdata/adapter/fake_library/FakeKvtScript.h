#pragma once
// The scripting side of the fake data library the adapter tests load in place of libkvtapi.so. The
// fake exports the library's ordinals the adapter frame calls, and these extra ordinals through which
// a test (which loads the same file) scripts its answers and reads what was called.

#include <cstdint>

inline constexpr std::uint16_t FAKE_ORD_RESET = 1000;          // forget connections, messages and calls
inline constexpr std::uint16_t FAKE_ORD_CALLS = 1001;          // the call log, one line per call
inline constexpr std::uint16_t FAKE_ORD_PUSH_MESSAGE = 1002;   // queue a message on an open connection
inline constexpr std::uint16_t FAKE_ORD_SET_RESULT = 1003;     // what an ordinal answers from now on
inline constexpr std::uint16_t FAKE_ORD_PENDING = 1004;        // messages still queued on a connection type
inline constexpr std::uint16_t FAKE_ORD_PASSWORD = 1005;       // the password the last connection was opened with
inline constexpr std::uint16_t FAKE_ORD_REFUSE_TYPE = 1006;    // refuse opening connections of one type (0: none)
inline constexpr std::uint16_t FAKE_ORD_SET_STATUS = 1007;     // status and login count an open connection reports

// Misbehaviours a pushed message can be read with, to check that the reader bounds what it copies.
inline constexpr int FAKE_MESSAGE_UNTERMINATED_SYMBOL = 1;  // fills the whole symbol buffer, no terminator
inline constexpr int FAKE_MESSAGE_OVERSTATED_SIZE = 2;      // reports more data than the buffer holds

extern "C" {
using FakeResetFn = void (*)();
// Copies the log (lines joined by '\n') into buffer, cut to size; answers the full length.
using FakeCallsFn = int (*)(char* buffer, int size);
// 0 when a connection of that library type is open and the message was queued (its event is set).
using FakePushMessageFn = int (*)(int connectionType, int type, int subtype, const char* symbol, const void* data,
                                  int size, int flags);
using FakeSetResultFn = void (*)(int ordinal, int result);
using FakePendingFn = int (*)(int connectionType);
// Copies the password into buffer, cut to size; answers its full length.
using FakePasswordFn = int (*)(char* buffer, int size);
using FakeRefuseTypeFn = void (*)(int connectionType);
// The status (KVT_STATUS_...) and login count the open connection of that type reports from now on;
// 0 when there is one. New connections report connected, after one login.
using FakeSetStatusFn = int (*)(int connectionType, int status, int logins);
}
