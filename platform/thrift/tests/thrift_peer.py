#!/usr/bin/python3
"""Thrift peer for the tests: Apache Thrift's own Python library (Debian python3-thrift) acting
as the client of our server, and as the reference encoder and decoder of the binary protocol.

Run with Debian's /usr/bin/python3:
  thrift_peer.py --ready-file PATH      (the control port is written into PATH once listening)

Control protocol on 127.0.0.1: one JSON object per line, one JSON answer per line.
Typed values: {"t":"bool"|"byte"|"i16"|"i32"|"i64"|"double","v":...}, {"t":"string","v":text},
  {"t":"binary","hex":...}, {"t":"struct","fields":[{"id":n,"v":value}...]},
  {"t":"list"|"set","elem":type,"v":[values]}, {"t":"map","key":type,"val":type,"v":[[k,v]...]}.
  Decoded strings come back as {"t":"string","hex":...,"v":text with replacement characters}.
  {"cmd":"encode","value":V}                 -> {"hex":...} the binary protocol's bytes of V
  {"cmd":"decode","type":t,"hex":...}        -> {"value":V}
  {"cmd":"call","port":p,"name":...,"mtype":"call"|"oneway"|"reply"|"exception","seqid":n,
   "args":[{"id":n,"v":V}...],"strict":true,"reply":false,"repeat":1,"interval_ms":0,
   "until_closed":false,"background":false}
      sends the message (repeat times on one connection); with reply=true reads one answer:
      -> {"reply":{"name","mtype","seqid","exception":{"type","message"}|"fields":[...]}}
      with until_closed=true a connection closed by the server ends the sending without error:
      -> {"sent":n,"closed":bool,"elapsed_ms":n}; with background=true -> {"job":n}
  {"cmd":"raw","port":p,"hex":...,"repeat":1,"timeout_ms":n,"close_after_send":false,
   "discard":false,"background":false}
      sends the raw bytes (repeat times), then waits for the server to close the connection:
      -> {"closed":bool,"elapsed_ms":n,"received_hex":...}; with background=true -> {"job":n}
  {"cmd":"result","job":n}                   -> the background job's answer, once it is done
"""
import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time

from thrift.Thrift import TApplicationException, TMessageType, TType
from thrift.protocol import TBinaryProtocol
from thrift.transport import TSocket, TTransport

TYPES = {
    "bool": TType.BOOL, "byte": TType.BYTE, "i16": TType.I16, "i32": TType.I32, "i64": TType.I64,
    "double": TType.DOUBLE, "string": TType.STRING, "binary": TType.STRING, "struct": TType.STRUCT,
    "map": TType.MAP, "set": TType.SET, "list": TType.LIST,
}
NAMES = {v: k for k, v in TYPES.items() if k != "binary"}
MTYPES = {"call": TMessageType.CALL, "reply": TMessageType.REPLY, "exception": TMessageType.EXCEPTION,
          "oneway": TMessageType.ONEWAY}
MNAMES = {v: k for k, v in MTYPES.items()}


def write_value(p, v):
    t = v["t"]
    if t == "bool":
        p.writeBool(bool(v["v"]))
    elif t == "byte":
        p.writeByte(v["v"])
    elif t == "i16":
        p.writeI16(v["v"])
    elif t == "i32":
        p.writeI32(v["v"])
    elif t == "i64":
        p.writeI64(v["v"])
    elif t == "double":
        p.writeDouble(v["v"])
    elif t == "string":
        p.writeString(v["v"])
    elif t == "binary":
        p.writeBinary(bytes.fromhex(v["hex"]))
    elif t == "struct":
        write_fields(p, v["fields"])
    elif t in ("list", "set"):
        begin = p.writeListBegin if t == "list" else p.writeSetBegin
        begin(TYPES[v["elem"]], len(v["v"]))
        for e in v["v"]:
            write_value(p, e)
        (p.writeListEnd if t == "list" else p.writeSetEnd)()
    elif t == "map":
        p.writeMapBegin(TYPES[v["key"]], TYPES[v["val"]], len(v["v"]))
        for k, e in v["v"]:
            write_value(p, k)
            write_value(p, e)
        p.writeMapEnd()
    else:
        raise ValueError("unknown type " + t)


