// Limits and tunables of the runtime: log sizes, pool and ring sizes, thread-manager
// capacity. One place, so that a test or a port can see every number the runtime keeps.
#pragma once

#include <chrono>
#include <cstdint>

namespace vt {

// Debug log: lines stored per log period while saving is on (file work happens once per
// period), lines a list takes while saving is off before the next list receives, and the
// file size above which the next of the ten files is taken.
inline constexpr int MaxNumberOfDebugLines = 6000;
inline constexpr int DebugListSwitchLines = 5000;
inline constexpr std::int64_t MaxFileSize = 5000000;
inline constexpr int DebugLogFileCount = 10;
// The debug window keeps at most this many lines and drops the oldest block above it.
inline constexpr int DebugMemoMaxLines = 5999;
inline constexpr int DebugMemoTrimLines = 3000;
inline constexpr int DebugGroupCount = 8;

// Task priorities 0 (served first) to 4: one ready ring each.
inline constexpr int MxPriorityCount = 5;
// The timer thread's longest sleep while no timer is queued, in milliseconds.
inline constexpr std::int64_t MxTimerQueueIdleWait = 20000;
// A timer that shares wakes fires up to this share of its interval early when its queue
// fires another timer anyway. Two fifths: polls of one period and of twice it always come
// to fire together, and, below a half, the longer one keeps its own period.
inline constexpr double MxTimerShareEarly = 0.4;
// Waits longer than this (about 31 years) are waits without limit: the clocks the waits
// run on count nanoseconds in 64 bits and would overflow.
inline constexpr std::int64_t MxLongestWait = 1'000'000'000'000;
// Message bytes live in segments of this size, recycled through the segment pool.
inline constexpr int MxBufferSegmentSize = 128;
// A threaded scheduler's thread takes at most this many ready descriptors from one wait,
// and looks at its descriptors again after this many steps in a row without a wait, so
// that a datagram waits behind a few steps at most.
inline constexpr int MxPollerEventsPerWait = 16;
inline constexpr int MxStepsBetweenPolls = 16;
// A thread that runs out of work while an answer is due looks this long for it before it
// sleeps (TMxScheduler::AwaitSoon): an answer on loopback mostly comes within it, and a
// wake from sleep costs tens of microseconds on an idle machine.
inline constexpr std::int64_t MxSpinBeforeSleepNs = 50'000;
// A thread waiting for a brief lock (the task lock among them) looks this many times
// with a processor pause in between, then this many more letting other threads run in
// between, before it sleeps.
inline constexpr int MxBriefLockSpinTurns = 100;
inline constexpr int MxBriefLockYieldTurns = 20;
// A poller's wait that lasted this long slept: what it reports became readable as it ended.
inline constexpr std::chrono::microseconds MxSleptWait{1000};
// The idle checks wait for the main scheduler's steps that follow each other on the GUI
// thread, this many milliseconds at most.
inline constexpr int MxIdleChecksBehindSteps = 50;
// One step event of the GUI thread runs the main scheduler's ready steps back to back, at
// most this many and for at most this long, so that each turn of its event loop (with
// every idle check) serves a run of steps while the window's events still get their turn.
inline constexpr int MxStepsPerEvent = 16;
inline constexpr std::chrono::microseconds MxStepEventBudget{1000};
// Clients one thread manager serves (one wait covers them all and its own event).
inline constexpr int MaxClientCount = 16;

}  // namespace vt
