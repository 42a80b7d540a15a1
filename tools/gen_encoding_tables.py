#!/usr/bin/env python3
"""Generates the decoding tables of the web's legacy encodings from the Encoding Standard's
index files.

DIR holds the WHATWG Encoding Standard's index files (index-*.txt) and encodings.json.
Writes, from the repository root:

    src/encoding/encoding_tables.h and .cpp: the tables as plain constant arrays;
    src/encoding/testing/encoding_index_digests.h: the entry count and an FNV-1a digest of
        every index, which the decoder tests compare with what the decoders produce.

Single-byte tables hold the UTF-8 form of every byte (U+FFFD where the index has no code
point), so that decoding is one copy per byte without a branch. The two-byte indexes keep 16 bits per
pointer (0: no code point) from their lowest pointer on; Big5's code points beyond the Basic
Multilingual Plane all lie in plane 2 and are marked by a bit set. The gb18030 ranges index
is kept as it is. Before anything is written, the generated text is parsed back and compared
with the index files; any difference stops the run. Run:

    python3 tools/gen_encoding_tables.py DIR

The output is committed; rerun only when the index files change.
"""

import json
import os
import re
import sys

if len(sys.argv) != 2:
    sys.exit("usage: gen_encoding_tables.py DIR (the Encoding Standard's index files)")
DATA = sys.argv[1]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT_H = os.path.join(ROOT, "src", "encoding", "encoding_tables.h")
OUT_CPP = os.path.join(ROOT, "src", "encoding", "encoding_tables.cpp")
OUT_DIGESTS = os.path.join(ROOT, "src", "encoding", "testing", "encoding_index_digests.h")

# Encodings that share another's index.
SHARED_INDEX = {"ISO-8859-8-I": "iso-8859-8"}
# The two-byte indexes: C++ name, index file.
TWO_BYTE = [("Jis0208", "jis0208"), ("Jis0212", "jis0212"), ("EucKr", "euc-kr"),
            ("Gb18030", "gb18030"), ("Big5", "big5")]


def read_index(name):
    """The index's pointers and code points, parsed as the standard says: lines split on LF,
    empty lines and those starting with '#' dropped, fields split on TAB."""
    path = os.path.join(DATA, f"index-{name}.txt")
    entries = {}
    identifier = None
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for line in text.split("\n"):
        if line.startswith("# Identifier:"):
            identifier = line.split(":", 1)[1].strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        pointer, cp = int(fields[0]), int(fields[1], 16)
        assert pointer not in entries, (name, pointer)
        assert 0 < cp <= 0x10FFFF and not 0xD800 <= cp <= 0xDFFF, (name, pointer, cp)
        entries[pointer] = cp
    return entries, identifier


with open(os.path.join(DATA, "encodings.json"), encoding="utf-8") as f:
    groups = json.load(f)
single_byte_names = next(g for g in groups if g["heading"] == "Legacy single-byte encodings")
single_byte_names = [e["name"] for e in single_byte_names["encodings"]]
assert len(single_byte_names) == 28, single_byte_names

identifiers = {}
indexes = {}


def index(name):
    if name not in indexes:
        indexes[name], identifiers[name] = read_index(name)
    return indexes[name]


def index_of(encoding):
    return SHARED_INDEX.get(encoding, encoding.lower())


# ---- single-byte: the UTF-8 form of each byte 0x80..0xFF ----

def utf8_unit(cp):
    b = chr(cp).encode("utf-8") if cp is not None else "\ufffd".encode("utf-8")
    assert len(b) <= 3
    return list(b) + [0] * (3 - len(b)) + [len(b)]


single_byte_cps = []  # per table, 128 code points (None where unmapped)
for name in single_byte_names:
    entries = index(index_of(name))
    assert all(0 <= p < 128 for p in entries), name
    single_byte_cps.append([entries.get(p) for p in range(128)])
# x-user-defined follows its algorithm: 0xF780 + byte - 0x80.
single_byte_cps.append([0xF780 + p for p in range(128)])
single_byte_labels = single_byte_names + ["x-user-defined"]

# ---- two-byte indexes ----

two_byte = {}  # C++ name -> (first, low 16 bits list, plane-2 flags list)
for cname, iname in TWO_BYTE:
    entries = index(iname)
    first, last = min(entries), max(entries)
    low, plane2 = [], []
    for p in range(first, last + 1):
        cp = entries.get(p, 0)
        assert cp <= 0xFFFF or (cname == "Big5" and cp >> 16 == 2), (iname, p, hex(cp))
        low.append(cp & 0xFFFF)
        plane2.append(cp >> 16 == 2)
    two_byte[cname] = (first, low, plane2)

# ---- gb18030 ranges ----

ranges = sorted(index("gb18030-ranges").items())


