#include "output_session.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "support/portable.h"

namespace kestrum::conformance {
namespace {

std::string Expand(std::string text, const std::string& directory) {
    const std::string token = "{dir}";
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + directory.size()))
        text.replace(at, token.size(), directory);
    return text;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\n"; }

}  // namespace

LibrarySelection::LibrarySelection(const OutputLibrary& library, const std::string& entry) : library_(library) {
    // Tails for libraries that take pipeline tails from files.
    WriteText(scratch_.Path() + "/video.tail", "fakesink");
    WriteText(scratch_.Path() + "/audio.tail", "fakesink");
    test::SetVariable(library_.configVariable.c_str(),
                      library_.options + entry + Expand(library_.entryItems, scratch_.Path()));
    CoSetRegistryDirectory(library_.registryDirectory.c_str());
}

LibrarySelection::~LibrarySelection() {
    CoSetRegistryDirectory(nullptr);
    test::UnsetVariable(library_.configVariable.c_str());
}

ComPtr<IOutputList> LibrarySelection::CreateList() const {
    ComPtr<IOutputList> list;
    if (CoCreateInstance(CLSID_OutputLibrary, nullptr, kOutputLibraryContext, IID_IOutputList,
                         list.ReleaseAndGetVoidAddress()) != S_OK)
        return {};
    return list;
}

bool OpenedOutput::Progressive() const {
    return format.progressiveMarkerA < 0.001 && format.progressiveMarkerB < 0.001;
}

std::int32_t OpenedOutput::PictureLines() const { return Progressive() ? format.height : format.height / 2; }

std::int32_t OpenedOutput::PitchBytes() const {
    return format.width * (pixelFormat == kVideoFormat16Bit ? 4 : 2);
}

std::int32_t OpenedOutput::PictureBytes() const { return PitchBytes() * PictureLines(); }

std::uint64_t OpenedOutput::Position() const {
    std::uint64_t position = 0;
    std::int64_t reserved = 0;
    if (!video || video->GetPosition(&position, &reserved) != S_OK) return 0;
    return position;
}

OpenedOutput OpenFirst(IOutputList* list) {
    OpenedOutput opened;
    if (!list) return opened;
    ComPtr<IUnknown> object;
    opened.openResult = list->Open(0, kOutputKindVideoRenderer, object.ReleaseAndGetAddressOf());
    if (opened.openResult != S_OK || !object) return opened;
    object.As(IID_IVideoOutput, opened.video);
    if (!opened.video) return opened;
    opened.video.As(IID_IVbiOutput, opened.vbi);
    opened.video->GetVideoFormat(&opened.format);
    opened.video->GetAudioFormat(&opened.audio);
    std::int32_t alternative = kVideoFormat8Bit422;
    opened.pixelFormat = kVideoFormat8Bit422;
    if (opened.video->QueryPixelFormat(&opened.pixelFormat, &alternative) != S_OK)
        opened.pixelFormat = kVideoFormat8Bit422;
    return opened;
}

UniqueHandle OpenFrameEvent(IOutputList* list) {
    ComPtr<IOutputEvents> events;
    if (!list || list->QueryInterface(IID_IOutputEvents, events.ReleaseAndGetVoidAddress()) != S_OK) return {};
    BSTR name = nullptr;
    if (events->GetFrameEventName(0, &name) != S_OK || !name) return {};
    UniqueHandle event(OpenEventW(SYNCHRONIZE, false, name));
    SysFreeString(name);
    return event;
}

HRESULT PutPictures(const OpenedOutput& output, const std::vector<std::uint8_t>& picture) {
    const std::int32_t size = output.PictureBytes();
    if (picture.size() < static_cast<std::size_t>(size)) return E_INVALIDARG;
    if (output.Progressive())
        return output.video->PutVideoFrame(picture.data(), size, output.PitchBytes(), output.pixelFormat);
    for (std::int32_t field = 0; field < 2; ++field)
        if (const HRESULT put =
                output.video->PutVideoField(picture.data(), size, output.PitchBytes(), output.pixelFormat, field);
            put != S_OK)
            return put;
    return S_OK;
}

HRESULT SendFrame(const OpenedOutput& output, std::uint64_t position, const std::vector<std::uint8_t>& picture) {
    if (const HRESULT begin = output.video->BeginFrame(position, 0); begin != S_OK) return begin;
    PutPictures(output, picture);
    return output.video->EndFrame();
}

bool WaitForPosition(const OpenedOutput& output, HANDLE event, std::uint64_t position, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (output.Position() < position) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (event)
            WaitForSingleObject(event, 20);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace kestrum::conformance
