#!/usr/bin/python3
"""Suite stand-in: the main service, the virtual-disk server and the download service speaking
DataSnap over TCP, the UDP answers, and a control port through which tests script behaviours
and read the record of every call.

Run with Debian's /usr/bin/python3 (standard library only):
  standin.py [--host 127.0.0.2] [--control-port 19790] [--fixtures DIR] [--ready-file PATH]

Control protocol: one JSON object per line, one JSON answer per line.
  {"cmd":"ping"}                       -> {"ok":true}
  {"cmd":"reset"}                      clears the record, the scripts and the defined methods,
                                       and starts any stopped service again
  {"cmd":"record"}                     -> {"ok":true,"record":[...events...]}
  {"cmd":"define","service":"main","method":"Class.Method","params":[[name,kind,dir?]...],
   "result":kind|null,"reply":{...}}   adds or replaces a method; dir is in (default), inout,
                                       out or return, and a result kind adds a return last; a
                                       fixture method's "behaviour" applies while none is scripted
  {"cmd":"script","method":"Class.Method","behaviour":{...},"times":n?}
      behaviour keys: error {name,code,message}; delay_ms; drop; silent; callbacks [values]
      (each to the first callback parameter, or {"$param":name,"value":v} to that parameter);
      trickle_ms (the reply goes out one byte at a time, this many ms apart)
      "udp:19901" / "udp:19800" script the UDP probes: silent; answer (text sent instead);
      "udp:19800@127.0.0.3" scripts the probe of one address (each further virtual-disk server
      answers "CHECKVDSONLINE" on its own address);
      "udp:19701" the operation-log answer (gameres_peers.py)
  Reply values: {"$arg":name}, {"$text":s}, {"$hex":h}, {"$bytes":{"size":n}}, {"$repeat":s,"count":n},
  {"$if_arg":name,"equals":v,"then":x,"else":y} (x when the argument equals v, else y),
  {"$peer":"module:name"} (answer(name, args) of <module>_peers.py beside this file, loaded on
  first use; the name may hold further colons; a plain name is the temperature page's,
  temperature_peers.py); every loaded peers module's reset() runs on a reset
  {"cmd":"filters","service":"main","filters":null|"zlib"|"PC1"}
  {"cmd":"service","service":"main","up":false|true}
                                       stops a service (its port refuses, open connections
                                       are cut) or starts it again
  {"cmd":"notify","id":n?,"params":s?,"host":"127.0.0.1","port":9735}
                                       pushes one ConsoleNotify.Notify to the console (with Apache
                                       Thrift's own library, python3-thrift), as the server side does
  {"cmd":"stop"}
"""
import argparse
import importlib
import json
import math
import os
import socket
import socketserver
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dswire as w  # noqa: E402
import gameres_peers  # noqa: E402
import temperature_peers  # noqa: E402

SERVICES = {"main": 19701, "vds": 9800, "download": 12100}
UDP_ANSWERS = {19901: (b"CKONLINE", b"HELLO"), 19800: (b"CHECKVDSONLINE", b"OK")}
VDS_PROBE_PORT = 19800
OPLOG_PORT = 19701


class State:
    def __init__(self, fixtures):
        self.lock = threading.Lock()
        self.fixtures = fixtures
        self.record = []
        self.scripts = {}
        self.filters = {}
        self.methods = {}
        self.next_conn = 1
        self.sockets = {}
        self.load()

    def load(self):
        self.methods = {}
        for name in sorted(os.listdir(self.fixtures)) if os.path.isdir(self.fixtures) else []:
            if not name.endswith(".json"):
                continue
            with open(os.path.join(self.fixtures, name), encoding="utf-8") as f:
                doc = json.load(f)
            for m in doc["methods"]:
                self.methods[(doc["service"], doc["class"] + "." + m["name"])] = m

    def log(self, **event):
        with self.lock:
            self.record.append(event)

    def behaviour(self, method):
        with self.lock:
            entry = self.scripts.get(method)
            if not entry:
                return {}
            if entry["times"] is not None:
                entry["times"] -= 1
                if entry["times"] <= 0:
                    del self.scripts[method]
            return entry["behaviour"]


