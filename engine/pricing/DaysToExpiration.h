#pragma once
// Whole calendar days from the last bar to an option's expiration, the time input of every model.
// Times are seconds since 1970-01-01 UTC; days are counted between UTC calendar days.

// Days from the last bar's day to the expiration's day; never below 0.
int DaysToExpiration(int expiration, int lastBarTime);

// 1 once no minute of the trading session is left on the last bar's day (from two minutes before
// the session end on), else 0. Only the UTC time of day of each argument counts; a session that
// does not end after it starts never adjusts. Subtracted from a day count of 1 or more.
int SessionDayAdjustment(int lastBarTime, int sessionStart, int sessionEnd);
