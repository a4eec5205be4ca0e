// Every session description the ST 2110 output writes, put to an SDP checker
// nobody here wrote: AMWA's sdpoker (RFC 4566 structure, ST 2110-10/-20/-30,
// ST 2022-7 duplicates), installed by scripts/install-deps.sh --test into
// the user's cache. Without it the case is skipped and says why.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "outputs/common/rtp/sdp.h"
#include "rtp/sdp_checker.h"
#include "rtp/sdp_variants.h"

namespace kestrum::rtp {
namespace {

TEST(SdpChecker, EveryVariantPassesSdpoker) {
    const std::string sdpoker = test::FindSdpoker();
    if (sdpoker.empty()) GTEST_SKIP() << test::kNoSdpoker;
    char folderTemplate[] = "/tmp/kestrum-sdpoker-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    ASSERT_NE(folder, nullptr);
    for (const SdpVariant& v : EverySdpVariant()) {
        SCOPED_TRACE(v.name);
        const std::string path = std::string(folder) + "/" + v.name + ".sdp";
        {
            std::ofstream out(path, std::ios::binary);
            out << SdpText(v.stream);
            ASSERT_TRUE(out.good());
        }
        // Not over HTTP (no NMOS node), every "should" as well as "shall",
        // CRLF line ends, and the duplicate and multicast rules where they apply.
        std::string options = "--nmos=false --should=true --checkEndings=true --whitespace=true --shaping=true";
        if (v.stream.secondPath) options += " --duplicate=true";
        options += IsMulticastIpv4(v.stream.destinationAddress) ? " --multicast=true" : " --unicast=true";
        if (v.stream.essence == SdpEssence::Audio) options += " --audioOnly=true";
        const test::CheckResult result = test::RunSdpoker(sdpoker, options, path);
        EXPECT_EQ(result.status, 0) << result.output << "\n" << SdpText(v.stream);
        EXPECT_EQ(result.output.find("rror"), std::string::npos) << result.output;
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
}

}  // namespace
}  // namespace kestrum::rtp
