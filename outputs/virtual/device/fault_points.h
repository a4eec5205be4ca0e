// The faults the objects look up on each call (set through SetFaults).
//
// A fault is named by its member of Faults, which is the one table of them:
// a new fault is one member there and one lookup where it applies, e.g.
// `if (FaultOn(&Faults::failGetPosition)) result = E_FAIL;`.
#pragma once

#include <cstdint>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// A switched fault: on until cleared.
bool FaultOn(bool Faults::*fault);
// A counted fault: takes one use of it (a positive count runs down, a
// negative one stays until cleared); true when this call is affected.
bool TakeFault(std::int64_t Faults::*count);
// Any other fault setting, as it is now (e.g. `FaultSetting(&Faults::open)`).
template <class Value>
Value FaultSetting(Value Faults::*setting) {
    return CurrentFaults().*setting;
}

}  // namespace kestrum::virtual_output
