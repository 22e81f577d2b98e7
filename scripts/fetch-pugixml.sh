#!/usr/bin/env bash
# Fetches Debian's pugixml source package into the build tree for the Windows
# build (Debian has no MinGW build of it). The system's apt setup is not
# touched: a private sources list with one deb-src entry is used.
# Usage: scripts/fetch-pugixml.sh DEST_DIR    (prints the source folder)
set -euo pipefail
dest=${1:?destination folder}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
found=$(find "$dest" -maxdepth 3 -name pugixml.cpp -path '*/src/*' 2>/dev/null | head -n 1 || true)
if [[ -n "$found" ]]; then
  dirname "$(dirname "$found")"
  exit 0
fi
apt_dir="$dest/apt"
mkdir -p "$apt_dir/lists/partial"
uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
suite=$(awk '/^Suites:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
keyring=$(awk '/^Signed-By:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
cat >"$apt_dir/source.sources" <<SOURCES
Types: deb-src
URIs: ${uri:-http://deb.debian.org/debian}
Suites: ${suite:-bookworm}
Components: main
Signed-By: ${keyring:-/usr/share/keyrings/debian-archive-keyring.gpg}
SOURCES
opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir" -o Dir::State::Lists="$apt_dir/lists")
apt-get "${opts[@]}" update -q >/dev/null
(cd "$dest" && apt-get "${opts[@]}" source --download-only pugixml >/dev/null 2>&1)
tarball=$(ls "$dest"/pugixml_*.orig.tar.* | head -n 1)
tar -xf "$tarball" -C "$dest"
found=$(find "$dest" -maxdepth 3 -name pugixml.cpp -path '*/src/*' | head -n 1)
[[ -n "$found" ]] || { echo "pugixml source not found after download" >&2; exit 1; }
dirname "$(dirname "$found")"
