// The output library's interfaces, records and ids: everything Kestrum relies
// on when it drives an output of a video-output system.
//
// Operations sit at fixed places in each method table; slots the program does
// not use are kept as reserved entries so a place means the same on every
// implementation of the library.
//
// The interfaces carry no calling-convention mark. On x64 Windows there is
// one convention, so their method tables match the system's component
// runtime there and a real output library can be driven; Kestrum builds for
// 64-bit Windows only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/com.h"

// ---- Ids ------------------------------------------------------------------

inline constexpr CLSID CLSID_OutputLibrary = {
    0x2934125D, 0x8DB2, 0x483F, {0xBC, 0xFC, 0x0F, 0xEE, 0x30, 0xF2, 0xE5, 0x33}};
// The library is asked for with every class context (in-process server and
// handler, local and remote server).
inline constexpr std::uint32_t kOutputLibraryContext = CLSCTX_ALL;

inline constexpr IID IID_IOutputList = {
    0x7B80080A, 0xB163, 0x47D2, {0x9E, 0xC9, 0x55, 0xEB, 0x05, 0xD7, 0x56, 0x19}};
inline constexpr IID IID_IOutputEvents = {
    0x4103792C, 0xEF94, 0x4FC2, {0x9C, 0xB9, 0x2F, 0x47, 0x94, 0x04, 0xB4, 0xF7}};
inline constexpr IID IID_IVideoOutput = {
    0x347DDEE2, 0x8B64, 0x47F9, {0xB4, 0xCF, 0x98, 0xF3, 0x76, 0xF7, 0xAE, 0x76}};
inline constexpr IID IID_IVbiOutput = {
    0xE9B1C018, 0xEE6E, 0x4AD7, {0x82, 0xC7, 0xAB, 0xF8, 0x86, 0x15, 0xB3, 0x36}};

// ---- Codes ----------------------------------------------------------------

inline constexpr std::int32_t kOutputStateUsable = 1;
inline constexpr std::int32_t kOutputKindVideoRenderer = 3;

inline constexpr std::int32_t kVideoFormat8Bit422 = 2;   // 2 bytes a pixel: Cb/Cr, Y
inline constexpr std::int32_t kVideoFormat16Bit = 9;     // 4 bytes a pixel: Y, Cb/Cr words
inline constexpr std::int32_t kVbiFormat8Bit = 0;        // bytes
inline constexpr std::int32_t kVbiFormat10Bit = 2;       // 10-bit words in 16-bit containers

// ---- Records --------------------------------------------------------------

inline constexpr std::size_t kOutputInfoSecondaryUnits = 136;
inline constexpr std::size_t kOutputInfoPrimaryUnits = 256;

struct OutputInfo {
    std::int32_t state;                                // 1 = usable
    std::int32_t kind;                                 // 3 = video renderer
    std::uint8_t reserved8[512];
    char16_t secondaryName[kOutputInfoSecondaryUnits];  // shown after the primary name
    char16_t primaryName[kOutputInfoPrimaryUnits];      // shown first
};
static_assert(sizeof(OutputInfo) == 1304);
static_assert(offsetof(OutputInfo, state) == 0);
static_assert(offsetof(OutputInfo, kind) == 4);
static_assert(offsetof(OutputInfo, secondaryName) == 520);
static_assert(offsetof(OutputInfo, primaryName) == 792);

struct VideoFormat {
    std::int32_t width;
    std::int32_t height;               // lines of the frame, also when interlaced
    double frameRate;                  // frames per second
    double progressiveMarkerA;         // both below 0.001: progressive
    double progressiveMarkerB;
    std::int32_t fieldOrder;           // non-zero: field 1 is sent first
    std::int32_t reserved36;
};
static_assert(sizeof(VideoFormat) == 40);
static_assert(offsetof(VideoFormat, width) == 0);
static_assert(offsetof(VideoFormat, height) == 4);
static_assert(offsetof(VideoFormat, frameRate) == 8);
static_assert(offsetof(VideoFormat, progressiveMarkerA) == 16);
static_assert(offsetof(VideoFormat, progressiveMarkerB) == 24);
static_assert(offsetof(VideoFormat, fieldOrder) == 32);

struct AudioFormat {
    std::int32_t reserved0;
    std::int32_t sampleRate;           // sample frames per second
    std::int32_t channels;
    std::int32_t reserved12;
    double frameRate;                  // video frames per second
};
static_assert(sizeof(AudioFormat) == 24);
static_assert(offsetof(AudioFormat, sampleRate) == 4);
static_assert(offsetof(AudioFormat, channels) == 8);
static_assert(offsetof(AudioFormat, frameRate) == 16);

// ---- Interfaces -----------------------------------------------------------

// The object the library creates for CLSID_OutputLibrary.
struct IOutputList : IUnknown {
    virtual HRESULT Reserved3() = 0;                                               // pos 3
    virtual HRESULT Reserved4() = 0;                                               // pos 4
    virtual HRESULT Reserved5() = 0;                                               // pos 5
    virtual HRESULT GetCount(std::int32_t* count) = 0;                             // pos 6
    virtual HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) = 0;  // pos 7
    virtual HRESULT GetInfo(std::int32_t index, OutputInfo* info) = 0;             // pos 8

protected:
    ~IOutputList() = default;
};

// Queried from the list object; may be absent.
struct IOutputEvents : IUnknown {
    // Names the event the output signals once per frame. The caller frees it.
    virtual HRESULT GetFrameEventName(std::int32_t index, BSTR* name) = 0;  // pos 3

protected:
    ~IOutputEvents() = default;
};

// Queried from the object that Open returns.
struct IVideoOutput : IUnknown {
    // Both values hold 2 on entry; the first comes back 9 when 16-bit
    // components are taken.
    virtual HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) = 0;  // pos 3
    // 0: the frame at `position` may be filled now.
    virtual HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved) = 0;            // pos 4
    // Each put call has taken its data when it returns.
    virtual HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                                  std::int32_t format) = 0;                                    // pos 5
    virtual HRESULT PutVideoField(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                                  std::int32_t format, std::int32_t field) = 0;                // pos 6
    virtual HRESULT PutAudio(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t reserved,
                             std::uint32_t channelMask) = 0;                                   // pos 7
    // 1: the frame was not taken.
    virtual HRESULT EndFrame() = 0;                                                            // pos 8
    virtual HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) = 0;          // pos 9
    virtual HRESULT GetVideoFormat(VideoFormat* format) = 0;                                   // pos 10
    virtual HRESULT GetAudioFormat(AudioFormat* format) = 0;                                   // pos 11

protected:
    ~IVideoOutput() = default;
};

// Queried from IVideoOutput.
struct IVbiOutput : IUnknown {
    virtual HRESULT GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines, std::int32_t* field2Lines,
                                 std::int32_t* tenBit) = 0;                                    // pos 3
    virtual HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t format,
                               std::int32_t line, std::int32_t field) = 0;                     // pos 4

protected:
    ~IVbiOutput() = default;
};
