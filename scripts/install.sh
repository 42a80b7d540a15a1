#!/usr/bin/env bash
# Builds the dist flavour and installs vlk, its man page and its bash, zsh and fish
# completions under PREFIX: install.sh [PREFIX, default /usr/local]. DESTDIR is honoured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-/usr/local}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" dist
cmake --install "$root/build/dist" --prefix "$prefix"
