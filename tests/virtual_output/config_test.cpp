// Presets, the configuration syntax and where the configuration comes from.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/portable.h"
#include "support/temp_directory.h"
#include "support/watchdog.h"
#include "test_fixture.h"

namespace kestrum::virtual_output::test {
namespace {

std::u16string Text(const char16_t* units) { return std::u16string(units); }

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        kestrum::test::SetVariable(name, value);
    }
    ~ScopedVariable() {
        if (old_.empty())
            kestrum::test::UnsetVariable(name_);
        else
            kestrum::test::SetVariable(name_, old_);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(PresetTest, PresetsCarryTheirFormats) {
    struct Row {
        const char* name;
        std::int32_t width, height;
        double frameRate;
        bool interlaced;
        std::int32_t fieldOrder, channels, vbiLines;
    };
    const double ntsc30 = 30000.0 / 1001.0;
    const double ntsc60 = 60000.0 / 1001.0;
    const Row rows[] = {
        // name        width height rate    inter  order ch  vbi
        {"625i50",     720,  576,  25.0,   true,  0,    2,  19},
        {"525i59.94",  720,  486,  ntsc30, true,  1,    2,  19},
        {"720p50",     1280, 720,  50.0,   false, 0,    8,  20},
        {"720p59.94",  1280, 720,  ntsc60, false, 0,    8,  20},
        {"1080i50",    1920, 1080, 25.0,   true,  0,    8,  20},
        {"1080i59.94", 1920, 1080, ntsc30, true,  0,    8,  20},
        {"1080p25",    1920, 1080, 25.0,   false, 0,    8,  20},
        {"1080p50",    1920, 1080, 50.0,   false, 0,    8,  20},
        {"1080p59.94", 1920, 1080, ntsc60, false, 0,    8,  20},
        {"1080p60",    1920, 1080, 60.0,   false, 0,    8,  20},
        {"2160p50",    3840, 2160, 50.0,   false, 0,    16, 20},
        {"2160p60",    3840, 2160, 60.0,   false, 0,    16, 20},
    };
    EXPECT_EQ(PresetNames().size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto entry = Preset(row.name);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->info.state, 1);
        EXPECT_EQ(entry->info.kind, 3);
        EXPECT_EQ(entry->video.width, row.width);
        EXPECT_EQ(entry->video.height, row.height);
        EXPECT_EQ(entry->video.frameRate, row.frameRate);  // exactly
        EXPECT_EQ(entry->audio.frameRate, row.frameRate);
        const bool progressive = entry->video.progressiveMarkerA < 0.001 && entry->video.progressiveMarkerB < 0.001;
        EXPECT_EQ(progressive, !row.interlaced);
        if (row.interlaced) {
            EXPECT_GT(entry->video.progressiveMarkerA, 0.0);
            EXPECT_GT(entry->video.progressiveMarkerB, 0.0);
        } else {
            EXPECT_EQ(entry->video.progressiveMarkerA, 0.0);
            EXPECT_EQ(entry->video.progressiveMarkerB, 0.0);
        }
        EXPECT_EQ(entry->video.fieldOrder, row.fieldOrder);
        EXPECT_EQ(entry->audio.sampleRate, 48000);
        EXPECT_EQ(entry->audio.channels, row.channels);
        EXPECT_EQ(entry->vbiWidth, row.width);
        EXPECT_EQ(entry->vbiLinesField1, row.vbiLines);
        EXPECT_EQ(entry->vbiLinesField2, row.vbiLines);
        EXPECT_EQ(Text(entry->info.secondaryName), std::u16string(row.name, row.name + std::strlen(row.name)));
    }
    EXPECT_TRUE(Preset("1080I50").has_value());
    EXPECT_FALSE(Preset("1080i51").has_value());
}

TEST(ConfigParseTest, EntriesTakeThePresetThenTheirOptions) {
    const ParsedConfig parsed = ParseConfiguration(
        "1080i50;"
        "720p59.94;"
        "unusable:Title mixer;"
        "1080p25,pixels=8,novbi,noevent:Studio A|SDI 1;"
        "625i50,size=720x608,rate=29.97,field-order=1,vbi-lines=12/13,vbi-width=360,vbi-10bit=0,"
        "audio-rate=44100,channels=16,progressive;"
        "state=7,kind=2,rate=24000/1001,markers=nan/0,vbi-width=keep,event=0;"
        "audio-rate=300,channels=0,rate=-1,width=0,height=-5");
    ASSERT_TRUE(parsed.issues.empty()) << parsed.issues.front().message;
    ASSERT_EQ(parsed.entries.size(), 7u);
    const auto& e = parsed.entries;

    EXPECT_EQ(e[0].video.width, 1920);
    EXPECT_EQ(Text(e[0].info.primaryName), u"Virtual output");
    EXPECT_EQ(Text(e[0].info.secondaryName), u"1080i50");
    EXPECT_EQ(e[1].video.frameRate, 60000.0 / 1001.0);

    EXPECT_EQ(e[2].info.state, 0);
    EXPECT_EQ(Text(e[2].info.primaryName), u"Title mixer");
    EXPECT_EQ(Text(e[2].info.secondaryName), u"");

    EXPECT_FALSE(e[3].offers16Bit);
    EXPECT_FALSE(e[3].hasVbi);
    EXPECT_FALSE(e[3].offersFrameEvent);
    EXPECT_EQ(Text(e[3].info.primaryName), u"Studio A");
    EXPECT_EQ(Text(e[3].info.secondaryName), u"SDI 1");

    EXPECT_EQ(e[4].video.width, 720);
    EXPECT_EQ(e[4].video.height, 608);
    EXPECT_EQ(e[4].video.frameRate, 30000.0 / 1001.0);
    EXPECT_EQ(e[4].audio.frameRate, 30000.0 / 1001.0);
    EXPECT_EQ(e[4].video.fieldOrder, 1);
    EXPECT_EQ(e[4].video.progressiveMarkerA, 0.0);
    EXPECT_EQ(e[4].vbiLinesField1, 12);
    EXPECT_EQ(e[4].vbiLinesField2, 13);
    EXPECT_EQ(e[4].vbiWidth, 360);
    EXPECT_EQ(e[4].vbiTenBit, 0);
    EXPECT_EQ(e[4].audio.sampleRate, 44100);
    EXPECT_EQ(e[4].audio.channels, 16);
    EXPECT_EQ(Text(e[4].info.secondaryName), u"608p29.97");  // named after the format it became

    EXPECT_EQ(e[5].info.state, 7);
    EXPECT_EQ(e[5].info.kind, 2);
    EXPECT_EQ(e[5].video.frameRate, 24000.0 / 1001.0);
    EXPECT_TRUE(std::isnan(e[5].video.progressiveMarkerA));
    EXPECT_FALSE(e[5].vbiWidth.has_value());
    EXPECT_FALSE(e[5].offersFrameEvent);

    // Malformed values are the user's to give: they are handed out as they are.
    EXPECT_EQ(e[6].audio.sampleRate, 300);
    EXPECT_EQ(e[6].audio.channels, 0);
    EXPECT_EQ(e[6].video.frameRate, -1.0);
    EXPECT_EQ(e[6].video.width, 0);
    EXPECT_EQ(e[6].video.height, -5);
}

TEST(ConfigParseTest, BadEntriesAreLeftOutAndNamed) {
    struct Row {
        const char* text;
        const char* expectedInMessage;
    };
    const Row rows[] = {
        {"1080x50", "unknown item"},
        {"1080i50,rate=abc", "bad value"},
        {"1080i50,720p50", "must come first"},
        {"size=12", "bad value"},
        {"pixels=10", "bad value"},
        {"channels=2.5", "bad value"},
        {"width=99999999999", "bad value"},
        {"1080i50,,pixels=8", "empty item"},
        {"@depth=0", "bad value"},
        {"@bogus", "unknown option"},
        {"colour=red", "unknown option"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string text = std::string("720p50;") + row.text + ";1080p25";
        const ParsedConfig parsed = ParseConfiguration(text);
        ASSERT_EQ(parsed.entries.size(), 2u);
        EXPECT_EQ(parsed.entries[1].video.frameRate, 25.0);
        ASSERT_EQ(parsed.issues.size(), 1u);
        EXPECT_EQ(parsed.issues[0].entryNumber, 2u);
        EXPECT_EQ(parsed.issues[0].entryText, row.text);
        EXPECT_NE(parsed.issues[0].message.find(row.expectedInMessage), std::string::npos)
            << parsed.issues[0].message;
    }
}

TEST(ConfigParseTest, GlobalOptionsLinesAndComments) {
    const ParsedConfig parsed = ParseConfiguration(
        "# the studio\n"
        "@quiet; @capture=/tmp/kestrum capture ; @capture-frames=12;@depth=8\n"
        "\n"
        "  1080i50  \n"
        "720p50;1080p60\r\n");
    EXPECT_TRUE(parsed.issues.empty());
    EXPECT_EQ(parsed.entries.size(), 3u);
    EXPECT_EQ(parsed.options.quiet, true);
    EXPECT_EQ(parsed.options.captureDirectory, "/tmp/kestrum capture");
    EXPECT_EQ(parsed.options.captureFrames, 12u);
    EXPECT_EQ(parsed.options.queueDepth, 8u);
    EXPECT_TRUE(ParseConfiguration("").entries.empty());
}

TEST(ConfigParseTest, NamesAreCutToTheirRoomAndConvertedFromUtf8) {
    const std::string longName(300, 'x');
    const ParsedConfig parsed = ParseConfiguration("1080i50:" + longName + "|Caf\xC3\xA9 \xF0\x9F\x8E\xAC \xFF");
    ASSERT_EQ(parsed.entries.size(), 1u);
    const OutputInfo& info = parsed.entries[0].info;
    EXPECT_EQ(Text(info.primaryName).size(), kOutputInfoPrimaryUnits - 1);
    EXPECT_EQ(info.primaryName[kOutputInfoPrimaryUnits - 1], 0);
    EXPECT_EQ(Text(info.secondaryName), u"Caf\u00E9 \U0001F3AC \uFFFD");
}

class ConfigSourceTest : public VirtualOutputTest {};

TEST_F(ConfigSourceTest, TheListFollowsTheEnvironmentAndReportsBadEntriesOnce) {
    ScopedVariable outputs("KESTRUM_VIRTUAL_OUTPUTS", "720p50;frobnicate-once;1080p25:Studio");
    testing::internal::CaptureStderr();
    std::int32_t count = 0;
    ASSERT_EQ(CreateList()->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(CreateList()->GetCount(&count), S_OK);
    const std::string reported = testing::internal::GetCapturedStderr();
    const auto first = reported.find("'frobnicate-once' is left out");
    ASSERT_NE(first, std::string::npos) << reported;
    EXPECT_EQ(reported.find("'frobnicate-once' is left out", first + 1), std::string::npos) << reported;
}

TEST_F(ConfigSourceTest, AFileGivesEntriesAndSettingsAndTheVariableAddsToIt) {
    const TempDirectory dir;
    const auto path = std::filesystem::path(dir.Path()) / "config.txt";
    {
        std::ofstream file(path);
        file << "# outputs of the test rig\n@depth=5\n@capture-frames=7\n1080p50\n525i59.94:Monitor\n";
    }
    ScopedVariable config("KESTRUM_VIRTUAL_CONFIG", path.string());
    ScopedVariable outputs("KESTRUM_VIRTUAL_OUTPUTS", "2160p60");
    const std::vector<OutputEntry> entries = CurrentEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].video.frameRate, 50.0);
    EXPECT_EQ(Text(entries[1].info.primaryName), u"Monitor");
    EXPECT_EQ(entries[2].video.width, 3840);
    EXPECT_EQ(CurrentSettings().queueDepth, 5u);
    EXPECT_EQ(CurrentSettings().captureFrames, 7u);
}

TEST_F(ConfigSourceTest, OnlyBadEntriesGiveAnEmptyListAndAMissingFileTheDefaults) {
    {
        ScopedVariable outputs("KESTRUM_VIRTUAL_OUTPUTS", "nothing-good-here");
        testing::internal::CaptureStderr();
        std::int32_t count = -1;
        ASSERT_EQ(CreateList()->GetCount(&count), S_OK);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(count, 0);
    }
    {
        kestrum::test::UnsetVariable("KESTRUM_VIRTUAL_OUTPUTS");
        ScopedVariable config("KESTRUM_VIRTUAL_CONFIG", "/nonexistent/kestrum.conf");
        testing::internal::CaptureStderr();
        EXPECT_EQ(CurrentEntries().size(), 3u);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/kestrum.conf"), std::string::npos);
    }
}

// A configuration file that is not a small regular file must neither block
// nor be read without bound; it is named on stderr and the defaults are used.
TEST_F(ConfigSourceTest, AFileThatCannotBeUsedIsNamedAndTheDefaultsAreUsed) {
    struct Row {
        const char* label;
        // Makes the file under a fresh folder; gives its path.
        std::string (*make)(const std::string& dir);
        const char* fault;
        bool (*available)() = nullptr;  // null: on every system
    };
    const Row rows[] = {
        {"FifoWithoutWriter",
         [](const std::string& dir) {
             kestrum::test::MakeFifo(dir + "/fifo.conf");
             return dir + "/fifo.conf";
         },
         "is a FIFO, not a regular file", kestrum::test::HasFifos},
        // Endless: through a link of the test's own, so the report is new to
        // this process however often the test runs.
        {"EndlessDevice",
         [](const std::string& dir) {
             kestrum::test::MakeSymlink(kestrum::test::CharacterDevice(), dir + "/zero.conf");
             return dir + "/zero.conf";
         },
         "is a character device, not a regular file",
         [] { return kestrum::test::HasSymlinks() && !kestrum::test::CharacterDevice().empty(); }},
        {"Directory",
         [](const std::string& dir) {
             std::filesystem::create_directory(dir + "/folder.conf");
             return dir + "/folder.conf";
         },
         "is a directory, not a regular file"},
        {"TwoMebibytes",
         [](const std::string& dir) {
             std::ofstream(dir + "/big.conf") << std::string(2 << 20, '#');
             return dir + "/big.conf";
         },
         "is larger than 1 MiB"},
        {"Missing", [](const std::string& dir) { return dir + "/missing.conf"; }, "does not exist"},
    };
    ScopedVariable outputs("KESTRUM_VIRTUAL_OUTPUTS", "");  // empty counts as unset
    const std::vector<OutputEntry> defaults = DefaultEntries();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.available && !row.available()) continue;  // the system has no such file
        TempDirectory dir;
        ASSERT_FALSE(dir.Path().empty());
        const std::string path = row.make(dir.Path());
        ScopedVariable config("KESTRUM_VIRTUAL_CONFIG", path);

