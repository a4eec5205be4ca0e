/*
 * Builds a synthetic network capture, with one chosen fault at most, and the SDP files that
 * describe it. MakeCapture walks the pictures and makes one RTP packet a row from RtpHeader and
 * WipeRow, adds the ancillary packets and then the audio, wraps each in UdpFrame and notes its UTC
 * time; the list is sorted by time and handed to WritePcap. The wipe's edge, the keep-alives and
 * the tone's phase follow the same count from the first signal picture, so they agree unless a
 * fault parts them.
 */
#include "capture_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "outputs/common/rtp/anc_rtp.h"
#include "outputs/common/st2110_21/st2110_21_model.h"
#include "signal/anc_packet.h"
#include "signal/scte104.h"

namespace kestrum::analyze_test {
namespace {

constexpr std::uint32_t kVideoAddress = 0xEF010101;  // 239.1.1.1
constexpr std::uint32_t kAudioAddress = 0xEF010102;
constexpr std::uint32_t kAncAddress = 0xEF010103;
constexpr std::uint32_t kSecondVideoAddress = 0xEF020101;  // 239.2.1.1
constexpr std::int64_t kSecondPathLaterNs = 2000;
constexpr std::uint16_t kPort = 5004;
// An epoch-aligned start some time in 2026 on the TAI timescale: a whole
// number of seconds, so picture 0 of the capture starts on the cadence.
constexpr std::int64_t kStartTaiS = 1797000000;
// TAI runs 37 s ahead of UTC. RTP timestamps are counted on TAI and the capture's record times on
// UTC, so the record times have this taken off and the timestamps do not.
constexpr std::int64_t kTaiOffsetNs = 37000000000;
constexpr std::int64_t kGeneratorLeadNs = 40000000;  // the keep-alive made two 50 Hz frames ahead

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

}  // namespace

// Version 2 with no padding, extension or CSRC list, so 12 bytes. The marker is the top bit of the
// second byte, which leaves seven bits for pt. Video and audio get the same SSRC here and differ
// in destination and payload type.
std::vector<std::uint8_t> RtpHeader(std::uint8_t pt, bool marker, std::uint16_t sequence, std::uint32_t timestamp) {
    std::vector<std::uint8_t> out{0x80, static_cast<std::uint8_t>(pt | (marker ? 0x80 : 0))};
    Put16(out, sequence);
    Put32(out, timestamp);
    Put32(out, 0x4B455354);
    return out;
}

// One line of the wipe: black left of the edge, white from it on. An edge of 0 is all white, an
// edge of width all black. Edge 3 makes pixels 0 to 2 black and pixel 3 white, within one pair.
// Pixels go out in pairs that share Cb and Cr, so width must be even.
std::vector<std::uint8_t> WipeRow(std::uint32_t width, std::uint32_t depth, std::uint32_t edge) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < width; x += 2) {
        const std::uint32_t y0 = x < edge ? 64 : 940;
        const std::uint32_t y1 = x + 1 < edge ? 64 : 940;
        if (depth == 8) {
            row.insert(row.end(), {0x80, static_cast<std::uint8_t>(y0 >> 2), 0x80, static_cast<std::uint8_t>(y1 >> 2)});
        } else {
            // Four 10-bit samples, Cb Y0 Cr Y1, make 40 bits, hence the 64-bit type, and go out as
            // five bytes from the top. Two black pixels give 80 04 08 00 40 in hex.
            const std::uint64_t bits = std::uint64_t{512} << 30 | std::uint64_t{y0} << 20 | std::uint64_t{512} << 10 | y1;
            for (int shift = 32; shift >= 0; shift -= 8) row.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    return row;
}

namespace {

std::string AddressText(std::uint32_t a) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, a >> 16 & 255, a >> 8 & 255, a & 255);
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One period is 120 samples, 400 Hz at 48 kHz. The double remainder keeps a negative index in
// range, which kAudioLate needs as it starts before zero: -30 becomes 90, three quarters of the
// period and the lowest value.
std::int16_t ToneSample(std::int64_t index) {
    const double pi = 3.141592653589793;
    return static_cast<std::int16_t>(32767.0 * std::sin(2.0 * pi * static_cast<double>((index % 120 + 120) % 120) / 120));
}

}  // namespace

