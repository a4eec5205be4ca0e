// Where an output entry sends what it plays: the sink kind its `sink=` item
// chooses (sinks/sink_kind.h), with the kind's own items read and checked,
// and the items every kind shares (see README.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"
#include "outputs/gstreamer/sinks/sink_kind.h"

namespace kestrum::gst_output {

struct SinkPlan {
    std::string kindName = "preview";  // as `sink=` names it
    std::shared_ptr<SinkKind> sink;    // its items read and checked
    // Frames pushed ahead of their time on the clock, so the sinks have them
    // in time.
    std::uint32_t lead = 2;
};

// The items an entry may carry besides the common ones: `sink`, `lead`, those
// of every kind, and those of the former st2110 sink (so that Open can say
// where they went).
std::vector<std::string_view> SinkItemKeys();
// The "@" options of the library.
std::vector<std::string_view> LibraryOptionKeys();

// Reads the entry's items: the kind, then each item in its order (an item of
// another kind than the chosen one is checked and left unused; one of the
// former st2110 sink refuses the entry). Returns an empty string when the
// plan can play, else one line saying what is wrong.
std::string ReadSinkPlan(const outputs::OutputEntry& entry, SinkPlan& plan);

}  // namespace kestrum::gst_output
