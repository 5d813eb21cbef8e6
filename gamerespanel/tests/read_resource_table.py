#!/usr/bin/python3
"""Reads the resource table ("GameInfodb.gz") that the snapshot pipeline wrote, with a reader of
the client dataset's binary packet written apart from the C++ writer, and checks its rows.

Usage: read_resource_table.py <folder holding gameres_pipeline_example and gameres_pipeline_edges>
"""
import hashlib
import struct
import sys
import zlib

MAGIC = 0xBDE01996
MIB = 1 << 20


class PacketError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise PacketError(f"packet ends at {len(self.data)}, wanted {n} bytes at {self.pos}")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def name(self):
        return self.take(self.u8()).decode("ascii")


def read_value(r, type_word):
    size = type_word & 0xFFFF
    code = (type_word >> 16) & 0x3F
    varying = bool(type_word & (1 << 22))
    if type_word & (1 << 23):
        raise PacketError("array values are not expected here")
    if varying:
        length = int.from_bytes(r.take(size), "little")
        raw = r.take(length)
        if code == 10:
            return raw.decode("utf-16-le")
        if code == 9:
            if not raw.endswith(b"\0"):
                raise PacketError("ZSTRING parameter without NUL")
            return raw[:-1].decode("ascii")
        return raw
    raw = r.take(size)
    if code == 1:
        return int.from_bytes(raw, "little", signed=True)
    if code == 2:
        return int.from_bytes(raw, "little")
    return raw


def read_packet(data):
    r = Reader(data)
    magic, major, minor, header_size = struct.unpack("<IHHI", r.take(12))
    columns_count, rows_count, props, data_offset = struct.unpack("<HIIH", r.take(12))
    if magic != MAGIC or (major, minor) != (1, 0) or header_size != 24:
        raise PacketError(f"header {magic:#x} {major}.{minor} {header_size}")
    if props != 3:
        raise PacketError(f"properties {props}")
    columns = []
    for _ in range(columns_count):
        name = r.name()
        type_word = r.u32()
        attributes = r.u16()
        params = {}
        for _ in range(r.u16()):
            pname = r.name()
            ptype = r.u32()
            params[pname] = (ptype, read_value(r, ptype))
        columns.append((name, type_word, attributes, params))
    for _ in range(r.u16()):
        raise PacketError("packet parameters are not expected")
    if r.pos != data_offset:
        raise PacketError(f"data offset {data_offset} but rows start at {r.pos}")
    rows = []
    for _ in range(rows_count):
        status = r.u8()
        flags = r.take((columns_count + 3) // 4)
        row = {"_status": status}
        for i, (name, type_word, _, _) in enumerate(columns):
            state = (flags[i // 4] >> (2 * (i % 4))) & 3
            if state == 0:
                row[name] = read_value(r, type_word)
            elif state == 1:
                row[name] = None
            else:
                raise PacketError(f"row flag {state} for {name}")
        rows.append(row)
    if r.pos != len(data):
        raise PacketError(f"{len(data) - r.pos} bytes after the last row")
    return columns, rows


EXPECTED_COLUMNS = [
    ("FileId", 0x000B0010, {}),
    ("FileCrc32", 0x00010004, {}),
    ("FileName", 0x004A0002, {"WIDTH": (0x00020002, 520)}),
    ("FileSize", 0x00010008, {}),
    ("Attributes", 0x00010004, {}),
    ("CreationTime", 0x000B0008, {}),
    ("LastWriteTime", 0x000B0008, {}),
    ("SegmentCount", 0x00010004, {}),
    ("SegmentSize", 0x00010004, {}),
    ("LastSegmentSize", 0x00010004, {}),
    ("CRC32List", 0x004B0004, {"SUBTYPE": (0x00490002, "Binary")}),
]


def content(size):
    return bytes((i * 7 + 3) & 0xFF for i in range(size))


def file_id(name):
    # ASCII letters upper-cased, code page 936, MD5.
    upper = "".join(c.upper() if "a" <= c <= "z" else c for c in name)
    return hashlib.md5(upper.encode("gbk")).digest()


def crc_lines(data):
    segments = [data[i:i + MIB] for i in range(0, len(data), MIB)] or [b""]
    return "".join(f"{zlib.crc32(s)}\r\n" for s in segments).encode("ascii")


def check_file_row(row, name, data):
    size = len(data)
    segments = max(1, (size + MIB - 1) // MIB)
    last = size if size <= MIB else (size % MIB or MIB)
    expected = {"FileId": file_id(name), "FileCrc32": 0, "FileName": name, "FileSize": size,
                "SegmentCount": segments, "SegmentSize": MIB, "LastSegmentSize": last,
                "CRC32List": crc_lines(data), "_status": 0}
    for key, value in expected.items():
        if row[key] != value:
            raise PacketError(f"{name}: {key} is {row[key]!r}, expected {value!r}")
    if len(row["CreationTime"]) != 8 or len(row["LastWriteTime"]) != 8 or row["LastWriteTime"] == bytes(8):
        raise PacketError(f"{name}: times")


def check_folder_row(row, name):
    expected = {"FileId": file_id(name), "FileName": name, "FileSize": 0, "SegmentCount": 0, "SegmentSize": 0,
                "LastSegmentSize": 0, "CRC32List": None}
    for key, value in expected.items():
        if row[key] != value:
            raise PacketError(f"{name}: {key} is {row[key]!r}, expected {value!r}")
    if not row["Attributes"] & 0x10:
        raise PacketError(f"{name}: folder attribute missing")


def check(folder):
    with open(f"{folder}/gameres_pipeline_example/GameInfodb.gz", "rb") as f:
        columns, rows = read_packet(f.read())
    got = [(name, type_word, params) for name, type_word, attributes, params in columns]
    if got != EXPECTED_COLUMNS or any(c[2] for c in columns):
        raise PacketError(f"columns {got}")
    if len(rows) != 2:
        raise PacketError(f"{len(rows)} rows, expected 2")
    check_folder_row(rows[0], "data")
    check_file_row(rows[1], "data\\game.bin", content(3 * MIB + 5))

    with open(f"{folder}/gameres_pipeline_edges/GameInfodb.gz", "rb") as f:
        _, rows = read_packet(f.read())
    by_name = {row["FileName"]: row for row in rows}
    if sorted(by_name) != ["empty.bin", "two.bin"]:
        raise PacketError(f"rows {sorted(by_name)}")
    check_file_row(by_name["two.bin"], "two.bin", content(2 * MIB))
    check_file_row(by_name["empty.bin"], "empty.bin", b"")


if __name__ == "__main__":
    try:
        check(sys.argv[1])
    except (PacketError, OSError, KeyError, UnicodeDecodeError) as e:
        print(f"FAIL: {e}")
        sys.exit(1)
    print("resource tables read back")
