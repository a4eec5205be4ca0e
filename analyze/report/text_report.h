// The reports of an analysis: the text summary with its one verdict line,
// JSON for machines, and a self-contained HTML page with SVG plots.
#pragma once

#include <string>

#include "analyze/session.h"

namespace kestrum::analyze {

std::string TextReport(const Session& session, const std::string& source);
std::string VerdictLine(const Session& session);
std::string JsonReport(const Session& session, const std::string& source);
std::string HtmlReport(const Session& session, const std::string& source);

}  // namespace kestrum::analyze
