// The one verdict of an analysis, its line and the program's exit status.
// CLEAN (0): every described stream was found, something of each was judged
// (the black pictures and the silence before the signal's first frame and
// after its last are counted, not judged) and nothing judged was a fault.
// FAULTS (1): the count of every kind found. NOT JUDGED (2): no fault, but a
// stream's content could not be judged, and why; for a capture of the
// packets' headers only, that its network and timing checks passed.
#pragma once

#include <string>

#include "analyze/session.h"

namespace kestrum::analyze {

struct Verdict {
    int status = 0;
    std::string line;  // "VERDICT: ..."
};

Verdict JudgeSession(const Session& session);

// Whether the results came off a network (packets with arrival times) or
// from files (only the signal, by position).
bool FromNetwork(const Session& session);

}  // namespace kestrum::analyze
