// Where an output library's configuration comes from: the file one variable
// names, then the entries in another variable. Entries and files that cannot
// be read are reported on stderr, each distinct report once per process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outputs/common/config/output_entry.h"

namespace kestrum::outputs {

struct ConfigPlace {
    std::string_view reportPrefix;  // starts every report, e.g. "kestrum virtual output"
    const char* fileVariable;       // names a configuration file
    const char* entriesVariable;    // holds entries
    ConfigRules rules;
};

struct ConfigReading {
    ParsedConfig parsed;
    bool useDefaults = false;  // nothing describes an output: the library's default list applies
};

// Reads the configuration afresh and reports what had to be left out.
ConfigReading ReadConfigurationText(const ConfigPlace& place);

// Parses `text` when there is one (a control API put it in place of the
// environment), else reads the environment as ReadConfigurationText does;
// the entries left out are reported alike.
ConfigReading ReadConfiguration(const std::optional<std::string>& text, const ConfigPlace& place);

// The variable's value, or null when it is unset or empty.
const char* NonEmptyVariable(const char* name);

// Writes the line to stderr unless the same line was written before.
void ReportOnce(const std::string& report);

}  // namespace kestrum::outputs
