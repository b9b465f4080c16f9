#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks it with lintian, unpacks it into a scratch
# root and starts what it installed: the desktop entry, metainfo and MIME type validate and are
# in place with the icons, licence, changelog, manual pages and examples, the package's
# dependencies were computed from the binaries, and the installed programs run.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The test build's symbols (sanitizers, no optimisation) would make a debug package of gigabytes:
# its programs are stripped here instead. scripts/package makes and checks the real -dbgsym.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
  -D CPACK_DEBIAN_DEBUGINFO_PACKAGE=OFF -D CPACK_STRIP_FILES=ON >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/solvane_"$version"_*.deb)"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; echo "lintian rejects the package"; exit 1; }

depends="$(dpkg-deb --field "$deb" Depends)"
for library in libqt6widgets6 libqt6openglwidgets6 libqt6multimedia6 libassimp libcgraph6; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done

# Video recording runs the ffmpeg program: recommended, not required.
dpkg-deb --field "$deb" Recommends | grep -qw ffmpeg || { echo "the package does not recommend ffmpeg"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
for file in applications/org.solvane.Solvane.desktop metainfo/org.solvane.Solvane.metainfo.xml \
            icons/hicolor/scalable/apps/solvane.svg icons/hicolor/48x48/apps/solvane.png \
            icons/hicolor/256x256/apps/solvane.png; do
  test -s "$share/$file" || { echo "missing $file"; exit 1; }
done
grep -q "^Exec=solvane " "$share/applications/org.solvane.Solvane.desktop"
grep -q "version=\"$version\"" "$share/metainfo/org.solvane.Solvane.metainfo.xml"
desktop-file-validate "$share/applications/org.solvane.Solvane.desktop"
appstreamcli validate --no-net "$share/metainfo/org.solvane.Solvane.metainfo.xml" >"$work/as.log" \
  || { cat "$work/as.log"; exit 1; }
grep -q "<project_license>BSD-3-Clause</project_license>" \
  "$share/metainfo/org.solvane.Solvane.metainfo.xml"
grep -q "^MimeType=application/x-solvane-node-csv;$" "$share/applications/org.solvane.Solvane.desktop"

# Licence, changelog and manual pages, compressed as policy asks.
grep -q "^License: BSD-3-Clause$" "$share/doc/solvane/copyright"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" \
  "$share/doc/solvane/copyright"
zcat "$share/doc/solvane/changelog.gz" | head -n 1 | grep -q "^solvane ($version) "
for program in solvane solvane-hyperglyph solvane-import solvane-make-scene solvane-mesh-worker; do
  zcat "$share/man/man1/$program.1.gz" | grep -q "^.TH ${program^^} 1 " \
    || { echo "no manual page for $program"; exit 1; }
  MANWIDTH=80 man --warnings -l "$share/man/man1/$program.1.gz" 2>&1 >/dev/null | (! grep .) \
    || { echo "the manual page of $program has faults"; exit 1; }
done

# Node CSV files are Solvane's by name; other CSV files stay text/csv. The database is built as an
# installation builds it: the system's types and ours in one cache.
mkdir -p "$work/mime/packages"
cp /usr/share/mime/packages/*.xml "$share/mime/packages/org.solvane.Solvane.xml" "$work/mime/packages/"
update-mime-database "$work/mime" 2>/dev/null
printf 'id,type,parent_id,branch_level,translate_x\n' >"$work/forest_node.csv"
printf 'a,b\n1,2\n' >"$work/plain.csv"
content_type() {
  XDG_DATA_DIRS="$work" XDG_DATA_HOME="$work/none" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
test "$(content_type "$work/forest_node.csv")" = application/x-solvane-node-csv
test "$(content_type "$work/plain.csv")" = text/csv
# A node file under another name is known by its header, which plain CSV files do not start with.
grep -q "id,type,parent_id,branch_level" "$work/mime/magic"

# The examples, among them the demo and the forest written at build time.
examples="$share/solvane/examples"
for file in demo/demo_node.csv forest/forest_node.csv graph/graph_node.csv \
            world_grid/world_grid_node.csv world_grid/media/basemap.png \
            channels/channels_node.csv channels/channels_ch-map.csv channels/channels_ch-tracks.csv \
            channels/channels_hl_audio.txt channels/tone.wav protein/helix.pdb; do
  test -s "$examples/$file" || { echo "missing example $file"; exit 1; }
done

bin="$work/root/usr/bin"
test "$("$bin/solvane" --version)" = "Solvane $version"
"$bin/solvane-hyperglyph" --help >/dev/null
"$bin/solvane-make-scene" 300 "$work/made_node.csv" >/dev/null
test "$(wc -l <"$work/made_node.csv")" -eq 301
# The programs are stripped.
for program in solvane solvane-hyperglyph solvane-import solvane-make-scene solvane-mesh-worker; do
  file "$bin/$program" | grep -q ", stripped" || { echo "$program is not stripped"; exit 1; }
done
# The importer turns a table into a scene that the application opens.
printf 'id,parent,name\n1,,root\n2,1,leaf\n' >"$work/tree.csv"
"$bin/solvane-import" "$work/tree.csv" --out "$work/tree_node.csv" >/dev/null
test -s "$work/tree_node.csv" && test -s "$work/tree_tag.csv"
# The mesh worker is installed beside the application, which starts it for every mesh file.
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/triangle.obj"
test "$("$bin/solvane-mesh-worker" "$work/triangle.obj" | head -c 1)" = M
"$bin/solvane" --demo --screenshot "$work/demo.png" --size 320x240
# An installed example opens as a scene.
"$bin/solvane" "$examples/world_grid/world_grid_node.csv" --screenshot "$work/grid.png" --size 320x240
python3 - "$work/demo.png" "$work/grid.png" <<'PY'
import struct, sys
for name in sys.argv[1:]:
    with open(name, "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    width, height = struct.unpack(">II", head[16:24])
    assert (width, height) == (320, 240), (width, height)
PY
echo "package $(basename "$deb") installs and runs"
