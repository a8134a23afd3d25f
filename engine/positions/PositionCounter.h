#pragma once
// The positions group's default-name counter, read and set from outside the group. The group shows
// the counter only through the names it hands out (NextPositionName uses a number up) and can only
// set it back to 1, so both operations walk it up from 1: time in proportion to the counter. A
// counter above MAX_WALKED_POSITION_COUNTER is not walked to (a document never gets near it; a
// damaged one must not hold the engine thread for minutes).

class CQXIndicatorsGroup;

constexpr int MAX_WALKED_POSITION_COUNTER = 1000000;

// The number the next default name will carry.
int ReadPositionCounter(CQXIndicatorsGroup& group);
// Whether SetPositionCounter takes the value.
bool CanSetPositionCounter(int nCounter);
// Sets the number of the next default name; false, the counter unchanged, for a value
// CanSetPositionCounter refuses.
bool SetPositionCounter(CQXIndicatorsGroup& group, int nCounter);
