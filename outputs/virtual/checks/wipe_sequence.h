// The shared reader under its old name, for the files of this output that
// still include it from here.
#pragma once

#include "outputs/common/signal_readers/wipe_sequence.h"

namespace kestrum::virtual_output {

using signal_readers::WipeSequence;

}  // namespace kestrum::virtual_output
