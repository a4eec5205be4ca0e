// The reports of an analysis: the text summary with its one verdict line,
// JSON for machines, and a self-contained HTML page with SVG plots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyze/session.h"

namespace kestrum::analyze {

std::string TextReport(const Session& session, const std::string& source);
// The analyser's version, as the reports name it.
const char* AnalyzerVersion();
// "2026-12-10 12:00:00.000000 UTC"
std::string UtcText(std::int64_t utcNs);
std::string VerdictLine(const Session& session);
std::string JsonReport(const Session& session, const std::string& source);
// An SDP file as read, for the HTML page.
struct SdpText {
    std::string name;
    std::string text;
};
std::string HtmlReport(const Session& session, const std::string& source, const std::vector<SdpText>& sdps = {});

}  // namespace kestrum::analyze
