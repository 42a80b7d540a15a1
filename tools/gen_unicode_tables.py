#!/usr/bin/env python3
"""Generates the engine's Unicode tables from the Unicode Character Database.

Reads the UCD as Debian's unicode-data package installs it (default /usr/share/unicode)
and writes src/rx/unicode/tables_data.cpp: sorted, merged code-point ranges for general
categories (and their groups), scripts, script extensions, binary properties, the Perl
classes, plus the simple case-folding orbits. Run from the repository root:

    python3 tools/gen_unicode_tables.py [UCD_DIR]

The output is committed; rerun only when the Unicode version changes.
"""

import os
import re
import sys
from collections import defaultdict

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "rx", "unicode",
                   "tables_data.cpp")
MAX = 0x10FFFF


def lines(name):
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def parse_range(text):
    if ".." in text:
        lo, hi = text.split("..")
        return int(lo, 16), int(hi, 16)
    v = int(text, 16)
    return v, v


def to_ranges(points):
    """Sorted, merged ranges of a set of code points."""
    out = []
    for c in sorted(points):
        if out and out[-1][1] + 1 == c:
            out[-1][1] = c
        else:
            out.append([c, c])
    return [tuple(r) for r in out]


def norm(name):
    """Loose matching: case, spaces, underscores and hyphens do not count."""
    return re.sub(r"[\s_\-]", "", name).lower()


# ---- general categories ----
gc_of = {}
first = None
for f in lines("UnicodeData.txt"):
    cp = int(f[0], 16)
    name, cat = f[1], f[2]
    if name.endswith(", First>"):
        first = cp
        continue
    if name.endswith(", Last>"):
        for c in range(first, cp + 1):
            gc_of[c] = cat
        first = None
        continue
    gc_of[cp] = cat

categories = defaultdict(set)
for c in range(MAX + 1):
    categories[gc_of.get(c, "Cn")].add(c)

groups = {
    "L": ["Lu", "Ll", "Lt", "Lm", "Lo"],
    "LC": ["Lu", "Ll", "Lt"],
    "M": ["Mn", "Mc", "Me"],
    "N": ["Nd", "Nl", "No"],
    "P": ["Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po"],
    "S": ["Sm", "Sc", "Sk", "So"],
    "Z": ["Zs", "Zl", "Zp"],
    "C": ["Cc", "Cf", "Cs", "Co", "Cn"],
}
for g, members in groups.items():
    categories[g] = set().union(*(categories[m] for m in members))

# ---- aliases ----
value_aliases = defaultdict(dict)  # property -> canonical short value -> list of aliases
for f in lines("PropertyValueAliases.txt"):
    prop = f[0]
    if prop in ("gc", "sc"):
        value_aliases[prop][f[1]] = [a for a in f[1:] if a]
sc_long = {short: names[1] for short, names in value_aliases["sc"].items()}
prop_aliases = {}
for f in lines("PropertyAliases.txt"):
    prop_aliases[f[1]] = [a for a in f if a]

# ---- scripts ----
scripts = defaultdict(set)
for f in lines("Scripts.txt"):
    lo, hi = parse_range(f[0])
    scripts[f[1]].update(range(lo, hi + 1))
assigned_script = set().union(*scripts.values())
scripts["Unknown"] = set(range(MAX + 1)) - assigned_script

script_of = {}
for name, pts in scripts.items():
    for c in pts:
        script_of[c] = name
script_ext = defaultdict(set)
listed = {}
for f in lines("ScriptExtensions.txt"):
    lo, hi = parse_range(f[0])
    names = [sc_long[s] for s in f[1].split()]
    for c in range(lo, hi + 1):
        listed[c] = names
for c in range(MAX + 1):
    for name in listed.get(c, [script_of[c]]):
        script_ext[name].add(c)

# ---- binary properties ----
binary = defaultdict(set)
for name in ("PropList.txt", "DerivedCoreProperties.txt", "emoji/emoji-data.txt"):
    for f in lines(name):
        if len(f) != 2:
            continue  # properties with values are not binary
        lo, hi = parse_range(f[0])
        binary[f[1]].update(range(lo, hi + 1))
for f in lines("UnicodeData.txt"):
    if f[9] == "Y":
        binary["Bidi_Mirrored"].add(int(f[0], 16))
# Only the properties that callers can name, minus the contributory Other_* ones.
binary = {k: v for k, v in binary.items() if not k.startswith("Other_")}

