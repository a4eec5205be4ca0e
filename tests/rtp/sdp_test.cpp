/*
 * Compares the session descriptions SdpText writes with complete expected texts, then checks the
 * line order of a wider set of streams. One filled-in video stream serves as the base that the
 * golden cases copy and alter, so each case shows which field changes which line. The order check
 * is a small scanner written here, and it is itself tried on two misordered texts. The last case
 * covers the address test that tells multicast from unicast.
 */
#include "outputs/common/rtp/sdp.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rtp/sdp_variants.h"

namespace kestrum::rtp {
namespace {

// Leaves the session name, TTL and sender type at their defaults, so the golden texts also pin
// those: "Kestrum", /32 and 2110TPN. Changing a default in SdpStream breaks these tests.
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
    // A denominator of 1 is left out of the text: 25/1 becomes exactframerate=25, while 30000/1001
    // stays a fraction. The unicast address also drops the TTL suffix and the source-filter line.
    SdpStream progressive8 = Video();
    progressive8.destinationAddress = "127.0.0.1";
    progressive8.sourceAddress = "127.0.0.1";
    progressive8.rateNumerator = 25;
    progressive8.rateDenominator = 1;
    progressive8.depth = 8;
    progressive8.interlaced = false;
    progressive8.width = 64;
    progressive8.height = 8;

    // Size, depth and frame rate are still set from Video(), and the expected text shows that none
    // of them may leak into an audio description.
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

    // Each pair gets its own DID_SDID entry, in list order.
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
         "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN; interlace; \r\n"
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
         "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN; \r\n"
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
         "a=fmtp:100 DID_SDID={0x41,0x07}; SSN=ST2110-40:2018; exactframerate=30000/1001; \r\n"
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
         "a=fmtp:100 DID_SDID={0x41,0x07}; DID_SDID={0x61,0x01}; SSN=ST2110-40:2018; exactframerate=30000/1001; \r\n"
         "a=mediaclk:direct=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SdpText(c.stream), c.text);
    }
}

// RFC 4566 section 5: the session's lines in the order v o s i u e p c b
// (t r)... z k a, then each media section m i c b k a. Empty when the text
// keeps that order and ends every line with CRLF; else the first line out
// of place.
std::string FirstLineOutOfOrder(const std::string& text) {
    // A type's position in the string is its rank, and ranks may not fall within a section. In a
    // media section c is 2 and a is 5, so a c= line after an a= line is reported. Equal ranks
    // pass, which lets a= repeat.
    constexpr std::string_view kSession = "vosiuepcbtrzka";
    constexpr std::string_view kMedia = "micbka";
    bool inMedia = false;
    std::size_t rank = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Reached when the remaining text has no CRLF, so an unfinished last line is reported too.
        // Text that ends in CRLF leaves the loop with start equal to the size.
        if (end == std::string::npos) return "a line without CRLF: " + text.substr(start);
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        // The length is tested first, so a blank or one-character line is reported without reading
        // past its end.
        if (line.size() < 2 || line[1] != '=') return "not a type=value line: " + line;
        const char type = line[0];
        if (type == 'm') {
            inMedia = true;
            // Every m= line opens a new section, so the second path's c= line may follow the first
            // path's a= lines.
            rank = 0;
            continue;
        }
        const std::string_view order = inMedia ? kMedia : kSession;
        const std::size_t at = order.find(type);
        // t= and r= repeat as pairs; every other type keeps its place.
        if (at == std::string_view::npos || at < rank) return "out of order: " + line;
        rank = at;
    }
    return {};
}

TEST(SdpText, EveryVariantKeepsTheLineOrderOfRfc4566) {
    for (const SdpVariant& v : EverySdpVariant()) {
        SCOPED_TRACE(v.name);
        const std::string text = SdpText(v.stream);
        EXPECT_EQ(FirstLineOutOfOrder(text), "") << text;
    }
    // The checker itself tells a misplaced line.
    EXPECT_NE(FirstLineOutOfOrder("v=0\r\nm=video 1 RTP/AVP 96\r\na=rtpmap:96 raw/90000\r\nc=IN IP4 1.2.3.4\r\n"),
              "");
    // Here o= (rank 1) follows s= (rank 2) in the session part; the text above tests the same rule
    // inside a media section.
    EXPECT_NE(FirstLineOutOfOrder("v=0\r\ns=x\r\no=- 1 1 IN IP4 1.2.3.4\r\n"), "");
}

TEST(SdpText, SecondPathAndExtendedSizeGolden) {
    SdpStream s = Video();
    s.interlaced = false;
    s.rateNumerator = 50;
    s.rateDenominator = 1;
    s.maxUdpBytes = 8960;
    // Source address first, then destination. With a second path the c= line moves out of the
    // session part into each media section, and a=group:DUP names the two sections by their a=mid
    // values. The sections share port, payload type and format; only c=, source-filter and mid
    // differ.
    s.secondPath = SdpSecondPath{"192.168.2.10", "239.1.2.4"};
    EXPECT_EQ(SdpText(s),
              "v=0\r\n"
              "o=- 42 42 IN IP4 192.168.1.10\r\n"
              "s=Kestrum\r\n"
              "t=0 0\r\n"
              "a=group:DUP primary secondary\r\n"
              "m=video 5004 RTP/AVP 96\r\n"
              "c=IN IP4 239.1.2.3/32\r\n"
              "a=rtpmap:96 raw/90000\r\n"
              "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; exactframerate=50; depth=10; "
              "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN; MAXUDP=8960; \r\n"
              "a=source-filter: incl IN IP4 239.1.2.3 192.168.1.10\r\n"
              "a=mediaclk:direct=0\r\n"
              "a=mid:primary\r\n"
              "m=video 5004 RTP/AVP 96\r\n"
              "c=IN IP4 239.1.2.4/32\r\n"
              "a=rtpmap:96 raw/90000\r\n"
              "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; exactframerate=50; depth=10; "
              "TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; TP=2110TPN; MAXUDP=8960; \r\n"
              "a=source-filter: incl IN IP4 239.1.2.4 192.168.2.10\r\n"
              "a=mediaclk:direct=0\r\n"
              "a=mid:secondary\r\n");
}

TEST(SdpText, MulticastIsTheClassDRangeOnly) {
    struct Case {
        const char* address;
        bool multicast;
    };
    // The first number must be 224 to 239, so 223 and 240 test both sides of the range. The
    // malformed addresses begin with 239 on purpose: looking at the first number alone would
    // accept them.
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
