"""The download service's answers for adding and downloading games in the demo cafe: the download
preview of cloud resources (save paths on the game disks, or why a resource cannot be fetched),
and the room check of a game disk.

Fixtures reach these through {"$peer": "addgame:<name>"}. The cloud resources, their categories
and sizes are those of the demo's resource list (demo/download.json, GetKavoNetResource), so
every page shows the same cafe.
"""
import json
import os

GB = 1 << 30

# Game disks of the download service and the bytes free on each.
DISKS = {"E": 120 * GB, "F": 60 * GB}
# Resources already in the download queue (preview "hr" 183).
DOWNLOADING = {"绝地求生", "永劫无间"}
# Local resources that the cloud does not offer (preview "hr" 10).
NOT_CLOUD = {"网吧专用工具"}
# Resources already on a game disk: the save path is their folder, with a snapshot to check.
INSTALLED = {"英雄联盟": ("E", 133497792000000000), "CS2": ("F", 133512480000000000)}


def _cloud():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "demo", "download.json"), encoding="utf-8") as f:
        doc = json.load(f)
    for m in doc["methods"]:
        if m["name"] == "GetKavoNetResource":
            return {row[0]: (row[1], row[2]) for row in m["reply"]["result"]["rows"]}
    return {}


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
