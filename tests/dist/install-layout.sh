#!/usr/bin/env bash
# Installs a build into a folder of its own (DESTDIR) and checks what lands there: the four
# commands and nothing else of the build (no tests, benchmarks or simulators), the Trakbox library
# by its SONAME with its headers, the menu entry, icon, AppStream record, units and documents, and
# no run path into the build tree in any program or library.
#   install-layout.sh BUILD_DIR
set -euo pipefail
build=$1
command -v readelf >/dev/null || { echo "readelf is not installed"; exit 77; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" >"$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$root$(cache CMAKE_INSTALL_PREFIX)
libdir=$prefix/$(cache CMAKE_INSTALL_LIBDIR)
id=org.kepaprs.KepAPRS

faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}
expect_file() { [[ -f "$1" ]] || fault "missing ${1#"$root"}"; }

commands=$({ find "$prefix/bin" -mindepth 1 -printf '%f\n' 2>/dev/null || true; } | sort | tr '\n' ' ')
[[ "$commands" == "aprsdecode kepaprs trakbox uiview-publish " ]] || fault "bin holds: $commands"
libraries=$({ find "$libdir" -mindepth 1 -maxdepth 1 ! -type d -printf '%f\n' 2>/dev/null || true; } | sort | tr '\n' ' ')
[[ "$libraries" == "libtrakbox.so libtrakbox.so.1 libtrakbox.so.1.0.0 " ]] || fault "$libdir holds: $libraries"

for binary in "$prefix"/bin/* "$libdir"/libtrakbox.so.1.0.0; do
    [[ -f "$binary" ]] || continue
    readelf -d "$binary" | grep -qE 'RPATH|RUNPATH' && fault "${binary#"$root"} keeps a run path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
done
soname=$(readelf -d "$libdir/libtrakbox.so.1.0.0" 2>/dev/null | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p' || true)
[[ "$soname" == libtrakbox.so.1 ]] || fault "libtrakbox's SONAME is '$soname'"
[[ $(readlink "$libdir/libtrakbox.so.1") == libtrakbox.so.1.0.0 ]] || fault "libtrakbox.so.1 does not link to the library"

expect_file "$prefix/include/trakbox/trakbox.h"
expect_file "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
expect_file "$prefix/share/metainfo/$id.metainfo.xml"
expect_file "$prefix/share/doc/kepaprs/copyright"
gzip -t "$prefix/share/doc/kepaprs/changelog.Debian.gz" 2>/dev/null || fault "no changelog.Debian.gz"

# The menu entry starts an installed command and shows the installed icon; the AppStream record
# launches that entry.
desktop=$prefix/share/applications/$id.desktop
expect_file "$desktop"
if [[ -f "$desktop" ]]; then
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [[ -x "$prefix/bin/$exec" ]] || fault "the menu entry runs '$exec', which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ "$icon" == "$id" ]] || fault "the menu entry shows icon '$icon'"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
        fault "the AppStream record does not launch $id.desktop"
fi

# Both units run the installed program without windows with the keywords of their environment.
units=$(find "$root" -path '*/systemd/*/kepaprs.service' | sort)
[[ $(wc -l <<<"$units") -eq 2 ]] || fault "units: $units"
for unit in $units; do
    grep -qxF "ExecStart=${prefix#"$root"}/bin/kepaprs --headless \$KEPAPRS_KEYWORDS" "$unit" ||
        fault "${unit#"$root"} runs: $(grep ExecStart "$unit")"
done
default=$(find "$root" -path '*/etc/default/kepaprs')
[[ -n "$default" ]] || fault "no etc/default/kepaprs"
system_unit=$(grep '/system/' <<<"$units" || true)
[[ -n "$system_unit" && -n "$default" ]] && ! grep -qxF "EnvironmentFile=-${default#"$root"}" "$system_unit" &&
    fault "the system unit does not read ${default#"$root"}"

[[ $faults -eq 0 ]] || exit 1
echo "installed layout as expected under ${prefix#"$root"}"