// The headers take 42 bytes in all. The two length fields each count from their own header: 1000
// bytes of payload give 1028 in IPv4 and 1008 in UDP. Both have 16 bits, so the payload must not
// exceed 65507 bytes. A UDP checksum of 0 means that none was computed.
std::vector<std::uint8_t> UdpFrame(std::uint32_t destination, std::uint16_t port, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f{0x01, 0x00, 0x5E, 0x01, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00};
    const auto total = static_cast<std::uint32_t>(20 + 8 + payload.size());
    f.insert(f.end(), {0x45, 0x00});
    Put16(f, total);
    f.insert(f.end(), {0x00, 0x00, 0x40, 0x00, 0x20, 0x11, 0x00, 0x00, 192, 168, 1, 2});
    Put32(f, destination);
    Put16(f, 40000);
    Put16(f, port);
    Put16(f, static_cast<std::uint32_t>(8 + payload.size()));
    Put16(f, 0);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// Writes the frames in the order given, without sorting. Both lengths of a record are equal, as
// nothing is cut here. An empty list leaves the 24-byte file header alone. utcNs must not be
// negative, as its seconds are stored unsigned.
void WritePcap(const std::string& path, const std::vector<TimedFrame>& frames, std::uint32_t linkType) {
    std::ofstream out(path, std::ios::binary);
    auto le32 = [&out](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        out.write(b, 4);
    };
    le32(0xA1B23C4D);  // nanosecond times
    le32(0x00040002);  // version 2.4
    le32(0);
    le32(0);
    le32(65535);
    le32(linkType);
    for (const TimedFrame& frame : frames) {
        le32(static_cast<std::uint32_t>(frame.utcNs / 1000000000));
        le32(static_cast<std::uint32_t>(frame.utcNs % 1000000000));
        le32(static_cast<std::uint32_t>(frame.bytes.size()));
        le32(static_cast<std::uint32_t>(frame.bytes.size()));
        out.write(reinterpret_cast<const char*>(frame.bytes.data()), static_cast<std::streamsize>(frame.bytes.size()));
    }
}

CaptureFiles MakeCapture(const CaptureShape& shape, const std::string& folder, const std::string& stem) {
    std::vector<TimedFrame> frames;
    const double frameS = static_cast<double>(shape.rateDenominator) / shape.rateNumerator;
    const std::int64_t startTaiMs = shape.startTaiMs != 0 ? shape.startTaiMs : kStartTaiS * 1000;
    const std::int64_t startTaiNs = startTaiMs * 1000000;
    // Pictures are numbered from the TAI epoch. The product comes before the division, which cuts
    // to a whole number: at 50/1, 1797000000000 ms is picture 89850000000.
    const std::int64_t firstPicture = startTaiMs * shape.rateNumerator / (std::int64_t{shape.rateDenominator} * 1000);
    // Packets one TRS apart from TRO, as the shared model has them for the
    // raster; a tiny raster, which has none, at 1080-line proportions.
    st2110_21::ModelNumbers numbers;
    const bool modelled = st2110_21::ModelFor(st2110_21::SenderType::kNarrow,
                                              {shape.width, shape.height, false, shape.rateNumerator, shape.rateDenominator},
                                              shape.height, numbers)
                              .empty();
    // Without a model the rows spread over 1080/1125 of the frame. For 16 rows at 50 Hz that is
    // 0.02 x 0.96 / 16 = 1.2 ms a row; TRO is 0.76 ms, so the last row leaves at 18.76 ms, within
    // the picture's 20.
    const double trsS = modelled ? static_cast<double>(numbers.trsS.numerator) / static_cast<double>(numbers.trsS.denominator)
                                 : frameS * (1080.0 / 1125.0) / shape.height;
    const double troS = modelled ? static_cast<double>(numbers.troDefaultS.numerator) /
                                       static_cast<double>(numbers.troDefaultS.denominator)
                                 : 43.0 / 1125.0 * frameS;
    // Turns seconds since the start into a UTC record time. Only the short offset goes through a
    // double; the start, about 1.8e18 ns, needs more digits than a double holds and stays an
    // integer.
    const auto at = [&](double sinceStartS) {
        return startTaiNs + static_cast<std::int64_t>(std::llround(sinceStartS * 1e9)) + shape.pathDelayNs - kTaiOffsetNs;
    };
    const Injected fault = shape.fault;
    const std::uint32_t signalEnd = shape.pictures - shape.blackAfter;  // the pictures of the playout's frames

    std::uint16_t videoSequence = 0;
    std::uint16_t ancSequence = 0;
    for (std::uint32_t p = 0; p < shape.pictures; ++p) {
        // A sender that skipped a picture's time: the timestamps and the
        // wipe both move on by one there.
        const std::uint32_t skipped = fault == Injected::kCadenceBreak && p >= shape.faultPicture ? 1 : 0;
        const std::int64_t picture = firstPicture + p + skipped;
        const double pictureS = (p + skipped) * frameS;
        // Timestamp of picture k: k x 90000 x den / num ticks, whole.
        std::uint32_t timestamp = static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(picture) * 90000 * shape.rateDenominator / shape.rateNumerator);
        const bool here = p == shape.faultPicture;
        if (here && fault == Injected::kTimestampOffEpoch) timestamp += 7;
        const bool missing = fault == Injected::kMissingAtOutput && p >= shape.faultPicture && p < shape.faultPicture + 3;
        const bool signal = p >= shape.blackBefore && p < signalEnd && !missing;
        // In the black before the signal this unsigned difference wraps, so it has a meaning only
        // from blackBefore on. A fault that repeats the picture before it needs a faultPicture
        // later than blackBefore.
        const std::uint32_t counter = p - shape.blackBefore + skipped;  // the playout's frame counter
        std::uint32_t edge = signal ? counter % shape.width : shape.width;
        if (here && fault == Injected::kRepeatedFrame) edge = (counter - 1) % shape.width;
        // The edge of three pictures back. The width is added first so that the subtraction cannot
        // go below zero: counter 1 with width 64 gives 62.
        if (here && fault == Injected::kPictureOutOfOrder) edge = (counter + shape.width - 3) % shape.width;
        std::vector<std::uint8_t> row = WipeRow(shape.width, shape.depth, edge);
        if (here && fault == Injected::kWrongLevels) std::fill(row.begin(), row.end(), std::uint8_t{0x60});
        const std::uint8_t pt = here && fault == Injected::kWrongPayloadType ? 98 : 96;
        for (std::uint32_t r = 0; r < shape.height; ++r) {
            // The number is taken before the row may be left out, so a lost packet leaves a hole
            // in the sequence and not a seamless run.
            const std::uint16_t sequence = videoSequence++;
            if (here && fault == Injected::kLostPacket && r == 5) continue;
            const bool fifth = here && r == 5;
            std::vector<std::uint8_t> packet =
                RtpHeader(pt, r + 1 == shape.height && fault != Injected::kNoMarkers, sequence, timestamp);
            if (fifth && fault == Injected::kPacketTooLarge) {
                // A header extension of 1400 bytes: the analyser steps over it.
                packet[0] |= 0x10;
                // The extension must follow the 12-byte header at once, before the payload header
                // is appended. Its length field counts 32-bit words: 350 x 4 = 1400 bytes.
                Put16(packet, 0xBEDE);
                Put16(packet, 350);
                packet.insert(packet.end(), 1400, 0);
            }
            std::size_t rowBytes = row.size();
            if (fifth && fault == Injected::kPictureIncomplete) rowBytes /= 2;
            // Two faults differ here: kPictureIncomplete sends half a row and says so, while
            // kBadPayload sends the whole row but claims 100 bytes more than the packet has.
            const std::size_t claimed = fifth && fault == Injected::kBadPayload ? rowBytes + 100 : rowBytes;
            Put16(packet, 0);                                     // extended sequence number
            Put16(packet, static_cast<std::uint32_t>(claimed));   // length
            Put16(packet, r);                                     // F = 0, row
            Put16(packet, 0);                                     // C = 0, offset
            packet.insert(packet.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(rowBytes));
            double sendS = pictureS + troS + r * trsS - static_cast<double>(shape.leadNs) * 1e-9;
            if ((here && fault == Injected::kBurstAboveCmax) || fault == Injected::kEveryPictureBursts)
                sendS = pictureS + troS;
            if (here && fault == Injected::kLatePicture) sendS += 0.0005;  // before the next picture still
            if (here && fault == Injected::kLateWithinPicture && r >= 8) sendS += trsS;
            if (fifth && fault == Injected::kReorderedPacket) sendS += 1.5 * trsS;  // after the sixth
            const std::vector<std::uint8_t> frame = UdpFrame(kVideoAddress, kPort, packet);
            frames.push_back({at(sendS), frame});
            if (fifth && fault == Injected::kDuplicatePacket) frames.push_back({at(sendS) + 1000, frame});
            // The second path gets the same RTP packet, sequence number included. kLostPacket
            // never comes this far and so is missing on both paths; kLostOnSecondPath drops row 5
            // here alone.
            if (shape.secondPath && !(here && fault == Injected::kLostOnSecondPath && r == 5))
                frames.push_back({at(sendS) + kSecondPathLaterNs, UdpFrame(kSecondVideoAddress, kPort, packet)});
        }
        // A keep-alive is due every 1000 counts. With counterOffset 990 and no black before,
        // picture 10 has cadence 1000 and carries message 1.
        const std::uint32_t cadence = counter + shape.counterOffset;
        const bool keepAlive = shape.keepAlives && signal && cadence % 1000 == 0 &&
                               !(fault == Injected::kMissingKeepAlive && cadence == 1000);
        // Pictures without a keep-alive, the withheld one among them, get a packet holding no
        // ancillary data. It draws on the same ancSequence, so the stream's numbers run on without
        // a hole.
        if (!keepAlive && shape.keepAlives && shape.emptyAncPackets) {
            kestrum::rtp::RtpHeaderFields header;
            header.sequenceNumber = ancSequence++;
            header.timestamp = timestamp;
            header.payloadType = 100;
            header.marker = true;
            const std::vector<std::uint8_t> packet =
                kestrum::rtp::BuildAncRtpPacket(header, 0, kestrum::rtp::AncFieldBits::Progressive, {});
            frames.push_back({at(pictureS + troS), UdpFrame(kAncAddress, kPort, packet)});
        }
        if (keepAlive) {
            signal::Scte104AliveRequest request;
            // Made the generator's lead (its feed delay) before the
            // picture's time; the chain's delay comes on top.
            const std::uint64_t utcNs = static_cast<std::uint64_t>(at(pictureS) - shape.pathDelayNs - kGeneratorLeadNs);
            // The time is in ticks of 100 ns counted from 1601; 11644473600 s lie between that and
            // 1970.
            const std::uint64_t ticks1601 = utcNs / 100 + 11644473600ull * 10000000ull;
            const std::uint8_t number =
                fault == Injected::kKeepAliveNumber && cadence == 1000 ? 5 : static_cast<std::uint8_t>(cadence / 1000);
            request.SetScte104Time(number, ticks1601);
            const signal::AncImage image = signal::BuildAncImage(request);
            std::uint16_t words[64] = {};
            signal::PackAncPacket10(image, 64, words, 1);
            kestrum::rtp::AncPacketOnWire anc;
            anc.lineNumber = 9;
            // The first three words, the ancillary data flag, are not carried in RTP. DID, SDID,
            // data count, data and checksum follow, so four words more than the data count in
            // image[5].
            anc.words.assign(words + 3, words + 3 + image[5] + 4);
            if (fault == Injected::kKeepAliveInvalid && cadence == 1000) anc.words.back() ^= 1;  // the checksum
            kestrum::rtp::RtpHeaderFields header;
            header.sequenceNumber = ancSequence++;
            header.timestamp = timestamp;
            header.payloadType = 100;
            header.marker = true;
            const std::vector<std::uint8_t> packet =
                kestrum::rtp::BuildAncRtpPacket(header, 0, kestrum::rtp::AncFieldBits::Progressive, {&anc, 1});
            frames.push_back({at(pictureS + troS), UdpFrame(kAncAddress, kPort, packet)});
        }
    }
    if (shape.audio && fault != Injected::kNoAudioPackets) {
        // 1 ms packets of 48 sample frames, two channels, L24.
        const std::int64_t firstSample = startTaiMs * 48;
        const auto packets = static_cast<std::uint32_t>(shape.pictures * frameS * 1000);
        const auto signalFrom = static_cast<std::int64_t>(std::llround(shape.blackBefore * frameS * 48000));
        auto signalTo = static_cast<std::int64_t>(std::llround(signalEnd * frameS * 48000));
        if (fault == Injected::kAudioSilentEarly) signalTo -= 9600;
        // The tone is the playout's: its phase at a frame's start follows from the frame's counter.
        constexpr std::int64_t kLateSamples = 30;
        // The place in the tone, kept apart from the place in the capture. Starting at -30 makes
        // the tone a quarter period late while timestamps and send times stay as they are.
        std::int64_t contentSample = -(fault == Injected::kAudioLate ? kLateSamples : 0);
        std::uint32_t noise = 12345;
        for (std::uint32_t k = 0; k < packets; ++k) {
            const std::int64_t sample = firstSample + std::int64_t{k} * 48;
            // For this fault faultPicture counts 1 ms packets, as it does for kAudioSilentMidway
            // and kChannelsDiffer; kMissingAtOutput compares pictures. The tone jumps by one
            // sample while sequence numbers and timestamps run on.
            if (fault == Injected::kOneSampleAudioGap && k == shape.faultPicture) ++contentSample;
            // The small addend keeps a packet exactly on a picture's start from falling into the
            // one before through rounding.
            const auto pictureHere = static_cast<std::int64_t>(std::floor(k * 0.001 / frameS + 1e-9));
            const bool silentHere = fault == Injected::kAudioSilence ||
                                    (fault == Injected::kAudioSilentMidway && k >= shape.faultPicture &&
                                     k < shape.faultPicture + 100) ||
                                    (fault == Injected::kMissingAtOutput && pictureHere >= shape.faultPicture &&
                                     pictureHere < shape.faultPicture + 3);
            std::vector<std::uint8_t> packet =
                RtpHeader(97, false, static_cast<std::uint16_t>(k), static_cast<std::uint32_t>(sample));
            // contentSample moves on in silence too, so the tone comes back with the phase it
            // would have had.
            for (int s = 0; s < 48; ++s, ++contentSample) {
                const std::int64_t inCapture = std::int64_t{k} * 48 + s;
                std::int16_t value = 0;
                if (inCapture >= signalFrom && inCapture < signalTo && !silentHere) {
                    value = ToneSample(contentSample - signalFrom);
                    if (fault == Injected::kAudioNoise) {
                        // The fixed seed gives the same noise on every run. The upper 16 bits are
                        // used, as the low bits of such a generator repeat after short periods.
                        noise = noise * 1103515245 + 12345;
                        value = static_cast<std::int16_t>(noise >> 16);
                    }
                    if (fault == Injected::kAudioOtherTone)
                        value = static_cast<std::int16_t>(20000.0 * std::sin(2.0 * 3.141592653589793 * (inCapture % 48) / 48));
                }
                for (int c = 0; c < 2; ++c) {
                    const std::int16_t v = c == 1 && fault == Injected::kChannelsDiffer && k == shape.faultPicture ? 0 : value;
                    // L24 wants three bytes, high byte first. The 16-bit value fills the upper two
                    // and the last is 0, so 0x7FFF becomes 7F FF 00.
                    packet.insert(packet.end(), {static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8),
                                                 static_cast<std::uint8_t>(v & 0xFF), 0});
                }
            }
            // A packet leaves once its last sample is due, 1 ms after the time of its first.
            frames.push_back({at(k * 0.001 + 0.001), UdpFrame(kAudioAddress, kPort, packet)});
        }
    }
    // The streams were made one after another and have to be merged by time. The sort is stable
    // because the rows of a burst share one time and must stay in sequence order.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const TimedFrame& a, const TimedFrame& b) { return a.utcNs < b.utcNs; });

    CaptureFiles files;
    files.pcap = folder + "/" + stem + ".pcap";
    WritePcap(files.pcap, frames);
    const std::string rate = shape.rateDenominator == 1
                                 ? std::to_string(shape.rateNumerator)
                                 : std::to_string(shape.rateNumerator) + "/" + std::to_string(shape.rateDenominator);
    // Each call also appends to files.sdp, so the order of the calls is the order a caller sees,
    // with the video first. The mediaclk line comes after media and so belongs to its section.
    const auto sdp = [&](const std::string& name, std::uint32_t address, const std::string& media) {
        const std::string path = folder + "/" + stem + "-" + name + ".sdp";
        WriteText(path, "v=0\r\no=- 1 1 IN IP4 192.168.1.2\r\ns=Kestrum\r\nc=IN IP4 " + AddressText(address) +
                            "/32\r\nt=0 0\r\n" + media + "a=mediaclk:direct=0\r\n");
        files.sdp.push_back(path);
    };
    // sdpWidth, sdpDepth and sdpInterlaced change only this description and not the packets, which
    // allows an SDP that contradicts its stream. A width or depth of 0 keeps the true value.
    const std::string video =
        "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 raw/90000\r\na=fmtp:96 sampling=YCbCr-4:2:2; width=" +
        std::to_string(shape.sdpWidth ? shape.sdpWidth : shape.width) + "; height=" + std::to_string(shape.height) +
        "; exactframerate=" + rate + "; depth=" + std::to_string(shape.sdpDepth ? shape.sdpDepth : shape.depth) +
        (shape.sdpInterlaced ? "; interlace" : "") +
        "; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN\r\n" +
        (shape.refClock.empty() ? std::string() : "a=ts-refclk:" + shape.refClock + "\r\n");
    if (shape.secondPath) {
        // One media section a path, each with its connection and mid.
        const std::string path = folder + "/" + stem + "-video.sdp";
        // The same video section is written twice with its own connection and mid; the mids must
        // be the names in the group line.
        WriteText(path, "v=0\r\no=- 1 1 IN IP4 192.168.1.2\r\ns=Kestrum\r\nt=0 0\r\na=group:DUP primary secondary\r\n" +
                            video + "c=IN IP4 " + AddressText(kVideoAddress) + "/32\r\na=mediaclk:direct=0\r\na=mid:primary\r\n" +
                            video + "c=IN IP4 " + AddressText(kSecondVideoAddress) +
                            "/32\r\na=mediaclk:direct=0\r\na=mid:secondary\r\n");
        files.sdp.push_back(path);
    } else {
        sdp("video", kVideoAddress, video);
    }
    if (shape.audio) sdp("audio", kAudioAddress, "m=audio 5004 RTP/AVP 97\r\na=rtpmap:97 L24/48000/2\r\na=ptime:1\r\n");
    if (shape.keepAlives)
        sdp("anc", kAncAddress, "m=video 5004 RTP/AVP 100\r\na=rtpmap:100 smpte291/90000\r\na=fmtp:100 DID_SDID={0x41,0x07}\r\n");
    return files;
}

}  // namespace kestrum::analyze_test
