// A library that other test libraries need (DT_NEEDED): it leaves a mark when it is loaded
// (LeaveMark.h) and answers a number the needing library builds on.

#include "tests/platform/system/mark_library/LeaveMark.h"

extern "C" int VelmoraNeededAnswer() { return 41; }
