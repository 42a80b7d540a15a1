#!/usr/bin/env bash
# Inputs whose shape, not their size, drives the cost: peak memory and time of vlk against
# GNU grep (pattern lists) and git check-ignore (ignore files) on the same inputs.
#
#   bench/shape_costs.sh [vlk binary]   BENCH_DIR: where inputs are made (default
#                                        /tmp/vlk-bench-shapes); VLK_BEFORE: a second vlk
#                                        binary measured side by side; CAP_MB: address-space
#                                        cap of every run (default 8000), so that a run that
#                                        would grow without bound fails instead
#
# Rows: lists of 1,000 and 3,000 patterns of the form word(\d+)word (-c, printing, and
# replacing with a group), one pattern of 6,000 groups, a case-folded list of 41,000
# ideographs, and .gitignore files of 50,000 and 200,000 rules "/dir/**/*.ext".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vlk=${1:-$root/build/release/src/core/vlk}
dir=${BENCH_DIR:-/tmp/vlk-bench-shapes}
before=${VLK_BEFORE:-}
cap=${CAP_MB:-8000}
[ -x /usr/bin/time ] || { echo "shape_costs.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
[ -x "$vlk" ] || { echo "shape_costs.sh: no vlk at $vlk" >&2; exit 2; }
mkdir -p "$dir"
export LC_ALL=C.UTF-8

python3 - "$dir" <<'PY'
import random, sys
d = sys.argv[1]
r = random.Random(30)
word = lambda n: "".join(r.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(n))
for n in (1000, 3000):
    with open("%s/groups_%d.txt" % (d, n), "w") as f:
        f.write("".join(word(6) + r"(\d+)" + word(6) + "\n" for _ in range(n)))
with open(d + "/wide.txt", "w") as f:
    f.write("(a|b)" * 6000 + "\n")
with open(d + "/ideographs.txt", "w") as f:
    f.write("\n".join(map(chr, [*range(0x4E00, 0x9FFF), *range(0x20000, 0x24DF0)])) + "\né\n")
with open(d + "/hay.txt", "w") as f:
    f.write("nothing\n" + "ab" * 3000 + "\n")
exts = ["c", "h", "txt", "py", "rs", "go", "md", "js", "o", "so"]
for n in (50000, 200000):
    with open("%s/ignore_%d" % (d, n), "w") as f:
        for i in range(n):
            f.write("/%s/**/*.%s%d\n" % (word(8), r.choice(exts), i % 97))
PY
for n in 50000 200000; do
  repo=$dir/repo_$n
  if [ ! -d "$repo/.git" ]; then
    mkdir -p "$repo/src/deep/er" && git -C "$repo" init -q
    echo x >"$repo/src/deep/er/f.c"
  fi
  cp "$dir/ignore_$n" "$repo/.gitignore"
done

# "MB seconds" of one run under the cap, or "fails (status)" when it does not end well.
measure() {
  local out status
  out=$( (ulimit -v $((cap * 1024)); /usr/bin/time -o "$dir/time.txt" -f '%M %e' "$@" >/dev/null 2>"$dir/err.txt"); echo $?)
  status=${out##*$'\n'}
  if [ "$status" -gt 1 ]; then echo "fails ($status)"; return; fi
  tail -1 "$dir/time.txt" | awk '{ printf "%.0f MB %.2f s", $1 / 1024, $2 }'
}

printf '| work | vlk |%s peer | peer |\n|:---|---:|%s:---|---:|\n' "${before:+ vlk before |}" "${before:+---:|}"
row() {
  local name=$1 peer=$2; shift 2
  local -a args=("$@")
  local v b="" p="-"
  v=$(measure "$vlk" "${args[@]}")
  [ -n "$before" ] && b="$(measure "$before" "${args[@]}") |"
  case $peer in
    grep) p=$(measure grep -E "${args[@]}") ;;
  esac
  printf '| %s | %s |%s %s | %s |\n' "$name" "$v" "${b:+ $b}" "$peer" "$p"
}
for n in 1000 3000; do
  list=$dir/groups_$n.txt
  row "-c -f $n patterns word(\\d+)word" grep -c -f "$list" "$dir/hay.txt"
  row "-f $n patterns word(\\d+)word" grep -f "$list" "$dir/hay.txt"
  row "-o -r '\$1' -f $n patterns word(\\d+)word" - -o -r '$1' -f "$list" "$dir/hay.txt"
done
row "-c -f one pattern of 6,000 groups" grep -c -f "$dir/wide.txt" "$dir/hay.txt"
row "-c -i -f 41,000 ideographs" grep -c -i -f "$dir/ideographs.txt" "$dir/hay.txt"
row "-c -iFw -f 41,000 ideographs" grep -c -iFw -f "$dir/ideographs.txt" "$dir/hay.txt"
for n in 50000 200000; do
  repo=$dir/repo_$n
  v=$(cd "$repo" && measure "$vlk" --files)
  b=""
  [ -n "$before" ] && b="$(cd "$repo" && measure "$before" --files) |"
  g=$(cd "$repo" && measure git check-ignore --no-index src/deep/er/f.c)
  printf '| --files, .gitignore of %s rules /dir/**/*.ext | %s |%s git check-ignore | %s |\n' "$n" "$v" "${b:+ $b}" "$g"
done
