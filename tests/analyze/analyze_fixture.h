// A fresh folder for each test's capture files, removed afterwards, and
// the analyser run on them as the program runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "analyze/analyze_run.h"
#include "capture_maker.h"
#include "support/temp_directory.h"

namespace kestrum::analyze_test {

class AnalyzeFixture : public ::testing::Test {
protected:
    const std::string& Folder() const { return folder_.Path(); }

    int AnalyzeArguments(const std::vector<std::string>& arguments, std::string& out) {
        analyze::RunOptions options;
        if (analyze::ParseArguments(arguments, options, out) != 0) return 2;
        const std::atomic<bool> stop{false};
        return analyze::Run(options, out, stop, nullptr);
    }

    int Analyze(const CaptureFiles& files, std::string& out, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = extra;
        arguments.push_back(files.pcap);
        arguments.insert(arguments.end(), files.sdp.begin(), files.sdp.end());
        return AnalyzeArguments(arguments, out);
    }

private:
    TempDirectory folder_;
};

}  // namespace kestrum::analyze_test
