// Puts itself between the program and the output library and writes one text
// line per call the program makes on the output: the operation, its
// arguments, what came back and the CRC-32 of any data handed over.
//
// The program is handed a recording list in place of the library's own; the
// outputs it opens through it come back as recording outputs that forward
// every call to the library's object. Nothing in the library is changed, so
// the lines show exactly what crosses the contract. Not thread-safe: the
// reference playouts drive the pump from the test's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "playout/output_library.h"

namespace kestrum::testing {

class CallLines {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// A list that records Open and GetFrameEventName (and the interfaces asked
// of it) into `lines`, forwards everything to `library`, and wraps each
// opened output in a recording output.
ComPtr<IOutputList> RecordingOutputList(ComPtr<IOutputList> library, std::shared_ptr<CallLines> lines);

}  // namespace kestrum::testing
