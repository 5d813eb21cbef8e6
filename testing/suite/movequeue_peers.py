"""Answers of the game-moving, slave-server and game-profile dialogs: the download service's
move starts, the main service's custom game profiles (deleted and renamed ones stay so until a
reset) and a slave server's disks and game commands.

Fixtures reach these through {"$peer": "movequeue:<name>"}.
"""
import json
import threading

# Games whose move start the service answers with a sequence of codes (then 0): 170 while a
# snapshot is built, 1 for a failed start.
REMOVE_CODES = {"快照游戏": [170, 170], "失败游戏": [1]}
# Games a slave server refuses to move or delete: the Windows code it answers.
SLAVE_REFUSES = {"占用游戏": 32}
# Free bytes of a slave server's drives.
SLAVE_FREE = {"D": 500 * 2**30, "E": 8 * 2**30, "F": 2 * 2**40}

PROFILES = [
    ("20261201093005-KF001", "英雄联盟", "极致画质", "20261201093005", "KF001-20261201093005.zip"),
    ("20261203201500-KF002", "英雄联盟", "流畅", "20261203201500", "KF002-20261203201500.zip"),
    ("20261205110000-KF003", "穿越火线", "竞技", "20261205110000", "KF003-20261205110000.zip"),
]
LOCKED_PROFILES = {"20261205110000-KF003"}

_lock = threading.Lock()
_state = {}


def reset():
    with _lock:
        _state.clear()
        _state.update(remove_calls={}, deleted=set(), names={})


reset()


def _game_cfg(args):
    cfg = args.get("gameCfg")
    if isinstance(cfg, (bytes, str)):
        try:
            cfg = json.loads(cfg)
        except ValueError:
            cfg = {}
    return cfg if isinstance(cfg, dict) else {}


def profile_text():
    lines = []
    with _lock:
        for ident, game, show, time_str, file_name in PROFILES:
            if ident in _state["deleted"]:
                continue
            lines += ["[%s]" % ident, "GameName=%s" % game, "ShowName=%s" % _state["names"].get(ident, show),
                      "TimeStr=%s" % time_str, "ProfileName=%s" % file_name, ""]
    return ("\ufeff" + "\r\n".join(lines)).encode("utf-8")


def answer(name, args):
    if name == "remove_res_ex":
        game = args.get("ResNameList") or ""
        with _lock:
            n = _state["remove_calls"].get(game, 0)
            _state["remove_calls"][game] = n + 1
        codes = REMOVE_CODES.get(game, [])
        return codes[n] if n < len(codes) else 0
    if name == "game_profiles":
        return profile_text()
    if name == "delete_profile":
        ident = args.get("TimeStr") or ""
        if ident in LOCKED_PROFILES:
            return False
        with _lock:
            _state["deleted"].add(ident)
        return True
    if name == "change_show_name":
        with _lock:
            _state["names"][args.get("TimeStr") or ""] = args.get("NewShowName") or ""
        return True
    if name == "slave_disk_info":
        letter = (args.get("Letters") or "")[:1].upper()
        if letter not in SLAVE_FREE:
            return {"Error": 2, "List": []}
        return {"Error": 0, "List": [{"Name": letter, "Size": {"FreeBytes": SLAVE_FREE[letter]}}]}
    if name == "slave_game_status":
        return SLAVE_REFUSES.get(_game_cfg(args).get("name"), 0)
    raise KeyError("no movequeue answer %r" % name)
