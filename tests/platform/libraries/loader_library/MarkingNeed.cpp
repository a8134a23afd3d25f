// A library that a test program needs: it leaves a mark when it is loaded (LeaveMark.h), so a test
// sees whether the system's loader found it where another user could have put it.

#include "tests/platform/libraries/mark_library/LeaveMark.h"

extern "C" int VelmoraMarkingNeedAnswer() { return 5; }