def ranges_code_point(pointer):
    """The index gb18030 ranges code point, step by step as the standard defines it."""
    if 39419 < pointer < 189000 or pointer > 1237575:
        return None
    if pointer == 7457:
        return 0xE7C7
    lo, hi = 0, len(ranges)
    while hi - lo > 1:  # the last range whose pointer is at most `pointer`
        mid = (lo + hi) // 2
        if ranges[mid][0] <= pointer:
            lo = mid
        else:
            hi = mid
    offset, cp_offset = ranges[lo]
    return cp_offset + pointer - offset


# ---- rendering ----

def rows(values, per_row, fmt):
    out = []
    for i in range(0, len(values), per_row):
        out.append("    " + ", ".join(fmt(v) for v in values[i:i + per_row]) + ",")
    return out


def bitset(flags):
    out = [0] * ((len(flags) + 7) // 8)
    for i, f in enumerate(flags):
        if f:
            out[i >> 3] |= 1 << (i & 7)
    return out


def wrapped(words, width=92):
    """Comment lines of at most `width` characters holding `words` joined by ", "."""
    out, line = [], ""
    for w in words:
        if line and len(line) + len(w) + 2 > width:
            out.append(line + ",")
            line = w
        else:
            line = f"{line}, {w}" if line else w
    return out + [line]


# Each index file's identifier (its first 12 hex digits), so that a change is visible.
source_note = wrapped(f"{n} {identifiers[n][:12]}" for n in sorted(identifiers))

h = [
    "// Generated by tools/gen_encoding_tables.py from the Encoding Standard's index files; do not",
    "// edit. Plain constant data: nothing is built at start-up, and only a decoder that looks a",
    "// pointer up reads a table's pages.",
    "#pragma once",
    "",
    "#include <cstddef>",
    "#include <cstdint>",
    "",
    "namespace encoding::encoding_tables {",
    "",
    "// What a byte of a single-byte encoding decodes to: up to three bytes of UTF-8 and their",
    "// count; U+FFFD where the index has no code point.",
    "struct Utf8Unit {",
    "  uint8_t bytes[3];",
    "  uint8_t len;",
    "};",
    "",
    "// The single-byte encodings in the order of EncodingId from Ibm866 to XMacCyrillic, then",
    "// x-user-defined; [k][b] is the byte b of table k.",
    f"inline constexpr std::size_t kSingleByteCount = {len(single_byte_cps)};",
    "extern const Utf8Unit kSingleByte[kSingleByteCount][256];",
    "",
    "// The two-byte indexes from their lowest pointer kFirst on: [p - kFirst] is the code point",
    "// of pointer p (Big5: its low 16 bits), 0 where the index has none.",
]
for cname, (first, low, _) in two_byte.items():
    h.append(f"inline constexpr uint32_t k{cname}First = {first};")
    h.append(f"extern const uint16_t k{cname}[{len(low)}];")
big5_bits = bitset(two_byte["Big5"][2])
h += [
    "// Bit p - kBig5First set: Big5's pointer p lies in plane 2, its code point is 0x20000 plus",
    "// the low bits.",
    f"extern const uint8_t kBig5Plane2[{len(big5_bits)}];",
    "",
    "// The gb18030 ranges index: where each range of four-byte pointers starts, and its first",
    "// code point.",
    "struct RangeStart {",
    "  uint32_t pointer;",
    "  uint32_t cp;",
    "};",
    f"extern const RangeStart kGb18030Ranges[{len(ranges)}];",
    "",
    "// The code point of `pointer` in a two-byte index that starts at `first`, 0 for none.",
    "template <std::size_t N>",
    "constexpr char32_t index_code_point(const uint16_t (&index)[N], uint32_t first, uint32_t pointer) {",
    "  uint32_t k = pointer - first;  // a pointer below `first` wraps past the end",
    "  return k < N ? index[k] : 0;",
    "}",
    "",
    "}  // namespace encoding::encoding_tables",
]

cpp = [
    "// Generated by tools/gen_encoding_tables.py from the Encoding Standard's index files;",
    "// do not edit. The index files' identifiers:",
    *[f"//   {line}" for line in source_note],
    '#include "encoding/encoding_tables.h"',
    "",
    "namespace encoding::encoding_tables {",
    "",
    "constinit const Utf8Unit kSingleByte[kSingleByteCount][256] = {",
]
for label, cps in zip(single_byte_labels, single_byte_cps):
    cpp.append(f"    // {label}")
    cpp.append("    {")
    units = [utf8_unit(b) for b in range(128)] + [utf8_unit(cp) for cp in cps]
    cpp += ["    " + r for r in rows(units, 3, lambda u: "{{0x%02X, 0x%02X, 0x%02X}, %d}" % tuple(u))]
    cpp.append("    },")
cpp += ["};", ""]
for cname, (first, low, _) in two_byte.items():
    cpp.append(f"constinit const uint16_t k{cname}[{len(low)}] = {{")
    cpp += rows(low, 12, lambda v: f"0x{v:04X}")
    cpp += ["};", ""]
cpp.append(f"constinit const uint8_t kBig5Plane2[{len(big5_bits)}] = {{")
cpp += rows(big5_bits, 16, lambda v: f"0x{v:02X}")
cpp += ["};", ""]
cpp.append(f"constinit const RangeStart kGb18030Ranges[{len(ranges)}] = {{")
cpp += rows(ranges, 5, lambda r: f"{{{r[0]}, 0x{r[1]:X}}}")
cpp += ["};", "", "}  // namespace encoding::encoding_tables"]


# ---- digests for the tests ----

def fnv1a(pairs):
    h = 0xCBF29CE484222325
    for pointer, cp in pairs:
        for byte in pointer.to_bytes(4, "little") + cp.to_bytes(4, "little"):
            h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


digests = []
for name in single_byte_names:
    pairs = sorted(index(index_of(name)).items())
    digests.append((name, len(pairs), fnv1a(pairs)))
for _, iname in TWO_BYTE:
    pairs = sorted(index(iname).items())
    digests.append((iname, len(pairs), fnv1a(pairs)))
range_pairs = [(p, ranges_code_point(p)) for p in range(1237576)]
# U+FFFD, which decoding cannot tell from an error, is left out (one pointer has it).
range_pairs = [(p, cp) for p, cp in range_pairs if cp is not None and cp != 0xFFFD]
digests.append(("gb18030-ranges", len(range_pairs), fnv1a(range_pairs)))

dg = [
    "// Generated by tools/gen_encoding_tables.py from the Encoding Standard's index files; do not",
    "// edit. Per index (per encoding for the single-byte ones), the number of pointers with a code",
    "// point and the FNV-1a digest of each such pointer and code point in pointer order, both as",
    "// 4 little-endian bytes; for gb18030-ranges, of every four-byte pointer that has a code point",
    "// other than U+FFFD.",
    "#pragma once",
    "",
    "#include <cstdint>",
    "#include <string_view>",
    "",
    "namespace encoding::testing {",
    "",
    "struct IndexDigest {",
    "  std::string_view index;",
    "  uint32_t entries;",
    "  uint64_t fnv1a;",
    "};",
    "",
    "inline constexpr IndexDigest kIndexDigests[] = {",
]
dg += [f'    {{"{n}", {c}, 0x{d:016X}u}},' for n, c, d in digests]
dg += ["};", "", "}  // namespace encoding::testing"]


# ---- reading the generated text back ----

def parsed_array(text, name):
    m = re.search(r"\b" + name + r"(\[[^\]]*\])+ = \{\n(.*?)\n\};", text, re.S)
    assert m, name
    body = re.sub(r"//[^\n]*", "", m.group(2))
    return [int(v, 0) for v in re.findall(r"0x[0-9A-F]+|\d+", body)]


def verify(text):
    units = parsed_array(text, "kSingleByte")
    assert len(units) == 4 * 256 * len(single_byte_cps)
    for k, label in enumerate(single_byte_labels):
        name = index_of(label)
        for b in range(256):
            u = units[4 * (256 * k + b):4 * (256 * k + b) + 4]
            decoded = bytes(u[:3])[:u[3]].decode("utf-8")
            if b < 0x80:
                want = b
            elif label == "x-user-defined":
                want = single_byte_cps[k][b - 0x80]
            else:
                want = index(name).get(b - 0x80)
            assert decoded == chr(want if want is not None else 0xFFFD), (label, b)
    plane2 = parsed_array(text, "kBig5Plane2")
    for cname, iname in TWO_BYTE:
        first = two_byte[cname][0]
        low = parsed_array(text, "k" + cname)
        back = {}
        for k, v in enumerate(low):
            if v:
                bit = cname == "Big5" and plane2[k >> 3] >> (k & 7) & 1
                back[first + k] = v | (0x20000 if bit else 0)
        assert back == index(iname), iname
    flat = parsed_array(text, "kGb18030Ranges")
    assert list(zip(flat[0::2], flat[1::2])) == ranges


cpp_text = "\n".join(cpp) + "\n"
verify(cpp_text)
for path, lines in ((OUT_H, h), (OUT_CPP, cpp), (OUT_DIGESTS, dg)):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
size = sum(len(v[1]) * 2 for v in two_byte.values()) + len(big5_bits) + 8 * len(ranges) \
    + 1024 * len(single_byte_cps)
print(f"wrote {OUT_CPP} ({size} bytes of tables), verified against {len(indexes)} index files")
