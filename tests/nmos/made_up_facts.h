// Made-up node facts for the NMOS node's tests: a 1080i50 output with
// audio, ancillary data and a second path on PTP, and a 720p59.94 video-only
// output on the internal clock.
#pragma once

#include "outputs/st2110/nmos/node_facts.h"

namespace kestrum::st2110::nmos::test {

inline NodeFacts MadeUpFacts() {
    NodeFacts facts;
    facts.hostname = "studio-a";
    facts.label = "Kestrum studio A";
    facts.idSeed = "kestrum/studio-a/Kestrum studio A";
    facts.apiHost = "192.0.2.10";
    facts.apiPort = 3212;
    facts.interfaces = {{"eth0", "02-00-00-00-00-01"}, {"eth1", "02-00-00-00-00-02"}};
    facts.ptp = PtpClockFacts{"08-00-11-ff-fe-21-e1-b0", true};
    OutputFacts interlaced;
    interlaced.label = "1080i50 to 239.1.1.1";
    interlaced.width = 1920;
    interlaced.height = 1080;
    interlaced.rateNumerator = 25;
    interlaced.interlaced = true;
    interlaced.depth = 10;
    interlaced.channels = 16;
    interlaced.sampleRate = 48000;
    interlaced.hasAnc = true;
    interlaced.senderType = "2110TPW";
    interlaced.interfaceBindings = {"eth0", "eth1"};
    interlaced.legs = {{"239.1.1.1", "192.0.2.10"}, {"239.2.1.1", "198.51.100.10"}};
    interlaced.onPtp = true;
    OutputFacts progressive;
    progressive.label = "720p59.94";
    progressive.width = 1280;
    progressive.height = 720;
    progressive.rateNumerator = 60000;
    progressive.rateDenominator = 1001;
    progressive.depth = 8;
    progressive.senderType = "2110TPN";
    progressive.interfaceBindings = {"eth0"};
    progressive.legs = {{"192.0.2.99", "192.0.2.10"}};
    facts.outputs = {interlaced, progressive};
    return facts;
}

}  // namespace kestrum::st2110::nmos::test
