#!/usr/bin/env python3
"""Compares what the Windows and the Linux builds wrote, without third-party modules.

  compare.py wav A.wav B.wav MAX_DIFF   32-bit float WAVs: same layout, every
                                        sample within MAX_DIFF
  compare.py png A.png B.png MAX_SHARE  8-bit RGB PNGs: same size, at most
                                        MAX_SHARE of the pixels differ
Prints one line with the figures; exits 1 when the files do not match.
"""
import array
import struct
import sys
import zlib


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, fmt = 12, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", data, at + 8)
        elif chunk == b"data":
            if not fmt or fmt[0] not in (3, 0xFFFE) or fmt[5] != 32:
                raise SystemExit(f"{path}: not 32-bit float")
            samples = array.array("f")
            samples.frombytes(data[at + 8:at + 8 + size])
            if sys.byteorder != "little":
                samples.byteswap()
            return fmt[1], fmt[2], samples
        at += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data")


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, idat = 8, b""
    while at < len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack_from(">IIBB", body)
            if depth != 8 or colour != 2:
                raise SystemExit(f"{path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def main():
    kind, a, b, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    if kind == "wav":
        ca, ra, sa = read_wav(a)
        cb, rb, sb = read_wav(b)
        if (ca, ra, len(sa)) != (cb, rb, len(sb)):
            print(f"layout differs: {ca} ch {ra} Hz {len(sa)} samples against {cb} ch {rb} Hz {len(sb)} samples")
            return 1
        diff = max(abs(x - y) for x, y in zip(sa, sb))
        peak = max(abs(x) for x in sa)
        print(f"{len(sa) // ca} frames x {ca} channels, peak {peak:.4f}, largest difference {diff:.3g}")
        return 0 if diff <= limit and peak > 0 else 1
    wa, ha, pa = read_png(a)
    wb, hb, pb = read_png(b)
    if (wa, ha) != (wb, hb):
        print(f"size differs: {wa}x{ha} against {wb}x{hb}")
        return 1
    differing = sum(1 for y in range(ha) for x in range(wa) if pa[y][3 * x:3 * x + 3] != pb[y][3 * x:3 * x + 3])
    share = differing / (wa * ha)
    print(f"{wa}x{ha}, {differing} pixels differ ({share:.2%})")
    return 0 if share <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
