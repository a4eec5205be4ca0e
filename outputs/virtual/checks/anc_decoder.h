// Finds, checks and decodes the keep-alive packet at the start of a VBI line.
//
// SMPTE ST 291 packet: ancillary data flag 000 3FF 3FF, DID, SDID, data count,
// the user data words, checksum. Every word from the DID through the last user
// word carries its byte in bits 7..0, even parity of those bits in bit 8 and
// the inverse of bit 8 in bit 9. The checksum is the sum of those words, low 9
// bits, with bit 9 the inverse of bit 8.
//
// The 8-bit form (format 0) carries bytes with 0x00 in the checksum place; as
// an output would before transmission, it is completed first (parity bits
// added, checksum computed) and then read like the 10-bit form.
//
// SMPTE ST 2010 / SCTE 104 payload: user word 0 is the payload descriptor; the
// message follows, big-endian: opID (2), messageSize (2), result (2),
// result_extension (2), protocol_version, AS_index, message_number,
// DPI_PID_index (2), time: seconds since 1980-01-06 UTC (4), microseconds (4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "outputs/virtual/virtual_device.h"

namespace kestrum::virtual_output {

// The packet at the start of the line, or nothing when the line does not
// start with the ancillary data flag. `hd` chooses the layout (see
// anc_line_words.h). Position is left 0.
std::optional<AncPacketRecord> DecodeVbiLine(const std::uint8_t* data, std::size_t sizeBytes, std::int32_t vbiFormat,
                                             bool hd, std::int32_t field, std::int32_t line);

// The 10-bit word for a byte: parity in bit 8, its inverse in bit 9.
std::uint16_t AncWordOf(std::uint8_t byte);

}  // namespace kestrum::virtual_output
