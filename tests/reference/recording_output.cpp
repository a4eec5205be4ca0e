/*
 * Stands between a program and the output library: calls go on to the library's objects, and what
 * was asked and answered is written as text lines. RecordingOutputList wraps the library's list,
 * and that wrapper's Open wraps the opened object in turn, so the program works on recorders
 * throughout. List and outputs share one CallLines, which puts their lines into a single sequence
 * in the order the calls returned. Buffers appear as checksums and the event name without its
 * serial number, so that two runs can be compared as text.
 */
#include "recording_output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "crc32.h"

namespace kestrum::testing {
namespace {

// The attribute lets the compiler check arguments against the format, so strings must be passed
// with c_str(). The temporaries callers build with ResultText(...) live until the whole call
// expression ends, which keeps those pointers valid here.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
    // A line holds at most 255 characters: vsnprintf cuts a longer one and still ends it with a
    // zero.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Success codes in decimal (0, 1), failures as the usual hexadecimal code.
std::string ResultText(HRESULT result) {
    // HRESULT is signed and failures have the top bit set, so the sign decides: 1 is written as
    // "1", E_NOINTERFACE as "0x80004002".
    return result >= 0 ? Format("%d", static_cast<int>(result))
                       : Format("0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(result)));
}

// The checksum of the bytes a put call handed over; "-" when it handed none.
std::string DataCrc(const std::uint8_t* data, std::int32_t sizeBytes) {
    // The size test also keeps a negative size from becoming a huge size_t in the cast below.
    if (!data || sizeBytes <= 0) return "-";
    return Format("%08x", Crc32(data, static_cast<std::size_t>(sizeBytes)));
}

const char* InterfaceName(REFIID iid) {
    if (iid == IID_IUnknown) return "IUnknown";
    if (iid == IID_IOutputList) return "IOutputList";
    if (iid == IID_IOutputEvents) return "IOutputEvents";
    if (iid == IID_IVideoOutput) return "IVideoOutput";
    if (iid == IID_IVbiOutput) return "IVbiOutput";
    return "other";
}

// The library names its frame event after a serial number that counts the
// outputs opened in the process, which differs between a run of one test and
// a run of all; the trailing number of the name is written as "N".
std::string StableEventName(BSTR name) {
    if (!name) return "(null)";
    std::string text;
    // Reads up to the first zero unit. A unit outside ASCII becomes a single '?', so the line
    // stays plain ASCII.
    for (const char16_t* unit = name; *unit; ++unit)
        text += *unit < 0x80 ? static_cast<char>(*unit) : '?';
    // Walks back over the trailing digits; afterwards `digits` is the index of the first of them,
    // or the text's length when there are none.
    std::size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    // Only a number straight after a dot is replaced: "Frame.12" has digits at 6 and a dot at 5
    // and becomes "Frame.N", while "Frame12" and a bare "12" stay as they are.
    if (digits < text.size() && digits > 0 && text[digits - 1] == '.') text.replace(digits, std::string::npos, "N");
    return text;
}

// Counts references the usual way; the object ends with the last one.
class Counted {
protected:
    std::uint32_t AddReference() { return ++references_; }
    std::uint32_t DropReference() { return --references_; }

private:
    // Starts at 1 because the creator holds the first reference: a new object can be handed over
    // without an AddRef.
    std::uint32_t references_ = 1;
};

// The object Open hands to the program: IVideoOutput when the library's
// object offers it, and IVbiOutput likewise.
class RecordingOutput final : public IVideoOutput, public IVbiOutput, Counted {
public:
    // The video side is looked up here so that no call can reach a missing
    // one; the VBI side only when the program asks for it.
    RecordingOutput(ComPtr<IUnknown> opened, std::shared_ptr<CallLines> lines)
        : opened_(std::move(opened)), lines_(std::move(lines)) {
        // When the library's object has no video side, video_ stays empty and QueryInterface
        // refuses IVideoOutput; the video methods below rely on that and don't test video_.
        opened_.As(IID_IVideoOutput, video_);
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        HRESULT result = E_NOINTERFACE;
        // Both bases carry an IUnknown, so one has to be chosen; taking the IVideoOutput side
        // every time keeps the object's identity the same, as COM requires.
        if (iid == IID_IUnknown) {
            *object = static_cast<IVideoOutput*>(this);
        } else if (iid == IID_IVideoOutput) {
            if (video_) *object = static_cast<IVideoOutput*>(this);
        } else if (iid == IID_IVbiOutput) {
            // The VBI methods use vbi_ untested, so the interface is given out only once this has
            // filled it. A failure code from the library is passed on to the program as it is.
            result = opened_.As(IID_IVbiOutput, vbi_);
            if (SUCCEEDED(result) && vbi_) *object = static_cast<IVbiOutput*>(this);
        }
        if (*object) {
            AddRef();
            result = S_OK;
        } else if (SUCCEEDED(result)) {
            // A success without a pointer must not reach the caller as success.
            result = E_NOINTERFACE;
        }
        lines_->Add(Format("QueryInterface iid=%s result=%s", InterfaceName(iid), ResultText(result).c_str()));
        return result;
    }
    std::uint32_t AddRef() override { return AddReference(); }
    std::uint32_t Release() override {
        // The count is kept in a local because no member may be touched after `delete this`. The
        // line is added first, while lines_ still exists and before the library's object is let
        // go.
        const std::uint32_t left = DropReference();
        if (left == 0) {
            lines_->Add("Release last reference");
            delete this;
        }
        return left;
    }

    HRESULT QueryPixelFormat(std::int32_t* format, std::int32_t* alternative) override {
        // Both parameters are read and written by the call, so their incoming values must be saved
        // before it. A null pointer is shown as -1.
        const std::int32_t formatIn = format ? *format : -1;
        const std::int32_t alternativeIn = alternative ? *alternative : -1;
        const HRESULT result = video_->QueryPixelFormat(format, alternative);
        lines_->Add(Format("QueryPixelFormat in=%d,%d result=%s out=%d,%d", formatIn, alternativeIn,
                           ResultText(result).c_str(), format ? *format : -1, alternative ? *alternative : -1));
        return result;
    }
    HRESULT BeginFrame(std::uint64_t position, std::int64_t reserved) override {
        const HRESULT result = video_->BeginFrame(position, reserved);
        lines_->Add(Format("BeginFrame position=%llu reserved=%lld result=%s",
                           static_cast<unsigned long long>(position), static_cast<long long>(reserved),
                           ResultText(result).c_str()));
        return result;
    }
    HRESULT PutVideoFrame(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format) override {
        // Taken before the call, so the checksum describes the bytes as the program handed them
        // over, whatever happens to the buffer during the call.
        const std::string crc = DataCrc(data, sizeBytes);
        const HRESULT result = video_->PutVideoFrame(data, sizeBytes, pitchBytes, format);
        lines_->Add(Format("PutVideoFrame format=%d pitch=%d size=%d result=%s crc=%s", format, pitchBytes, sizeBytes,
                           ResultText(result).c_str(), crc.c_str()));
        return result;
    }
    HRESULT PutVideoField(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t pitchBytes,
                          std::int32_t format, std::int32_t field) override {
        const std::string crc = DataCrc(data, sizeBytes);
        const HRESULT result = video_->PutVideoField(data, sizeBytes, pitchBytes, format, field);
        lines_->Add(Format("PutVideoField field=%d format=%d pitch=%d size=%d result=%s crc=%s", field, format,
                           pitchBytes, sizeBytes, ResultText(result).c_str(), crc.c_str()));
        return result;
    }
    HRESULT PutAudio(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t reserved,
                     std::uint32_t channelMask) override {
        const std::string crc = DataCrc(data, sizeBytes);
        const HRESULT result = video_->PutAudio(data, sizeBytes, reserved, channelMask);
        lines_->Add(Format("PutAudio channelMask=0x%x reserved=%d size=%d result=%s crc=%s", channelMask, reserved,
                           sizeBytes, ResultText(result).c_str(), crc.c_str()));
        return result;
    }
    HRESULT EndFrame() override {
        const HRESULT result = video_->EndFrame();
        lines_->Add("EndFrame result=" + ResultText(result));
        return result;
    }
    HRESULT GetPosition(std::uint64_t* position, std::int64_t* reserved) override {
        const HRESULT result = video_->GetPosition(position, reserved);
        // A null pointer goes to the library unchanged and shows up as 0 in the line.
        lines_->Add(Format("GetPosition result=%s position=%llu reserved=%lld", ResultText(result).c_str(),
                           static_cast<unsigned long long>(position ? *position : 0),
                           static_cast<long long>(reserved ? *reserved : 0)));
        return result;
    }
    HRESULT GetVideoFormat(VideoFormat* format) override {
        const HRESULT result = video_->GetVideoFormat(format);
        const VideoFormat out = format ? *format : VideoFormat{};
        // Ten digits keep close rates apart from rounded ones: 60000/1001 is written as
        // 59.94005994, where plain %g would give 59.9401.
        lines_->Add(Format("GetVideoFormat result=%s width=%d height=%d frameRate=%.10g markers=%g,%g fieldOrder=%d",
                           ResultText(result).c_str(), out.width, out.height, out.frameRate, out.progressiveMarkerA,
                           out.progressiveMarkerB, out.fieldOrder));
        return result;
    }
    HRESULT GetAudioFormat(AudioFormat* format) override {
        const HRESULT result = video_->GetAudioFormat(format);
        const AudioFormat out = format ? *format : AudioFormat{};
        lines_->Add(Format("GetAudioFormat result=%s sampleRate=%d channels=%d frameRate=%.10g",
                           ResultText(result).c_str(), out.sampleRate, out.channels, out.frameRate));
        return result;
    }

    HRESULT GetVbiFormat(std::int32_t* widthPixels, std::int32_t* field1Lines, std::int32_t* field2Lines,
                         std::int32_t* tenBit) override {
        const HRESULT result = vbi_->GetVbiFormat(widthPixels, field1Lines, field2Lines, tenBit);
        const auto value = [](const std::int32_t* out) { return out ? *out : -1; };
        lines_->Add(Format("GetVbiFormat result=%s width=%d fieldLines=%d,%d tenBit=%d", ResultText(result).c_str(),
                           value(widthPixels), value(field1Lines), value(field2Lines), value(tenBit)));
        return result;
    }
    HRESULT PutVbiLine(const std::uint8_t* data, std::int32_t sizeBytes, std::int32_t format, std::int32_t line,
                       std::int32_t field) override {
        const std::string crc = DataCrc(data, sizeBytes);
        const HRESULT result = vbi_->PutVbiLine(data, sizeBytes, format, line, field);
        lines_->Add(Format("PutVbiLine field=%d line=%d format=%d size=%d result=%s crc=%s", field, line, format,
                           sizeBytes, ResultText(result).c_str(), crc.c_str()));
        return result;
    }

private:
    // Private, so that only Release can end the object; one on the stack or deleted from outside
    // doesn't compile.
    ~RecordingOutput() = default;

    ComPtr<IUnknown> opened_;
    ComPtr<IVideoOutput> video_;
    ComPtr<IVbiOutput> vbi_;
    std::shared_ptr<CallLines> lines_;
};

// The list the program sees. Its IOutputEvents side exists only if the library's list has one, and
// is looked up when asked for.
class RecordingList final : public IOutputList, public IOutputEvents, Counted {
public:
    RecordingList(ComPtr<IOutputList> library, std::shared_ptr<CallLines> lines)
        : library_(std::move(library)), lines_(std::move(lines)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        HRESULT result = E_NOINTERFACE;
        if (iid == IID_IUnknown || iid == IID_IOutputList) {
            *object = static_cast<IOutputList*>(this);
        } else if (iid == IID_IOutputEvents) {
            result = library_.As(IID_IOutputEvents, events_);
            if (SUCCEEDED(result) && events_) *object = static_cast<IOutputEvents*>(this);
        }
        if (*object) {
            AddRef();
            result = S_OK;
        } else if (SUCCEEDED(result)) {
            result = E_NOINTERFACE;
        }
        // Only what the program asks during the playout is of interest; the
        // list's own interface is asked for by every ComPtr copy.
        if (iid == IID_IOutputEvents)
            lines_->Add(Format("QueryInterface iid=%s result=%s", InterfaceName(iid), ResultText(result).c_str()));
        return result;
    }
    std::uint32_t AddRef() override { return AddReference(); }
    std::uint32_t Release() override {
        const std::uint32_t left = DropReference();
        // Unlike an output, the list ends without leaving a line.
        if (left == 0) delete this;
        return left;
    }

    // These five calls go straight through and leave no line.
    HRESULT Reserved3() override { return library_->Reserved3(); }
    HRESULT Reserved4() override { return library_->Reserved4(); }
    HRESULT Reserved5() override { return library_->Reserved5(); }
    HRESULT GetCount(std::int32_t* count) override { return library_->GetCount(count); }
    HRESULT GetInfo(std::int32_t index, OutputInfo* info) override { return library_->GetInfo(index, info); }

    HRESULT Open(std::int32_t index, std::int32_t kind, IUnknown** output) override {
        ComPtr<IUnknown> opened;
        // A null `output` is passed on as null, so the recorded result is the library's own answer
        // to it. Otherwise `opened` takes the library's reference and the program never sees the
        // bare object.
        const HRESULT result = library_->Open(index, kind, output ? opened.ReleaseAndGetAddressOf() : nullptr);
        if (output) {
            *output = nullptr;
            // The wrapper's first reference becomes the caller's. Without an object from the
            // library, the caller gets null along with the library's result.
            if (opened) *output = static_cast<IVideoOutput*>(new RecordingOutput(std::move(opened), lines_));
        }
        lines_->Add(Format("Open index=%d kind=%d result=%s", index, kind, ResultText(result).c_str()));
        return result;
    }

    HRESULT GetFrameEventName(std::int32_t index, BSTR* name) override {
        // events_ is filled by QueryInterface, so without a successful request for IOutputEvents
        // the answer is E_NOINTERFACE.
        const HRESULT result = events_ ? events_->GetFrameEventName(index, name) : E_NOINTERFACE;
        lines_->Add(Format("GetFrameEventName index=%d result=%s name=%s", index, ResultText(result).c_str(),
                           name ? StableEventName(*name).c_str() : "(no room)"));
        return result;
    }

private:
    ~RecordingList() = default;

    ComPtr<IOutputList> library_;
    ComPtr<IOutputEvents> events_;
    std::shared_ptr<CallLines> lines_;
};

}  // namespace

// Both arguments must be non-null, as the wrappers use them untested. Attach takes over the
// reference the new object starts with; adding another would leave the count one too high and the
// list would never be deleted.
ComPtr<IOutputList> RecordingOutputList(ComPtr<IOutputList> library, std::shared_ptr<CallLines> lines) {
    ComPtr<IOutputList> list;
    list.Attach(new RecordingList(std::move(library), std::move(lines)));
    return list;
}

}  // namespace kestrum::testing
