#!/usr/bin/env bash
# `kestomar apk build` over a kit made here (get.sh copies a small template tree: a PNG icon per
# density, a binary file holding "Company", a text file; set.sh zips the tree with Python's
# zipfile): refused while the setting is off, wrong usage, then a package that unzip tests, whose
# manifest xmllint reads and names com.Acme.Game, whose apktool.yml and player.conf hold the
# game's lines, whose icons identify reads at 96, 72, 48 and 36 pixels, and whose binary file
# kept its bytes; scripts played afterwards cannot rewrite the kit or set its switch. The real kit
# is never run.
# Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "FAIL: $*"; exit 1; }
user="$dir/xdg/QVX/Kestomar" kit="$dir/xdg/QVX/Kestomar/GenerateAPK" t="$dir/xdg/QVX/Kestomar/GenerateAPK/template"
mkdir -p "$t/lib" "$t/assets" "$t/smali/com/Company/ZORPlayerBuild"
for d in drawable drawable-xhdpi drawable-hdpi drawable-mdpi drawable-ldpi; do
  mkdir -p "$t/res/$d" && convert -size 20x20 xc:gray "$t/res/$d/icon.png" || fail "convert"
done
printf '\177ELF\0\0Company\0ZORPlayerBuild\0' >"$t/lib/libplayer.so"
printf 'class com.Company.ZORPlayerBuild\n' >"$t/smali/com/Company/ZORPlayerBuild/ZORPlayerBuildActivity.smali"
printf 'PK\003\004template' >"$kit/ZORPlayerBuild-fat-release.apk"
printf '#!/bin/sh\nrm -rf ZOR && cp -R template ZOR\n' >"$kit/get.sh"
cat >"$kit/set.sh" <<'SH'
#!/bin/sh
cd ZOR && exec python3 -c '
import os, zipfile
z = zipfile.ZipFile("../release.apk", "w")
for d, _, fs in os.walk("."):
    for f in fs: z.write(os.path.join(d, f))
z.close()'
SH
chmod 755 "$kit/get.sh" "$kit/set.sh"
printf 'ADD CUBE 1 1 1\n' >"$dir/scene.mac"
"$kestomar" macro run - "$dir/scene.mac" "$dir/level1.zor" >/dev/null 2>&1 || fail "the scene was not made"
printf 'notes\n' >"$dir/notes.txt"
convert -size 128x128 gradient:blue-yellow "$dir/icon.png" || fail "convert"
splash=/usr/share/doc/libirrlicht-dev/html/007shot.jpg
args=(--name Game --company Acme --start "$dir/level1.zor" --version-code 7 --version-name "2.0 beta" --portrait
      --icon "$dir/icon.png" --splash "$splash" "$dir/notes.txt" "$dir/level1.zor")

# The setting off (no android.cfg): refused, nothing run.
"$kestomar" apk build "${args[@]}" >"$dir/out" 2>"$dir/err"; status=$?
[ $status = 1 ] || fail "the kit disabled: exit status $status"
grep -q "The Android build kit is disabled in the settings." "$dir/err" || fail "disabled: $(cat "$dir/err")"
[ ! -e "$kit/kit.log" ] || fail "a script ran while the kit was disabled"
printf 'android_kit 1\n' >"$user/android.cfg"
# Wrong usage and refused names.
"$kestomar" apk build --company Acme --start "$dir/level1.zor" >/dev/null 2>&1; status=$?
[ $status = 2 ] || fail "no --name: exit status $status"
"$kestomar" apk build --name 'Ga"me' --company Acme --start "$dir/level1.zor" >/dev/null 2>"$dir/err"; status=$?
[ $status = 1 ] && grep -q "You cannot compile with this configuration." "$dir/err" || fail "a quoted name: $status $(cat "$dir/err")"
# Two files of one name from different folders: the second cannot be placed, nothing run.
mkdir -p "$dir/sub" && cp "$dir/level1.zor" "$dir/sub/level1.zor"
"$kestomar" apk build --name Game --company Acme --start "$dir/level1.zor" "$dir/level1.zor" "$dir/sub/level1.zor" \
  >"$dir/out" 2>"$dir/err"; status=$?
[ $status = 1 ] && grep -q "'$dir/sub/level1.zor' cannot be placed: the package already holds a file named level1.zor" "$dir/err" ||
  fail "two files of one name: $status $(cat "$dir/err")"
[ ! -s "$dir/out" ] && [ ! -e "$user/APK/Game.apk" ] || fail "a package was made: $(cat "$dir/out")"

