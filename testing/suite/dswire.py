"""Server side of the DataSnap TCP protocol (DBX JSON stream), written from the wire notes.

Standard library only. Shares nothing with the C++ client on purpose: a misreading of the
notes in one must not be mirrored in the other.
"""
import json
import socket
import struct
import time
import zlib

# DBX type codes
T_ANSI, T_DATE, T_BLOB, T_BOOL, T_INT16, T_INT32, T_DOUBLE = 1, 2, 3, 4, 5, 6, 7
T_TIME, T_DATETIME, T_INT64, T_TABLE, T_TIMESTAMP, T_WIDE = 10, 11, 18, 23, 24, 26
T_STREAM, T_VARIANT, T_JSON, T_CALLBACK = 33, 35, 37, 38
D_IN, D_OUT, D_INOUT, D_RETURN = 1, 2, 3, 4

KIND_TYPES = {
    "text": T_WIDE, "int32": T_INT32, "int64": T_INT64, "boolean": T_BOOL,
    "datetime": T_DATETIME, "stream": T_STREAM, "json": T_JSON, "callback": T_CALLBACK,
    "dataset": T_TABLE, "double": T_DOUBLE, "ansi": T_ANSI, "variant": T_VARIANT,
}
ANSI_CODEPAGE = "gbk"  # the servers' ANSI code page, 936
INLINE_LIMIT = 30000  # bytes of a long value sent inline; the rest goes through more_blob
BATCH_LIMIT = 30 * 1024


class ClientGone(Exception):
    pass


class WireError(Exception):
    pass


