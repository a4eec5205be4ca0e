// A controller moving an opened output's streams (IS-05): the route is
// staged on the stream and the send thread takes it between two frames.
#include "outputs/st2110/device/output_core.h"

namespace kestrum::st2110 {

bool OutputCore::Reroute(int essence, const std::vector<UdpStream::Leg>& legs) {
    switch (essence) {
        case 0: return video_.StageRoute(legs);
        case 1: return hasAudio_ && audio_.StageRoute(legs);
        case 2: return hasAnc_ && anc_.StageRoute(legs);
        default: return false;
    }
}

}  // namespace kestrum::st2110