def write_fields(p, fields):
    p.writeStructBegin("S")
    for f in fields:
        p.writeFieldBegin("f%d" % f["id"], TYPES[f["v"]["t"]], f["id"])
        write_value(p, f["v"])
        p.writeFieldEnd()
    p.writeFieldStop()
    p.writeStructEnd()


def read_value(p, ttype):
    if ttype == TType.BOOL:
        return {"t": "bool", "v": p.readBool()}
    if ttype == TType.BYTE:
        return {"t": "byte", "v": p.readByte()}
    if ttype == TType.I16:
        return {"t": "i16", "v": p.readI16()}
    if ttype == TType.I32:
        return {"t": "i32", "v": p.readI32()}
    if ttype == TType.I64:
        return {"t": "i64", "v": p.readI64()}
    if ttype == TType.DOUBLE:
        return {"t": "double", "v": p.readDouble()}
    if ttype == TType.STRING:
        b = p.readBinary()
        return {"t": "string", "hex": b.hex(), "v": b.decode("utf-8", "replace")}
    if ttype == TType.STRUCT:
        return {"t": "struct", "fields": read_fields(p)}
    if ttype in (TType.LIST, TType.SET):
        etype, size = p.readListBegin() if ttype == TType.LIST else p.readSetBegin()
        items = [read_value(p, etype) for _ in range(size)]
        (p.readListEnd if ttype == TType.LIST else p.readSetEnd)()
        return {"t": NAMES[ttype], "elem": NAMES[etype], "v": items}
    if ttype == TType.MAP:
        ktype, vtype, size = p.readMapBegin()
        items = [[read_value(p, ktype), read_value(p, vtype)] for _ in range(size)]
        p.readMapEnd()
        return {"t": "map", "key": NAMES[ktype], "val": NAMES[vtype], "v": items}
    raise ValueError("unknown type %d" % ttype)


def read_fields(p):
    p.readStructBegin()
    fields = []
    while True:
        _, ftype, fid = p.readFieldBegin()
        if ftype == TType.STOP:
            break
        fields.append({"id": fid, "v": read_value(p, ftype)})
        p.readFieldEnd()
    p.readStructEnd()
    return fields


def encode(value):
    buf = TTransport.TMemoryBuffer()
    write_value(TBinaryProtocol.TBinaryProtocol(buf), value)
    return {"hex": buf.getvalue().hex()}


def decode(ttype, hexdata):
    buf = TTransport.TMemoryBuffer(bytes.fromhex(hexdata))
    return {"value": read_value(TBinaryProtocol.TBinaryProtocol(buf), TYPES[ttype])}


def call(req):
    sock = TSocket.TSocket("127.0.0.1", req["port"])
    sock.setTimeout(req.get("timeout_ms", 10000))
    trans = TTransport.TBufferedTransport(sock)
    proto = TBinaryProtocol.TBinaryProtocol(trans, strictWrite=req.get("strict", True))
    trans.open()
    start = time.monotonic()
    try:
        for i in range(req.get("repeat", 1)):
            if i and req.get("interval_ms"):
                time.sleep(req["interval_ms"] / 1000.0)
            try:
                proto.writeMessageBegin(req["name"], MTYPES[req.get("mtype", "call")], req.get("seqid", 0))
                write_fields(proto, req.get("args", []))
                proto.writeMessageEnd()
                trans.flush()
                if req.get("until_closed") and server_closed(sock.handle):
                    raise TTransport.TTransportException(TTransport.TTransportException.END_OF_FILE)
            except (TTransport.TTransportException, OSError):
                if not req.get("until_closed"):
                    raise
                return {"sent": i, "closed": True, "elapsed_ms": int((time.monotonic() - start) * 1000)}
        if req.get("until_closed"):
            return {"sent": req.get("repeat", 1), "closed": False,
                    "elapsed_ms": int((time.monotonic() - start) * 1000)}
        if not req.get("reply"):
            return {}
        name, mtype, seqid = proto.readMessageBegin()
        reply = {"name": name, "mtype": MNAMES.get(mtype, mtype), "seqid": seqid}
        if mtype == TMessageType.EXCEPTION:
            x = TApplicationException()
            x.read(proto)
            reply["exception"] = {"type": x.type, "message": x.message}
        else:
            reply["fields"] = read_fields(proto)
        proto.readMessageEnd()
        return {"reply": reply}
    finally:
        trans.close()


