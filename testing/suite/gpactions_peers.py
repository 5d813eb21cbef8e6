"""Answers of the download service for the resource page's actions that depend on the call's
arguments. Fixtures reach them through {"$peer": "gpactions:<name>"}.

  preview   BuildTasksDownloadPreviewOptions([true, name, ...]): one object per name, "hr" 0 with
            the resource class, a priority and one save path on the first game disk.
"""


def reset():
    pass


def preview(args):
    value = args.get("value") or []
    return [{"hr": 0, "name": name, "rclass": 0, "localpri": 3, "localpaths": "D:\\KNGame\\" + name}
            for name in value[1:] if isinstance(name, str)]


def answer(name, args):
    if name == "preview":
        return preview(args)
    raise ValueError("gpactions peer has no answer %r" % name)
