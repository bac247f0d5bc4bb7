#!/usr/bin/env python3
"""Prints the XML model of a system whose global declarations hold many names.

Usage: many_names.py KIND N

KIND is one of
  globals    N int variables, int v1; int v2; ..., all assigned by the one
             edge of the template: v1 = 1, v2 = 1, ...
  ranges     N constants, each bounding the range of one variable:
             const int c1 = 1; int[0,c1] v1; ...
  functions  N + 1 functions, each calling the one before:
             int f0() { return 0; } int f1() { return f0() + 1; } ...
followed by one template P with a single location A and "system P;". These
models measure how loading scales with the number of names; they are not
checks (the only query, "E<> true", holds at once).
"""

import sys

import ta_xml


def declarations(kind, n):
    if kind == "globals":
        return ["int v%d;" % i for i in range(1, n + 1)]
    if kind == "ranges":
        return ["const int c%d = %d; int[0,c%d] v%d;" % (i, i, i, i) for i in range(1, n + 1)]
    if kind == "functions":
        return ["int f0() { return 0; }"] + [
            "int f%d() { return f%d() + 1; }" % (i, i - 1) for i in range(1, n + 1)]
    return None


def model(kind, n):
    decls = declarations(kind, n)
    lines = ta_xml.header("many_names %s, N = %d" % (kind, n), [("E<> true", "T")])
    lines.append("<declaration>" + "\n".join(decls) + "</declaration>")
    lines += [
        "<template>",
        "<name>P</name>",
        '<location id="P_A"><name>A</name></location>',
        '<init ref="P_A"/>',
    ]
    if kind == "globals":
        update = ", ".join("v%d = 1" % i for i in range(1, n + 1))
        lines += ta_xml.transition("P", "A", "A", None, None, update)
    lines += [
        "</template>",
        "<system>system P;</system>",
        "</nta>",
    ]
    return "\n".join(lines) + "\n"


def main(argv):
    if (len(argv) != 3 or declarations(argv[1], 0) is None or not argv[2].isdigit()
            or int(argv[2]) < 1):
        sys.stderr.write("usage: many_names.py globals|ranges|functions N   (N >= 1)\n")
        return 2
    sys.stdout.write(model(argv[1], int(argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