def server_closed(s):
    """True once the server has closed the connection (a oneway call gets no answer to read)."""
    timeout = s.gettimeout()
    s.setblocking(False)
    try:
        return s.recv(1, socket.MSG_PEEK) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True
    finally:
        s.settimeout(timeout)


def raw(req):
    s = socket.create_connection(("127.0.0.1", req["port"]), timeout=5)
    try:
        start = time.monotonic()
        deadline = start + req.get("timeout_ms", 5000) / 1000.0
        s.settimeout(req.get("timeout_ms", 5000) / 1000.0)
        try:
            s.sendall(bytes.fromhex(req.get("hex", "")) * req.get("repeat", 1))
        except (ConnectionResetError, ConnectionAbortedError, BrokenPipeError):
            return {"closed": True, "elapsed_ms": int((time.monotonic() - start) * 1000), "received_hex": ""}
        if req.get("close_after_send"):
            return {"closed": True, "elapsed_ms": 0, "received_hex": ""}
        received = b""
        closed = False
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            s.settimeout(left)
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                break
            except (ConnectionResetError, ConnectionAbortedError):
                closed = True
                break
            if not chunk:
                closed = True
                break
            if not req.get("discard"):
                received += chunk
        return {"closed": closed, "elapsed_ms": int((time.monotonic() - start) * 1000),
                "received_hex": received.hex()}
    finally:
        s.close()


class Jobs:
    def __init__(self):
        self.lock = threading.Lock()
        self.results = {}
        self.next = 1

    def start(self, fn, req):
        with self.lock:
            job = self.next
            self.next += 1
            self.results[job] = threading.Event(), {}

        def run():
            done, out = self.results[job]
            out.update(answer(fn, req))
            done.set()

        threading.Thread(target=run, daemon=True).start()
        return {"ok": True, "job": job}

    def result(self, job):
        done, out = self.results[job]
        done.wait(120)
        return out


JOBS = Jobs()


def answer(fn, *args):
    try:
        out = fn(*args)
        out["ok"] = True
        return out
    except Exception as e:  # the test reads the failure from the answer
        return {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}


def handle(req):
    cmd = req.get("cmd")
    if cmd == "ping":
        return {"ok": True}
    if cmd == "encode":
        return answer(encode, req["value"])
    if cmd == "decode":
        return answer(decode, req["type"], req["hex"])
    if cmd == "call":
        if req.get("background"):
            return JOBS.start(call, req)
        return answer(call, req)
    if cmd == "raw":
        if req.get("background"):
            return JOBS.start(raw, req)
        return answer(raw, req)
    if cmd == "result":
        return JOBS.result(req["job"])
    return {"ok": False, "error": "unknown command"}


class Control(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            if not line.strip():
                continue
            try:
                out = handle(json.loads(line))
            except Exception as e:
                out = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
            self.wfile.write((json.dumps(out) + "\n").encode())
            self.wfile.flush()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ready-file", required=True)
    args = ap.parse_args()
    srv = Server(("127.0.0.1", 0), Control)
    tmp = args.ready_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(srv.server_address[1]))
    os.replace(tmp, args.ready_file)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
