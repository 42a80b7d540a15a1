#!/usr/bin/env bash
# Multi-line search on one long line (minified code): each search with -U against the same
# search without it, as a ratio. Widening every match to its line must cost one pass over
# the line, not one per match, so the ratio stays near 1 to 2 however long the line is.
#
#   bench/long_line.sh [vlk binary...]       (BENCH_DIR: where the input is built,
#                                             RUNS: runs per command, default 10,
#                                             MB: size of the line in MB, default 2.4)
# With several binaries (say a build before and after a change) each row runs them all
# side by side in one hyperfine run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build/release/src/core/vlk"
dir=${BENCH_DIR:-/tmp/vlk-bench}
runs=${RUNS:-10}
mb=${MB:-2.4}
command -v hyperfine >/dev/null || { echo "long_line.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
for v in "$@"; do [ -x "$v" ] || { echo "long_line.sh: no vlk at $v" >&2; exit 2; }; done
mkdir -p "$dir"
line=$dir/minified-$mb.js
if [ ! -s "$line" ]; then
  python3 - "$line" "$mb" <<'PY'
import random, sys
rnd = random.Random(1)
words = ["var", "a=1;", "function(x){return", "x+1}", "if(b)", "{c()}", '"str"', "0x1f,"]
want, out, n = int(float(sys.argv[2]) * 1e6), [], 0
while n < want:
    w = rnd.choice(words)
    out.append(w)
    n += len(w) + 1
open(sys.argv[1], "w").write(" ".join(out))  # one line, no terminator
PY
fi

results=$dir/long_line.md
: >"$results"
row() {
  local name=$1; shift
  local cmds=() i=0
  for v in "${binaries[@]}"; do
    cmds+=(-n "$i: without -U" "$v $* $line" -n "$i: -U" "$v -U $* $line")
    i=$((i + 1))
  done
  echo "## $name" >>"$results"
  hyperfine -N --output=pipe --warmup 1 --runs "$runs" --export-json "$dir/row.json" "${cmds[@]}" >/dev/null
  python3 - "$dir/row.json" >>"$results" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["results"]
print("| binary | without -U [ms] | -U [ms] | ratio |")
print("|:---|---:|---:|---:|")
for plain, multi in zip(rows[::2], rows[1::2]):
    print("| %s | %.1f | %.1f | %.2f |" % (plain["command"].split(":")[0], plain["median"] * 1000,
                                           multi["median"] * 1000, multi["median"] / plain["median"]))
PY
  echo >>"$results"
}

binaries=("$@")
row "--count-matches of every space" --count-matches "'\\s'"
row "-c of every space" -c "'\\s'"
row "--count-matches of a common literal" --count-matches "'return'"
row "-o of every word" -o "'\\w+'"
for i in "${!binaries[@]}"; do echo "binary $i: ${binaries[$i]}" >>"$results"; done
cat "$results"
