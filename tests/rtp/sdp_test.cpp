#include "outputs/common/rtp/sdp.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum::rtp {
namespace {

SdpStream Video() {
    SdpStream s;
    s.essence = SdpEssence::Video;
    s.sessionId = 42;
    s.sourceAddress = "192.168.1.10";
    s.destinationAddress = "239.1.2.3";
    s.port = 5004;
    s.payloadType = 96;
    s.width = 1920;
    s.height = 1080;
    s.rateNumerator = 30000;
    s.rateDenominator = 1001;
    s.depth = 10;
    s.interlaced = true;
    return s;
}

TEST(SdpText, GoldenTextPerEssence) {
    SdpStream progressive8 = Video();
    progressive8.destinationAddress = "127.0.0.1";
    progressive8.sourceAddress = "127.0.0.1";
    progressive8.rateNumerator = 25;
    progressive8.rateDenominator = 1;
    progressive8.depth = 8;
    progressive8.interlaced = false;
    progressive8.width = 64;
    progressive8.height = 8;

    SdpStream audio = Video();
    audio.essence = SdpEssence::Audio;
    audio.port = 5006;
    audio.payloadType = 97;
    audio.channels = 8;
    audio.ttl = 5;

    SdpStream anc = Video();
    anc.essence = SdpEssence::Ancillary;
    anc.port = 5008;
    anc.payloadType = 100;
    anc.didSdid = {{0x41, 0x07}};

    SdpStream ancTwoKinds = anc;
    ancTwoKinds.destinationAddress = "10.0.0.2";
    ancTwoKinds.didSdid = {{0x41, 0x07}, {0x61, 0x01}};

    struct Case {
        const char* name;
        SdpStream stream;
        std::string text;
    };
    const Case cases[] = {
        {"interlaced 10-bit video, multicast", Video(),
         "v=0\r\n"
         "o=- 42 42 IN IP4 192.168.1.10\r\n"
         "s=Kestrum\r\n"
         "c=IN IP4 239.1.2.3/32\r\n"
         "t=0 0\r\n"
         "m=video 5004 RTP/AVP 96\r\n"
         "a=rtpmap:96 raw/90000\r\n"
         "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; exactframerate=30000/1001; depth=10; "
         "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN; interlace\r\n"
         "a=source-filter: incl IN IP4 239.1.2.3 192.168.1.10\r\n"
         "a=mediaclk:direct=0\r\n"},
        {"progressive 8-bit video, unicast, whole frame rate", progressive8,
         "v=0\r\n"
         "o=- 42 42 IN IP4 127.0.0.1\r\n"
         "s=Kestrum\r\n"
         "c=IN IP4 127.0.0.1\r\n"
         "t=0 0\r\n"
         "m=video 5004 RTP/AVP 96\r\n"
         "a=rtpmap:96 raw/90000\r\n"
         "a=fmtp:96 sampling=YCbCr-4:2:2; width=64; height=8; exactframerate=25; depth=8; "
         "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN\r\n"
         "a=mediaclk:direct=0\r\n"},
        {"audio", audio,
         "v=0\r\n"
         "o=- 42 42 IN IP4 192.168.1.10\r\n"
         "s=Kestrum\r\n"
         "c=IN IP4 239.1.2.3/5\r\n"
         "t=0 0\r\n"
         "m=audio 5006 RTP/AVP 97\r\n"
         "a=rtpmap:97 L24/48000/8\r\n"
         "a=ptime:0.125\r\n"
         "a=source-filter: incl IN IP4 239.1.2.3 192.168.1.10\r\n"
         "a=mediaclk:direct=0\r\n"},
        {"ancillary", anc,
         "v=0\r\n"
         "o=- 42 42 IN IP4 192.168.1.10\r\n"
         "s=Kestrum\r\n"
         "c=IN IP4 239.1.2.3/32\r\n"
         "t=0 0\r\n"
         "m=video 5008 RTP/AVP 100\r\n"
         "a=rtpmap:100 smpte291/90000\r\n"
         "a=fmtp:100 DID_SDID={0x41,0x07}\r\n"
         "a=source-filter: incl IN IP4 239.1.2.3 192.168.1.10\r\n"
         "a=mediaclk:direct=0\r\n"},
        {"ancillary, two packet kinds, unicast", ancTwoKinds,
         "v=0\r\n"
         "o=- 42 42 IN IP4 192.168.1.10\r\n"
         "s=Kestrum\r\n"
         "c=IN IP4 10.0.0.2\r\n"
         "t=0 0\r\n"
         "m=video 5008 RTP/AVP 100\r\n"
         "a=rtpmap:100 smpte291/90000\r\n"
         "a=fmtp:100 DID_SDID={0x41,0x07}; DID_SDID={0x61,0x01}\r\n"
         "a=mediaclk:direct=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SdpText(c.stream), c.text);
    }
}

TEST(SdpText, MulticastIsTheClassDRangeOnly) {
    struct Case {
        const char* address;
        bool multicast;
    };
    for (const Case& c : {Case{"224.0.0.1", true}, Case{"239.255.255.255", true}, Case{"223.255.255.255", false},
                          Case{"240.0.0.1", false}, Case{"127.0.0.1", false}, Case{"239.1.2", false},
                          Case{"239.1.2.3.4", false}, Case{"239.1.2.300", false}, Case{"", false},
                          Case{"host.example", false}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsMulticastIpv4(c.address), c.multicast);
    }
}

}  // namespace
}  // namespace kestrum::rtp
