#include "analyze/core/st2110_21.h"

#include <algorithm>

namespace kestrum::analyze {

const char* ReadScheduleName(ReadSchedule schedule) {
    switch (schedule) {
    case ReadSchedule::kAuto: return "auto";
    case ReadSchedule::kEpoch: return "epoch";
    case ReadSchedule::kFarEnd: return "far-end";
    }
    return "?";
}

bool ReadScheduleFromName(const std::string& name, ReadSchedule& schedule) {
    for (ReadSchedule s : {ReadSchedule::kAuto, ReadSchedule::kEpoch, ReadSchedule::kFarEnd}) {
        if (name == ReadScheduleName(s)) {
            schedule = s;
            return true;
        }
    }
    return false;
}

double Seconds(st2110_21::Fraction seconds) {
    return seconds.denominator > 0 ? static_cast<double>(seconds.numerator) / static_cast<double>(seconds.denominator)
                                   : 0.0;
}

std::string LimitsFor(SenderType type, const PictureTiming& timing, ModelLimits& limits) {
    st2110_21::ModelNumbers numbers;
    const st2110_21::Raster raster{timing.width, timing.activeLines, timing.interlaced, timing.rateNumerator,
                                   timing.rateDenominator};
    std::string why = st2110_21::ModelFor(type, raster, timing.packetsPerPicture, numbers);
    if (!why.empty()) return why;
    ModelLimits out;
    out.numbers = numbers;
    out.tFrameS = Seconds(numbers.tFrameS);
    out.rActive = Seconds(numbers.rActive);
    out.trsS = Seconds(numbers.trsS);
    out.troDefaultS = Seconds(numbers.troDefaultS);
    out.tDrainS = Seconds(numbers.tDrainS);
    out.cmax = numbers.cmax;
    out.vrxFull = numbers.vrxFull;
    out.firstLateS = FirstLateLimit(out, out.troDefaultS);
    limits = out;
    return {};
}

double FirstLateLimit(const ModelLimits& limits, double troS) {
    return std::min(troS, limits.vrxFull * limits.trsS);
}

}  // namespace kestrum::analyze
