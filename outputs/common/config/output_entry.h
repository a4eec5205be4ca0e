// An output list's entries and the configuration text that describes them,
// shared by every output library built here. The syntax is described in
// outputs/virtual/README.md; a library may add items of its own (ConfigRules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playout/output_library.h"

namespace kestrum::outputs {

// An item a library added to the syntax, as it was written ("key" or
// "key=value"); the library reads the value itself.
struct ExtraItem {
    std::string key;
    std::string value;
    bool hasValue = false;
};

// One entry of the output list, as raw as the records the list hands out: a
// test may put any value here, malformed ones included.
struct OutputEntry {
    OutputInfo info{};    // GetInfo copies it byte for byte (state, kind, texts)
    VideoFormat video{};  // GetVideoFormat copies it
    AudioFormat audio{};  // GetAudioFormat copies it
    bool offers16Bit = true;  // QueryPixelFormat answers 9 and format 9 is taken
    bool hasVbi = true;       // the output offers IVbiOutput
    // GetVbiFormat writes this width; empty: it leaves the caller's width.
    std::optional<std::int32_t> vbiWidth;
    std::int32_t vbiLinesField1 = 20;  // first count of GetVbiFormat (field 0)
    std::int32_t vbiLinesField2 = 20;  // second count (field 1)
    std::int32_t vbiTenBit = 1;        // 10-bit flag of GetVbiFormat; 0: format 2 lines refused
    bool offersFrameEvent = true;      // GetFrameEventName names an event for this entry
    std::vector<ExtraItem> extraItems;  // the library's own items, in order
};

// Options that apply to the library as a whole ("@name" items).
struct GlobalOptions {
    std::optional<bool> quiet;
    std::optional<std::string> captureDirectory;
    std::optional<std::uint32_t> captureFrames;
    std::optional<std::uint32_t> queueDepth;
    std::vector<ExtraItem> extraOptions;  // the library's own "@" options, in order
};

struct ConfigIssue {
    std::size_t entryNumber = 0;  // 1 for the first entry of the text
    std::string entryText;
    std::string message;
};

struct ParsedConfig {
    std::vector<OutputEntry> entries;  // the good entries, in order
    GlobalOptions options;
    std::vector<ConfigIssue> issues;   // one for each entry left out
};

// What a library adds to the common syntax.
struct ConfigRules {
    std::string_view productName;  // primary name of every preset, so of an unnamed entry
    std::vector<std::string_view> itemKeys;    // further entry items ("key" or "key=value")
    std::vector<std::string_view> optionKeys;  // further "@key" or "@key=value" options
};

// Parses configuration text; never fails as a whole: bad entries are left
// out and described in `issues`. Reports nothing.
ParsedConfig ParseConfiguration(std::string_view text, const ConfigRules& rules);

// Sets a text of an OutputInfo from UTF-8, cut to fit its room with a
// terminating zero.
void SetPrimaryName(OutputInfo& info, std::string_view utf8);
void SetSecondaryName(OutputInfo& info, std::string_view utf8);

}  // namespace kestrum::outputs
