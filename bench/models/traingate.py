#!/usr/bin/env python3
"""Prints the XML model of the train-gate controller for N trains or its queries.

Usage: traingate.py [--queries] N

The gate keeps the approaching trains in a queue (the array buffer with head
and length): when free it lets the first waiting train go or admits an
approaching one; when occupied it queues every approaching train and stops it
from the committed Transient location. Each train (clock x) approaches,
crosses after 10 time units unless stopped, and leaves within 3 to 5 time
units of crossing. With --queries the queries are printed instead, one per
line, the standard query first.
"""

import sys

import ta_xml
from ta_xml import transition


def queries(n):
    crossing = " + ".join("Train%d.Cross" % i for i in range(1, n + 1))
    return [
        ("A[] not (Train1.Cross and Train2.Cross)", "T: trains 1 and 2 never cross together"),
        ("A[] (%s) <= 1" % crossing, "T: at most one train crosses (all pairs)"),
        ("E<> Train1.Cross and Train2.Cross",
         "F: the negation of the standard query, as reachability"),
    ]


def model(n):
    qs = queries(n)
    lines = ta_xml.header("traingate, N = %d" % n, qs) + [
        "<declaration>// Train-gate, %d trains" % n,
        "// query: %s" % qs[0][0],
        "const int N = %d;" % n,
        "typedef int[1,N] id_t;",
        "chan appr[N+1], stop[N+1], go[N+1], leave[N+1];</declaration>",
        "<template>",
        "<name>Gate</name>",
        "<declaration>int[1,N] buffer[N] = {%s};" % ", ".join(["1"] * n),
        "int[0,N-1] head = 0;",
        "int[0,N] length = 0;</declaration>",
        '<location id="Gate_Free"><name>Free</name></location>',
        '<location id="Gate_Occ"><name>Occ</name></location>',
        '<location id="Gate_Transient"><name>Transient</name><committed/></location>',
        '<init ref="Gate_Free"/>',
    ]
    g = "Gate"
    for i in range(1, n + 1):
        enqueue = "buffer[(head + length) %% N] = %d, length = length + 1" % i
        lines += transition(g, "Free", "Occ", "length &gt; 0 &amp;&amp; buffer[head] == %d" % i,
                            "go[%d]!" % i)
        lines += transition(g, "Free", "Occ", "length == 0", "appr[%d]?" % i, enqueue)
        lines += transition(g, "Occ", "Transient", None, "appr[%d]?" % i, enqueue)
        lines += transition(g, "Occ", "Free", "length &gt; 0 &amp;&amp; buffer[head] == %d" % i,
                            "leave[%d]?" % i, "head = (head + 1) % N, length = length - 1")
        lines += transition(g, "Transient", "Occ",
                            "length &gt; 0 &amp;&amp; buffer[(head + length - 1) %% N] == %d" % i,
                            "stop[%d]!" % i)
    lines += [
        "</template>",
        "<template>",
        "<name>Train</name>",
        "<parameter>const id_t pid</parameter>",
        "<declaration>clock x;</declaration>",
        '<location id="Train_Safe"><name>Safe</name></location>',
        '<location id="Train_Appr"><name>Appr</name>'
        '<label kind="invariant">x &lt;= 20</label></location>',
        '<location id="Train_Stop"><name>Stop</name></location>',
        '<location id="Train_Start"><name>Start</name>'
        '<label kind="invariant">x &lt;= 15</label></location>',
        '<location id="Train_Cross"><name>Cross</name>'
        '<label kind="invariant">x &lt;= 5</label></location>',
        '<init ref="Train_Safe"/>',
    ]
    t = "Train"
    lines += transition(t, "Safe", "Appr", None, "appr[pid]!", "x = 0")
    lines += transition(t, "Appr", "Cross", "x &gt;= 10", None, "x = 0")
    lines += transition(t, "Appr", "Stop", "x &lt;= 10", "stop[pid]?")
    lines += transition(t, "Stop", "Start", None, "go[pid]?", "x = 0")
    lines += transition(t, "Start", "Cross", "x &gt;= 7", None, "x = 0")
    lines += transition(t, "Cross", "Safe", "x &gt;= 3", "leave[pid]!")
    lines.append("</template>")
    names = ["Train%d" % i for i in range(1, n + 1)]
    inst = ["%s = Train(%d);" % (p, i) for i, p in enumerate(names, 1)]
    lines += ta_xml.instantiation(inst)
    lines.append("<system>system Gate, %s;</system>" % ", ".join(names))
    lines.append("</nta>")
    return "\n".join(lines) + "\n"


def main(argv):
    return ta_xml.main(argv, "traingate", "", (0,), queries, model)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
