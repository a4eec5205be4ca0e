#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are checked in; run this again only to change them on purpose.
Layouts: output_records.h, anc_packet_fuzzer.cpp and anc_line_fuzzer.cpp;
anc_rtp_fuzzer takes whole RTP packets.
"""
import math
import pathlib
import struct
from datetime import datetime, timezone

HERE = pathlib.Path(__file__).resolve().parent

# 100-ns ticks from 1601-01-01 to 1970-01-01.
TICKS_1601_TO_1970 = 116444736000000000


def utc_ticks_1601(when, extra_ticks):
    return TICKS_1601_TO_1970 + int(when.timestamp()) * 10_000_000 + extra_ticks


# Picture 3000 at 2024-05-17 12:34:56.1234567 UTC: the keep-alive example.
EXAMPLE_TICKS = utc_ticks_1601(datetime(2024, 5, 17, 12, 34, 56, tzinfo=timezone.utc), 1234567)
EXAMPLE_MESSAGE = bytes.fromhex("0003 0015 FFFF FFFF 00 00 03 0000 53721170 0001E240")
EXAMPLE_IMAGE = bytes([0x00, 0xFF, 0xFF, 0x41, 0x07, 0x16, 0x08]) + EXAMPLE_MESSAGE + b"\x00"
assert len(EXAMPLE_IMAGE) == 29


def output_info(state, kind, primary, secondary):
    def text(value, units):
        encoded = value.encode("utf-16-le")
        return encoded + b"\x00" * (2 * units - len(encoded))
    return struct.pack("<ii512x", state, kind) + text(secondary, 136) + text(primary, 256)


def video_format(width, height, rate, marker_a, marker_b, field_order):
    return struct.pack("<iidddii", width, height, rate, marker_a, marker_b, field_order, 0)


def audio_format(sample_rate, channels, rate):
    return struct.pack("<iiiid", 0, sample_rate, channels, 0, rate)


def records(info, video, audio, vbi, run):
    data = info + video + audio + struct.pack("<iiii", *vbi) + struct.pack("<iQQqQ", *run)
    assert len(data) == 1304 + 40 + 24 + 16 + 36
    return data


def output_records_seeds():
    renderer = output_info(1, 3, "Virtual output 1", "1080i50")
    return {
        "1080i50": records(renderer, video_format(1920, 1080, 25.0, 1.0, 1.0, 1), audio_format(48000, 2, 25.0),
                           (1920, 20, 20, 1), (960, 1005, 1000, 3000, EXAMPLE_TICKS)),
        "720p5994": records(output_info(1, 3, "Virtual output 2", "720p59.94"),
                            video_format(1280, 720, 60000 / 1001, 0.0, 0.0, 0),
                            audio_format(48000, 8, 60000 / 1001), (1280, 20, 0, 0),
                            (1, 2000, 2000, 1000, EXAMPLE_TICKS)),
        "525i_44k1": records(output_info(1, 3, "SD output", "525i59.94"),
                             video_format(720, 525, 30000 / 1001, 0.0, 0.001, 0),
                             audio_format(44100, 2, 30000 / 1001), (720, 17, 12, 1),
                             (359, 5, 1000, 359, EXAMPLE_TICKS)),
        "nan_rate": records(output_info(1, 3, "", ""), video_format(1920, 1080, math.nan, math.nan, 0.0, 1),
                            audio_format(48000, 2, math.nan), (1920, 20, 20, 1),
                            (-5, 0, 0, 2**31 - 1, 0)),
    }


def anc_seed(available_words, stride, vbi_width, hd, image):
    return struct.pack("<iiiB", available_words, stride, vbi_width, 1 if hd else 0) + image


def damaged(image, offset, replacement):
    """The image with `replacement` written over the bytes from `offset`."""
    data = bytearray(image)
    data[offset:offset + len(replacement)] = replacement
    return bytes(data)


# Line layouts as (10-bit, HD).
SD8, HD8, SD10, HD10 = (False, False), (False, True), (True, False), (True, True)

# One damage to each field a reader of the packet checks, as (name, offset,
# bytes) on the example image, and the line layout its anc_line_fuzzer seed
# uses. Message offsets are image offsets (7 + the offset in the SCTE 104
# message). The message has no time-type byte: its time damage is a
# microseconds value out of range.
IMAGE_DAMAGES = (
    ("flag_first", 0, b"\x01", SD8),
    ("flag_last", 2, b"\xFE", HD8),
    ("did", 3, b"\x40", SD10),
    ("sdid", 4, b"\x08", HD10),
    ("data_count_small", 5, b"\x15", HD10),
    ("data_count_large", 5, b"\x17", SD10),  # 30 words: still on a 10-bit SD line
    ("data_count_max", 5, b"\xFF", HD8),
    ("payload_descriptor", 6, b"\x09", SD8),
    ("op_id", 7, b"\x00\x04", SD10),
    ("message_size", 9, b"\x00\x14", HD8),
    ("time_microseconds", 24, struct.pack(">I", 1_000_000), HD10),
    ("checksum_place", 28, b"\x5A", SD8),  # the 8-bit form's checksum is computed, not read
)


def anc_packet_seeds():
    seeds = {
        "example_hd": anc_seed(29, 2, 1920, True, EXAMPLE_IMAGE),
        "example_sd": anc_seed(29, 1, 720, False, EXAMPLE_IMAGE),
        "narrow_line": anc_seed(28, 1, 57, True, EXAMPLE_IMAGE),
        # The layouts at the narrowest line the 10-bit packet fits (58 pixels).
        "fit_sd": anc_seed(29, 1, 58, False, EXAMPLE_IMAGE),
        "fit_hd": anc_seed(29, 2, 58, True, EXAMPLE_IMAGE),
        # Counts and widths compared unsigned: negative ones admit the packet.
        "negative_counts": anc_seed(-1, 2, -3, True, EXAMPLE_IMAGE),
        "zero_stride": anc_seed(29, 0, 0, False, EXAMPLE_IMAGE),
    }
    for name, offset, replacement, _ in IMAGE_DAMAGES:
        image = damaged(EXAMPLE_IMAGE, offset, replacement)
        seeds["damaged_" + name] = anc_seed(262, 2, 1920, True, image)
    return seeds


# ---- anc_line_fuzzer: VBI lines as the output receives them ----------------

TEN_BIT, HD, BUILT, ALTERNATIVE = 1, 2, 4, 8


def parity_word(byte):
    """SMPTE ST 291: bit 8 the even parity of bits 0..7, bit 9 its inverse."""
    return byte | (0x100 if bin(byte).count("1") % 2 else 0x200)


def checksum_word(words):
    low9 = sum(words) % 512
    return low9 if low9 >= 256 else low9 + 512


def packet_words(image):
    """The 10-bit packet of an 8-bit image: image[5] + 7 words."""
    count = image[5] + 7
    body = bytes(image) + bytes(max(0, count - len(image)))
    user = [parity_word(byte) for byte in body[3:count - 1]]
    return [0x000, 0x3FF, 0x3FF] + user + [checksum_word(user)]


def with_checksum(words):
    """The packet with its checksum made right for the words before it."""
    return words[:-1] + [checksum_word(words[3:-1])]


def line_8bit(image, hd):
    """SD: the 29 image bytes and one byte the builder leaves alone (30);
    HD: luma blanking 0x10 before each image byte (58)."""
    if hd:
        return bytes(byte for k in range(29) for byte in (0x10, image[k]))
    return bytes(image[:29]) + b"\x80"


def line_10bit(words, hd, marked=None):
    """Packet words in bits 15..6 of little-endian containers: SD 30
    containers (the packet, then 0x0000), HD 58 (each word, then 0x8000).
    A packet longer than the line is cut off. `marked` ORs low bits into
    the container of one packet word: (word index, bits)."""
    places = 29 if hd else 30
    values = (words + [0] * places)[:places]
    containers = [value << 6 for value in values]
    if marked is not None:
        containers[marked[0]] |= marked[1]
    if hd:
        containers = [part for container in containers for part in (container, 0x8000)]
    return struct.pack("<%dH" % len(containers), *containers)


def raw_line_seed(mode, field, line, data):
    return struct.pack("<Bii", mode, field, line) + data


def built_line_seed(mode, field, line, vbi_width, rest):
    return struct.pack("<Biii", mode | BUILT, field, line, vbi_width) + rest


def layout_seed(image, ten_bit, hd, marked=None):
    mode = (TEN_BIT if ten_bit else 0) | (HD if hd else 0)
    data = line_10bit(packet_words(image), hd, marked) if ten_bit else line_8bit(image, hd)
    return raw_line_seed(mode, 1 if hd else 0, 20 if hd else 12, data)


def words_seed(words, hd):
    return raw_line_seed(TEN_BIT | (HD if hd else 0), 0, 9, line_10bit(words, hd))


def anc_line_seeds():
    example = packet_words(EXAMPLE_IMAGE)
    did_parity = example[:3] + [example[3] ^ 0x300] + example[4:]   # parity wrong, bit 9 still !bit 8
    sdid_bit9 = example[:4] + [example[4] ^ 0x200] + example[5:]    # bit 9 equal to bit 8
    wide_sd = bytearray(b"\x10\x80" * 720)
    wide_sd[:29] = EXAMPLE_IMAGE
    seeds = {
        "layout_8bit_sd": layout_seed(EXAMPLE_IMAGE, False, False),
        "layout_8bit_hd": layout_seed(EXAMPLE_IMAGE, False, True),
        "layout_10bit_sd": layout_seed(EXAMPLE_IMAGE, True, False),
        "layout_10bit_hd": layout_seed(EXAMPLE_IMAGE, True, True),
        "wide_8bit_sd": raw_line_seed(0, 0, 12, bytes(wide_sd)),
        "empty_line": raw_line_seed(0, 0, 0, b""),
        "unknown_format": raw_line_seed(ALTERNATIVE | 1 << 4, 0, 12, line_8bit(EXAMPLE_IMAGE, False)),
        "odd_size_10bit": raw_line_seed(TEN_BIT, 0, 12, line_10bit(example, False)[:59]),
        "cut_before_data_count": raw_line_seed(0, 0, 12, EXAMPLE_IMAGE[:5]),
        "damaged_data_count_beyond_8bit_sd": layout_seed(damaged(EXAMPLE_IMAGE, 5, b"\x18"), False, False),
        "damaged_data_count_beyond_10bit_hd": layout_seed(damaged(EXAMPLE_IMAGE, 5, b"\x17"), True, True),
        "damaged_flag_10bit": words_seed(example[:2] + [0x3FE] + example[3:], True),
        "damaged_parity_bit8": words_seed(with_checksum(did_parity), False),
        "damaged_parity_bit9": words_seed(with_checksum(sdid_bit9), True),
        "damaged_checksum": words_seed(example[:-1] + [example[-1] ^ 0x001], False),
        "damaged_checksum_bit9": words_seed(example[:-1] + [example[-1] ^ 0x200], True),
        "damaged_container_low_bits": layout_seed(EXAMPLE_IMAGE, True, True, marked=(10, 0x01)),
        # The program's own builders on the keep-alive message, in each layout.
        "built_message_8bit_sd": built_line_seed(ALTERNATIVE, 0, 12, 720, struct.pack("<BQ", 3, EXAMPLE_TICKS)),
        "built_message_8bit_hd": built_line_seed(ALTERNATIVE | HD, 1, 20, 1920, struct.pack("<BQ", 3, EXAMPLE_TICKS)),
        "built_message_10bit_sd": built_line_seed(ALTERNATIVE | TEN_BIT, 0, 12, 720,
                                                  struct.pack("<BQ", 3, EXAMPLE_TICKS)),
        "built_message_10bit_hd": built_line_seed(ALTERNATIVE | TEN_BIT | HD, 1, 20, 1920,
                                                  struct.pack("<BQ", 3, EXAMPLE_TICKS)),
        "built_image_narrow_10bit": built_line_seed(TEN_BIT | HD, 0, 20, 57, EXAMPLE_IMAGE),
        "built_image_negative_width_10bit": built_line_seed(TEN_BIT, 0, 12, -3, EXAMPLE_IMAGE),
    }
    for name, offset, replacement, (ten_bit, hd) in IMAGE_DAMAGES:
        seeds["damaged_" + name] = layout_seed(damaged(EXAMPLE_IMAGE, offset, replacement), ten_bit, hd)
    return seeds


def pack_bits(fields):
    bits = "".join(format(value, "0%db" % width) for value, width in fields)
    bits += "0" * (-len(bits) % 32)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def anc_rtp_packet(field_bits, anc_packets, first_byte=0x80, between=b"", padding=b""):
    data = b"".join(pack_bits([(c, 1), (line, 11), (offset, 12), (s, 1), (stream, 7)] +
                              [(word, 10) for word in words])
                    for c, line, offset, s, stream, words in anc_packets)
    rtp = bytes([first_byte, 0x80 | 100]) + struct.pack(">HII", 1, 90000, 0x4B455354) + between
    payload = struct.pack(">HHBB", 0, len(data), len(anc_packets), field_bits << 6) + b"\x00\x00" + data
    return rtp + payload + padding


def anc_rtp_seeds():
    def words(data):
        packet = [parity_word(b) for b in data]
        return packet + [checksum_word(packet)]
    keep_alive = words(EXAMPLE_IMAGE[3:-1])
    small = words((0x41, 0x07, 0x02, 0x01, 0x02))
    return {
        "empty_progressive": anc_rtp_packet(0b00, []),
        "keep_alive_first_field": anc_rtp_packet(0b10, [(0, 9, 0xFFF, 0, 0, keep_alive)]),
        "two_packets_second_field": anc_rtp_packet(0b11, [(0, 9, 0xFFF, 0, 0, small),
                                                          (1, 572, 0, 1, 3, keep_alive)]),
        "csrc_extension_padding": anc_rtp_packet(0b00, [(0, 9, 0xFFF, 0, 0, small)], first_byte=0xB1,
                                                 between=b"\x01\x02\x03\x04\xBE\xDE\x00\x01\x09\x09\x09\x09",
                                                 padding=b"\x00\x00\x00\x04"),
    }


def udp_frame(address, payload, link_type):
    """An IPv4/UDP datagram to address:5004 in a frame of the link type."""
    total = 28 + len(payload)
    ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, total, 0, 0x4000, 32, 17, 0, bytes([192, 168, 1, 2]), bytes(address))
    udp = struct.pack(">HHHH", 40000, 5004, 8 + len(payload), 0)
    if link_type == 1:  # Ethernet, with a VLAN tag
        return bytes(6) + bytes(6) + b"\x81\x00\x00\x0a\x08\x00" + ip + udp + payload
    if link_type == 113:  # Linux cooked
        return bytes(14) + b"\x08\x00" + ip + udp + payload
    return ip + udp + payload  # raw IP


def pcap_file(frames, link_type):
    out = struct.pack("<IHHiIII", 0xA1B23C4D, 2, 4, 0, 0, 65535, link_type)
    for i, frame in enumerate(frames):
        out += struct.pack("<IIII", 1797000000 - 37, 1000 * i, len(frame), len(frame)) + frame
    return out


def rtp(pt, marker, sequence, timestamp, payload):
    return struct.pack(">BBHII", 0x80, pt | (0x80 if marker else 0), sequence, timestamp, 0x4B455354) + payload


def analyze_capture_seeds():
    # Two pictures of the 64 x 16 8-bit wipe (one row a packet), a few 1 ms
    # audio packets and the ancillary packets above, in three link layers.
    frames = []
    first_picture = 1797000000 * 50
    for p in range(2):
        timestamp = (first_picture + p) * 1800 % (1 << 32)
        edge = p
        row = b"".join(bytes([0x80, 0x10 if x < edge else 0xEB, 0x80, 0x10 if x + 1 < edge else 0xEB])
                       for x in range(0, 64, 2))
        for r in range(16):
            payload = struct.pack(">HHHH", 0, len(row), r, 0) + row
            frames.append(udp_frame([239, 1, 1, 1], rtp(96, r == 15, p * 16 + r, timestamp, payload), 1))
    for k in range(4):
        payload = bytes(48 * 2 * 3)
        frames.append(udp_frame([239, 1, 1, 2], rtp(97, False, k, 1797000000 * 48000 % (1 << 32) + 48 * k, payload), 1))
    for packet in anc_rtp_seeds().values():
        frames.append(udp_frame([239, 1, 1, 3], packet, 1))
    raw = [udp_frame([239, 1, 1, 1], frame[46:], 101) for frame in frames[:4]]
    cooked = [udp_frame([239, 1, 1, 1], frame[46:], 113) for frame in frames[:4]]
    return {
        "ethernet_three_streams": pcap_file(frames, 1),
        "raw_ip": pcap_file(raw, 101),
        "linux_cooked": pcap_file(cooked, 113),
    }


SDP_VIDEO = ("v=0\r\no=- 1 1 IN IP4 192.168.1.2\r\ns=Kestrum\r\nc=IN IP4 239.1.1.1/32\r\nt=0 0\r\n"
             "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 raw/90000\r\n"
             "a=fmtp:96 sampling=YCbCr-4:2:2; width=64; height=16; exactframerate=50; depth=8; TP=2110TPN\r\n"
             "a=mediaclk:direct=0\r\n")


def analyze_sdp_seeds():
    # The three essences, an interlaced 10-bit raster with TROFF, and a
    # duplicate group of two paths.
    dup = ("v=0\r\ns=Kestrum\r\nt=0 0\r\na=group:DUP primary secondary\r\n" +
           "".join("m=video 5004 RTP/AVP 96\r\nc=IN IP4 239.%d.1.1/32\r\na=rtpmap:96 raw/90000\r\n"
                   "a=fmtp:96 sampling=YCbCr-4:2:2; width=64; height=16; exactframerate=50; depth=8\r\n"
                   "a=mid:%s\r\n" % (n, mid) for n, mid in ((1, "primary"), (2, "secondary"))))
    return {
        "video": SDP_VIDEO.encode(),
        "interlaced_10bit": SDP_VIDEO.replace("height=16; exactframerate=50; depth=8",
                                              "height=16; exactframerate=25; depth=10; interlace; TROFF=300")
                                     .encode(),
        "audio": b"c=IN IP4 239.1.1.2\nm=audio 5004 RTP/AVP 97\na=rtpmap:97 L24/48000/2\n",
        "ancillary": b"c=IN IP4 239.1.1.3\nm=video 5004 RTP/AVP 100\na=rtpmap:100 smpte291/90000\n",
        "dup_group": dup.encode(),
    }


def capture_files_input(y4m, wav, anc):
    flags = (1 if y4m is not None else 0) | (2 if wav is not None else 0) | (4 if anc is not None else 0)
    y4m, wav, anc = y4m or b"", wav or b"", anc or b""
    return struct.pack("<BHH", flags, len(y4m), len(wav)) + y4m + wav + anc


def analyze_capture_files_seeds():
    # Three frames of a 16 x 2 wipe (planar 4:2:2), progressive and woven
    # interlaced, 48 kHz stereo tone for them, and a keep-alive log.
    def frame(edge, height=2):
        y = bytes([16 if x < edge else 235 for x in range(16)]) * height
        return b"FRAME\n" + y + bytes([128] * 8 * height) * 2
    y4m = b"YUV4MPEG2 W16 H2 F25:1 Ip A1:1 C422\n" + b"".join(frame(e) for e in range(3))
    woven = b"YUV4MPEG2 W16 H2 F25:1 It A1:1 C422\n" + b"".join(frame(e) for e in range(3))
    samples = b"".join(struct.pack("<hh", v, v) for v in
                       (round(8000 * math.sin(2 * math.pi * 400 * i / 48000)) for i in range(3 * 1920)))
    wav = (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
           struct.pack("<IHHIIHH", 16, 1, 2, 48000, 48000 * 4, 4, 16) + b"data" + struct.pack("<I", len(samples)) +
           samples)
    anc = (b"position 0 field 0 line 9 message 0 checks ok\n"
           b"position 2 missing at the output: black picture, silence\n")
    return {
        "progressive_all_three": capture_files_input(y4m, wav, anc),
        "interlaced_pictures": capture_files_input(woven, None, None),
        "sound_and_log": capture_files_input(None, wav, anc),
    }


def analyze_matroska_seeds():
    # Made by GStreamer's own muxer, as the GStreamer output writes its
    # file: a few 16 x 8 UYVY pictures and 16-bit stereo sound.
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "seed.mkv"
        subprocess.run(["gst-launch-1.0", "-q", "matroskamux", "name=m", "!", "filesink", "location=%s" % path,
                        "videotestsrc", "num-buffers=4", "pattern=black", "!",
                        "video/x-raw,format=UYVY,width=16,height=8,framerate=25/1", "!", "m.",
                        "audiotestsrc", "num-buffers=4", "samplesperbuffer=1920", "freq=400", "!",
                        "audio/x-raw,format=S16LE,channels=2,rate=48000,layout=interleaved", "!", "m."],
                       check=True)
        whole = path.read_bytes()
    return {"raw_pictures_and_sound": whole}


def main():
    for target, seeds in (("output_records_fuzzer", output_records_seeds()),
                          ("anc_packet_fuzzer", anc_packet_seeds()),
                          ("anc_line_fuzzer", anc_line_seeds()),
                          ("anc_rtp_fuzzer", anc_rtp_seeds()),
                          ("analyze_capture_fuzzer", analyze_capture_seeds()),
                          ("analyze_sdp_fuzzer", analyze_sdp_seeds()),
                          ("analyze_capture_files_fuzzer", analyze_capture_files_seeds()),
                          ("analyze_matroska_fuzzer", analyze_matroska_seeds())):
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
