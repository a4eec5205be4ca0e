// The shared reader under its old name, for the files of this output that
// still include it from here.
#pragma once

#include "outputs/common/signal_readers/tone_sequence.h"

namespace kestrum::virtual_output {

using signal_readers::ToneSequence;
using signal_readers::ToneVerdict;

}  // namespace kestrum::virtual_output
