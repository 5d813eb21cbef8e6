"""The main service's temperature answers for the demo cafe: client status, current readings
that move with time (a few over their threshold), peaks, thresholds and the monitoring switch.

Fixtures reach these through the reply value {"$peer": name}; the answer may use the call's
arguments. A reset of the stand-in resets the stored thresholds, peaks and switch.
"""
import math
import threading
import time

# The demo cafe's clients (demo/main.json, GetClientList): KF001..KF024.
MACS = ["00-1A-2B-3C-4D-%02X" % i for i in range(1, 25)]
OFFLINE = {"00-1A-2B-3C-4D-08", "00-1A-2B-3C-4D-13"}
# Clients that run hot: MAC -> the reading key that goes over its threshold.
HOT = {"00-1A-2B-3C-4D-03": "cpu", "00-1A-2B-3C-4D-0B": "gpu", "00-1A-2B-3C-4D-11": "hdd"}
KEYS = ("cpu", "gpu", "hdd", "mbd")
BASE = {"cpu": 52000, "gpu": 58000, "hdd": 38000, "mbd": 41000}
SENSORS = {"cpu": "Intel Core i5-12400F", "gpu": "NVIDIA GeForce RTX 3060", "hdd": "KINGSTON SA400",
           "mbd": "B660M"}
DEFAULT_SET = {"cpualarm": 80000, "gpualarm": 85000, "hddalarm": 55000, "mbdalarm": 70000}

_lock = threading.Lock()
_state = {}


def reset():
    with _lock:
        _state.clear()
        _state.update(set=dict(DEFAULT_SET), on=True, peaks={})


reset()


def reading(mac, key, now):
    """A reading in thousandths of a degree that drifts slowly; hot clients sit over the threshold."""
    i = MACS.index(mac)
    value = BASE[key] + 600 * (i % 7) + int(3000 * math.sin(now / 20.0 + i + KEYS.index(key)))
    if HOT.get(mac) == key:
        value = _state["set"][key + "alarm"] + 2000 + int(1500 * math.sin(now / 10.0 + i))
    return max(0, value)


def hardware_temp(now):
    lines = []
    with _lock:
        for n, mac in enumerate(MACS, 1):
            if mac in OFFLINE:
                continue
            lines.append("[KF%03d]" % n)
            lines.append("mac=%s" % mac)
            peaks = _state["peaks"].setdefault(mac, dict.fromkeys(KEYS, 0))
            for key in KEYS:
                value = reading(mac, key, now)
                peaks[key] = max(peaks[key], value)
                lines.append("%s=%s=%d|1" % (key, SENSORS[key], value))
            lines.append("fanspeed=CPU Fan=%d|1" % (1800000 + 37000 * n))
    return ("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-8")


def answer(name, args):
    if name == "client_status":
        return "\r\n".join("%s=1" % m for m in MACS if m not in OFFLINE).encode("utf-8")
    if name == "hardware_temp":
        return hardware_temp(time.time())
    with _lock:
        if name == "max_temp":
            rows = [[mac, p["cpu"], p["gpu"], p["mbd"], p["hdd"]] for mac, p in sorted(_state["peaks"].items())]
            return {"columns": [["mac", "text"], ["cpumax", "int32"], ["gpumax", "int32"], ["mbdmax", "int32"],
                                ["hddmax", "int32"]], "rows": rows}
        if name == "clear_max_temp":
            for mac in (args.get("AmacList") or "").split(","):
                _state["peaks"].pop(mac.strip().upper(), None)
            return True
        if name == "temperature_set":
            s = _state["set"]
            return {"columns": [[k, "int32"] for k in DEFAULT_SET], "rows": [[s[k] for k in DEFAULT_SET]]}
        if name == "set_temperature_set":
            for k in DEFAULT_SET:
                _state["set"][k] = int(args.get(k, _state["set"][k]))
            return True
        if name == "temperature_status":
            return _state["on"]
        if name == "set_temperature_status":
            _state["on"] = bool(args.get("Status"))
            return True
    raise KeyError("no temperature answer %r" % name)
