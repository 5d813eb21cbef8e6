#!/usr/bin/python3
"""Checks that the demo cafe answers every call the console makes while it runs (login, checks,
keep-alive, usage report, About window), and that each of its methods declares the parameters
and the result that the console's method tables give it.

  check_demo_methods.py DEMO_DIR TABLES_DIR
"""
import json
import os
import sys


CONSOLE_CALLS = [
    "TSMMethodsModule.ResManagerLogin", "TSMMethodsModule.AllowConsoleEditData", "TSMMethodsModule.GetNetBarInfo",
    "TKnetDmMethods.CheckResManagerIpCanLogin", "TKnetDmMethods.RegisteCallBackIp",
]


# The tables name JSON results by the class the proxy hands out; on the wire they are one kind.
WIRE_KIND = {"jsonobject": "json", "jsonarray": "json", "jsonvalue": "json"}


def signature(params, result):
    return ([(WIRE_KIND.get(p[1], p[1]), p[2] if len(p) > 2 else "in") for p in params],
            WIRE_KIND.get(result, result))


def main(demo_dir, tables_dir):
    faults = []
    defined = set()
    for name in sorted(os.listdir(demo_dir)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(demo_dir, name), encoding="utf-8") as f:
            doc = json.load(f)
        with open(os.path.join(tables_dir, doc["class"] + ".json"), encoding="utf-8") as f:
            table = {m["name"]: m for m in json.load(f)["methods"]}
        for m in doc["methods"]:
            defined.add(doc["class"] + "." + m["name"])
            row = table.get(m["name"])
            if row is None:
                faults.append("%s: %s.%s is not in the method table" % (name, doc["class"], m["name"]))
            elif "params" in row and signature(m.get("params", []), m.get("result")) != signature(
                    row["params"], row.get("result")):
                faults.append("%s: %s.%s declares %s, the table %s" % (
                    name, doc["class"], m["name"], signature(m.get("params", []), m.get("result")),
                    signature(row["params"], row.get("result"))))
    faults += ["the demo does not answer %s" % call for call in CONSOLE_CALLS if call not in defined]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
