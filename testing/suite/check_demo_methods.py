#!/usr/bin/python3
"""Checks that the demo cafe answers every call the console makes while it runs (login, checks,
keep-alive, usage report, About window), and that each of its methods declares the parameters
and the result that the console's method tables give it. In both the demo and the tests'
fixtures a method has one definition per folder: the stand-in loads the files in name order and
the later one would silently shadow the other.

  check_demo_methods.py DEMO_DIR TABLES_DIR
  check_demo_methods.py --once-only FIXTURES_DIR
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


def documents(folder):
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                yield name, json.load(f)


def defined_twice(folder):
    faults = []
    first = {}
    for name, doc in documents(folder):
        for m in doc["methods"]:
            key = (doc["service"], doc["class"] + "." + m["name"])
            if key in first:
                faults.append("%s: %s of service %s is defined in %s already" % (name, key[1], key[0], first[key]))
            else:
                first[key] = name
    return faults


def report(faults):
    for fault in faults:
        print(fault)
    return 1 if faults else 0


def main(demo_dir, tables_dir):
    faults = defined_twice(demo_dir)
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
    return report(faults)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--once-only":
        sys.exit(report(defined_twice(sys.argv[2])))
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
