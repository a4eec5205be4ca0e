/*
 * Tells the shared output object whether a core offers VBI, which the fault can withhold but never
 * add, and closes the core without letting an exception out.
 */
#include "outputs/virtual/com/video_output.h"

#include "outputs/virtual/device/fault_points.h"
#include "outputs/virtual/device/registry.h"

namespace kestrum::virtual_output {

bool OutputObjectPolicy::OffersVbi(const OutputCore& core) {
    return core.Entry().hasVbi && !FaultOn(&Faults::withholdVbi);
}

void OutputObjectPolicy::Close(OutputCore& core) noexcept {
    try {
        core.Close(Registry::Instance().Quiet());
    } catch (...) {
        // No room for the summary: close quietly.
        core.Close(true);
    }
}

}  // namespace kestrum::virtual_output
