// Reading a capture back: its files by output, and the header fields the
// capture tests check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrum::virtual_output::test {

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

inline std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}
inline std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The base path (without extension) of the files of output <index> with
// <serial> in `directory`, "<time>-output<index>-<serial>[-n]", or empty.
inline std::filesystem::path CaptureBase(const std::filesystem::path& directory, std::int32_t index,
                                         std::uint64_t serial) {
    const std::string marker = "-output" + std::to_string(index) + "-" + std::to_string(serial);
    const std::string log = ".anc.txt";
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = file.path().filename().string();
        if (name.size() <= log.size() || name.compare(name.size() - log.size(), log.size(), log) != 0) continue;
        const std::string base = name.substr(0, name.size() - log.size());
        const std::size_t at = base.find(marker);
        if (at == std::string::npos) continue;
        const std::string rest = base.substr(at + marker.size());
        if (rest.empty() || rest[0] == '-') return directory / base;
    }
    return {};
}

// A Y4M stream's header line with its newline; empty without one.
inline std::string Y4mHeader(const std::vector<std::uint8_t>& y4m) {
    for (std::size_t i = 0; i < y4m.size(); ++i)
        if (y4m[i] == '\n') return std::string(y4m.begin(), y4m.begin() + static_cast<std::ptrdiff_t>(i + 1));
    return {};
}

// What ffprobe says about a file's first stream, or empty without ffprobe.
inline std::string Probe(const std::filesystem::path& path, const char* entries) {
    const std::string command = std::string("ffprobe -v error -show_entries stream=") + entries +
                                " -of default=noprint_wrappers=1 '" + path.string() + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

inline bool HaveFfprobe() { return std::system("ffprobe -version >/dev/null 2>&1") == 0; }

}  // namespace kestrum::virtual_output::test
