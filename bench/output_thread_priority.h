// The virtual output stands in for a card whose clock is hardware: on a busy
// machine its clock thread would otherwise be held up with the ordinary work,
// and the drops that follow would be the stand-in's, not the program's.
#pragma once

#include <string>
#include <vector>

#include "bench/thread_cpu.h"

namespace kestrum::bench {

// Puts each of `threads` (of this process) in SCHED_FIFO at `priority`.
// Empty when every thread was raised, else why not.
std::string RaiseOutputThreads(const std::vector<ThreadId>& threads, int priority);

}  // namespace kestrum::bench
