#ifndef VOLTARYX_PLATFORM_H
#define VOLTARYX_PLATFORM_H

// The few calls that differ between operating systems.

// Keeps the machine and the display awake while the program runs, so that
// a long run is never cut by sleep. On Windows this is
// SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED |
// ES_DISPLAY_REQUIRED); the request ends with the process. Elsewhere it is
// a no-op: the test benches run on Linux without power management.
// Returns whether a request was made.
bool keepSystemAwake();

#endif
