// Finds, checks and decodes the keep-alive packet at the start of a VBI line,
// or in the words of an ancillary RTP packet.
//
// The packet's words are read as outputs/common/anc/anc_packet.h describes;
// the 8-bit form is completed first, as the output sends it, and then read
// like the 10-bit form.
//
// SMPTE ST 2010 / SCTE 104 payload: user word 0 is the payload descriptor; the
// message follows, big-endian: opID (2), messageSize (2), result (2),
// result_extension (2), protocol_version, AS_index, message_number,
// DPI_PID_index (2), time: seconds since 1980-01-06 UTC (4), microseconds (4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "outputs/common/signal_readers/anc_packet_record.h"

namespace kestrum::signal_readers {

// The packet at the start of the line, or nothing when the line does not
// start with the ancillary data flag. `hd` chooses the layout (see
// anc_line_words.h). Position is left 0.
std::optional<AncPacketRecord> DecodeVbiLine(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat,
                                             bool hd, std::int32_t field, std::int32_t line);

// The same checks on a packet given as its 10-bit words from DID to the
// checksum (as an ancillary RTP payload carries them, SMPTE ST 2110-40 /
// RFC 8331). Field is left 0, format is 2.
AncPacketRecord DecodeAncWords(const std::uint16_t* fromDid, std::size_t count, std::int32_t line);

}  // namespace kestrum::signal_readers