"$kestomar" apk build "${args[@]}" >"$dir/out" 2>"$dir/err" || fail "apk build: $(cat "$dir/err")"
apk="$user/APK/Game.apk"
[ "$(cat "$dir/out")" = "apk $apk" ] || fail "printed $(cat "$dir/out")"
unzip -tq "$apk" >/dev/null || fail "unzip -t refused the package"
unzip -p "$apk" AndroidManifest.xml >"$dir/manifest.xml"
xmllint --noout "$dir/manifest.xml" || fail "xmllint refused the manifest"
grep -q 'package="com.Acme.Game"' "$dir/manifest.xml" || fail "the manifest names no com.Acme.Game"
grep -q 'android:screenOrientation="portrait"' "$dir/manifest.xml" || fail "not portrait"
unzip -p "$apk" apktool.yml >"$dir/apktool.yml"
[ "$(wc -l <"$dir/apktool.yml")" = 22 ] || fail "apktool.yml holds $(wc -l <"$dir/apktool.yml") lines"
grep -qx "apkFileName: Game-fat-release.apk" "$dir/apktool.yml" || fail "apktool.yml: no package file name"
grep -qx "  versionCode: '7'" "$dir/apktool.yml" && grep -qx "  versionName: '2.0 beta'" "$dir/apktool.yml" || fail "apktool.yml: version"
[ "$(unzip -p "$apk" assets/player.conf)" = "$(printf 'assets/zor/level1.zor\r\nGame\r\nassets/zor/007shot.jpg\r')" ] ||
  fail "player.conf: $(unzip -p "$apk" assets/player.conf | od -c | head -3)"
unzip -p "$apk" assets/zor/level1.zor | cmp -s - "$dir/level1.zor" || fail "the scene was not packed"
unzip -p "$apk" assets/zor/007shot.jpg | cmp -s - "$splash" || fail "the splash was not packed"
for pair in drawable:96 drawable-xhdpi:96 drawable-hdpi:72 drawable-mdpi:48 drawable-ldpi:36; do
  d=${pair%%:*} side=${pair##*:}
  unzip -p "$apk" "res/$d/icon.png" >"$dir/icon-$d.png"
  [ "$(identify -format '%w %h' "$dir/icon-$d.png")" = "$side $side" ] || fail "res/$d/icon.png is not $side pixels"
done
unzip -p "$apk" lib/libplayer.so | cmp -s - "$t/lib/libplayer.so" || fail "the binary file changed"
unzip -p "$apk" smali/com/Company/Game/GameActivity.smali | grep -qx "class com.Acme.Game" || fail "the smali file was not renamed"

# A scene's script plants nothing the export runs: the kit's scripts and its switch stay the
# user's (the user data folder is read-only to scripts), while its own data folder takes its files.
cp "$kit/get.sh" "$dir/get.sh.kept" && rm "$user/android.cfg"
play() {
  printf 'int f;\nchar t[64];\nvoid OPEN()\n{\n\tstrcpy(t, "android_kit 1");\n%s\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' "$1" >"$dir/plant.kss"
  "$kestomar" script play - --script "$dir/plant.kss" --frames 1 >"$dir/out" 2>&1; status=$?
}
for target in GenerateAPK/get.sh "$kit/set.sh" android.cfg; do
  play "	f = fileOpenPath(\"$target\", WRITE);
	filePutS(f, \"t\");
	fileClose(f);"
  [ $status = 1 ] && grep -q "Access denied: $target." "$dir/out" || fail "planting $target: $status $(cat "$dir/out")"
done
play '	fileTemporary("Kestomar");'
[ $status = 1 ] && grep -q "Access denied: .*/QVX/Kestomar." "$dir/out" || fail "the user data folder as own folder: $(cat "$dir/out")"
play '	fileTemporary("Game");
	f = fileOpenTemporary("state.txt", WRITE);
	filePutS(f, "t");
	fileClose(f);'
[ $status = 0 ] && [ "$(cat "$dir/xdg/QVX/Game/state.txt")" = "$(printf 'android_kit 1\r')" ] || fail "own data folder: $(cat "$dir/out")"
cmp -s "$kit/get.sh" "$dir/get.sh.kept" && [ -x "$kit/get.sh" ] || fail "get.sh was rewritten"
[ ! -e "$user/android.cfg" ] || fail "a script set the kit's switch"
"$kestomar" apk build "${args[@]}" >"$dir/out" 2>"$dir/err"; status=$?
[ $status = 1 ] && grep -q "disabled in the settings" "$dir/err" || fail "after the plant: $status $(cat "$dir/err")"
echo "1 passed, 0 failed"
