#!/usr/bin/env bash
# The window's translations are in step with its texts: lupdate, run over the sources as the
# update_translations target runs it, changes nothing in translations/*.ts, and every text there
# is translated. The English one has no Cyrillic but the program's name.
# Usage: translations_in_step_test.sh LUPDATE DESKTOP_SOURCE_DIR
set -euo pipefail
lupdate=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for ts in "$src"/translations/veltikan_*.ts; do
  name=$(basename "$ts")
  cp "$ts" "$work/$name"
  "$lupdate" "$src"/*.cpp "$src"/*.h -ts "$work/$name" -no-obsolete -locations none >"$work/lupdate.log" 2>&1 ||
    { cat "$work/lupdate.log" >&2; fail "lupdate failed on $name"; continue; }
  diff -u "$ts" "$work/$name" >&2 ||
    fail "$name is not in step with the texts: run 'cmake --build build --target update_translations' and translate"
  grep -q 'type="unfinished"' "$work/$name" && fail "$name has texts left to translate: $(grep -c 'type="unfinished"' "$work/$name")"
  echo "$name: $(grep -c '<message>' "$work/$name") texts"
done

# Every translation in the English file, the program's name taken out, is free of Cyrillic.
if perl -CSD -0ne 'while (/<translation>(.*?)<\/translation>/sg) { ($t = $1) =~ s/Вельтикан//g; print "$t\n" }' \
     "$src/translations/veltikan_en.ts" | LC_ALL=C.UTF-8 grep -P '[\x{0400}-\x{04FF}]' >&2; then
  fail "Cyrillic in the English translation"
fi
exit "$failed"
