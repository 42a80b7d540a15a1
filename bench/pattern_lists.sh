#!/usr/bin/env bash
# Pattern-list benchmark: vlk against GNU grep and ugrep (each when installed) on -F -f
# lists of 1k, 10k and 100k identifiers taken from /usr/include, plain, -i and -w, on a
# 1 MB slice of the corpus file (bench/corpus.sh) and on the whole ~300 MB of it; with the
# compile time (the search of an empty file) and its peak memory, and two regex rows.
# Output goes to a pipe, as hyperfine --output=pipe feeds it.
#
#   bench/pattern_lists.sh [vlk binary]   BENCH_DIR: where the corpus is built (shared with
#                                          whole_program.sh); RUNS: runs per command on
#                                          small inputs (default 5), BIG_RUNS on the big
#                                          file (default 3); SIZES (default "1k 10k 100k"),
#                                          MODES (default "plain i w"), ROWS (default
#                                          "slice big compile regex"): what to run;
#                                          BEFORE: a second vlk binary run side by side;
#                                          PREPARE_ONLY=1: build the inputs and stop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vlk=${1:-$root/build/release/src/core/vlk}
dir=${BENCH_DIR:-/tmp/vlk-bench}
runs=${RUNS:-5}
big_runs=${BIG_RUNS:-3}
sizes=${SIZES:-1k 10k 100k}
modes=${MODES:-plain i w}
rows=${ROWS:-slice big compile regex}
before=${BEFORE:-}
command -v hyperfine >/dev/null || { echo "pattern_lists.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "pattern_lists.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
[ -x "$vlk" ] || { echo "pattern_lists.sh: no vlk at $vlk" >&2; exit 2; }
mkdir -p "$dir"
export LC_ALL=C.UTF-8

# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
make_big_file "$dir/big.txt"
# The first MB of the corpus, cut at a line end: C headers.
if [ ! -s "$dir/slice1m.txt" ]; then
  head -c 1048576 "$dir/big.txt" | python3 -c '
import sys
d = sys.stdin.buffer.read()
sys.stdout.buffer.write(d[:d.rfind(b"\n") + 1])' >"$dir/slice1m.txt"
fi
: >"$dir/empty.txt"
# Distinct identifiers of four or more characters from the headers, in a fixed random
# order; each list is the start of the next longer one.
if [ ! -s "$dir/words_100k.txt" ]; then
  find /usr/include -type f -name '*.h' -print0 | LC_ALL=C sort -z | xargs -0 cat |
    grep -aoE '\b[A-Za-z_][A-Za-z0-9_]{3,}\b' | LC_ALL=C sort -u | python3 -c '
import random, sys
words = sys.stdin.read().split()
random.Random(19).shuffle(words)
for n, name in ((1000, "1k"), (10000, "10k"), (100000, "100k")):
    with open(sys.argv[1] + "/words_" + name + ".txt", "w") as f:
        f.write("\n".join(words[:n]) + "\n")' "$dir"
fi
[ "${PREPARE_ONLY:-0}" = 1 ] && { echo "inputs ready in $dir"; exit 0; }

have() { command -v "$1" >/dev/null; }
results=$dir/pattern_lists.md
memory=$dir/pattern_lists_memory.md
printf '| work | vlk [s] |%s grep [s] | ugrep [s] | best peer | vlk / best |\n|:---|---:|%s---:|---:|:---|---:|\n' \
  "${before:+ vlk before [s] |}" "${before:+---:|}" >"$results"
printf '| work | vlk [MB] |%s grep [MB] | ugrep [MB] | vlk / grep |\n|:---|---:|%s---:|---:|---:|\n' \
  "${before:+ vlk before [MB] |}" "${before:+---:|}" >"$memory"

# Appends one table row of medians from hyperfine's export; the first command is vlk.
report() {
  python3 - "$1" "$2" "${before:+1}" >>"$results" <<'PY'
import json, sys
name, has_before = sys.argv[2], sys.argv[3] == "1"
med = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
peers = {k: v for k, v in med.items() if k in ("grep", "ugrep")}
best = min(peers, key=peers.get) if peers else None
cell = lambda k: "%.3f" % med[k] if k in med else "-"
cols = [name, cell("vlk")] + ([cell("vlk before")] if has_before else []) + [cell("grep"), cell("ugrep")]
cols += [best or "-", "%.2f" % (med["vlk"] / peers[best]) if best else "-"]
print("| " + " | ".join(cols) + " |")
PY
}

# Arguments as one command line for hyperfine; none of them holds a single quote.
quote() { local a out=""; for a in "$@"; do out+=" '$a'"; done; echo "${out# }"; }

# row NAME RUNS TARGET ARGS...: the same arguments for every tool; grep also gets those in
# $grep_extra (-E for the regex rows).
grep_extra=()
row() {
  local name=$1 n=$2 target=$3; shift 3
  local args
  args=$(quote "$@" "$target")
  local cmds=(-n vlk "$vlk $args")
  [ -n "$before" ] && cmds+=(-n "vlk before" "$before $args")
  have grep && cmds+=(-n grep "grep $(quote "${grep_extra[@]}" "$@" "$target")")
  have ugrep && cmds+=(-n ugrep "ugrep $args")
  hyperfine -N --output=pipe --warmup 1 --runs "$n" -i --export-json "$dir/row.json" "${cmds[@]}" >/dev/null
  report "$dir/row.json" "$name"
  # The counts should agree; a difference is shown, not hidden (the tools' -w and Unicode
  # case folding differ in corners).
  local v g u
  v=$("$vlk" "$@" "$target" 2>/dev/null || true)
  g=$(have grep && grep "${grep_extra[@]}" "$@" "$target" 2>/dev/null || true)
  u=$(have ugrep && ugrep "$@" "$target" 2>/dev/null || true)
  if [ "$v" != "${g:-$v}" ] || [ "$v" != "${u:-$v}" ]; then
    echo "$name: counts differ: vlk ${v:-none}, grep ${g:-none}, ugrep ${u:-none}" >&2
  fi
}

# Peak resident memory in MB of one run.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1 / 1024}'; }

mem_row() {
  local name=$1; shift
  local v b="" g="-" u="-"
  v=$(peak "$vlk" "$@")
  [ -n "$before" ] && b="$(peak "$before" "$@") |"
  have grep && g=$(peak grep "$@")
  have ugrep && u=$(peak ugrep "$@")
  printf '| %s | %s |%s %s | %s | %s |\n' "$name" "$v" "${b:+ $b}" "$g" "$u" \
    "$(awk -v a="$v" -v b="$g" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')" >>"$memory"
}

flag() { case $1 in plain) ;; *) echo "-$1" ;; esac; }

for size in $sizes; do
  words=$dir/words_$size.txt
  for mode in $modes; do
    f=$(flag "$mode")
    label="-c ${f:+$f }-F -f $size words"
    args=(-c ${f:+"$f"} -F -f "$words")
    case " $rows " in *" slice "*) row "$label, 1 MB" "$runs" "$dir/slice1m.txt" "${args[@]}" ;; esac
    case " $rows " in *" big "*) row "$label, 300 MB" "$big_runs" "$dir/big.txt" "${args[@]}" ;; esac
    case " $rows " in
      *" compile "*)
        row "$label, empty file" "$runs" "$dir/empty.txt" "${args[@]}"
        mem_row "$label, empty file" "${args[@]}" "$dir/empty.txt"
        ;;
    esac
  done
done
case " $rows " in
  *" regex "*)
    grep_extra=(-E)
    row "-c '(foo|bar).*baz', 300 MB" "$big_runs" "$dir/big.txt" -c '(foo|bar).*baz'
    row "-c '[A-Z]{4}[0-9]{3}', 300 MB" "$big_runs" "$dir/big.txt" -c '[A-Z]{4}[0-9]{3}'
    grep_extra=()
    ;;
esac

cat "$results"
echo
cat "$memory"
