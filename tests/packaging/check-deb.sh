#!/bin/sh
# Makes the .deb from the build folder into a scratch folder, unpacks it
# with dpkg -x and checks what a desktop finds there.
set -eu

build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
deb=$(ls "$scratch"/out/zandrel_*.deb)
root=$scratch/root
dpkg -x "$deb" "$root"

for file in \
    usr/bin/zandrel \
    usr/bin/pnx \
    usr/share/applications/zandrel.desktop \
    usr/share/mime/packages/zandrel-pnx.xml \
    usr/share/icons/hicolor/32x32/apps/zandrel.png \
    usr/share/icons/hicolor/48x48/apps/zandrel.png \
    usr/share/icons/hicolor/64x64/apps/zandrel.png \
    usr/share/icons/hicolor/128x128/apps/zandrel.png \
    usr/share/icons/hicolor/256x256/apps/zandrel.png \
    usr/share/man/man1/pnx.1.gz \
    usr/share/man/man1/zandrel.1.gz \
    usr/libexec/zandrel/pnx-export \
    usr/libexec/zandrel/pnx-exchange \
    usr/libexec/zandrel/pnx-duplicates \
    usr/libexec/zandrel/pnx-print \
    usr/libexec/zandrel/pnx-sync \
    usr/libexec/zandrel/zandrel-phone.so; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for program in zandrel pnx; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done

# Every Qt library the program links (and QtKeychain) is a dependency, and so is the C library.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
    libqt6network6 libqt6keychain1; do
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$package" ||
        fail "Depends lacks $package: $depends"
done
# The phone number module's library (Debian names it after its protobuf too).
echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -q '^libphonenumber8' ||
    fail "Depends lacks libphonenumber8: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = zandrel ] || fail "the package is not named zandrel"

entry=$root/usr/share/applications/zandrel.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Exec=zandrel %f' "$entry" || fail "the desktop entry's Exec line is not 'zandrel %f'"
grep -qx 'Icon=zandrel' "$entry" || fail "the desktop entry names no icon"
grep -qx 'MimeType=application/x-pnx-document;' "$entry" || fail "the desktop entry has no MIME type"

# shared-mime-info builds its database from the package's XML; its globs
# match without regard to case, so both spellings come out as one.
package=$root/usr/share/mime/packages/zandrel-pnx.xml
grep -qF '<glob pattern="*.pnx"/>' "$package" || fail "the MIME package lacks *.pnx"
grep -qF '<glob pattern="*.PNX"/>' "$package" || fail "the MIME package lacks *.PNX"
update-mime-database "$root/usr/share/mime" 2>"$scratch/mime.log" ||
    fail "update-mime-database rejects the package: $(cat "$scratch/mime.log")"
grep -qx 'application/x-pnx-document:\*.pnx' "$root/usr/share/mime/globs" ||
    fail "*.pnx does not map to the document type"
grep -q '<comment>Address Document</comment>' \
    "$root/usr/share/mime/application/x-pnx-document.xml" ||
    fail "the document type is not called Address Document"

zcat "$root/usr/share/man/man1/pnx.1.gz" | grep -q '^\.TH PNX 1' || fail "pnx.1.gz is no man page"
"$root/usr/bin/pnx" --help | grep -q '^usage: pnx' || fail "the installed pnx does not run"
# pnx hands its heavier commands to the helpers installed beside it.
for command in export duplicates print; do
    "$root/usr/bin/pnx" $command 2>&1 | grep -q "^pnx $command: .*FILE" ||
        fail "the installed pnx does not run its $command helper"
done
# The export loads no Qt; a kept card in another version than the one asked
# goes out through the export with Qt, which converts it.
readelf -d "$root/usr/libexec/zandrel/pnx-export" | grep NEEDED | grep -q 'libQt6\|libicu' &&
    fail "pnx-export links Qt or ICU"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lamb\r\nX-PET:Rex\r\nEND:VCARD\r\n' >"$scratch/ada.vcf"
"$root/usr/bin/pnx" import "$scratch/ada.vcf" -o "$scratch/ada.pnx" 2>/dev/null ||
    fail "the installed pnx does not import"
"$root/usr/bin/pnx" export "$scratch/ada.pnx" 2>/dev/null | grep -q '^X-PET:Rex' ||
    fail "the installed pnx does not export a kept card"
"$root/usr/bin/pnx" export "$scratch/ada.pnx" --format vcard4 2>/dev/null |
    grep -q '^X-PET:Rex' || fail "the installed pnx does not export a kept card in vCard 4.0"

# The installed duplicates helper loads the phone number module beside it
# for numbers that only libphonenumber reads as one.
printf '%s\n' '{"groups": [], "persons": [' \
    ' {"name": "Dan Kerr", "city": "Leeds", "phone": "(212) 555-0100"},' \
    ' {"name": "Dan Kerr", "city": "York", "phone": "+1 212 555 0100"}]}' >"$scratch/phones.json"
"$root/usr/bin/pnx" build -o "$scratch/phones.pnx" "$scratch/phones.json" ||
    fail "the installed pnx cannot build a document"
"$root/usr/bin/pnx" duplicates --region US "$scratch/phones.pnx" >"$scratch/phones.txt" 2>&1 ||
    fail "the installed pnx duplicates fails: $(cat "$scratch/phones.txt")"
grep -q "0 and 1: same name, same phone" "$scratch/phones.txt" ||
    fail "the installed pnx duplicates does not read phones: $(cat "$scratch/phones.txt")"
if ldd "$root/usr/libexec/zandrel/pnx-duplicates" | grep -q phonenumber; then
    fail "pnx-duplicates links libphonenumber itself"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") checked"
