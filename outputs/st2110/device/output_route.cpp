// A controller moving an opened output's streams (IS-05): the route is
// staged on the stream, the send thread takes it between two frames, and
// the stream's SDP file says the new destination.
#include "outputs/st2110/device/output_core.h"
#include "outputs/st2110/device/sdp_files.h"

namespace kestrum::st2110 {

bool OutputCore::Reroute(int essence, const std::vector<UdpStream::Leg>& legs) {
    static const char* const kSuffixes[] = {"-video.sdp", "-audio.sdp", "-anc.sdp"};
    UdpStream* const streams[] = {&video_, hasAudio_ ? &audio_ : nullptr, hasAnc_ ? &anc_ : nullptr};
    if (essence < 0 || essence > 2 || !streams[essence] || legs.empty()) return false;
    if (!streams[essence]->StageRoute(legs)) return false;
    const std::string suffix = kSuffixes[essence];
    for (std::size_t i = 0; i < sdpFiles_.size() && i < sdpStreams_.size(); ++i) {
        const std::string& path = sdpFiles_[i];
        if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        rtp::SdpStream& stream = sdpStreams_[i];
        stream.destinationAddress = legs[0].address;
        stream.port = legs[0].port;
        if (stream.secondPath && legs.size() > 1) stream.secondPath->destinationAddress = legs[1].address;
        const std::size_t slash = path.rfind('/');
        return WriteSdpFile(path.substr(0, slash), path.substr(slash + 1), rtp::SdpText(stream)).empty();
    }
    return true;
}

}  // namespace kestrum::st2110
