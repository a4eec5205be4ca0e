#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are checked in; run this again only to change them on purpose.
Layouts: output_records.h and anc_packet_fuzzer.cpp.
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


def anc_packet_seeds():
    return {
        "example_hd": anc_seed(29, 2, 1920, True, EXAMPLE_IMAGE),
        "example_sd": anc_seed(29, 1, 720, False, EXAMPLE_IMAGE),
        "narrow_line": anc_seed(28, 1, 57, True, EXAMPLE_IMAGE),
    }


def main():
    for target, seeds in (("output_records_fuzzer", output_records_seeds()),
                          ("anc_packet_fuzzer", anc_packet_seeds())):
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
