// The contract between an output library's component objects (the shared
// ones in this folder) and the library's own output core: what a core must
// answer, written once. A library states only what differs from the others,
// in its core and in a small policy; the objects that serve IVideoOutput and
// IVbiOutput (video_output_object.h) and the output list (output_list_base.h)
// are shared.
//
// A core for a new library (the virtual output, the GStreamer output and the
// ST 2110 output are the ones so far):
//   - answers the frame calls of IVideoOutput and IVbiOutput below with the
//     same arguments and results, each callable from any thread;
//   - applies the rules every output shares: BeginFrame takes positions after
//     the current one and at most its queue's depth ahead
//     (queue/frame_queue.h), put calls are checked before their data is read
//     (queue/put_rules.h), EndFrame answers S_FALSE when the frame's time
//     passed while it was filled and E_UNEXPECTED with no frame open;
//   - may leave out the record queries (QueryPixelFormat, GetVideoFormat,
//     GetAudioFormat, GetVbiFormat): the shared object then answers them
//     from the core's entry (AnswerPixelFormat and the others below); a core
//     that needs more (a log of calls, injected faults) declares its own;
//   - has Entry() and EventName() (the name of the event it signals once a
//     frame) for the list object;
//   - ends its time line when the policy's Close(core) is called; the object
//     calls it once, when the program releases its last reference.
// tests/conformance runs the same cases against every library.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "outputs/common/config/output_entry.h"
#include "playout/output_library.h"

namespace kestrum::outputs {

// The calls every core answers itself.
template <class Core>
concept OutputCoreCalls = requires(Core& core, const Core& constCore, const std::uint8_t* data, std::int32_t value,
                                   std::uint64_t position, std::uint64_t* positionOut, std::int64_t* reservedOut,
                                   std::uint32_t mask) {
    { core.BeginFrame(position, std::int64_t{0}) } -> std::same_as<HRESULT>;
    { core.PutVideoFrame(data, value, value, value) } -> std::same_as<HRESULT>;
    { core.PutVideoField(data, value, value, value, value) } -> std::same_as<HRESULT>;
    { core.PutAudio(data, value, value, mask) } -> std::same_as<HRESULT>;
    { core.EndFrame() } -> std::same_as<HRESULT>;
    { core.GetPosition(positionOut, reservedOut) } -> std::same_as<HRESULT>;
    { core.PutVbiLine(data, value, value, value, value) } -> std::same_as<HRESULT>;
    { constCore.Entry() } -> std::convertible_to<const OutputEntry&>;
    { constCore.EventName() } -> std::convertible_to<std::u16string>;
};

// The record queries a core may answer itself instead of from its entry.
template <class Core>
concept AnswersPixelFormat = requires(Core& core, std::int32_t* out) {
    { core.QueryPixelFormat(out, out) } -> std::same_as<HRESULT>;
};
template <class Core>
concept AnswersVideoFormat = requires(Core& core, VideoFormat* out) {
    { core.GetVideoFormat(out) } -> std::same_as<HRESULT>;
};
template <class Core>
concept AnswersAudioFormat = requires(Core& core, AudioFormat* out) {
    { core.GetAudioFormat(out) } -> std::same_as<HRESULT>;
};
template <class Core>
concept AnswersVbiFormat = requires(Core& core, std::int32_t* out) {
    { core.GetVbiFormat(out, out, out, out) } -> std::same_as<HRESULT>;
};

// What differs between libraries in the object Open returns.
template <class Policy, class Core>
concept OutputObjectPolicy = requires(Core& core, const Core& constCore) {
    { Policy::OffersVbi(constCore) } -> std::same_as<bool>;  // may IVbiOutput be handed out
    { Policy::Close(core) } noexcept;                         // the program released the output
};

// ---- The record queries, answered from the entry alike by every core ----

// 9 when the entry offers 16-bit components, else 2; `alternative` is left
// as the caller set it.
inline HRESULT AnswerPixelFormat(const OutputEntry& entry, std::int32_t* format, std::int32_t* alternative) {
    if (!format || !alternative) return E_POINTER;
    *format = entry.offers16Bit ? kVideoFormat16Bit : kVideoFormat8Bit422;
    return S_OK;
}

// A copy of one of the entry's records (its video or audio format).
template <class Record>
HRESULT AnswerRecord(const Record& record, Record* out) {
    if (!out) return E_POINTER;
    *out = record;
    return S_OK;
}

// The VBI lines of each field and whether they take 10-bit words; the width
// only when the entry names one (else the caller's value stays).
inline HRESULT AnswerVbiFormat(const OutputEntry& entry, std::int32_t* width, std::int32_t* field1Lines,
                               std::int32_t* field2Lines, std::int32_t* tenBit) {
    if (!width || !field1Lines || !field2Lines || !tenBit) return E_POINTER;
    if (entry.vbiWidth) *width = *entry.vbiWidth;
    *field1Lines = entry.vbiLinesField1;
    *field2Lines = entry.vbiLinesField2;
    *tenBit = entry.vbiTenBit;
    return S_OK;
}

}  // namespace kestrum::outputs
