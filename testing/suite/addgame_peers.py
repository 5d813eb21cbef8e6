"""The download service's answers for adding and downloading games in the demo cafe: the download
preview of cloud resources (save paths on the game disks, or why a resource cannot be fetched),
and the room check of a game disk.

Fixtures reach these through {"$peer": "addgame:<name>"}. The cloud resources are those the
tests know and the games of the demo page's resource list (gamerespage_peers), so the demo's
dialogs find every game the page shows.
"""
import gamerespage_peers

GB = 1 << 30

# Game disks of the download service and the bytes free on each.
DISKS = {"E": 120 * GB, "F": 60 * GB}
# Resources already in the download queue (preview "hr" 183).
DOWNLOADING = {"绝地求生", "永劫无间"}
# Local resources that the cloud does not offer (preview "hr" 10).
NOT_CLOUD = {"网吧专用工具"}
# Resources already on a game disk: the save path is their folder, with a snapshot to check.
INSTALLED = {"英雄联盟": ("E", 133497792000000000), "CS2": ("F", 133512480000000000)}


# The cloud resources the add and download dialogs' tests know (name: category, size in bytes).
RESOURCES = {
    "英雄联盟": ("网络游戏", 29884416000),
    "穿越火线": ("网络游戏", 16986931200),
    "地下城与勇士": ("网络游戏", 44040192000),
    "王者荣耀模拟器": ("手游模拟", 3670016000),
    "绝地求生": ("网络游戏", 40579891200),
    "永劫无间": ("网络游戏", 68157440000),
    "CS2": ("竞技对战", 34603008000),
    "DOTA2": ("竞技对战", 42991616000),
    "守望先锋2": ("竞技对战", 48234496000),
    "无畏契约": ("竞技对战", 30408704000),
    "魔兽世界": ("网络游戏", 99614720000),
    "剑网3": ("网络游戏", 75497472000),
    "梦幻西游": ("网络游戏", 6396313600),
    "大话西游2": ("网络游戏", 5033164800),
    "逆水寒": ("网络游戏", 92274688000),
    "天涯明月刀": ("网络游戏", 73400320000),
    "原神": ("单机游戏", 81788928000),
    "崩坏：星穹铁道": ("单机游戏", 67108864000),
    "艾尔登法环": ("单机游戏", 51380224000),
    "黑神话：悟空": ("单机游戏", 136314880000),
    "我的世界": ("休闲游戏", 1258291200),
    "植物大战僵尸": ("休闲游戏", 94371840),
    "QQ飞车": ("休闲游戏", 12582912000),
    "QQ炫舞": ("休闲游戏", 10276044800),
    "腾讯QQ": ("聊天工具", 503316480),
    "微信": ("聊天工具", 587202560),
    "YY语音": ("聊天工具", 325058560),
    "网易云音乐": ("常用工具", 272629760),
    "Steam": ("游戏平台", 943718400),
    "WeGame": ("游戏平台", 786432000),
    "战网": ("游戏平台", 713031680),
    "EA app": ("游戏平台", 545259520),
}


def _cloud():
    """The resources above, and every other game of the demo page's resource list."""
    cloud = {name: (category, int(size)) for name, category, size, *_ in gamerespage_peers.GAMES}
    cloud.update(RESOURCES)
    return cloud


CLOUD = _cloud()


def reset():
    pass


def preview(name):
    """One element of BuildTasksDownloadPreviewOptions' answer."""
    if name in DOWNLOADING:
        return {"hr": 183, "name": name}
    if name in NOT_CLOUD:
        return {"hr": 10, "name": name}
    if name not in CLOUD:
        return {"hr": 2, "name": name}
    category, size = CLOUD[name]
    item = {"hr": 0, "name": name, "CataLogName": category, "ressize": str(size), "rclass": 0,
            "localpri": 3, "pathstatus": 0}
    if name in INSTALLED:
        disk, version = INSTALLED[name]
        item.update(pathstatus=1, localver=str(version), localpaths="%s:\\%s\\%s" % (disk, category, name))
        return item
    paths = ["%s:\\%s\\%s" % (d, category, name) for d, free in sorted(DISKS.items()) if free >= size]
    if paths:
        item["localpaths"] = ",".join(paths)
    return item


def _names(text):
    return [n.strip().strip('"') for n in text.split(",") if n.strip()]


def answer(name, args):
    if name == "preview":
        value = args.get("value") or []
        return [preview(n) for n in value[1:] if isinstance(n, str)]
    if name == "check_remove_size":
        disk = (args.get("DestDir") or " ")[0].upper()
        need = sum(CLOUD.get(n, ("", 0))[1] for n in _names(args.get("ResList") or ""))
        return disk in DISKS and need <= DISKS[disk]
    raise KeyError("addgame peers: no answer %r" % name)
