// Opening and closing an output, its SDP files and its summary.
#include "outputs/st2110/device/output_core.h"


#include <cstdio>
#include <algorithm>
#include <random>

#include "outputs/common/format/format_math.h"
#include "outputs/common/rtp/sdp.h"
#include "outputs/st2110/device/sdp_files.h"
#include "outputs/st2110/packet/pgroup_pack.h"

namespace kestrum::st2110 {
namespace {

// Dynamic payload types (RFC 3551), one a stream.
constexpr std::uint8_t kVideoPayloadType = 96;
constexpr std::uint8_t kAudioPayloadType = 97;
constexpr std::uint8_t kAncPayloadType = 100;

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string OutputName(std::int32_t listIndex, std::uint64_t serial) {
    return "output" + std::to_string(listIndex) + "-" + std::to_string(serial);
}

std::uint32_t RandomWord() {
    static std::random_device device;
    return device();
}

}  // namespace

OutputCore::OutputCore(outputs::OutputEntry entry, StreamPlan plan, std::int32_t listIndex, std::uint64_t serial,
                       LibrarySettings settings)
    : entry_(std::move(entry)),
      plan_(std::move(plan)),
      settings_(settings),
      name_(OutputName(listIndex, serial)),
      listIndex_(listIndex),
      eventName_(Utf16("kestrum.st2110.frame." + std::to_string(listIndex) + "." + std::to_string(serial))),
      queue_(settings.queueDepth),
      videoRtp_{kVideoPayloadType, RandomWord(), RandomWord()},
      audioRtp_{kAudioPayloadType, RandomWord(), RandomWord()},
      ancRtp_{kAncPayloadType, RandomWord(), RandomWord()} {}

OutputCore::~OutputCore() { Close(); }

std::string OutputCore::OpenStreams() {
    rate_ = FrameRateFromDouble(entry_.video.frameRate);
    if (rate_.numerator == 0) return "a frame rate that is neither whole nor a 1001 rate";
    interlaced_ = !outputs::IsProgressive(entry_.video);
    pictureCount_ = interlaced_ ? 2 : 1;
    depth_ = entry_.offers16Bit ? 10 : 8;
    if (entry_.video.width <= 0 || entry_.video.height <= 0) return "a picture without pixels";
    for (std::int32_t k = 0; k < pictureCount_; ++k) {
        Picture& picture = pictures_[k];
        picture.shape = {static_cast<std::uint32_t>(entry_.video.width),
                         static_cast<std::uint32_t>(outputs::LinesPerPicture(entry_.video)), depth_, k == 1};
        picture.packets = PlanVideoPackets(picture.shape, plan_.udpPayloadBytes);
        if (picture.packets.empty()) return "a picture this sender cannot packetise (odd width?)";
        picture.headers.assign(picture.packets.size() * kVideoHeaderBytes, 0);
        picture.black.resize(RowBytes(picture.shape) * picture.shape.rows);
        FillBlackPgroupRows(picture.shape.rows, picture.shape.width, depth_, picture.black.data());
        picture.outgoing.resize(picture.packets.size());
    }
    // The pacing of the declared sender type, from the ST 2110-21 model.
    const st2110_21::Raster raster{static_cast<std::uint32_t>(entry_.video.width),
                                   static_cast<std::uint32_t>(entry_.video.height), interlaced_, rate_.numerator,
                                   rate_.denominator};
    const auto type = plan_.pacing == Pacing::Narrow ? st2110_21::SenderType::kNarrow : st2110_21::SenderType::kWide;
    if (std::string why = PlanPacing(type, raster, static_cast<std::uint32_t>(pictures_[0].packets.size()), pacing_);
        !why.empty())
        return why;
    hasAudio_ = entry_.audio.channels > 0 && entry_.audio.sampleRate > 0;
    if (hasAudio_) {
        audioShape_ = AudioShapeFor(static_cast<std::uint32_t>(entry_.audio.sampleRate),
                                    static_cast<std::uint32_t>(entry_.audio.channels), plan_.udpPayloadBytes);
        if (audioShape_.samplesPerPacket == 0)
            return "no ST 2110-30 packet for " + std::to_string(entry_.audio.channels) + " channels at " +
                   std::to_string(entry_.audio.sampleRate) + " Hz within " + std::to_string(plan_.udpPayloadBytes) +
                   " bytes";
    }
    hasAnc_ = entry_.hasVbi;

    const NetworkPath* second = plan_.secondary ? &*plan_.secondary : nullptr;
    if (std::string fault = video_.Open(plan_.primary, second, plan_.videoPort, 0, plan_.ttl, plan_.videoDscp);
        !fault.empty())
        return "video: " + fault;
    if (hasAudio_) {
        if (std::string fault = audio_.Open(plan_.primary, second, plan_.audioPort, 2, plan_.ttl, plan_.audioDscp);
            !fault.empty())
            return "audio: " + fault;
    }
    if (hasAnc_) {
        if (std::string fault = anc_.Open(plan_.primary, second, plan_.ancPort, 4, plan_.ttl, plan_.ancDscp);
            !fault.empty())
            return "ancillary data: " + fault;
    }
    return {};
}

std::string OutputCore::WriteSdpFiles() {
    rtp::SdpStream base;
    base.sessionName = "Kestrum " + name_;
    base.sessionId = RandomWord();
    base.sourceAddress = video_.SourceAddress();
    base.destinationAddress = plan_.primary.address;
    base.ttl = plan_.ttl;
    base.tsRefClk = clock_.TsRefClk();
    if (plan_.secondary) base.secondPath = rtp::SdpSecondPath{video_.SecondSourceAddress(), plan_.secondary->address};
    struct File {
        const char* suffix;
        rtp::SdpStream stream;
    };
    std::vector<File> files;
    rtp::SdpStream video = base;
    video.essence = rtp::SdpEssence::Video;
    video.port = plan_.videoPort;
    video.payloadType = videoRtp_.payloadType;
    video.width = static_cast<std::uint32_t>(entry_.video.width);
    video.height = static_cast<std::uint32_t>(entry_.video.height);
    video.rateNumerator = rate_.numerator;
    video.rateDenominator = rate_.denominator;
    video.depth = depth_;
    video.interlaced = interlaced_;
    video.senderType = pacing_.type == st2110_21::SenderType::kNarrow ? "2110TPN" : "2110TPW";
    if (pacing_.troffStated) video.troffUs = TroffMicroseconds(pacing_);
    video.maxUdpBytes = plan_.udpLimitBytes;
    files.push_back({"video", video});
    if (hasAudio_) {
        rtp::SdpStream audio = base;
        audio.essence = rtp::SdpEssence::Audio;
        audio.port = plan_.audioPort;
        audio.payloadType = audioRtp_.payloadType;
        audio.channels = audioShape_.channels;
        audio.sampleRate = audioShape_.sampleRate;
        audio.packetTimeMs = PacketTimeText(audioShape_);
        files.push_back({"audio", audio});
    }
    if (hasAnc_) {
        rtp::SdpStream anc = base;
        anc.essence = rtp::SdpEssence::Ancillary;
        anc.port = plan_.ancPort;
        anc.payloadType = ancRtp_.payloadType;
        anc.didSdid = {{0x41, 0x07}};
        anc.rateNumerator = rate_.numerator;
        anc.rateDenominator = rate_.denominator;
        files.push_back({"anc", anc});
    }
    const std::string folder = plan_.sdpDirectory.empty() ? DefaultSdpFolder() : plan_.sdpDirectory;
    for (const File& file : files) {
        const std::string name = SdpFileName(listIndex_, file.suffix);
        if (std::string fault = WriteSdpFile(folder, name, rtp::SdpText(file.stream)); !fault.empty()) return fault;
        sdpFiles_.push_back(folder + "/" + name);
        sdpStreams_.push_back(file.stream);
    }
    return {};
}

std::string OutputCore::Open() {
    if (std::string fault = OpenStreams(); !fault.empty()) return fault;
    if (std::string fault = clock_.Open(plan_, video_.SourceAddress()); !fault.empty()) return fault;
    if (std::string fault = WriteSdpFiles(); !fault.empty()) return fault;
    event_.Reset(CreateEventW(nullptr, false, false, eventName_.c_str()));
    if (!event_) return "cannot create the frame event";
    // The first frame sent starts a little after now; the position is the
    // frame before it, so the program may fill the first one.
    const std::uint64_t first = FirstFrameAtOrAfter(clock_.NowNs() + 40'000'000, rate_);
    position_ = first - 1;
    if (hasAudio_) {
        audioPacketiser_ = std::make_unique<AudioPacketiser>(audioShape_, audioRtp_,
                                                             MediaClockAtFrame(first, rate_, audioShape_.sampleRate));
    }
    sender_ = std::thread([this, first] { SendLoop(first); });
    started_ = true;
    if (!settings_.quiet)
        std::fprintf(stderr, "kestrum st2110 output '%s': %s\n", name_.c_str(), clock_.Description().c_str());
    return {};
}

void OutputCore::Close() {
    if (released_.exchange(true)) return;
    stopping_ = true;
    if (sender_.joinable()) sender_.join();
    if (started_ && !settings_.quiet) PrintSummary();
}

std::string OutputCore::FirstSendError() const {
    const struct {
        const char* name;
        const UdpStream& stream;
        std::uint16_t port;
    } streams[] = {{"video", video_, plan_.videoPort},
                   {"audio", audio_, plan_.audioPort},
                   {"ancillary data", anc_, plan_.ancPort}};
    for (const auto& s : streams) {
        const std::string first = s.stream.FirstError();
        if (!first.empty())
            return s.name + std::string(" to ") + plan_.primary.address + ":" + std::to_string(s.port) + ": " + first;
    }
    return {};
}

void OutputCore::ReportSendErrors(std::int64_t nowNs) {
    constexpr std::int64_t kReportEveryNs = 1'000'000'000;
    const std::uint64_t errors = video_.SendErrors() + audio_.SendErrors() + anc_.SendErrors();
    if (errors == reportedSendErrors_) return;
    if (reportedSendErrors_ == 0) {
        std::fprintf(stderr, "kestrum st2110 output '%s': send error: %s (%llu packets not sent so far)\n",
                     name_.c_str(), FirstSendError().c_str(), static_cast<unsigned long long>(errors));
    } else if (nowNs - sendErrorReportNs_ >= kReportEveryNs) {
        std::fprintf(stderr, "kestrum st2110 output '%s': %llu send errors so far\n", name_.c_str(),
                     static_cast<unsigned long long>(errors));
    } else {
        return;
    }
    reportedSendErrors_ = errors;
    sendErrorReportNs_ = nowNs;
}

void OutputCore::PrintSummary() const {
    const Statistics s = Stats();
    const std::string errors = s.sendErrors > 0 ? " (first: " + FirstSendError() + ")" : "";
    std::fprintf(stderr,
                 "kestrum st2110 output '%s': %llu frames played, %llu missing (black and silence), %llu before the "
                 "first, %llu committed too late, %llu refused, %llu puts rejected, %llu frame periods skipped, "
                 "%llu started late; %llu of %llu pictures within the %s type by the sender's own measure "
                 "(%llu over CMAX %u, peak %u; %llu late for their reads, by up to %lld us; receiver buffer peak %u "
                 "of VRX_FULL %u); %llu packets sent, %llu send errors%s\n",
                 name_.c_str(), static_cast<unsigned long long>(s.framesPlayed),
                 static_cast<unsigned long long>(s.framesMissing), static_cast<unsigned long long>(s.framesBeforeFirst),
                 static_cast<unsigned long long>(s.lateCommits), static_cast<unsigned long long>(s.refusals),
                 static_cast<unsigned long long>(s.rejectedPuts), static_cast<unsigned long long>(s.framesSkipped),
                 static_cast<unsigned long long>(s.lateStarts), static_cast<unsigned long long>(s.picturesWithinType),
                 static_cast<unsigned long long>(s.picturesWithinType + s.picturesOutsideType), SenderTypeText(),
                 static_cast<unsigned long long>(s.pacingOverruns), pacing_.model.cmax, s.cinstPeak,
                 static_cast<unsigned long long>(s.picturesLate), static_cast<long long>(s.latestPacketNs / 1000),
                 s.receiverLevelPeak, pacing_.model.vrxFull, static_cast<unsigned long long>(s.packetsSent),
                 static_cast<unsigned long long>(s.sendErrors), errors.c_str());
}

}  // namespace kestrum::st2110
