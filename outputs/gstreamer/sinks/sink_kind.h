// One kind of sink an entry may choose with `sink=NAME`, and the table of
// kinds. A kind reads its own items, checks once all are read that it can
// play (files it needs, files it writes), and builds the branch that follows
// each essence's appsrc and queue. Adding a kind is a file of its own and one
// line in sink_kinds.cpp.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/common/config/output_entry.h"

namespace kestrum::gst_output {

class Pipeline;

class SinkKind {
public:
    virtual ~SinkKind() = default;

    // One of the kind's own items (one its table line names); empty when it
    // was read, else what is wrong with it.
    virtual std::string ReadItem(const outputs::ExtraItem& item) = 0;
    // After every item: what the kind still needs, checked before anything
    // is built; empty when it can play.
    virtual std::string Check() { return {}; }

    // Which essences it takes (a pipeline tail may leave one out).
    virtual bool TakesVideo() const { return true; }
    virtual bool TakesAudio() const { return true; }

    // Building, in this order: what the branches share (a muxer and its
    // file), then the branch after each essence's queue `from`. Each gives
    // one line when it cannot.
    virtual std::string Begin(Pipeline& /*pipeline*/) { return {}; }
    virtual std::string AddVideo(Pipeline& pipeline, GstElement* from) = 0;
    virtual std::string AddAudio(Pipeline& pipeline, const outputs::OutputEntry& entry, GstElement* from) = 0;

    // What the summary calls its product when a failure left it incomplete
    // ("the file '/tmp/x.mkv'").
    virtual std::string Product() const { return "what the sink played"; }
};

struct SinkKindEntry {
    std::string_view name;                // as `sink=` names it
    std::vector<std::string_view> items;  // the items it reads
    std::unique_ptr<SinkKind> (*make)();
};

// Every kind, the default (preview) first.
const std::vector<SinkKindEntry>& SinkKinds();

}  // namespace kestrum::gst_output
