// What the NMOS node says about this machine and its ST 2110 outputs, as
// plain data gathered once when the node starts (host_facts.h reads it from
// the system and the configuration; tests make it up).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::st2110::nmos {

struct InterfaceFacts {
    std::string name;  // as the system names it ("eth0", "lo")
    std::string mac;   // "aa-bb-cc-dd-ee-ff", lower case as IS-04 writes it
};

// The PTP clock ptp4l reports, when one answered.
struct PtpClockFacts {
    std::string gmid;     // "aa-bb-cc-ff-fe-dd-ee-ff"
    bool locked = false;  // the library would play on it (ptp_lock.h)
};

enum class Essence { Video, Audio, Ancillary };

// One path the streams of an output take (two for ST 2022-7).
struct LegFacts {
    std::string destination;  // IPv4 address
    std::string sourceIp;     // the address of the leg's interface; empty when it has none
};

// One configured ST 2110 output, with what its SDP files will say.
struct OutputFacts {
    std::string label;  // the entry's names
    std::uint32_t width = 0;
    std::uint32_t height = 0;  // frame lines
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 1;
    bool interlaced = false;  // top field first
    std::uint8_t depth = 10;
    std::uint32_t channels = 0;  // 0: no audio stream
    std::uint32_t sampleRate = 0;
    bool hasAnc = false;
    std::string senderType;                      // ST 2110-21: "2110TPN" or "2110TPW"
    std::vector<std::string> interfaceBindings;  // one, or two for ST 2022-7
    std::vector<LegFacts> legs;                  // in the order of interfaceBindings
    std::uint16_t ports[3] = {5004, 5006, 5008};  // destination port by Essence
    std::uint16_t sourcePorts[3] = {};            // by Essence; 0: the system picks one
    bool onPtp = false;                          // its media clock is the PTP clock
};

struct NodeFacts {
    std::string hostname;
    std::string label;  // of the node and its device
    // What the ids are named from: the same host and label give the same ids.
    std::string idSeed;
    std::string apiHost;  // where the node's HTTP APIs are reached
    std::uint16_t apiPort = 0;
    std::vector<InterfaceFacts> interfaces;
    std::optional<PtpClockFacts> ptp;
    std::vector<OutputFacts> outputs;
};

}  // namespace kestrum::st2110::nmos