        std::vector<OutputEntry> entries;
        {
            Watchdog watchdog(std::string("reading the configuration file ") + path, 10);
            testing::internal::CaptureStderr();
            entries = CurrentEntries();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kestrum virtual output: configuration file '" + path + "' " + row.fault +
                      "; using the default outputs\n");
        ASSERT_EQ(entries.size(), defaults.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(Text(entries[i].info.primaryName), Text(defaults[i].info.primaryName));
            EXPECT_EQ(entries[i].info.state, defaults[i].info.state);
            EXPECT_EQ(entries[i].video.frameRate, defaults[i].video.frameRate);
        }
    }
}

TEST_F(ConfigSourceTest, AFileThatCannotBeUsedLeavesTheVariablesOutputs) {
    TempDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    ScopedVariable config("KESTRUM_VIRTUAL_CONFIG", dir.Path());
    ScopedVariable outputs("KESTRUM_VIRTUAL_OUTPUTS", "2160p60");
    testing::internal::CaptureStderr();
    const std::vector<OutputEntry> entries = CurrentEntries();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrum virtual output: configuration file '" + dir.Path() +
                  "' is a directory, not a regular file; using only the outputs in KESTRUM_VIRTUAL_OUTPUTS\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].video.width, 3840);
}

TEST_F(ConfigSourceTest, ControlSettingsOverrideTheEnvironment) {
    ScopedVariable capture("KESTRUM_VIRTUAL_CAPTURE", "/tmp/somewhere");
    ScopedVariable frames("KESTRUM_VIRTUAL_CAPTURE_FRAMES", "9");
    EXPECT_EQ(CurrentSettings().captureDirectory, "/tmp/somewhere");
    EXPECT_EQ(CurrentSettings().captureFrames, 9u);
    EXPECT_EQ(CurrentSettings().clock, ClockKind::kStepped);  // the fixture's
    Settings settings;
    settings.queueDepth = 4;
    SetSettings(settings);
    EXPECT_EQ(CurrentSettings().captureDirectory, "");
    EXPECT_EQ(CurrentSettings().queueDepth, 4u);
    EXPECT_EQ(CurrentSettings().clock, ClockKind::kReal);
}

}  // namespace
}  // namespace kestrum::virtual_output::test
