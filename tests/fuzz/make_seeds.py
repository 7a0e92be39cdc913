#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/seed-*: every
example frame of the unit tests, in each target's input layout. Run it again
after adding frames; inputs of findings (finding-*) are kept as they are."""

import hashlib
import pathlib
import struct

HEX_FRAMES = """
00 03 00 00 00 01 85 DB | 01 03 00 00 00 01 84 0A | 01 03 00 00 00 07 04 08
01 03 00 00 00 09 85 CC | 01 03 00 04 00 05 C4 08 | 01 03 00 40 00 11 84 12
01 03 00 48 00 0A 45 DB | 01 03 02 65 12 13 19 | 01 03 02 65 12 19 13 | 01 03 02 65 34 13 19
01 03 0A 05 0E 00 64 00 C8 19 00 00 3C BB 9D
01 03 0E 65 34 00 00 00 FA 00 32 05 06 00 64 00 C8 64 7F
01 10 00 04 00 04 08 05 06 00 64 00 C8 19 00 1A 2C
01 10 00 04 00 05 0A 05 06 00 64 00 C8 19 00 00 3C FC D7 | 01 10 00 04 00 05 41 CB
01 10 00 0C 00 08 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09 00
05 03 00 0C 00 04 85 8E | 05 03 00 0C 00 08 85 8B
05 03 08 00 00 00 00 00 00 2A 30 | 05 03 08 00 00 2A 30 00 00 00 00 C7 29
05 03 08 00 A4 CB 80 12 34 56 78 | 05 03 08 80 00 00 00 FF FF FF FF
05 03 0A 05 06 00 0A 00 14 19 00 02 58 8C 47
05 03 10 00 00 2A 30 00 00 00 00 00 00 00 00 00 00 00 00 7F 73
05 03 12 65 34 00 00 00 FA 00 32 05 06 00 64 00 C8 19 00 00 00 BB A2
05 03 12 65 34 00 00 00 FA 00 32 09 0F 00 64 00 C8 19 00 00 00 11 CD
05 10 00 0C 00 08 00 48 | 05 10 00 0C 00 08 48 00 | 05 10 00 0D 00 08 51 88 | 06 10 00 0C 00 08 00 7B
F9 10 00 04 00 05 0A AB 00 03 E8 07 D0 19 00 FF FF | FF 00 17 | 21 E9 0D
4C 56 1F 20 00 3F 0D | 4C 57 00 20 00 20 0D | 4C 57 01 20 00 21 0D | 4C 57 01 21 05 27 0D
4C 57 01 30 0E 3F 0D | 4C 57 01 31 00 00 00 00 32 0D | 4C 57 01 31 00 00 00 00 33 0D
4C 57 01 31 00 00 01 00 32 0D | 4C 57 05 22 00 27 0D | 4C 57 05 22 06 2D 0D
4C 57 1F 20 00 3E 0D | 4C 57 1F 20 00 3F 00 | 4C 57 1F 20 00 3F 0D | 4C 57 1F 21 00 40 0D
4C 57 F0 20 00 10 0D | 4C 57 F0 20 00 FF FF | 4C 57 F9 21 FF 19 0D | 4D 57 1F 20 00 3F 0D
4C 57 01 30 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2A 30 00 00 00 00 99 0D
61 6C 69 00 00 | 61 6C 69 00 0B 03 C8 | 61 6C 69 00 0E 01 01 86 A0 | 61 6C 69 00 FF
"""

CHAR_FRAMES = [
    "!", "!000000FF000000004D\r", "!000000FF000000004d\r", "!0000012C00000000",
    "!0000012C0000000037", "!0000012C0000000037\r", "!0000012C0000000073\r",
    "!0000012C00000001", "!0000012D0000000037\r", "!196534", "!196534\r", "!1F6534\r",
    "#0000012C0000000037\r", "#1AQ\r", "#1AZ\r", "#1FA\r", "#F9P\r", "$00M\r", "$01M\r",
    "$1aM\r", "$AB2\r", "%0105000501\r", "%0105000601\r", "%F91B000701\r", "&01+00000000",
    "&01+0000000032\r", "&FA+0000000058\r", "?196534\r", "123456789",
    "!+1.0000-0.2500+0.0001", "!+1.2345-0.0500 0.0500+1x2345",
]

FRAMES = [bytes.fromhex(f) for f in HEX_FRAMES.replace("\n", "|").split("|") if f.strip()]
FRAMES += [s.encode("latin-1") for s in CHAR_FRAMES]

NUMBER_TEXTS = [
    (1.2345, 0.3, 1, 100000, "9600B"), (-0.05, 1e20, 255, 16777215, "19200,n,8,1"),
    (50.0, -1.5, 0, 0, " 12.5 "), (0.0, 65535.0, 256, 16777216, "-0.5"),
    (49.99, 2000.5, -1, -1, "256"), (1e-7, 5.0, 8, 3, "255.5"), (-0.0, 0.0, 9, 7, "abc"),
    (3.4e38, 1.7e308, 14, 1000, ""), (1.25, 0.1, 11, 200, "+.5"), (-9.9999, 250.0, 2, 2, "1.")
]

SETTINGS = [
    "[operator]\nuser=tech\npassword_hash=pbkdf2-sha256$10$00112233$"
    "e0f48ff4e3ab6a6d2e3ed4a0d3b3ccd9e98f8abf4d7c6d0e8a2c2f1f3b2f8a11\n[ports]\nCOM2=/dev/ttyUSB0\n",
    "[maker]\nname=\"ACME, Ltd.\"\nweb=https://example.com/km52t\n",
    "[maker]\nname=ACME, Ltd.\nweb=ftp://example.com\n",
    "[operation]\npassword_hash=md5$1$00$00\n[ports]\nCOM1=/dev/ttyS0\nCOM8=/dev/pts/3\n",
    "[maker]\nname=\u6a21\u5757\u5236\u9020\u5546\nweb=http://\u4f8b\u5b50.cn\n",
    "[operator]\nuser=\"a;b\"\n[operator]\nuser=second\n",
    "\ufeff[maker]\r\nname=crlf\r\n\\\n",
    "\ufeff; a mark first\n[operator]\nuser=\"op,x\"\n[maker]\nname=ACME; Ltd\n",
    "[operator]\nuser=op,x\n#ports/COM1=/dev/ttyUSB0\n",
]


def write(target, data, kind="seed"):
    folder = pathlib.Path(__file__).parent / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"{kind}-{hashlib.sha1(data).hexdigest()[:12]}").write_bytes(data)


def main():
    for folder in (pathlib.Path(__file__).parent / "corpus").glob("*/seed-*"):
        folder.unlink()
    for i, f in enumerate(FRAMES):
        write("fuzz_crc16", bytes([max(len(f) - 3, 0)]) + f)
        write("fuzz_modbus_answers", bytes([0, i % 3, 3, 7, 0x8B, 0xC2]) + f)
        write("fuzz_hex_answers", bytes([0, 2, 4]) + f)
        write("fuzz_ascii_answers", bytes([0, 17, 1, 8, 15, 0xF1]) + f)
        write("fuzz_log_lines", bytes([12, 34, 56]) + f)
        write("fuzz_detection_answers", bytes([i % 4]) + f)
        write("fuzz_measure_answers", bytes([2 * (i % 9), 0, 249, 49, 0, 0]) + f)
        write("fuzz_param_answers", bytes([0, f[0] if f else 0]) + f)
        # 9600 baud, logs ticked, hexadecimal, window 5: the frame, then the
        # same frame split by a pause shorter and then one longer than the gap.
        half = len(f) // 2
        chunks = [(0, f), (32, f[:half]), (16, f[half:]), (96, f)]
        stream = b"".join(bytes([p, len(c)]) + c for p, c in chunks)
        write("fuzz_reception", bytes([0x53, 5]) + stream)
        write("fuzz_reception_long", bytes([0x53, 5, i]) + stream)
    # Fixed check bytes for every answer of each protocol.
    for pick in range(10):
        write("fuzz_modbus_answers", bytes([2 * pick + 1, 1, 3, 7, 11, 15]) + FRAMES[1][:3])
    for pick in range(5):
        write("fuzz_hex_answers", bytes([2 * pick + 1, 2, 42]) + bytes.fromhex("4C 57 01 30"))
    for pick in range(2):
        write("fuzz_ascii_answers", bytes([2 * pick + 1, 17, 1, 9, 0xFF, 0xF8]) + b"!0000012C")
    # ASCII in window 8, and frames in a window without a log.
    write("fuzz_reception", bytes([0x33, 8, 0, 5]) + b"!1F65" + bytes([200, 3]) + b"34\r")
    write("fuzz_reception", bytes([0x33, 1, 0, 5]) + b"!1F65" + bytes([200, 3]) + b"34\r")
    fields = b"+1.0000-0.2500+0.0001+0.5000-0.5000+0.1000+0.2000-0.3000+0.9999"
    write("fuzz_measure_answers", bytes([10, 0, 249, 49, 0, 0]) + b"!" + fields + b"\r")
    write("fuzz_measure_answers", bytes([12, 0, 249, 49, 0, 0]) + b"!" + fields[:21] + b"\r")
    for pick in range(9):
        for short in range(2):
            write("fuzz_measure_answers", bytes([2 * pick + 1, short, 249, 49, 0, 0]) + b"!+1.0000")
    for pick in range(8):
        write("fuzz_param_answers", bytes([2 * pick + 1, 5]) + bytes.fromhex("05 03 0A 05 06"))
    for options in range(16):
        write("fuzz_detection_answers", bytes([options]) + b"!1F6534\r"[: options % 8])
    for v, d, channel, value, text in NUMBER_TEXTS:
        write("fuzz_number_texts", struct.pack("<fdqq", v, d, channel, value) + text.encode())
    for text in SETTINGS:
        write("fuzz_settings", text.encode())


if __name__ == "__main__":
    main()
