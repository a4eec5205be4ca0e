#include "analyze/input/capture_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "analyze/input/file_signal.h"
#include "analyze/input/input_file.h"
#include "playout/output_library.h"

namespace kestrum::analyze {
namespace {


struct Y4mHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rateNumerator = 25;
    std::uint32_t rateDenominator = 1;
    char interlace = 'p';
    bool sixteenBit = false;
};

int ReadY4mHeader(std::istream& in, Y4mHeader& h, std::string& why) {
    std::string line;
    if (!std::getline(in, line) || line.rfind("YUV4MPEG2 ", 0) != 0) {
        why = "not a YUV4MPEG2 file";
        return 1;
    }
    std::istringstream tokens(line.substr(10));
    std::string token;
    std::string colour = "420jpeg";
    while (tokens >> token) {
        const char key = token[0];
        const std::string value = token.substr(1);
        if (key == 'W') h.width = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        if (key == 'H') h.height = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        if (key == 'I' && !value.empty()) h.interlace = value[0];
        if (key == 'C') colour = value;
        if (key == 'F') {
            const std::size_t colon = value.find(':');
            h.rateNumerator = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
            h.rateDenominator = colon == std::string::npos
                                    ? 1
                                    : static_cast<std::uint32_t>(std::strtoul(value.c_str() + colon + 1, nullptr, 10));
        }
    }
    h.sixteenBit = colour == "422p16";
    if (colour != "422" && !h.sixteenBit) {
        why = "the pictures are not 4:2:2 (C" + colour + ")";
        return 1;
    }
    if (h.width == 0 || h.height == 0 || h.width > 7680 || h.height > 4320 || h.width % 2 != 0) {
        why = "the picture size is missing or not one a format has";
        return 1;
    }
    // Woven fields: each field has half the lines.
    if (h.interlace != 'p' && h.height % 2 != 0) {
        why = "an interlaced picture of " + std::to_string(h.height) + " lines does not hold two whole fields";
        return 1;
    }
    if (h.rateNumerator == 0 || h.rateDenominator == 0 || h.rateNumerator > 1000000 || h.rateDenominator > 1000000) {
        why = "the frame rate is missing or not one a format has";
        return 1;
    }
    return 0;
}

// One picture (lines first, first + step, ...) of a planar frame: whether
// its lines are equal, and its first line packed as the wipe reader takes it.
bool PictureLine(const std::vector<std::uint8_t>& frame, const Y4mHeader& h, std::uint32_t first, std::uint32_t step,
                 std::vector<std::uint8_t>& packed, std::int32_t& format) {
    const std::size_t sample = h.sixteenBit ? 2 : 1;
    const std::size_t yRow = h.width * sample;
    const std::size_t cRow = h.width / 2 * sample;
    const std::uint8_t* y = frame.data();
    const std::uint8_t* cb = y + yRow * h.height;
    const std::uint8_t* cr = cb + cRow * h.height;
    bool equal = true;
    for (std::uint32_t line = first + step; line < h.height && equal; line += step)
        equal = std::memcmp(y + line * yRow, y + first * yRow, yRow) == 0 &&
                std::memcmp(cb + line * cRow, cb + first * cRow, cRow) == 0 &&
                std::memcmp(cr + line * cRow, cr + first * cRow, cRow) == 0;
    const std::uint8_t* yLine = y + first * yRow;
    const std::uint8_t* cbLine = cb + first * cRow;
    const std::uint8_t* crLine = cr + first * cRow;
    packed.resize(h.width * 2 * sample);
    format = h.sixteenBit ? kVideoFormat16Bit : kVideoFormat8Bit422;
    for (std::uint32_t x = 0; x < h.width; ++x) {
        const std::uint8_t* c = (x % 2 == 0 ? cbLine : crLine) + x / 2 * sample;
        const std::uint8_t* l = yLine + x * sample;
        std::uint8_t* to = packed.data() + x * 2 * sample;
        if (h.sixteenBit) {  // Y word, then the colour difference word
            std::memcpy(to, l, 2);
            std::memcpy(to + 2, c, 2);
        } else {  // colour difference byte, then Y
            to[0] = *c;
            to[1] = *l;
        }
    }
    return equal;
}

int AnalyzeY4m(std::ifstream& in, const std::string& path, StreamResult& result,
               std::unique_ptr<FilePictureJudge>& judge, std::string& why, const std::atomic<bool>& stop) {
    Y4mHeader h;
    if (ReadY4mHeader(in, h, why) != 0) {
        why = path + ": " + why;
        return 1;
    }
    StreamDescription& d = result.description;
    d.essence = Essence::kVideo;
    d.name = path;
    d.width = h.width;
    d.height = h.height;
    d.depth = h.sixteenBit ? 16 : 8;
    d.interlaced = h.interlace != 'p';
    d.rateNumerator = h.rateNumerator;
    d.rateDenominator = h.rateDenominator;
    judge = std::make_unique<FilePictureJudge>(result);
    const std::size_t frameBytes = std::size_t{h.width} * h.height * 2 * (h.sixteenBit ? 2 : 1);
    // A frame's buffer only when the file holds one: a header alone cannot
    // make the reader allocate what it names.
    const std::streamoff here = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff rest = in.tellg() - here;
    in.seekg(here);
    std::vector<std::uint8_t> frame(rest >= static_cast<std::streamoff>(frameBytes) ? frameBytes : 0);
    std::vector<std::uint8_t> packed;
    std::string mark;
    while (!stop.load() && std::getline(in, mark)) {
        if (mark.rfind("FRAME", 0) != 0) {
            result.AddFault(FaultKind::kBadPayload, judge->NextPictureNs(), "the file goes on with something not a frame");
            break;
        }
        if (frame.empty() || !in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frameBytes))) {
            result.AddFault(FaultKind::kPictureIncomplete, judge->NextPictureNs(), "the last frame is cut short");
            break;
        }
        ++result.packets;
        const int fields = d.interlaced ? 2 : 1;
        for (int f = 0; f < fields; ++f) {
            const std::uint32_t first = fields == 1 ? 0 : static_cast<std::uint32_t>(h.interlace == 'b' ? 1 - f : f);
            std::int32_t format = 0;
            const bool equal = PictureLine(frame, h, first, static_cast<std::uint32_t>(fields), packed, format);
            judge->Picture(packed.data(), static_cast<std::int64_t>(packed.size()), format, equal);
        }
    }
    if (result.packets == 0 && !stop.load()) {
        why = path + ": holds no whole frame, only its header (as a full disk leaves it)";
        return 1;
    }
    return 0;
}

