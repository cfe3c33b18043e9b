#!/usr/bin/env python3
"""Prints the version resource of Windows files (DLL or EXE), one line each:
FILE: fixed=a.b.c.d product=a.b.c.d type=dll|app Key=Value; Key=Value ...
Exits 1 when a file has no version resource."""
import struct
import sys

RT_VERSION = 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, opt_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + opt_size
    for i in range(count):
        name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        yield name.rstrip(b"\0"), va, max(vsize, rawsize), rawptr


def version_block(data):
    for name, va, size, rawptr in sections(data):
        if name != b".rsrc":
            continue

        def entries(offset):
            named, ids = struct.unpack_from("<HH", data, rawptr + offset + 12)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", data, rawptr + offset + 16 + 8 * i)
                yield ident, target

        for ident, target in entries(0):
            if ident != RT_VERSION:
                continue
            offset = target & 0x7FFFFFFF
            for _ in range(2):  # name, then language: the first of each
                offset = next(entries(offset))[1] & 0x7FFFFFFF
            rva, length = struct.unpack_from("<II", data, rawptr + offset)
            start = rawptr + rva - va
            return data[start:start + length]
    return None


def node(block, offset):
    """One VS_VERSIONINFO-style node: (key, value bytes, value length, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, offset)
    end = offset + length
    pos = offset + 6
    key_end = pos
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = block[pos:pos + size]
    pos = (pos + size + 3) & ~3
    children = []
    while pos < end:
        child = node(block, pos)
        children.append(child)
        pos = (child[4] + 3) & ~3
    return key, value, kind, children, end


def describe(path):
    data = open(path, "rb").read()
    block = version_block(data)
    if block is None:
        return None
    key, value, _, children, _ = node(block, 0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        return None
    sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value, 0)
    file_type = struct.unpack_from("<I", value, 36)[0]
    if sig != 0xFEEF04BD:
        return None
    ver = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = []
    for child in children:
        if child[0] == "StringFileInfo":
            for table in child[3]:
                for k, v, _, _, _ in table[3]:
                    strings.append(f"{k}={v.decode('utf-16-le').rstrip(chr(0))}")
    kind = {1: "app", 2: "dll"}.get(file_type, str(file_type))
    return f"fixed={ver(fms, fls)} product={ver(pms, pls)} type={kind} " + "; ".join(strings)


status = 0
for path in sys.argv[1:]:
    text = describe(path)
    if text is None:
        print(f"{path}: no version resource")
        status = 1
    else:
        print(f"{path}: {text}")
sys.exit(status)
