// A library that other test libraries need (DT_NEEDED): it leaves a mark when it is loaded
// (LeaveMark.h) and answers a number the needing library builds on (41, unless built to answer
// another, so that two libraries of one name can be told apart).

#include "tests/platform/libraries/mark_library/LeaveMark.h"

#ifndef VELMORA_NEEDED_ANSWER
#define VELMORA_NEEDED_ANSWER 41
#endif

extern "C" int VelmoraNeededAnswer() { return VELMORA_NEEDED_ANSWER; }