std::uint32_t Le(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

int AnalyzeWav(const std::string& path, StreamResult& result, FilePictureJudge* pictures, std::string& why,
               const std::atomic<bool>& stop) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        why = path + ": not a WAVE file";
        return 1;
    }
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;
    for (;;) {
        std::uint8_t chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) {
            why = path + ": no data chunk";
            return 1;
        }
        const std::uint32_t size = Le(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size < 4096) {
            std::vector<std::uint8_t> fmt(size);
            in.read(reinterpret_cast<char*>(fmt.data()), size);
            channels = Le(fmt.data() + 2, 2);
            rate = Le(fmt.data() + 4, 4);
            bits = Le(fmt.data() + 14, 2);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            break;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    if (bits != 16 || channels == 0 || channels > 64 || rate == 0 || rate > 1000000) {
        why = path + ": not 16-bit PCM of 1 to 64 channels";
        return 1;
    }
    StreamDescription& d = result.description;
    d.essence = Essence::kAudio;
    d.name = path;
    d.channels = channels;
    d.sampleBits = 16;
    d.clockRate = rate;
    FileSoundJudge judge(result, pictures);
    constexpr std::uint32_t kSliceFrames = 4800;
    std::vector<std::uint8_t> slice(std::size_t{kSliceFrames} * channels * 2);
    bool any = false;
    while (!stop.load()) {
        in.read(reinterpret_cast<char*>(slice.data()), static_cast<std::streamsize>(slice.size()));
        const auto frames = static_cast<std::uint32_t>(static_cast<std::size_t>(in.gcount()) / (channels * 2));
        if (frames == 0) break;
        judge.Slice(slice.data(), frames);
        any = true;
    }
    if (!any && !stop.load()) {
        why = path + ": holds no sample, only its header (as a full disk leaves it)";
        return 1;
    }
    judge.Finish();
    return 0;
}

