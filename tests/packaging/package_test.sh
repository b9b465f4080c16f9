#!/usr/bin/env bash
# Builds the Debian package of a build tree, unpacks it into a scratch root and starts what it
# installed: the desktop entry, icons and metainfo are in place, the package's dependencies were
# computed from the binaries, and the installed programs run.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/solvane_"$version"_*.deb)"

depends="$(dpkg-deb --field "$deb" Depends)"
for library in libqt6widgets6 libqt6openglwidgets6 libqt6multimedia6 libassimp libcgraph6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
for file in applications/org.solvane.Solvane.desktop metainfo/org.solvane.Solvane.metainfo.xml \
            icons/hicolor/scalable/apps/solvane.svg icons/hicolor/48x48/apps/solvane.png \
            icons/hicolor/256x256/apps/solvane.png; do
  test -s "$share/$file" || { echo "missing $file"; exit 1; }
done
grep -q "^Exec=solvane " "$share/applications/org.solvane.Solvane.desktop"
grep -q "version=\"$version\"" "$share/metainfo/org.solvane.Solvane.metainfo.xml"

bin="$work/root/usr/bin"
test "$("$bin/solvane" --version)" = "Solvane $version"
"$bin/solvane-hyperglyph" --help >/dev/null
# The importer turns a table into a scene that the application opens.
printf 'id,parent,name\n1,,root\n2,1,leaf\n' >"$work/tree.csv"
"$bin/solvane-import" "$work/tree.csv" --out "$work/tree_node.csv" >/dev/null
test -s "$work/tree_node.csv" && test -s "$work/tree_tag.csv"
# The mesh worker is installed beside the application, which starts it for every mesh file.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/triangle.obj"
test "$("$bin/solvane-mesh-worker" "$work/triangle.obj" | head -c 1)" = M
"$bin/solvane" --demo --screenshot "$work/demo.png" --size 320x240
python3 - "$work/demo.png" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as png:
    head = png.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", head[16:24])
assert (width, height) == (320, 240), (width, height)
PY
echo "package $(basename "$deb") installs and runs"
