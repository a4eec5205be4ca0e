// Every kind of session description the ST 2110 output writes: each
// essence, unicast and multicast, one path and two (ST 2022-7), standard and
// extended UDP sizes, on PTP and on the local clock. Shared by the line-order
// test and the run of an outside SDP checker.
#pragma once

#include <string>
#include <vector>

#include "outputs/common/rtp/sdp.h"

namespace kestrum::rtp {

// The checker run picks its options from the stream's second path, destination address and
// essence, so those fields must match what the name says.
struct SdpVariant {
    std::string name;  // also a file name: letters, digits and '-'
    SdpStream stream;
};

// Gives 17 variants: five for each of the three essences, then two with the extended UDP size.
// Streams are built by copying, so a field set on a base must be set before the copies that need
// it are made.
inline std::vector<SdpVariant> EverySdpVariant() {
    SdpStream base;
    base.sessionName = "Kestrum output0";
    base.sessionId = 1234567;
    base.sourceAddress = "192.168.10.5";
    base.tsRefClk = "ptp=IEEE1588-2008:00-11-22-FF-FE-33-44-55:0";

    SdpStream video = base;
    video.essence = SdpEssence::Video;
    video.port = 5004;
    video.payloadType = 96;
    video.width = 1920;
    video.height = 1080;
    video.rateNumerator = 25;
    video.rateDenominator = 1;
    video.depth = 10;
    video.interlaced = true;
    video.senderType = "2110TPW";

    SdpStream audio = base;
    audio.essence = SdpEssence::Audio;
    audio.port = 5006;
    audio.payloadType = 97;
    audio.channels = 8;
    audio.sampleRate = 48000;
    audio.packetTimeMs = "1";

    // Copied from the video stream rather than the base because an ancillary description states
    // the frame rate too.
    SdpStream anc = video;
    anc.essence = SdpEssence::Ancillary;
    anc.port = 5008;
    anc.payloadType = 100;
    anc.didSdid = {{0x41, 0x07}};

    std::vector<SdpVariant> variants;
    const struct {
        const char* name;
        SdpStream stream;
    } essences[] = {{"video", video}, {"audio", audio}, {"anc", anc}};
    for (const auto& e : essences) {
        const std::string name = e.name;
        SdpStream unicast = e.stream;
        unicast.destinationAddress = "192.168.10.9";
        variants.push_back({name + "-unicast", unicast});

        SdpStream multicast = e.stream;
        multicast.destinationAddress = "239.10.20.30";
        multicast.ttl = 64;
        variants.push_back({name + "-multicast", multicast});

        // Taken from the unicast variant, so only the clock reference differs between the two.
        SdpStream local = unicast;
        local.tsRefClk = "localmac=02-00-00-AB-CD-EF";
        variants.push_back({name + "-local-clock", local});

        // Keeps the multicast TTL of 64. The second path has its own source and destination, both
        // different from the first path's.
        SdpStream duplicate = multicast;
        duplicate.secondPath = SdpSecondPath{"192.168.20.5", "239.10.21.30"};
        variants.push_back({name + "-2022-7-multicast", duplicate});

        SdpStream duplicateUnicast = unicast;
        duplicateUnicast.secondPath = SdpSecondPath{"192.168.20.5", "192.168.20.9"};
        variants.push_back({name + "-2022-7-unicast", duplicateUnicast});
    }
    // Starts from the plain video stream, outside the loop, so it needs its own destination.
    // 60000/1001 is the 59.94 in the name.
    SdpStream extended = video;
    extended.destinationAddress = "239.10.20.30";
    extended.maxUdpBytes = 8960;
    extended.interlaced = false;
    extended.rateNumerator = 60000;
    extended.rateDenominator = 1001;
    extended.depth = 8;
    extended.senderType = "2110TPN";
    variants.push_back({"video-extended-1080p59.94", extended});
    // Copied after all the changes above, so it combines the 8960-byte size with two paths.
    SdpStream extendedDuplicate = extended;
    extendedDuplicate.secondPath = SdpSecondPath{"192.168.20.5", "239.10.21.30"};
    variants.push_back({"video-extended-2022-7", extendedDuplicate});
    return variants;
}

}  // namespace kestrum::rtp