class FrameStream:
    """Byte source over a socket, transparent or framed (0D + length) with the ZLib filter."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""
        self.framed = False
        self.zlib = False
        self.trickle = 0  # seconds between the bytes of a reply (0: all at once)

    def _recv(self, n):
        data = self.sock.recv(n)
        if not data:
            raise ClientGone()
        return data

    def raw_exact(self, n):
        out = b""
        while len(out) < n:
            out += self._recv(n - len(out))
        return out

    def _fill(self):
        if not self.framed:
            self.buf += self._recv(65536)
            return
        head = self.raw_exact(5)
        if head[0] != 0x0D:
            raise WireError("bad frame")
        payload = self.raw_exact(struct.unpack(">I", head[1:])[0])
        if self.zlib:
            if payload[:1] == b"\x01":
                payload = zlib.decompress(payload[1:])
            elif payload[:1] == b"\x02":
                payload = payload[1:]
            else:
                raise WireError("bad filter flag")
        self.buf += payload

    def peek(self):
        while not self.buf:
            self._fill()
        return self.buf[0]

    def get(self):
        b = self.peek()
        self.buf = self.buf[1:]
        return b

    def exact(self, n):
        while len(self.buf) < n:
            self._fill()
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, data):
        if self.framed:
            if self.zlib:
                data = (b"\x01" + zlib.compress(data, 1)) if len(data) > 1024 else b"\x02" + data
            data = b"\x0d" + struct.pack(">I", len(data)) + data
        if self.trickle:
            for i in range(len(data)):
                self.sock.sendall(data[i:i + 1])
                time.sleep(self.trickle)
            return
        self.sock.sendall(data)


def handshake(stream, filters):
    """Answers the 5-byte filter query. filters: None, "zlib" or any other id to advertise."""
    first = stream.raw_exact(5)
    if first != b"\x05" * 5:
        stream.buf = first + stream.buf  # a client that skips the query starts its message
        return
    if not filters:
        stream.sock.sendall(b"\x06\x00\x00\x00\x00")
        return
    fid = "ZLibCompression" if filters == "zlib" else filters
    text = json.dumps({fid: {"FilterUnit": "DbxCompressionFilter", "CompressMoreThan": "1024"}}).encode()
    stream.sock.sendall(b"\x0d" + struct.pack(">I", len(text)) + text)
    head = stream.raw_exact(5)
    if head[0] != 0x0D:
        raise WireError("bad filter reply")
    json.loads(stream.raw_exact(struct.unpack(">I", head[1:])[0]))
    stream.framed = True
    stream.zlib = filters == "zlib"


# ---- reading ---------------------------------------------------------------------------

class Block:
    def __init__(self, count, data):
        self.count, self.data = count, data

    @property
    def last(self):
        return self.count <= 0


class Reader:
    BLOCK_KEYS = ("data", "callback", "metadata")

    def __init__(self, stream):
        self.s = stream

    def skip_ws(self):
        while self.s.peek() in b" \t\r\n":
            self.s.get()

    def expect(self, ch):
        self.skip_ws()
        b = self.s.get()
        if b != ord(ch):
            raise WireError("expected %r got %r" % (ch, chr(b)))

    def string(self):
        out = []
        while True:
            b = self.s.get()
            if b == 0x22:
                return "".join(out)
            if b != 0x5C:
                out.append(chr(b))
                continue
            e = chr(self.s.get())
            if e == "u":
                out.append(chr(int(self.s.exact(4).decode("ascii"), 16)))
            else:
                out.append({"b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t"}.get(e, e))

    def number(self, first):
        digits = chr(first)
        while chr(self.s.peek()) in "0123456789":
            digits += chr(self.s.get())
        return int(digits)

    def block(self):
        self.expect("[")
        self.skip_ws()
        count = self.number(self.s.get())
        while self.s.peek() == 0x20:
            self.s.get()
        sep = self.s.get()
        if count == 0:
            if sep == ord(","):
                self.expect("]")
            return Block(0, b"")
        if sep != ord(","):
            raise WireError("bad block")
        data = self.s.exact(abs(count))
        self.expect("]")
        return Block(count, data)

    def value(self, key=None):
        """One value; arrays under the block keys are binary blocks."""
        self.skip_ws()
        if key in self.BLOCK_KEYS and self.s.peek() == ord("["):
            return self.block()
        b = self.s.get()
        c = chr(b)
        if c == '"':
            return self.string()
        if c == "{":
            obj = {}
            self.skip_ws()
            if self.s.peek() == ord("}"):
                self.s.get()
                return obj
            while True:
                self.skip_ws()
                self.expect('"') if self.s.peek() != 0x22 else self.s.get()
                k = self.string()
                self.expect(":")
                obj[k] = self.value(k)
                if k == "error":  # the error form closes only its inner object
                    return obj
                self.skip_ws()
                t = chr(self.s.get())
                if t == "}":
                    return obj
                if t != ",":
                    raise WireError("bad object")
        if c == "[":
            arr = []
            self.skip_ws()
            if self.s.peek() == ord("]"):
                self.s.get()
                return arr
            while True:
                arr.append(self.value())
                self.skip_ws()
                t = chr(self.s.get())
                if t == "]":
                    return arr
                if t != ",":
                    raise WireError("bad array")
        if c == "-" or c.isdigit():
            return self.number(b)
        for word, val in (("true", True), ("false", False), ("null", None)):
            if c == word[0]:
                if self.s.exact(len(word) - 1) != word[1:].encode():
                    raise WireError("bad literal")
                return val
        raise WireError("unexpected byte %r" % c)

    def message(self):
        return self.value()


# ---- writing ---------------------------------------------------------------------------

def jstr(s):
    out = bytearray(b'"')
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out += b'\\"'
        elif ch == "\\":
            out += b"\\\\"
        elif 0x20 <= o <= 0xFF:
            out.append(o)  # Latin-1 byte, as the server's writer does
        elif o > 0xFFFF:
            o -= 0x10000
            out += b"\\u%04X\\u%04X" % (0xD800 + (o >> 10), 0xDC00 + (o & 0x3FF))
        else:
            out += b"\\u%04X" % o
    out += b'"'
    return bytes(out)


def jblock(count, data, pad=False):
    c = str(count).encode()
    if pad:
        c += b"     "
    return b"[" + c + b"," + data + b"]"


def error_msg(name, code, message):
    return b'{"error":{"name":' + jstr(name) + b',"code":' + str(code).encode() + b',"message":' + jstr(message) + b"}"


# ---- row codec -------------------------------------------------------------------------

def enc_int(v):
    mag = abs(v)
    raw = mag.to_bytes((mag.bit_length() + 7) // 8, "big") if mag else b""
    return bytes([0x20 | (0x40 if v >= 0 else 0) | len(raw)]) + raw


def enc_double(v):
    raw = struct.pack(">d", v).rstrip(b"\x00")
    return bytes([0x20 | (0x40 if not (struct.pack(">d", v)[0] & 0x80) else 0) | len(raw)]) + raw


def wide_bytes(s):
    out = bytearray()
    units = s.encode("utf-16-be")
    units = [int.from_bytes(units[i:i + 2], "big") for i in range(0, len(units), 2)]
    for i, u in enumerate(units):
        if u >= 0xFF:
            out.append(0xFF)
            for w in units[i:]:
                out += w.to_bytes(2, "big")
            break
        out.append(u)
    return bytes(out)


def unwide(b):
    i = b.find(b"\xff")
    if i < 0:
        return b.decode("latin-1")
    rest = b[i + 1:]
    if len(rest) % 2:
        raise WireError("odd wide string")
    return b[:i].decode("latin-1") + rest.decode("utf-16-be", "surrogatepass")


def enc_bytes(data, always_big, limit=None):
    """Returns (field, rest): rest is what more_blob must deliver."""
    if not data:
        return b"\x20", b""
    if not always_big and len(data) <= 31:
        return bytes([0x20 | len(data)]) + data, b""
    limit = limit or 65535
    head, rest = data[:limit], data[limit:]
    return bytes([0x10 | (0x40 if rest else 0)]) + struct.pack(">H", len(head)) + head, rest


def enc_timestamp(days):
    import math
    whole = math.trunc(days)
    ms_day = round(abs(days - whole) * 86400000)
    ms = (whole - 25569) * 86400000 + ms_day
    millis = ms % 1000
    inner = enc_int(ms - millis) + (struct.pack(">I", millis * 1000000) if millis else b"")
    return bytes([0x20 | len(inner)]) + inner


def dec_timestamp(data):
    inner = Fields(data).next()
    ms = dec_int(inner)
    used = 1 + (data[0] & 0x1F)
    if len(data) == used + 4:
        ms += struct.unpack(">I", data[used:])[0] // 1000000
    days, ms_day = divmod(ms, 86400000)
    d = days + 25569
    return d - ms_day / 86400000 if d < 0 else d + ms_day / 86400000


def enc_value(kind, v, limit=None):
    """(field bytes, rest for more_blob) of a value of a fixture kind."""
    if v is None:
        return b"\xc0", b""
    if kind in ("text", "variant"):  # a variant as the server sends its text: length known, kind unusable
        return enc_bytes(wide_bytes(v), False, limit)
    if kind == "ansi":
        return enc_bytes(v.encode(ANSI_CODEPAGE), True, limit)
    if kind in ("int32", "int64"):
        return enc_int(int(v)), b""
    if kind == "boolean":
        return (b"\x60" if v else b"\x20"), b""
    if kind == "double":
        return enc_double(float(v)), b""
    if kind == "datetime":
        return enc_timestamp(float(v)), b""
    if kind == "stream":
        return enc_bytes(bytes(v), True, limit)
    if kind in ("json", "object"):
        # Bytes are JSON text already (a fixture's "$text"), e.g. nesting deeper than json.dumps allows.
        t = v if isinstance(v, bytes) else json.dumps(v, ensure_ascii=False).encode("utf-8")
        return b"\x40" + struct.pack(">I", len(t)) + t, b""
    if kind == "dataset":
        return enc_int(0), b""
    raise WireError("cannot encode kind " + kind)


class Field:
    def __init__(self, header, data, more=False, total=None):
        self.header, self.data, self.more, self.total = header, data, more, total


class Fields:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise WireError("field past end of row")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def next(self):
        h = self.take(1)[0]
        if h & 0x80:
            return Field(h, None)
        if h & 0x20:
            return Field(h, self.take(h & 0x1F), bool(h & 0x40))
        if h == 0x02:
            return Field(h, b"")
        if h & 0x10:
            return Field(h, self.take(struct.unpack(">H", self.take(2))[0]), bool(h & 0x40))
        if h == 0x40:
            return Field(h, self.take(struct.unpack(">I", self.take(4))[0]))
        if h == 0x08:
            return Field(h, b"", True, struct.unpack(">I", self.take(4))[0])
        raise WireError("unknown field header %d" % h)


def dec_int(f):
    v = int.from_bytes(f.data, "big")
    return v if f.header & 0x40 else -v


def dec_value(kind, f, full=None):
    if f.data is None:
        return None
    data = full if full is not None else f.data
    if kind == "text":
        return unwide(data)
    if kind == "ansi":
        return bytes(data).decode(ANSI_CODEPAGE)
    if kind in ("int32", "int64"):
        return dec_int(f)
    if kind == "boolean":
        return bool(f.header & 0x40)
    if kind == "double":
        return struct.unpack(">d", f.data.ljust(8, b"\x00"))[0]
    if kind == "datetime":
        return dec_timestamp(f.data)
    if kind == "stream":
        return bytes(data)
    if kind in ("json", "object"):
        return json.loads(f.data.decode("utf-8"))
    if kind == "callback":
        return "$callback"
    raise WireError("cannot decode kind " + kind)
