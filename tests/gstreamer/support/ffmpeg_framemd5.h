// Receives a stream with ffmpeg from a session description and returns the
// md5 of every decoded frame: an independent receiver to check the output's
// descriptions and packets against.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrum::test_gst {

struct FrameMd5Result {
    int status = -1;              // ffmpeg's exit status; -1 when it was killed at the time-out
    bool timedOut = false;
    std::vector<std::string> md5;  // one per frame, in order
    std::string log;               // ffmpeg's stderr, for failure messages
};

// Runs `ffmpeg -i <sdpPath> -frames:v <frames> -f framemd5` in a child
// process and stops it (by its pid) when `timeout` passes. Start sending
// after constructing the job and before Finish.
class FrameMd5Job {
public:
    // Writes `sdpText` to a private directory and starts ffmpeg on it.
    // Valid() is false when ffmpeg could not be started.
    FrameMd5Job(const std::string& sdpText, int frames);
    ~FrameMd5Job();
    FrameMd5Job(const FrameMd5Job&) = delete;
    FrameMd5Job& operator=(const FrameMd5Job&) = delete;
    bool Valid() const;
    FrameMd5Result Finish(std::chrono::milliseconds timeout);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The md5 column of framemd5 text, skipping comments.
std::vector<std::string> ParseFrameMd5(const std::string& text);

// Lower-case hex md5 of `bytes`, as framemd5 prints it.
std::string Md5Hex(const std::vector<uint8_t>& bytes);

// A UDP port on 127.0.0.1 that was free a moment ago, for a receiver (such
// as ffmpeg) that cannot bind port 0 and report back.
uint16_t FreeUdpPort();

}  // namespace kestrum::test_gst
