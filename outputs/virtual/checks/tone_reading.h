// The shared reader under its old name, for the files of this output that
// still include it from here.
#pragma once

#include "outputs/common/signal_readers/tone_reading.h"

namespace kestrum::virtual_output {

using signal_readers::ToneTable;
using signal_readers::ToneReading;
using signal_readers::ReadToneSlice;

}  // namespace kestrum::virtual_output