int AnalyzeAncLog(const std::string& path, std::uint32_t picturesPerFrame, std::int64_t frameNs, StreamResult& result) {
    std::ifstream in(path);
    StreamDescription& d = result.description;
    d.essence = Essence::kAncillary;
    d.name = path;
    std::string line;
    bool have = false;
    std::uint64_t lastPosition = 0;
    unsigned lastNumber = 0;
    // One keep-alive every 1000 pictures: 1000 frames, or 500 when interlaced.
    const std::uint64_t interval = 1000 / picturesPerFrame;
    std::int64_t firstPosition = -1;
    while (std::getline(in, line)) {
        unsigned long long position = 0;
        if (std::sscanf(line.c_str(), "position %llu", &position) != 1) continue;
        ++result.packets;
        if (firstPosition < 0) firstPosition = static_cast<std::int64_t>(position);
        const std::int64_t timeNs = (static_cast<std::int64_t>(position) - firstPosition) * frameNs;
        if (line.find("missing at the output") != std::string::npos) {
            result.AddFault(FaultKind::kPictureSkipped, static_cast<std::int64_t>(position),
                            "frame " + std::to_string(position) + " missing at the output");
            continue;
        }
        const std::size_t at = line.find(" message ");
        if (at == std::string::npos) continue;
        const unsigned number = static_cast<unsigned>(std::strtoul(line.c_str() + at + 9, nullptr, 10));
        ++result.keepAlives;
        if (line.find("checks ok") == std::string::npos)
            result.AddFault(FaultKind::kKeepAliveInvalid, timeNs, line);
        if (have) {
            const std::uint64_t passed = position - lastPosition;
            const std::uint64_t intervals = (passed + interval / 2) / interval;
            if (intervals >= 2)
                result.AddFault(FaultKind::kKeepAliveMissing, static_cast<std::int64_t>(position),
                                std::to_string(intervals - 1) + " keep-alive(s) missing before frame " +
                                    std::to_string(position));
            if (number != ((lastNumber + (intervals ? intervals : 1)) & 0xFF))
                result.AddFault(FaultKind::kKeepAliveNumber, static_cast<std::int64_t>(position),
                                "message " + std::to_string(number) + " at frame " + std::to_string(position));
        }
        have = true;
        lastPosition = position;
        lastNumber = number;
    }
    return 0;
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

int AnalyzeCaptureFiles(const std::string& basePath, std::vector<StreamResult>& out, std::string& why,
                        const std::atomic<bool>& stop) {
    out.clear();
    const bool haveVideo = Exists(basePath + ".y4m");
    const bool haveAudio = Exists(basePath + ".wav");
    const bool haveAnc = Exists(basePath + ".anc.txt");
    // Each file there must be a regular one with something in it; only an
    // empty keep-alive log may lie beside pictures or sound (a capture
    // shorter than the cadence leaves it so), alone it is no capture.
    if ((haveVideo && CheckInputFile(basePath + ".y4m", why) != 0) ||
        (haveAudio && CheckInputFile(basePath + ".wav", why) != 0))
        return 1;
    if (haveAnc) {
        const std::string path = basePath + ".anc.txt";
        std::error_code error;
        const bool emptyBeside = (haveVideo || haveAudio) && std::filesystem::is_regular_file(path, error) &&
                                 std::filesystem::file_size(path, error) == 0 && !error;
        if (!emptyBeside && CheckInputFile(path, why) != 0) return 1;
    }
    std::uint32_t picturesPerFrame = 1;
    std::int64_t frameNs = 40000000;  // 25 frames a second unless the pictures say otherwise
    StreamResult video;
    std::unique_ptr<FilePictureJudge> pictures;  // judges the sound's alignment too
    if (haveVideo) {
        std::ifstream in(basePath + ".y4m", std::ios::binary);
        if (AnalyzeY4m(in, basePath + ".y4m", video, pictures, why, stop) != 0) return 1;
        if (video.description.interlaced) picturesPerFrame = 2;
        if (video.description.rateNumerator > 0)
            frameNs = std::int64_t{1000000000} * video.description.rateDenominator / video.description.rateNumerator;
    }
    StreamResult audio;
    if (haveAudio && AnalyzeWav(basePath + ".wav", audio, pictures.get(), why, stop) != 0) return 1;
    if (pictures) out.push_back(std::move(video));
    if (haveAudio) out.push_back(std::move(audio));
    if (haveAnc) {
        StreamResult anc;
        AnalyzeAncLog(basePath + ".anc.txt", picturesPerFrame, frameNs, anc);
        out.push_back(std::move(anc));
    }
    if (out.empty()) {
        why = basePath + ": none of .y4m, .wav, .anc.txt found";
        return 1;
    }
    return 0;
}

}  // namespace kestrum::analyze
