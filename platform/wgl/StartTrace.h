#pragma once

// An account of the program's start, on the standard error stream when the environment
// variable ZPH_START_TRACE is set: the windows asked to show and shown, their sizes, the
// exposes, the waits for a window on the screen, GL made current and the frames swapped, each
// line with the milliseconds since the process began and the memory it holds then (resident).
// For the faults a start shows only now and then (a loaded machine, a slow window manager) and
// for where a large model's memory goes; off, a call costs a look at the environment.
bool StartTraceOn();
void StartTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