def param_list(m):
    out = []
    for p in m.get("params", []):
        name, kind = p[0], p[1]
        direction = {"in": w.D_IN, "inout": w.D_INOUT, "out": w.D_OUT, "return": w.D_RETURN}[p[2] if len(p) > 2 else "in"]
        out.append((name, kind, direction))
    if m.get("result"):
        out.append(("ReturnParameter", m["result"], w.D_RETURN))
    return out


_PEERS = {"temperature": temperature_peers, "gameres": gameres_peers}


def peers_module(name):
    """The answers module <name>_peers.py; names are plain identifiers, so fixtures reach only
    modules beside this file."""
    if name not in _PEERS:
        if not name.isidentifier():
            raise ValueError("bad peers module name %r" % name)
        _PEERS[name] = importlib.import_module(name + "_peers")
    return _PEERS[name]


def materialise(spec, args):
    """Turns a reply value of a fixture into a Python value."""
    if isinstance(spec, dict):
        if "$arg" in spec:
            return args.get(spec["$arg"])
        if "$bytes" in spec:
            n = spec["$bytes"]["size"]
            return bytes(i % 251 for i in range(n))
        if "$text" in spec:
            return spec["$text"].encode("utf-8")
        if "$hex" in spec:
            return bytes.fromhex(spec["$hex"])
        if "$repeat" in spec:
            return spec["$repeat"] * spec["count"]
        if "$peer" in spec:
            module, sep, name = spec["$peer"].partition(":")
            if not sep:
                module, name = "temperature", module
            return peers_module(module).answer(name, args)
        if "$if_arg" in spec:
            chosen = spec["then"] if args.get(spec["$if_arg"]) == spec["equals"] else spec["else"]
            return materialise(chosen, args)
    return spec


def push_console_notify(host, port, notify_id, params):
    """One oneway ConsoleNotify.Notify(NotifyReq) over a plain socket, binary protocol. Only the
    fields that are given are written, as a generated client does."""
    from thrift.Thrift import TMessageType, TType
    from thrift.protocol import TBinaryProtocol
    from thrift.transport import TSocket, TTransport

    transport = TTransport.TBufferedTransport(TSocket.TSocket(host, port))
    transport.open()
    try:
        p = TBinaryProtocol.TBinaryProtocol(transport)
        p.writeMessageBegin("Notify", TMessageType.ONEWAY, 0)
        p.writeStructBegin("Notify_args")
        p.writeFieldBegin("req", TType.STRUCT, 1)
        p.writeStructBegin("NotifyReq")
        if notify_id is not None:
            p.writeFieldBegin("NotifyID", TType.I32, 1)
            p.writeI32(int(notify_id))
            p.writeFieldEnd()
        if params is not None:
            p.writeFieldBegin("Params", TType.STRING, 2)
            p.writeString(params)
            p.writeFieldEnd()
        p.writeFieldStop()
        p.writeStructEnd()
        p.writeFieldEnd()
        p.writeFieldStop()
        p.writeStructEnd()
        p.writeMessageEnd()
        transport.flush()
    finally:
        transport.close()


