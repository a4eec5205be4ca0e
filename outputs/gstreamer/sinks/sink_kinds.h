// The makers of the kinds the table in sink_kinds.cpp lists, one file each.
#pragma once

#include <memory>

#include "outputs/gstreamer/sinks/sink_kind.h"

namespace kestrum::gst_output {

std::unique_ptr<SinkKind> MakePreviewSink();
std::unique_ptr<SinkKind> MakeFileSink();
std::unique_ptr<SinkKind> MakePipelineTailSink();

}  // namespace kestrum::gst_output
