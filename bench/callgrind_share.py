#!/usr/bin/env python3
# Splits the instructions of callgrind dumps by the object file that executed them:
# the program's own code, the maths library it calls, and everything else (GL, Mesa,
# GLU, LLVM's generated code, libc, SDL). Prints one "share" line per dump.
import re
import sys

# Functions of the benchmark program that are not the show's code: its allocation hooks.
HOOK_FUNCTIONS = {"malloc", "calloc", "realloc", "free", "memalign", "aligned_alloc",
                  "posix_memalign", "tally"}


def object_class(path, program):
    name = path.rsplit("/", 1)[-1]
    if path == program or name == program.rsplit("/", 1)[-1]:
        return "own"
    if name.startswith("libm.so") or name.startswith("libm-"):
        return "libm"
    if name.startswith("libc.so"):
        return "libc"
    return "driver"


def split_dump(file_name, program):
    names = {"ob": {}, "fn": {}}
    totals = {"own": 0, "libm": 0, "libc": 0, "driver": 0}
    own_functions = {}
    current_ob = ""
    current_fn = ""
    skip_next = False
    name_line = re.compile(r"^(ob|fn|cob|cfn|cfi|cfl|fl|fi|fe|cfo|cfob)=(\((\d+)\))?\s*(.*)$")
    with open(file_name, errors="replace") as dump:
        for line in dump:
            match = name_line.match(line)
            if match:
                kind, _, number, text = match.groups()
                key = "ob" if kind in ("ob", "cob", "cfob", "cfo") else (
                    "fn" if kind in ("fn", "cfn") else None)
                value = text.strip()
                if key and number is not None:
                    if value:
                        names[key][number] = value
                    else:
                        value = names[key].get(number, "?")
                if kind == "ob":
                    current_ob = value
                elif kind == "fn":
                    current_fn = value
                continue
            if line.startswith("calls="):
                skip_next = True  # the next cost line is the callee's inclusive cost
                continue
            if not line or not (line[0].isdigit() or line[0] in "+-*"):
                continue
            if skip_next:
                skip_next = False
                continue
            fields = line.split()
            if len(fields) < 2:
                continue
            cost = int(fields[1])
            cls = object_class(current_ob, program)
            if cls == "own" and current_fn.split("(")[0] in HOOK_FUNCTIONS:
                cls = "libc"
            totals[cls] += cost
            if cls == "own":
                own_functions[current_fn] = own_functions.get(current_fn, 0) + cost
    return totals, own_functions


def main():
    program = sys.argv[1]
    for file_name in sys.argv[2:]:
        label = file_name
        with open(file_name, errors="replace") as dump:
            for line in dump:
                if line.startswith("desc: Trigger:") or line.startswith("cmd:"):
                    pass
                if line.startswith("desc: Trigger: Client Request:"):
                    label = line.split(":", 3)[3].strip()
                    break
        totals, own_functions = split_dump(file_name, program)
        whole = sum(totals.values()) or 1
        print("share %s %d %.2f %.2f %.2f %.2f" % (
            label, whole, 100.0 * totals["own"] / whole, 100.0 * totals["libm"] / whole,
            100.0 * totals["libc"] / whole, 100.0 * totals["driver"] / whole))
        top = sorted(own_functions.items(), key=lambda item: -item[1])[:5]
        for function, cost in top:
            print("own_top %s %.2f %s" % (label, 100.0 * cost / whole, function))


if __name__ == "__main__":
    main()