class Connection:
    def __init__(self, server, sock, service):
        self.state = server.state
        self.service = service
        self.stream = w.FrameStream(sock)
        self.reader = w.Reader(self.stream)
        self.commands = {}
        self.next_handle = 1
        self.readers = {}
        self.blobs = {}
        with self.state.lock:
            self.id = self.state.next_conn
            self.state.next_conn += 1

    def log(self, event, **kw):
        self.state.log(service=self.service, conn=self.id, event=event, **kw)

    def send(self, data):
        self.stream.send(data)

    def run(self):
        with self.state.lock:
            filters = self.state.filters.get(self.service)
        w.handshake(self.stream, filters)
        while True:
            msg = self.reader.message()
            method = msg.get("method")
            params = msg.get("params", [])
            try:
                if not self.dispatch(method, params):
                    return
            except Refusal as e:
                self.send(w.error_msg(e.name, e.code, e.message))

    def dispatch(self, method, params):
        if method == "connect":
            self.log("connect", properties=params[0] if params else {})
            self.send(b'{"result":[%d,"DataSnap",2]}' % self.id)
        elif method == "prepare":
            self.prepare(params)
        elif method == "execute":
            return self.execute(params)
        elif method == "next":
            self.next_batch(params[0])
        elif method == "more_blob":
            self.more_blob(params)
        elif method == "reader_close":
            self.log("reader_close", row_handle=params[0])
            self.readers.pop(params[0], None)
        elif method == "command_close":
            cmd = self.commands.pop(params[0], None)
            self.log("command_close", method=cmd and cmd["text"])
        elif method == "disconnect":
            self.log("disconnect")
            return False
        else:
            raise Refusal("TDBXError", 3, "Unknown request %s" % method)
        return True

    def prepare(self, params):
        text = params[3]
        self.log("prepare", method=text)
        with self.state.lock:
            m = self.state.methods.get((self.service, text))
        if m is None:
            raise Refusal("TDBXError", 7, "Remote error: Server method %s not found" % text)
        handle = self.next_handle
        self.next_handle += 1
        self.commands[handle] = {"text": text, "method": m, "params": param_list(m)}
        entries = b",".join(b"[%d,0,%d,0,0,%s,0,0,0]" % (w.KIND_TYPES[k], d, w.jstr(n)) for n, k, d in self.commands[handle]["params"])
        plist = b"[%d%s]" % (len(self.commands[handle]["params"]), (b"," + entries) if entries else b"")
        self.send(b'{"result":[{"handle":[%d]},{"fields":[0,false]},{"parameters":%s}]}' % (handle, plist))

    def read_in_values(self, cmd, handle, row):
        fields = w.Fields(row)
        args = {}
        for ordinal, (name, kind, direction) in enumerate(cmd["params"]):
            f = fields.next()
            if direction not in (w.D_IN, w.D_INOUT):
                continue
            full = None
            if f.more and kind in ("text", "ansi", "stream"):  # on numbers the same bit means non-negative
                full = bytes(f.data)
                blob = 1
                while True:  # the rest of a long in-value, chunk by chunk
                    self.send(b'{"more_blob":[%d,%d,0,%d,-1]}' % (handle, blob, ordinal))
                    reply = self.reader.message()
                    if "error" in reply:
                        raise Refusal("TDBXError", 3, "client failed more_blob")
                    full += reply["data"].data
                    if reply["data"].last:
                        break
            args[name] = w.dec_value(kind, f, full)
        return args

    def execute(self, params):
        handle = params[0]["handle"][0]
        row = params[-1]["data"].data
        cmd = self.commands.get(handle)
        if cmd is None:
            raise Refusal("TDBXError", 3, "Unknown command handle %d" % handle)
        args = self.read_in_values(cmd, handle, row)
        record_args = {k: describe(v) for k, v in args.items()}
        self.log("execute", method=cmd["text"], args=record_args)
        b = self.state.behaviour(cmd["text"]) or cmd["method"].get("behaviour", {})
        if b.get("delay_ms"):
            time.sleep(b["delay_ms"] / 1000.0)
        if b.get("drop"):
            self.log("drop", method=cmd["text"])
            return False
        if b.get("trickle_ms"):
            self.log("trickle", method=cmd["text"])
            self.stream.trickle = b["trickle_ms"] / 1000.0
        if b.get("silent"):
            self.log("silent", method=cmd["text"])
            try:
                while self.stream.sock.recv(65536):
                    pass
            except OSError:
                pass
            return False
        for value in b.get("callbacks", []):
            target = value.get("$param") if isinstance(value, dict) else None
            if target:
                value = value.get("value")
            ordinal = next((i for i, p in enumerate(cmd["params"])
                            if (p[0] == target if target else p[1] == "callback")), 0)
            text = json.dumps([ordinal, 1, value]).encode("utf-8")
            self.send(b'{"callback":' + w.jblock(len(text), text) + b"}")
            reply = self.reader.message()
            param = cmd["params"][ordinal][0] if ordinal < len(cmd["params"]) else None
            if "error" in reply:
                self.log("callback_answer", method=cmd["text"], param=param, error=reply["error"].get("message"))
            else:
                self.log("callback_answer", method=cmd["text"], param=param,
                         value=json.loads(reply["data"].data.decode("utf-8")))
        if "error" in b:
            e = b["error"]
            raise Refusal(e.get("name", "Exception"), e.get("code", 5), e.get("message", "Remote error: failed"))
        try:
            self.reply(cmd, handle, args)
        finally:
            self.stream.trickle = 0
        return True

    def reply(self, cmd, handle, args):
        spec = cmd["method"].get("reply", {})
        outs = [(i, p) for i, p in enumerate(cmd["params"]) if p[2] != w.D_IN]
        if not outs:
            self.send(b'{"result":[]}')
            return
        fields, tables = b"", []
        self.blobs = {k: v for k, v in self.blobs.items() if k[0] != "param"}
        for ordinal, (name, kind, direction) in enumerate(cmd["params"]):
            if direction == w.D_IN:
                fields += b"\xc0"
                continue
            src = spec.get("result") if direction == w.D_RETURN else spec.get("out", {}).get(name, {"$arg": name})
            value = materialise(src, args)
            if kind == "dataset":
                if value is None:  # a nil data set: null in the row, no table element, no batch
                    fields += b"\xc0"
                    continue
                tables.append(value)
                fields += w.enc_int(len(tables))
                continue
            field, rest = w.enc_value(kind, value, w.INLINE_LIMIT)
            if rest:
                self.blobs[("param", ordinal)] = rest
            fields += field
        parts = [b'{"data":' + w.jblock(len(fields), fields) + b"}"]
        batches = []
        for t in tables:
            rh = len(self.readers) + 1
            while rh in self.readers:
                rh += 1
            columns = t["columns"]
            rows = self.table_rows(t, args)
            self.readers[rh] = {"columns": columns, "rows": rows, "pos": 0, "handle": handle}
            cols = b",".join(b"[%s,%d,0,0,0,0,0,0]" % (w.jstr(c[0]), w.KIND_TYPES[c[1]]) for c in columns)
            parts.append(b'{"table":[{"fields":[%d,false,%d,0,true]},{"columns":[%d,%s]}]}' % (handle, rh, len(columns), cols))
            batches.append(self.batch(rh))
        self.send(b'{"result":[' + b",".join(parts) + b"]}" + b",".join(batches))

    def table_rows(self, t, args):
        if "generate" in t:
            return [[i, "row %d" % i] for i in range(t["generate"])]
        return [[materialise(v, args) for v in r] for r in t.get("rows", [])]

    def batch(self, rh):
        r = self.readers[rh]
        data = b""
        while r["pos"] < len(r["rows"]) and len(data) < w.BATCH_LIMIT:
            row = r["rows"][r["pos"]]
            r["pos"] += 1
            long_value = False
            for col, ((_, kind), value) in enumerate(zip(r["columns"], row)):
                field, rest = w.enc_value(kind, value, w.INLINE_LIMIT)
                if rest:
                    # Served from the current row, so this row ends the batch.
                    self.blobs[("row", rh, col)] = rest
                    long_value = True
                data += field
            if long_value:
                break
        n = len(data)
        return b'{"data":' + w.jblock(-n if r["pos"] >= len(r["rows"]) else n, data) + b"}"

    def next_batch(self, rh):
        self.log("next", row_handle=rh)
        if rh not in self.readers:
            raise Refusal("TDBXError", 3, "Unknown reader %d" % rh)
        self.send(self.batch(rh))

    def more_blob(self, params):
        _, _, _, ordinal, is_param, rh = params
        self.log("more_blob", ordinal=ordinal, out_param=is_param, row_handle=rh)
        # Rows are looked up by their handle, with no fallback: a server method's parameter row
        # is registered under handle 0, readers under their own.
        if (is_param and rh != 0) or (not is_param and rh not in self.readers):
            raise Refusal("EAccessViolation", 5, "Remote error: Access violation at address 00000000. Read of address 00000000")
        key = ("param", ordinal) if is_param else ("row", rh, ordinal)
        rest = self.blobs.get(key, b"")
        chunk, rest = rest[:w.INLINE_LIMIT], rest[w.INLINE_LIMIT:]
        if rest:
            self.blobs[key] = rest
        else:
            self.blobs.pop(key, None)
        n = len(chunk) if rest else -len(chunk)
        self.send(b'{"result":[{"data":' + w.jblock(n, chunk, pad=True) + b"}]}")


