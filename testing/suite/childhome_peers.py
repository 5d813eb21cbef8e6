"""The home page's answers for the cafe's servers: the server list, each virtual-disk server's
local disks, cache hit rates and disk states. Fixtures reach them through the reply value
{"$peer": "childhome:<name>"}, where <name> is the answer and, after a colon, the server's service
name (vds, vds2, vds3).

The cafe: the master on 127.0.0.2 (service vds), slave A reached at 127.0.0.3 after an address that
never answers (vds2), slave B on 127.0.0.4 (vds3).
"""

SERVERS = [
    ("主服务器", ["127.0.0.2"], "vds"),
    ("从服务器A", ["127.0.0.30", "127.0.0.3"], "vds2"),
    ("从服务器B", ["127.0.0.4"], "vds3"),
]

DAY_MS = 86400000


def disk(name, free, srvtype=5, total="2000.00 GB"):
    return {"name": name, "totalsize": total, "freesize": free, "srvtype": srvtype}


# Type-5 disks with less than 10 left are full; on servers up longer than a day, hit rates above 0
# and below 30 are low. vds2 is up exactly a day: it is not asked for hit rates.
SERVER_INFO = {
    "vds": {"name": "主服务器", "runtime": DAY_MS + 3600000,
            "localdisk": [disk("D:", "9.99 GB"), disk("E:", "10.00 GB"), disk("F:", "800.00 GB", srvtype=1)]},
    "vds2": {"name": "从服务器A", "runtime": DAY_MS, "localdisk": [disk("D:", "3.50 GB")]},
    "vds3": {"name": "从服务器B", "runtime": 3 * DAY_MS, "localdisk": [disk("D:", "200.00 GB"), disk("E:", "150.00 GB")]},
}
HIT_RATES = {"vds": {"D": "29.9", "E": "30", "F": "0"}, "vds2": {"D": "10"}, "vds3": {"D": "12.5", "E": "55"}}
DISK_STATE = {"vds": "D:=1,E:=0,F:=1", "vds2": "D:=0", "vds3": "D:=1,E:=1"}


def answer(name, args):
    kind, _, service = name.partition(":")
    if kind == "server_list":
        return "&".join("%s=%s" % (n, ",".join(ips)) for n, ips, _ in SERVERS)
    if kind == "server_names":
        return [n for n, _, _ in SERVERS]
    if kind == "server_ips":
        return next((ips for n, ips, _ in SERVERS if n == args.get("AHostName")), [])
    if kind == "server_info":
        return SERVER_INFO[service]
    if kind == "cache":
        rate = HIT_RATES[service].get((args.get("Dr") or "")[:1].upper())
        if rate is None:
            return None
        return {"drive": args.get("Dr"), "cachesize": "4096 MB", "hitrate": rate + "%"}
    if kind == "disk_state":
        return DISK_STATE[service]
    raise KeyError("no home page answer %r" % name)
