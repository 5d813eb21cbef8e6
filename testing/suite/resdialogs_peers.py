"""Answers of the game-resource dialogs (property editor, delete, folder cleaning): the installed
games the editor loads by its statement, republish states, deletions, and a server's unused
folders and their deletion.

Fixtures reach these through {"$peer": "resdialogs:<name>"}. The stand-in's call record keeps
every argument (the editor's statement among them).
"""
import re

# Installed games of the fixture cafe: id -> row of the table "Game" (the columns the editor reads).
GAME_COLUMNS = [["ID", "int32"], ["Name", "text"], ["Priority", "int32"], ["GroupRunParam", "text"],
                ["DefaultRunParam", "int32"], ["Visual", "int32"]]
GAMES = {
    1: ["英雄联盟", 3, "1:1,2:2", 0, 1],  # its id among the resource page's installed games
    101: ["英雄联盟", 3, "1:1,2:2", 0, 1],
    102: ["穿越火线", 3, "1:1,2:0", 0, 0],
    103: ["梦幻西游", 5, "1:0,7:1", 0, 1],
    104: ["魔兽世界", 6, "", 0, 1],
}
# Games the download service is republishing (state 3).
REPUBLISHING = {"梦幻西游"}
# Games the download service refuses to delete.
UNDELETABLE = {"永恒之塔"}
# Unused folders per drive letter, as the virtual-disk server lists them.
UNUSED = {
    "D": ["D:\\Games\\旧游戏", "D:\\Games\\$RECYCLE.BIN\\x", "d:\\lockinggamelist.txt", "D:\\Games\\Locked",
          "D:\\Games\\测试"],
}


def reset():
    pass


def games(args):
    """The rows whose ID the statement's "ID in (...)" names; a statement of any other form gets none."""
    sql = args.get("SqlStr") or ""
    m = re.fullmatch(r"select \* from Game where ID in \(([0-9,]*)\)", sql)
    ids = [int(x) for x in m.group(1).split(",") if x] if m else []
    rows = [[i] + GAMES[i] for i in ids if i in GAMES]
    return {"columns": GAME_COLUMNS, "rows": rows}


def comma_items(text):
    """Items of comma text as the console writes it (quoted items with doubled quotes)."""
    items, i = [], 0
    while i < len(text):
        if text[i] == '"':
            j, item = i + 1, ""
            while j < len(text):
                if text[j] == '"' and j + 1 < len(text) and text[j + 1] == '"':
                    item, j = item + '"', j + 2
                elif text[j] == '"':
                    break
                else:
                    item, j = item + text[j], j + 1
            items.append(item)
            i = j + 2
        else:
            j = text.find(",", i)
            j = len(text) if j < 0 else j
            if text[i:j]:
                items.append(text[i:j])
            i = j + 1
    return items


def quote(item):
    return '"%s"' % item.replace('"', '""') if any(c in item for c in ' ,"') else item


def answer(name, args):
    if name == "games":
        return games(args)
    if name == "republish_states":
        names = comma_items(args.get("ResList") or "")
        return ",".join(quote("%s=%d" % (n, 3 if n in REPUBLISHING else 1)) for n in names)
    if name == "delete_game":
        return (args.get("aName") or "") not in UNDELETABLE
    if name == "unused_folders":
        drive = (args.get("ADriver") or "")[:1].upper()
        text = "\r\n".join(UNUSED.get(drive, [])) + "\r\n"
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    if name == "clear_folders":
        # Confirms a folder by naming it back, except the one the server cannot remove.
        lines = bytes(args.get("DirList") or b"").decode("gbk").splitlines()
        first = lines[0] if lines else ""
        return ((first + "-busy") if first.upper().endswith("\\LOCKED") else first).encode("gbk") + b"\r\n"
    raise KeyError("no resdialogs answer %r" % name)