def describe(v):
    if isinstance(v, (bytes, bytearray)):
        return {"$bytes_len": len(v), "$sum": sum(v) % 65536}
    return v


class Refusal(Exception):
    def __init__(self, name, code, message):
        super().__init__(message)
        self.name, self.code, self.message = name, code, message


class ServiceHandler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = Connection(self.server, self.request, self.server.service)
        with self.server.state.lock:
            self.server.state.sockets.setdefault(self.server.service, set()).add(self.request)
        try:
            conn.run()
        except (w.ClientGone, ConnectionError, OSError):
            pass
        except w.WireError as e:
            conn.log("wire_error", message=str(e))
        finally:
            with self.server.state.lock:
                self.server.state.sockets.get(self.server.service, set()).discard(self.request)
            conn.log("closed")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class UdpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        data, sock = self.request
        port = self.server.server_address[1]
        if port == OPLOG_PORT:
            self.server.state.log(service="udp", event="oplog", text=data.decode("utf-8", "replace"))
            answer = gameres_peers.oplog_answer(self.server.state.behaviour("udp:%d" % port), data)
            if answer is not None:
                sock.sendto(answer, self.client_address)
            return
        expect, answer = UDP_ANSWERS[port]
        host = self.server.server_address[0]
        self.server.state.log(service="udp", event="probe", port=port, host=host, text=data.decode("latin-1"))
        # A behaviour scripted for this address ("udp:19800@127.0.0.3") comes before the port's own.
        b = self.server.state.behaviour("udp:%d@%s" % (port, host)) or self.server.state.behaviour("udp:%d" % port)
        if b.get("silent"):
            return
        if data.strip() == expect:
            sock.sendto(b.get("answer", answer.decode()).encode("utf-8"), self.client_address)


