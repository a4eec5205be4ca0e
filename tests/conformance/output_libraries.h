// The output libraries every conformance case runs against, each reached the
// way the program reaches it: by class id through its registration folder,
// configured through its own environment variable. A new library gets every
// case by adding one line to the table in output_libraries.cpp.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kestrum::conformance {

struct OutputLibrary {
    std::string name;               // the case's label
    std::string registryDirectory;  // holds the library's registration file
    std::string configVariable;     // the variable its output entries are read from
    // Items appended to every entry, e.g. a sink that needs no display or
    // sound; "{dir}" stands for a scratch folder of the case.
    std::string entryItems;
    // Entries (or options, "@...;") put before the case's entry.
    std::string options;
};

const std::vector<OutputLibrary>& OutputLibraries();

// Cases name their library.
inline void PrintTo(const OutputLibrary& library, std::ostream* out) { *out << library.name; }

// The formats the late-frame cases run at: SD, HD and UHD.
const std::vector<std::string>& CatchUpFormats();

}  // namespace kestrum::conformance
