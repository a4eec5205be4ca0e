// The faults the objects look up on each call (set through SetFaults).
#pragma once

#include <cstdint>

#include "platform/com/com.h"

namespace kestrum::virtual_output {

enum class FaultPoint {
    kGetPosition,
    kGetVideoFormat,
    kQueryPixelFormat,
    kGetVbiFormat,
    kGetAudioFormat,
    kGetCount,
    kCreate,
    kWithholdVbi,
    kWithholdEvents,
    kWithholdEventName,
    kWithholdEvent,
};

bool FaultActive(FaultPoint point);
bool GetInfoFails(std::int32_t index);
// Takes one of the counted faults; true when this call is affected.
bool TakeBeginFrameRefusal(HRESULT& result);
bool TakeEndFrameNotTaken();

}  // namespace kestrum::virtual_output
