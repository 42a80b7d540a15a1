#!/usr/bin/env bash
# Whole-program benchmark: vlk against GNU grep, git grep and ugrep (each when installed) on
# one large file (bench/corpus.sh) and on a large tree with .gitignore files, built from files
# every Debian machine has. Output goes to a pipe, as hyperfine --output=pipe feeds it.
#
#   bench/whole_program.sh [vlk binary]      (BENCH_DIR: where the corpus is built,
#                                              RUNS: runs per command, default 10,
#                                              PREPARE_ONLY=1: build the corpus and stop)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vlk=${1:-$root/build/release/src/core/vlk}
dir=${BENCH_DIR:-/tmp/vlk-bench}
runs=${RUNS:-10}
command -v hyperfine >/dev/null || { echo "whole_program.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
[ -x "$vlk" ] || { echo "whole_program.sh: no vlk at $vlk" >&2; exit 2; }
mkdir -p "$dir"
export LC_ALL=C.UTF-8

big=$dir/big.txt
uni=$dir/unicode.txt
tree=$dir/tree
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
make_big_file "$big"
# Non-ASCII text: the same prose with its letters mapped to Cyrillic and Greek.
if [ ! -s "$uni" ]; then
  head -c $((100 * 1024 * 1024)) "$big" | python3 -c '
import sys
lat = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
cyr = "абцдефгхийклмнопярстуввхызАБЦДЕФГХИЙКЛМНОПЯРСТУВВХЫЗ"
gre = "αβψδεφγηιξκλμνοπθρστυωςχυζΑΒΨΔΕΦΓΗΙΞΚΛΜΝΟΠΘΡΣΤΥΩΣΧΥΖ"
t1, t2 = str.maketrans(lat, cyr), str.maketrans(lat, gre)
for i, line in enumerate(sys.stdin.buffer):
    s = line.decode("utf-8", "replace")
    sys.stdout.write(s.translate(t1 if i % 2 else t2))
' >"$uni"
fi
# A tree of at least 30,000 files in a git repository, with .gitignore files.
if [ ! -d "$tree/.git" ]; then
  rm -rf "$tree"
  mkdir -p "$tree"
  copy=0
  while [ "$(find "$tree" -type f | wc -l)" -lt 30000 ]; do
    mkdir -p "$tree/copy$copy"
    for s in /usr/include /usr/share/perl /usr/lib/python3; do
      [ -d "$s" ] && cp -r "$s" "$tree/copy$copy/$(basename "$s")" 2>/dev/null || true
    done
    printf '*.pyc\n__pycache__/\n*.ph\n' >"$tree/copy$copy/.gitignore"
    copy=$((copy + 1))
  done
  printf 'build/\n*.o\n' >"$tree/.gitignore"
  (cd "$tree" && git init -q && git add -A && git -c user.name=bench -c user.email=bench@localhost commit -qm corpus)
fi

[ "${PREPARE_ONLY:-0}" = 1 ] && { echo "corpus ready in $dir"; exit 0; }
# The file rows run in $dir and name the files relatively: git grep --no-index refuses
# paths outside its working directory.
big=big.txt
uni=unicode.txt

have() { command -v "$1" >/dev/null; }
results=$dir/results.md
: >"$results"

# bench NAME PATTERN-ARGS... -- runs one row on the big file (or $target).
row() {
  local name=$1 target=$2; shift 2
  local vlk_args=() grep_args=() git_args=() ug_args=()
  local mode=vlk
  for a in "$@"; do
    case "$a" in
      --grep) mode=grep; continue ;;
      --git) mode=git; continue ;;
      --ug) mode=ug; continue ;;
    esac
    case "$mode" in
      vlk) vlk_args+=("$a") ;; grep) grep_args+=("$a") ;; git) git_args+=("$a") ;; ug) ug_args+=("$a") ;;
    esac
  done
  local cmds=(-n vlk "$vlk ${vlk_args[*]} $target")
  [ ${#grep_args[@]} -gt 0 ] && cmds+=(-n grep "grep ${grep_args[*]} $target")
  if have git && [ ${#git_args[@]} -gt 0 ]; then cmds+=(-n "git grep" "git ${git_args[*]}"); fi
  if have ugrep && [ ${#ug_args[@]} -gt 0 ]; then cmds+=(-n ugrep "ugrep ${ug_args[*]} $target"); fi
  echo "## $name" >>"$results"
  local cwd=$tree
  [ -n "$target" ] && cwd=$dir  # git grep --no-index wants no repository around the file
  (cd "$cwd" && hyperfine -N --output=pipe --warmup 1 --runs "$runs" -i --export-json "$dir/row.json" "${cmds[@]}" >/dev/null)
  # Medians, and each one's ratio to vlk's.
  python3 - "$dir/row.json" >>"$results" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["results"]
base = rows[0]["median"]
print("| command | median [ms] | ratio to vlk |")
print("|:---|---:|---:|")
for r in rows:
    print("| %s | %.1f | %.2f |" % (r["command"], r["median"] * 1000, r["median"] / base))
PY
  echo >>"$results"
}

q() { printf "'%s'" "$1"; }

row "big file: rare literal" "$big" "$(q zzyzx_unlikely)" --grep "$(q zzyzx_unlikely)" \
  --git grep --no-index "$(q zzyzx_unlikely)" "$big" --ug "$(q zzyzx_unlikely)"
row "big file: common literal" "$big" -c "$(q return)" --grep -c "$(q return)" \
  --git grep --no-index -c "$(q return)" "$big" --ug -c "$(q return)"
row "big file: -i literal" "$big" -c -i "$(q license)" --grep -c -i "$(q license)" \
  --git grep --no-index -c -i "$(q license)" "$big" --ug -c -i "$(q license)"
row "big file: alternation" "$big" -c "$(q 'Sherlock|Holmes|Watson|Irene|Adler')" \
  --grep -c -E "$(q 'Sherlock|Holmes|Watson|Irene|Adler')" \
  --git grep --no-index -c -E "$(q 'Sherlock|Holmes|Watson|Irene|Adler')" "$big" \
  --ug -c "$(q 'Sherlock|Holmes|Watson|Irene|Adler')"
row "big file: -w" "$big" -c -w "$(q int)" --grep -c -w "$(q int)" \
  --git grep --no-index -c -w "$(q int)" "$big" --ug -c -w "$(q int)"
row "big file: class without literal" "$big" -c "$(q '[A-Z][a-z]+[0-9]{3}')" \
  --grep -c -E "$(q '[A-Z][a-z]+[0-9]{3}')" --git grep --no-index -c -E "$(q '[A-Z][a-z]+[0-9]{3}')" "$big" \
  --ug -c "$(q '[A-Z][a-z]+[0-9]{3}')"
row "unicode text: \\w+ word pair" "$uni" -c "$(q '\w+ \w{12}')" --grep -c -E "$(q '\w+ \w{12}')" \
  --git grep --no-index -c -P "$(q '\w+ \w{12}')" "$uni" --ug -c "$(q '\w+ \w{12}')"
row "big file: many matches with -n" "$big" -n "$(q include)" --grep -n "$(q include)" \
  --git grep --no-index -n "$(q include)" "$big" --ug -n "$(q include)"

row "tree: literal" "" "$(q PyObject_Call)" --grep -r "$(q PyObject_Call)" . \
  --git grep "$(q PyObject_Call)" --ug -r "$(q PyObject_Call)" .
row "tree: -i literal" "" -i "$(q unicode_escape)" --grep -r -i "$(q unicode_escape)" . \
  --git grep -i "$(q unicode_escape)" --ug -r -i "$(q unicode_escape)" .
row "tree: -w alternation" "" -w "$(q 'malloc|calloc|realloc')" --grep -r -w -E "$(q 'malloc|calloc|realloc')" . \
  --git grep -w -E "$(q 'malloc|calloc|realloc')" --ug -r -w "$(q 'malloc|calloc|realloc')" .
row "tree: regex" "" "$(q '[a-z]+_[a-z]+\(void\)')" --grep -r -E "$(q '[a-z]+_[a-z]+\(void\)')" . \
  --git grep -E "$(q '[a-z]+_[a-z]+\(void\)')" --ug -r "$(q '[a-z]+_[a-z]+\(void\)')" .
row "tree: --files" "" --files --git ls-files --ug -rl "''" .

cat "$results"
