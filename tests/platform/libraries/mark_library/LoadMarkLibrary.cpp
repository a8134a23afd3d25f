// A library that leaves a mark when it is loaded (LeaveMark.h). Tests put it where no code may be
// loaded from and check that the mark stays absent.

#include "tests/platform/libraries/mark_library/LeaveMark.h"