class UdpServer(socketserver.ThreadingUDPServer):
    daemon_threads = True
    allow_reuse_address = True


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            try:
                answer = self.server.app.control(json.loads(line))
            except Exception as e:  # a bad request answers an error, the stand-in goes on
                answer = {"ok": False, "error": str(e)}
            self.wfile.write(json.dumps(answer).encode() + b"\n")
            self.wfile.flush()


class StandIn:
    def __init__(self, host, control_port, fixtures):
        self.state = State(fixtures)
        self.host = host
        self.servers = []
        self.services = {}
        self.addresses = {service: (host, port) for service, port in SERVICES.items()}
        self.addresses.update(gameres_peers.EXTRA_SERVICES)
        for service in self.addresses:
            self.services[service] = self.service_server(service)
            self.servers.append(self.services[service])
        udp = [(host, port) for port in list(UDP_ANSWERS) + [OPLOG_PORT]]
        # Every further virtual-disk server answers its own probe.
        udp += [(a[0], VDS_PROBE_PORT) for name, a in self.addresses.items() if name.startswith("vds") and a[0] != host]
        for address in udp:
            u = UdpServer(address, UdpHandler)
            u.state = self.state
            self.servers.append(u)
        c = Server((host, control_port), ControlHandler)
        c.app = self
        self.servers.append(c)
        self.stopped = threading.Event()

    def service_server(self, service):
        s = Server(self.addresses[service], ServiceHandler)
        s.state, s.service = self.state, service
        return s

    def set_service(self, service, up):
        current = self.services.get(service)
        if up and current is None:
            s = self.service_server(service)
            self.services[service] = s
            self.servers.append(s)
            threading.Thread(target=s.serve_forever, daemon=True).start()
        elif not up and current is not None:
            current.shutdown()
            current.server_close()
            self.servers.remove(current)
            self.services[service] = None
            with self.state.lock:
                cut = list(self.state.sockets.get(service, ()))
            for sock in cut:
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def control(self, req):
        st = self.state
        cmd = req["cmd"]
        if cmd == "ping":
            return {"ok": True}
        if cmd == "reset":
            with st.lock:
                st.record, st.scripts, st.filters = [], {}, {}
            st.load()
            for module in list(_PEERS.values()):
                if hasattr(module, "reset"):
                    module.reset()
            for service in self.addresses:
                self.set_service(service, True)
            return {"ok": True}
        if cmd == "record":
            with st.lock:
                return {"ok": True, "record": list(st.record)}
        if cmd == "define":
            cls, name = req["method"].split(".", 1)
            m = {"name": name, "params": req.get("params", []), "result": req.get("result"), "reply": req.get("reply", {})}
            with st.lock:
                st.methods[(req.get("service", "main"), req["method"])] = m
            return {"ok": True}
        if cmd == "script":
            with st.lock:
                st.scripts[req["method"]] = {"behaviour": req["behaviour"], "times": req.get("times")}
            return {"ok": True}
        if cmd == "filters":
            with st.lock:
                st.filters[req.get("service", "main")] = req.get("filters")
            return {"ok": True}
        if cmd == "service":
            self.set_service(req["service"], bool(req.get("up", True)))
            return {"ok": True}
        if cmd == "notify":
            push_console_notify(req.get("host", "127.0.0.1"), int(req.get("port", 9735)), req.get("id"),
                                req.get("params"))
            with st.lock:
                st.record.append({"event": "notify", "id": req.get("id"), "params": req.get("params")})
            return {"ok": True}
        if cmd == "stop":
            self.stopped.set()
            return {"ok": True}
        raise ValueError("unknown command " + cmd)

    def serve(self, ready_file=None):
        threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in self.servers]
        for t in threads:
            t.start()
        if ready_file:
            with open(ready_file + ".tmp", "w") as f:
                f.write(str(os.getpid()))
            os.replace(ready_file + ".tmp", ready_file)
        print("READY", flush=True)
        try:
            self.stopped.wait()
        except KeyboardInterrupt:
            pass
        self.shutdown()

    def shutdown(self):
        for s in self.servers:
            s.shutdown()
            s.server_close()


def main():
    ap = argparse.ArgumentParser(description="Suite stand-in")
    ap.add_argument("--host", default="127.0.0.2")
    ap.add_argument("--control-port", type=int, default=19790)
    ap.add_argument("--fixtures", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    ap.add_argument("--ready-file")
    a = ap.parse_args()
    import signal
    app = StandIn(a.host, a.control_port, a.fixtures)
    signal.signal(signal.SIGTERM, lambda *_: app.stopped.set())
    app.serve(a.ready_file)


if __name__ == "__main__":
    main()
