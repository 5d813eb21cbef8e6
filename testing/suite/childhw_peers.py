"""The main service's answers for the hardware, LAN speed and security log pages of the demo cafe:
hardware inventories with a few changed parts (accepting a change makes the current parts the
reference), speeds that move with time, standing range limits and temporary limits, and a few
hundred log entries over three weeks of several types, with a new one now and then.

Fixtures reach these through {"$peer": "childhw:<name>"}; a reset of the stand-in restores the
references, the temporary limits and the log.
"""
import math
import random
import threading
import time

# The demo cafe's clients (demo/main.json, GetClientList): KF001..KF024 on 192.168.10.101-124.
MACS = ["00-1A-2B-3C-4D-%02X" % i for i in range(1, 25)]
OFFLINE = {"00-1A-2B-3C-4D-08", "00-1A-2B-3C-4D-13"}

# Two configurations of the cafe; KF017-KF024 are the newer room.
ROOMS = [
    {"cpu": "Intel(R) Core(TM) i5-10400F CPU @ 2.90GHz", "gpu": "NVIDIA GeForce GTX 1660 SUPER",
     "mbd": "ASUS PRIME B460M-K", "hdd": "KINGSTON SA400S37240G", "memory": 16384, "memoryex": ""},
    {"cpu": "Intel(R) Core(TM) i5-12400F", "gpu": "NVIDIA GeForce RTX 3060", "mbd": "MSI PRO B660M-A",
     "hdd": "Samsung SSD 980 500GB", "memory": 32768, "memoryex": "32G DDR4 3200"},
]
# Clients whose current parts differ from the first recorded ones: MAC -> the parts as first seen.
CHANGED = {
    "00-1A-2B-3C-4D-03": {"gpu": "NVIDIA GeForce GTX 1060 6GB"},
    "00-1A-2B-3C-4D-0B": {"memory": 8192, "hdd": "WDC WD10EZEX-08WN4A0"},
    "00-1A-2B-3C-4D-14": {"memoryex": "16G DDR4 3200", "mbd": "MSI PRO B560M-A"},
}
# KF006's agent cannot read its parts.
UNREADABLE = "00-1A-2B-3C-4D-06"
HW_COLUMNS = [["mac", "text"], ["cpu", "text"], ["gpu", "text"], ["mbd", "text"], ["hdd", "text"],
              ["memory", "text"], ["memoryex", "text"]]

SPEED_SETUP = (
    "[spdsetup]\r\nenabled=1\r\nipspdlimitenabled=1\r\n"
    # 192.168.10.101-116 and 192.168.10.117-124 (the second range written as the service does,
    # as the signed twin of the address).
    "[大厅]\r\nBeginIp=3232238181\r\nEndIp=3232238196\r\nMaxUpload=2048\r\nMaxDownload=10240\r\n"
    "[包间]\r\nBeginIp=-1062729099\r\nEndIp=-1062729092\r\nMaxUpload=4096\r\nMaxDownload=20480\r\n")

LOG_TYPES = ["ARP拦截", "IP过滤", "保护进程", "回写监控", "驱动拦截", "危险窗口", "危险进程", "温度监控", "硬件监控"]
LOG_TEXTS = {
    "ARP拦截": ("拦截到来自 192.168.10.%d 的ARP欺骗包", 2),
    "IP过滤": ("阻止访问 203.0.113.%d:443", 1),
    "保护进程": ("保护进程 game%d.exe 被尝试结束", 1),
    "回写监控": ("回写空间使用 %d%%", 1),
    "驱动拦截": ("拦截未签名驱动 drv%d.sys", 2),
    "危险窗口": ("关闭危险窗口 \"免费外挂%d\"", 2),
    "危险进程": ("结束危险进程 hack%d.exe", 2),
    "温度监控": ("CPU温度 %d℃ 超过报警值", 2),
    "硬件监控": ("硬件变更: 内存 %dG", 1),
}
LOG_COLUMNS = [["id", "int64"], ["type", "text"], ["logtext", "text"], ["time", "text"], ["logstatus", "int32"]]
NEW_ENTRY_SECONDS = 20  # a new entry arrives this often while the stand-in runs

_lock = threading.Lock()
_state = {}


def _entry(n, when, rng):
    kind = LOG_TYPES[rng.randrange(len(LOG_TYPES))]
    text, status = LOG_TEXTS[kind]
    client = rng.randrange(1, 25)
    return {"id": 1000000 + n, "type": kind, "logtext": "KF%03d %s" % (client, text % rng.randrange(2, 99)),
            "time": int(when), "logstatus": status if rng.random() < 0.7 else 0}


