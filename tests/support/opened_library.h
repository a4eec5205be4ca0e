// Opening entry 0 of an output library the way the program does (by class
// id through its registration directory) after handing the library its
// configuration through its control API, and the wipe picture the network
// output suites feed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

namespace kestrum::test {

// `Control` is the library's OpenedOutput handle.
template <class Control>
struct OpenedLibrary {
    HRESULT openResult = E_FAIL;
    ComPtr<IOutputList> list;
    ComPtr<IVideoOutput> video;
    ComPtr<IVbiOutput> vbi;
    Control control;  // empty unless Open returned S_OK
};

// Makes `configuration` the library's configuration (`setConfiguration`,
// its SetConfigurationText) and opens entry 0; `latest` is its LatestOutput.
template <class Control>
OpenedLibrary<Control> OpenEntryZero(void (*setConfiguration)(std::optional<std::string>), Control (*latest)(),
                                     const std::string& configuration) {
    setConfiguration(configuration);
    OpenedLibrary<Control> opened;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         opened.list.ReleaseAndGetVoidAddress()) != S_OK)
        return opened;
    ComPtr<IUnknown> object;
    opened.openResult = opened.list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf());
    if (object) object.As(IID_IVideoOutput, opened.video);
    if (opened.video) opened.video.As(IID_IVbiOutput, opened.vbi);
    if (opened.openResult == S_OK) opened.control = latest();
    return opened;
}

// The wipe at `edge`: black (Y 16) left of it, white (Y 235) from it; an
// 8-bit (format 2, Cb/Cr then Y) or 16-bit (format 9, Y then Cb/Cr, the top
// byte of little-endian words) picture of `lines` lines.
inline std::vector<std::uint8_t> WipePicture(std::int32_t width, std::int32_t lines, std::int32_t edge,
                                             std::int32_t format) {
    const std::size_t bytes = format == kVideoFormat16Bit ? 4 : 2;
    std::vector<std::uint8_t> picture(std::size_t(width) * bytes * std::size_t(lines));
    for (std::int32_t line = 0; line < lines; ++line)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &picture[(std::size_t(line) * std::size_t(width) + std::size_t(x)) * bytes];
            const std::uint8_t y = x < edge ? 0x10 : 0xEB;
            if (bytes == 2) {
                p[0] = 0x80, p[1] = y;
            } else {
                p[0] = 0, p[1] = y, p[2] = 0, p[3] = 0x80;
            }
        }
    return picture;
}

}  // namespace kestrum::test