# ---- Perl classes ----
perl_word = (binary["Alphabetic"] | categories["M"] | categories["Nd"] | categories["Pc"]
             | binary["Join_Control"])
perl_digit = categories["Nd"]
perl_space = binary["White_Space"]

# ---- simple case folding orbits ----
fold_to = {}
for f in lines("CaseFolding.txt"):
    if f[1] in ("C", "S"):
        fold_to[int(f[0], 16)] = int(f[2], 16)
orbits = defaultdict(set)
for c, t in fold_to.items():
    orbits[t].update((c, t))
orbit_of = {}
for members in orbits.values():
    ms = sorted(members)
    assert len(ms) <= 4, ms
    for c in ms:
        orbit_of[c] = [m for m in ms if m != c]

# ---- output ----
out = []
ranges_flat = []


def add_table(points):
    rs = to_ranges(points)
    off = len(ranges_flat)
    ranges_flat.extend(rs)
    return off, len(rs)


def entries(named_sets, alias_lists):
    """[(normalized alias, offset, length)] sorted by alias."""
    rows = {}
    for canonical, pts in sorted(named_sets.items()):
        off, n = add_table(pts)
        for alias in alias_lists.get(canonical, [canonical]):
            rows[norm(alias)] = (off, n)
    return sorted((k, v[0], v[1]) for k, v in rows.items())


gc_aliases = {}
for short, names in value_aliases["gc"].items():
    gc_aliases[short] = names
gc_rows = entries(categories, gc_aliases)

sc_aliases = {}
for short, names in value_aliases["sc"].items():
    sc_aliases[names[1]] = names
sc_rows = entries(scripts, sc_aliases)
scx_rows = entries(script_ext, sc_aliases)

bin_aliases = {k: prop_aliases.get(k, [k]) for k in binary}
# The common extra spellings.
bin_aliases["White_Space"] = bin_aliases["White_Space"] + ["space"]
bin_rows = entries(binary, bin_aliases)

special = {
    "perl_word": add_table(perl_word),
    "perl_digit": add_table(perl_digit),
    "perl_space": add_table(perl_space),
    "uppercase": add_table(binary["Uppercase"]),
}


def emit_rows(name, rows):
    out.append(f"extern const Entry {name}[] = {{")
    for alias, off, n in rows:
        out.append(f'    {{"{alias}", {off}, {n}}},')
    out.append("};")
    out.append(f"extern const size_t {name}Len = {len(rows)};")
    out.append("")


out.append("// Generated by tools/gen_unicode_tables.py from the Unicode Character Database 15.0;")
out.append("// do not edit. Sorted, merged code-point ranges and their lookup entries.")
out.append('#include "rx/unicode/tables.h"')
out.append("")
out.append("namespace rx::unicode::data {")
out.append("")
out.append("extern const CodepointRange kRanges[] = {")
row = []
for lo, hi in ranges_flat:
    row.append(f"{{0x{lo:X},0x{hi:X}}},")
    if len(row) == 6:
        out.append("    " + "".join(row))
        row = []
if row:
    out.append("    " + "".join(row))
out.append("};")
out.append("")
emit_rows("kGeneralCategory", gc_rows)
emit_rows("kScript", sc_rows)
emit_rows("kScriptExtension", scx_rows)
emit_rows("kBinaryProperty", bin_rows)
for key, (off, n) in special.items():
    camel = "".join(p.capitalize() for p in key.split("_"))
    out.append(f"extern const Entry k{camel} = {{\"{key}\", {off}, {n}}};")
out.append("")
out.append("// Simple case folding: each code point that has equivalents, with the other members")
out.append("// of its orbit (the code points sharing its folding); unused slots repeat the first.")
out.append("extern const CaseFoldOrbit kCaseFold[] = {")
row = []
for c in sorted(orbit_of):
    others = orbit_of[c] + [orbit_of[c][0]] * (3 - len(orbit_of[c]))
    row.append(f"{{0x{c:X},{{0x{others[0]:X},0x{others[1]:X},0x{others[2]:X}}}}},")
    if len(row) == 3:
        out.append("    " + "".join(row))
        row = []
if row:
    out.append("    " + "".join(row))
out.append("};")
out.append(f"extern const size_t kCaseFoldLen = {len(orbit_of)};")
out.append("")
out.append("}  // namespace rx::unicode::data")

with open(OUT, "w", encoding="utf-8") as f:
    f.write("\n".join(out) + "\n")
print(f"wrote {OUT}: {len(ranges_flat)} ranges, {len(orbit_of)} folding code points")
