// Fuzzes everything that turns the records an output hands back (OutputInfo,
// VideoFormat, AudioFormat and the VBI format) into playout state, and the
// buffers the worker then builds from that state. The input is the records'
// raw bytes; see output_records.h for the layout.
#include <cstddef>
#include <cstdint>

#include "fuzz/byte_input.h"
#include "fuzz/output_records.h"
#include "fuzz/picture_checks.h"
#include "fuzz/playout_values.h"
#include "fuzz/pump_checks.h"
#include "fuzz/text_checks.h"
#include "fuzz/tone_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::fuzz;

    ByteInput input(data, size);
    const OutputRecords records = ReadOutputRecords(input);

    CheckOutputLineText(records.info);

    const PlayoutValues values = DerivePlayoutValues(records);
    for (const std::int32_t delayFrames : values.delayFrames) {
        CheckDelayLabelText(delayFrames);
        CheckPumpDecision(records.run.nextFrame, records.run.position, delayFrames);
    }

    CheckTone(records.audio, records.run.frameCounter);
    CheckPicture(values, records.run);
    return 0;
}
