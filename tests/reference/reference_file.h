// Golden reference files in tests/ref: a run's lines are compared with the
// file, or, when KESTRUM_UPDATE_REFERENCE=1 is set, written to it instead
// (scripts/update-reference.sh does that on purpose).
#pragma once

#include <string>
#include <vector>

namespace kestrum::testing {

// True when the environment asks for the reference files to be rewritten.
bool UpdatingReference();

// Compares `lines` with tests/ref/<fileName> line by line. On a mismatch the
// test fails naming the first differing line (number and both texts), and the
// run's lines are written beside the test program for a diff. In update mode
// the file is written and nothing is compared.
void ExpectMatchesReference(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace kestrum::testing
