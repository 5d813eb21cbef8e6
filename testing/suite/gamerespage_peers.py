"""The download and main services' answers for the game-resource page of the demo cafe: the
resource table (with the single-resource query), categories, service status, the download queue
whose progress moves with time, and the installed games.

Fixtures reach these through {"$peer": "gamerespage:<name>"}; answer(name, args) gives the reply
value. Resource times are FILETIME counts (100 ns since 1601, UTC), the last run time of an
installed game Unix seconds; all are measured from the moment of the call, so "today" and
"recently added" stay true whenever the demo runs.
"""
import re
import threading
import time

GB = 1024 ** 3
MB = 1024 ** 2

# name, category, size, days since the cloud update, days since publication, ranking, vitality,
# keywords, installed (None: not downloaded; else (local version lag, days since local update))
GAMES = [
    ("英雄联盟", "网络游戏", 27.8 * GB, 0.1, 900, 95, 9800, "LOL|YXLM", (0, 0.2)),
    ("穿越火线", "网络游戏", 15.8 * GB, 0.3, 1200, 80, 8600, "CF|CYHX", (0, 0.4)),
    ("地下城与勇士", "网络游戏", 41.0 * GB, 1.5, 1500, 70, 7900, "DNF|DXCYYS", (1, 3.0)),
    ("绝地求生", "网络游戏", 37.8 * GB, 0.2, 700, 85, 8800, "PUBG|JDQS", (0, 0.5)),
    ("永劫无间", "网络游戏", 63.5 * GB, 2.0, 400, 75, 7600, "YJWJ", (0, 2.5)),
    ("魔兽世界", "网络游戏", 92.8 * GB, 5.0, 2000, 60, 6500, "WOW|MSSJ", (0, 6.0)),
    ("剑网3", "网络游戏", 70.3 * GB, 0.4, 1800, 55, 5400, "JW3|JX3", None),
    ("梦幻西游", "网络游戏", 5.96 * GB, 3.0, 2500, 50, 6100, "MHXY", (0, 4.0)),
    ("逆水寒", "网络游戏", 85.9 * GB, 1.0, 3.0, 90, 4300, "NSH", None),
    ("天涯明月刀", "网络游戏", 68.4 * GB, 8.0, 1300, 40, 3900, "TYMYD", (0, 9.0)),
    ("原神", "单机游戏", 76.2 * GB, 0.5, 600, 88, 8200, "YS|GENSHIN", (0, 0.6)),
    ("艾尔登法环", "单机游戏", 47.9 * GB, 20.0, 500, 65, 5100, "AEDFH|ELDENRING", (0, 21.0)),
    ("黑神话：悟空", "单机游戏", 127.0 * GB, 0.6, 5.0, 99, 9100, "HSHWK|WUKONG", None),
    ("崩坏：星穹铁道", "单机游戏", 62.5 * GB, 1.2, 300, 78, 6900, "BHXQTD", (1, 7.0)),
    ("饥荒联机版", "单机游戏", 2.1 * GB, 30.0, 1400, 30, 2200, "JHLJB|DST", (0, 31.0)),
    ("鬼泣5", "单机游戏", 35.6 * GB, 60.0, 1600, 25, 1800, "GQ5|DMC5", None),
    ("我的世界", "休闲游戏", 1.17 * GB, 0.7, 2200, 70, 7700, "MC|WDSJ", (0, 0.8)),
    ("植物大战僵尸", "休闲游戏", 90 * MB, 40.0, 3000, 35, 3300, "PVZ|ZWDZJS", (0, 41.0)),
    ("QQ飞车", "休闲游戏", 11.7 * GB, 0.1, 1700, 60, 6000, "QQFC", (0, 0.1)),
    ("QQ炫舞", "休闲游戏", 9.57 * GB, 4.0, 1900, 45, 4100, "QQXW", None),
    ("糖豆人", "休闲游戏", 3.2 * GB, 2.0, 6.0, 52, 2600, "TDR|FALLGUYS", None),
    ("腾讯QQ", "聊天工具", 480 * MB, 0.2, 3500, 50, 9500, "QQ|TXQQ", (0, 0.3)),
    ("微信", "聊天工具", 560 * MB, 1.0, 2800, 48, 9000, "WX|WEIXIN", (0, 1.1)),
    ("YY语音", "聊天工具", 310 * MB, 12.0, 3200, 20, 4000, "YY|YYYY", (1, 30.0)),
    ("网易云音乐", "常用工具", 260 * MB, 6.0, 2600, 18, 5200, "WYYYY", (0, 6.5)),
    ("迅雷", "常用工具", 120 * MB, 15.0, 3300, 10, 3000, "XL|XUNLEI", (0, 16.0)),
    ("WinRAR", "常用工具", 4 * MB, 90.0, 4000, 8, 2800, "YSRJ", None),
    ("Steam", "对战平台", 900 * MB, 0.3, 3100, 66, 8300, "ZQ", (0, 0.3)),
    ("WeGame", "对战平台", 750 * MB, 1.0, 1100, 58, 7300, "WG", (0, 1.0)),
    ("战网", "对战平台", 680 * MB, 2.0, 2400, 54, 6200, "ZW|BATTLENET", (0, 2.0)),
    ("完美对战平台", "对战平台", 520 * MB, 3.0, 4.0, 42, 3600, "WMDZPT", None),
    ("欢乐斗地主", "棋牌游戏", 350 * MB, 7.0, 3600, 22, 2500, "HLDDZ", (0, 8.0)),
    ("腾讯麻将", "棋牌游戏", 280 * MB, 10.0, 2900, 15, 1700, "TXMJ", None),
    ("中国象棋", "棋牌游戏", 60 * MB, 45.0, 3700, 5, 900, "ZGXQ", (0, 46.0)),
    ("4399小游戏", "网页游戏", 30 * MB, 25.0, 2700, 12, 1500, "4399|XYX", None),
]