def reset():
    with _lock:
        _state.clear()
        refs = {}
        for i, mac in enumerate(MACS):
            ref = dict(_current(mac, i))
            ref.update(CHANGED.get(mac, {}))
            refs[mac] = ref
        start = time.time()
        rng = random.Random(25)
        # 300 entries over the last three weeks, ids rising with time as the service numbers them.
        times = sorted(start - rng.uniform(0, 21 * 86400) for _ in range(300))
        log = [_entry(n, when, rng) for n, when in enumerate(times)]
        _state.update(refs=refs, temp={}, log=log, start=start, deleted=set())


def _current(mac, i):
    room = ROOMS[0 if i < 16 else 1]
    if mac == UNREADABLE:
        return {"cpu": "WMI ERROR", "gpu": "WMI ERROR", "mbd": "WMI ERROR", "hdd": "WMI ERROR", "memory": 0,
                "memoryex": "WMI ERROR"}
    return dict(room)


def _hw_rows(parts_of, maclist):
    wanted = {m.strip().upper() for m in (maclist or "").split(",") if m.strip()}
    rows = []
    for i, mac in enumerate(MACS):
        if wanted and mac not in wanted:
            continue
        p = parts_of(mac, i)
        rows.append([mac, p["cpu"], p["gpu"], p["mbd"], p["hdd"], str(p["memory"]), p["memoryex"]])
    return {"columns": HW_COLUMNS, "rows": rows}


def _speeds(now):
    lines = []
    for i, mac in enumerate(MACS):
        if mac in OFFLINE:
            continue
        up = max(0, int(300 + 250 * math.sin(now / 7.0 + i)))
        down = max(0, int(2500 + 2000 * math.sin(now / 5.0 + 2 * i)))
        lines.append("%s=%d|%d" % (mac, up, down))
    return lines


def _log_rows(logtype, after):
    now = time.time()
    # Entries that arrived since the start, one every NEW_ENTRY_SECONDS.
    rng = random.Random(int(_state["start"]))
    arrived = int((now - _state["start"]) // NEW_ENTRY_SECONDS)
    log = list(_state["log"])
    for k in range(arrived):
        log.append(_entry(300 + k, _state["start"] + (k + 1) * NEW_ENTRY_SECONDS, rng))
    types = {t.strip().upper() for t in (logtype or "").split(",") if t.strip()}
    rows = [[e["id"], e["type"], e["logtext"], str(e["time"]), e["logstatus"]] for e in log
            if e["id"] not in _state["deleted"] and e["time"] >= (after or 0) and (not types or e["type"].upper() in types)]
    return {"columns": LOG_COLUMNS, "rows": rows}


def answer(name, args):
    with _lock:
        if name == "now_hardware":
            return _hw_rows(_current, args.get("maclist"))
        if name == "first_hardware":
            return _hw_rows(lambda mac, i: _state["refs"][mac], args.get("maclist"))
        if name == "accept_change":
            for mac in (args.get("AmacList") or "").split(","):
                mac = mac.strip().upper()
                if mac in _state["refs"]:
                    _state["refs"][mac] = dict(_current(mac, MACS.index(mac)))
            return True
        if name == "speed_list":
            return ("\r\n".join(_speeds(time.time())) + "\r\n").encode("utf-8")
        if name == "speed_setup":
            return ("\ufeff" + SPEED_SETUP).encode("utf-8")
        if name == "temp_limits":
            return "".join("%s=%d|%d\r\n" % (mac, up, down) for mac, (up, down) in sorted(_state["temp"].items())).encode("utf-8")
        if name == "set_temp_limit":
            for mac in (args.get("maclist") or "").split(","):
                if mac.strip():
                    _state["temp"][mac.strip().upper()] = (int(args.get("UpLoadLimit") or 0), int(args.get("DownLoadLimit") or 0))
            return True
        if name == "log_types":
            return ",".join(LOG_TYPES)
        if name == "log":
            return _log_rows(args.get("logtype"), args.get("TimeAfter"))
        if name == "del_log":
            kind = (args.get("logtype") or "").strip().upper()
            for row in _log_rows("", 0)["rows"]:
                if not kind or row[1].upper() == kind:
                    _state["deleted"].add(row[0])
            return True
    raise KeyError("no childhw answer %r" % name)


reset()
