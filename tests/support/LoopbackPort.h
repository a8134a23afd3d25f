#pragma once
// A port for a test's server on loopback.

// A loopback port free at this moment (0 when none could be had).
int FreeLoopbackPort();