CATEGORIES = "网络游戏,单机游戏,网页游戏,休闲游戏,聊天工具,对战平台,常用工具,棋牌游戏"
DISK = {"网络游戏": "E:\\网络游戏", "单机游戏": "E:\\单机游戏", "休闲游戏": "F:\\休闲游戏",
        "聊天工具": "F:\\聊天工具", "常用工具": "F:\\常用工具", "对战平台": "F:\\对战平台",
        "棋牌游戏": "F:\\棋牌游戏", "网页游戏": "F:\\网页游戏"}

# The download queue: name, state (1 downloading, 5 updating, 2 waiting, 4 failed), bytes per
# second, share done when the demo started.
QUEUE = [
    ("黑神话：悟空", 1, 18 * MB, 0.35),
    ("逆水寒", 1, 11 * MB, 0.62),
    ("地下城与勇士", 5, 6 * MB, 0.10),
    ("剑网3", 2, 0, 0.0),
    ("糖豆人", 4, 0, 0.48),
]
STATUS_TEXT = {1: "正在下载", 5: "正在更新", 2: "等待下载", 4: "下载失败"}

RESOURCE_COLUMNS = [
    ["Name", "text"], ["Category", "text"], ["Priority", "text"], ["ResSize", "text"], ["UpdateTime", "text"],
    ["CreateTime", "text"], ["LocalUpDateTime", "text"], ["Version", "int32"], ["DownLoaded", "int32"],
    ["LocalVersion", "int32"], ["ResRootPath", "text"], ["Ranking", "int32"], ["Vitality", "int32"],
    ["PublishState", "int32"], ["Origin", "int32"], ["KeywordList", "text"], ["Reserve5", "text"],
]
LOCAL_COLUMNS = [
    ["ID", "int32"], ["Name", "text"], ["Category", "text"], ["Priority", "int32"], ["ClickRate", "int32"],
    ["Visual", "int32"], ["Kind", "text"], ["KeywordList", "text"], ["Origin", "int32"], ["PublishState", "int32"],
    ["StartFile", "text"], ["DefaultRunParam", "int32"], ["GroupRunParam", "text"], ["Reserve1", "text"],
]

_lock = threading.Lock()
_state = {}


def reset():
    with _lock:
        _state.clear()
        _state["started"] = time.time()


reset()

QUERY = re.compile(r"^select \* from KNet where Name = '((?:[^']|'')*)'$", re.S)


def filetime(unix_seconds):
    return int((unix_seconds + 11644473600) * 10 ** 7)


def _resource_row(game, now):
    name, category, size, updated, published, ranking, vitality, keywords, installed = game
    version = 100 + int(published) % 37
    local_version = version - installed[0] if installed else 0
    local_time = filetime(now - installed[1] * 86400) if installed else 0
    return [name, category, "3", str(int(size)), str(filetime(now - updated * 86400)),
            str(filetime(now - published * 86400)), str(local_time), version, 1 if installed else 0, local_version,
            DISK[category] + "\\" + name if installed else "", ranking, vitality, 1, 0,
            keywords + "|OrvoQUITPOP", "1" if installed else "0"]


def resources(args):
    """The resource table; a query for one name (quotes doubled inside the literal) gives its row."""
    now = time.time()
    sql = args.get("ASQLText") or ""
    if sql.strip() == "select * from KNet":
        wanted = None
    else:
        m = QUERY.match(sql)
        if not m:
            return {"columns": RESOURCE_COLUMNS, "rows": []}
        wanted = m.group(1).replace("''", "'")
    rows = [_resource_row(g, now) for g in GAMES if wanted is None or g[0] == wanted]
    return {"columns": RESOURCE_COLUMNS, "rows": rows}


def _tasks(now):
    sizes = {g[0]: int(g[2]) for g in GAMES}
    with _lock:
        elapsed = now - _state["started"]
    tasks = []
    for name, state, speed, share in QUEUE:
        size = sizes[name]
        done = min(size, int(size * share + speed * elapsed))
        path = DISK[next(g[1] for g in GAMES if g[0] == name)] + "\\" + name + "\\"
        tasks.append([state, name, size, done, speed if done < size else 0, STATUS_TEXT[state], path])
    return tasks


def local_games():
    rows = []
    for i, game in enumerate(GAMES, start=1):
        if not game[8]:
            continue
        name, category = game[0], game[1]
        level = 1 + game[5] // 20
        rows.append([i, name, category, min(level, 6), game[6] // 37, 1, "1", game[7], 0, 1,
                     name + ".exe", 1, "1:1|2:2", str(int(time.time()) - 3600 * (i % 9))])
    return {"columns": LOCAL_COLUMNS, "rows": rows}


def answer(name, args):
    now = time.time()
    if name == "resources":
        return resources(args)
    if name == "catalog":
        return CATEGORIES
    if name == "status":
        return {"barname": "星辰网咖", "srvstart": True, "ggdata": ""}
    if name == "downloading":
        return _tasks(now)
    if name == "speed":
        return str(sum(t[4] for t in _tasks(now) if t[0] in (1, 5)))
    if name == "loaded":
        return str(int(312.5 * GB) + sum(t[3] for t in _tasks(now)))
    if name == "localgames":
        return local_games()
    raise ValueError("no gamerespage answer %r" % name)
