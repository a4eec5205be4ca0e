#include "analyze/streams/stream_result.h"

#include <cmath>

namespace kestrum::analyze {

void Spread::Add(double value) {
    ++count;
    if (value < min) min = value;
    if (value > max) max = value;
    sum += value;
    sumSquares += value * value;
}

double Spread::Deviation() const {
    if (count < 2) return 0;
    const double mean = Mean();
    const double variance = sumSquares / count - mean * mean;
    return variance > 0 ? std::sqrt(variance) : 0;
}

std::string StreamResult::TimingVerdict() const {
    if (!modelsRun) return "not measured";
    for (SenderType type : {SenderType::kNarrow, SenderType::kNarrowLinear, SenderType::kWide})
        if (types[static_cast<int>(type)].Passes()) return SenderTypeName(type);
    return "none";
}

void StreamResult::AddFault(FaultKind kind, std::int64_t arrivalNs, std::string detail) {
    constexpr std::size_t kKeptFaults = 10000;
    if (faults.size() >= kKeptFaults) {
        ++faultsLeftOut;
        return;
    }
    faults.push_back(Fault{kind, arrivalNs, std::move(detail)});
}

}  // namespace kestrum::analyze
