// Whether a Matroska file was finished by its writer, from its first bytes:
// the EBML header, then the segment, whose size the muxer writes once at the
// end. A writer stopped by a pipeline error (or killed) leaves the size
// "unknown" (all ones), and a file cut short afterwards is shorter than its
// segment says.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrum::analyze {

enum class MatroskaEnd { kFinished, kUnfinished, kNotMatroska };

// `head`: the file's first bytes (64 are enough), `fileBytes` its size.
// `why` says what is unfinished, or why it is not Matroska.
MatroskaEnd ReadMatroskaEnd(std::span<const std::uint8_t> head, std::uint64_t fileBytes, std::string& why);

}  // namespace kestrum::analyze
