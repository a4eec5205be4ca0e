// One output of a library under test, opened by class id as the program
// opens it, and the frame calls the cases share: filling a frame with
// pictures of the right size, waiting for the position to move.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output_libraries.h"
#include "platform/com/com_ptr.h"
#include "platform/kernel/event.h"
#include "playout/output_library.h"
#include "support/temp_directory.h"

namespace kestrum::conformance {

// Selects the library's registration folder and configuration for list
// objects created from now on; `entry` is one entry (a preset and its items).
class LibrarySelection {
public:
    LibrarySelection(const OutputLibrary& library, const std::string& entry);
    ~LibrarySelection();
    LibrarySelection(const LibrarySelection&) = delete;
    LibrarySelection& operator=(const LibrarySelection&) = delete;

    // A new list object of the library; null when creation failed.
    ComPtr<IOutputList> CreateList() const;

private:
    const OutputLibrary& library_;
    TempDirectory scratch_;
};

struct OpenedOutput {
    HRESULT openResult = E_FAIL;
    ComPtr<IVideoOutput> video;
    ComPtr<IVbiOutput> vbi;  // null when the entry has no VBI
    VideoFormat format{};
    AudioFormat audio{};
    std::int32_t pixelFormat = kVideoFormat8Bit422;

    bool Progressive() const;
    std::int32_t PictureLines() const;  // of a frame, or of one field
    std::int32_t PitchBytes() const;
    std::int32_t PictureBytes() const;
    std::uint64_t Position() const;  // 0 when the output does not say
};

// Opens entry 0 of `list` and reads its formats.
OpenedOutput OpenFirst(IOutputList* list);

// The output's frame event, or an empty handle when it names none.
UniqueHandle OpenFrameEvent(IOutputList* list);

// Puts a whole picture (two fields when interlaced) of mid grey from
// `picture`, which must hold PictureBytes(); S_OK when every put was taken.
HRESULT PutPictures(const OpenedOutput& output, const std::vector<std::uint8_t>& picture);

// BeginFrame, the pictures and EndFrame for `position`: the BeginFrame answer
// when it refused, else the EndFrame answer.
HRESULT SendFrame(const OpenedOutput& output, std::uint64_t position, const std::vector<std::uint8_t>& picture);

// Waits until the output's position is at least `position`, resting on
// `event` (or 2 ms sleeps without one); false after `limitMs`.
bool WaitForPosition(const OpenedOutput& output, HANDLE event, std::uint64_t position, int limitMs);

}  // namespace kestrum::conformance
