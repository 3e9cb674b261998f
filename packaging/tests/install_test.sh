#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR as a package would (prefix /usr) and checks what
# lands there: exactly the expected files, a desktop entry and AppStream data that the
# freedesktop validators accept, a manual page that lists every option, and an installed program
# that runs and renders the same bytes as the build tree's.
# Usage: install_test.sh BUILD_DIR BUILT_PROGRAM APP_ID
set -euo pipefail
build=$1 built=$2 id=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/../../testsupport/test-common.sh"  # fail, finish

DESTDIR="$dir/root" cmake --install "$build" --prefix /usr >"$dir/install.log" || {
  cat "$dir/install.log"; echo "1 failed"; exit 1; }

expected=$(sort <<LIST
usr/bin/veltikan
usr/share/applications/$id.desktop
usr/share/doc/veltikan/changelog.gz
usr/share/doc/veltikan/copyright
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/veltikan.1.gz
usr/share/metainfo/$id.metainfo.xml
LIST
)
actual=$(cd "$dir/root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ from the expected list:
$(diff <(echo "$expected") <(echo "$actual"))"

desktop-file-validate "$dir/root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$dir/root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -qx "Icon=$id" "$dir/root/usr/share/applications/$id.desktop" || fail "the desktop entry names another icon"

man=$(zcat "$dir/root/usr/share/man/man1/veltikan.1.gz")
for option in --help --version --seed --no-window --stop-after --render --seconds --threads --picture; do
  grep -q -- "${option//-/\\\\-}" <<<"$man" || fail "the manual page does not list $option"
done
for section in '.SH "EXIT STATUS"' '.SH EXAMPLES' '.SH NAME'; do
  grep -qF "$section" <<<"$man" || fail "the manual page has no $section section"
done

installed="$dir/root/usr/bin/veltikan"
version=$("$installed" --version) || fail "the installed program's --version failed"
[ "$version" = "$("$built" --version)" ] || fail "--version: '$version'"
"$installed" --seed 1 --render - --seconds 1 >"$dir/installed.raw" || fail "the installed program cannot render"
"$built" --seed 1 --render - --seconds 1 >"$dir/built.raw"
[ "$(stat -c %s "$dir/built.raw")" -eq 176400 ] || fail "the build tree's render is not one second long"
cmp -s "$dir/installed.raw" "$dir/built.raw" || fail "the installed program renders other bytes"

echo "$failures failed"
[ "$failures" -eq 0 ]
