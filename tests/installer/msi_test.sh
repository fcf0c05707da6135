#!/usr/bin/env bash
# The installer in a fresh 64-bit Wine prefix: after a quiet installation the 64- and the 32-bit
# FFmpeg for Windows list the four devices and capture 10 frames each (read back with ffprobe);
# after a quiet removal neither lists them, and nothing of ours is left in either Program Files
# folder or either registry view. Then the same around an upgrade to a package with a higher
# version, which must replace the installed one.
#
# usage: msi_test.sh MSI WXS BUILDMSI FFMPEG64 FFMPEG32 FFPROBE
# Exit status 77 (skipped) without the package or an FFmpeg: ./quorin test makes and fetches them.
set -u
msi=$1 wxs=$2 buildmsi=$3 ffmpeg64=$4 ffmpeg32=$5 ffprobe=$6
for f in "$msi" "$wxs" "$ffmpeg64" "$ffmpeg32"; do
  [ -f "$f" ] || { echo "SKIPPED: no $f (./quorin test makes the package and fetches FFmpeg)"; exit 77; }
done

work=$(mktemp -d "$PWD/msi_test.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d"
wine64=/usr/lib/wine/wine64 wine32=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver64
trap '"$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
folder="Quorin GenICam Source"
drive=$WINEPREFIX/drive_c
# Keys of ours: the filter class, the type library, a device entry in the video-capture category.
keys=("HKCR\\CLSID\\{D2B84F17-6C3A-4E90-A5D1-0F7B93C2E648}" "HKCR\\TypeLib\\{B49E3A60-7D12-4F85-A3C7-5E0829D1B6FA}"
  "HKCR\\CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\Quorin GenICam Source")
devices=("Quorin GenICam Source" "Quorin GenICam Source 2" "Quorin GenICam Source 3" "Quorin GenICam Source 4")

"$wine64" wineboot --init >/dev/null 2>&1
"$wineserver" -w

msiexec() {  # msiexec /i|/x MSI
  "$wine64" msiexec "$1" "$(winpath "$2")" /qn </dev/null >/dev/null 2>&1 || fail "msiexec $1 $(basename "$2")"
}

# The devices an FFmpeg lists, one name a line.
listed() {  # listed WINE FFMPEG
  timeout 120 "$1" "$2" -hide_banner -nostdin -f dshow -list_devices true -i dummy 2>&1 | tr -d '\r' |
    sed -n 's/^\[dshow @ [^]]*\]  *"\(Quorin GenICam Source[^"]*\)".*/\1/p'
}

check_installed() {  # check_installed WHEN
  local bits wine ffmpeg name
  for dir in "$drive/Program Files/$folder" "$drive/Program Files (x86)/$folder"; do
    for file in QuorinGenICamSource_v6_1.ax VeltoBase_v6_1.dll GenApi_MD_VC141_v3_1_Quorin_velto.dll \
      GCBase_MD_VC141_v3_1_Quorin_velto.dll DKGenICamConfig_v6_1.dll quorin-capture.exe; do
      [ -f "$dir/$file" ] || fail "$1: no $dir/$file"
    done
  done
  for bits in 64 32; do
    if [ $bits = 64 ]; then wine=$wine64 ffmpeg=$ffmpeg64; else wine=$wine32 ffmpeg=$ffmpeg32; fi
    for key in "${keys[@]}"; do
      "$wine64" reg query "$key" /reg:$bits >/dev/null 2>&1 || fail "$1: no $key in the $bits-bit view"
    done
    [ "$(listed "$wine" "$ffmpeg")" = "$(printf '%s\n' "${devices[@]}")" ] ||
      fail "$1: the $bits-bit FFmpeg lists: $(listed "$wine" "$ffmpeg" | tr '\n' ',')"
    name=$work/capture$bits.avi
    rm -f "$name"
    timeout 120 "$wine" "$ffmpeg" -hide_banner -nostdin -f dshow -pixel_format bgr24 -video_size 1280x720 \
      -i video="${devices[0]}" -frames:v 10 -c:v rawvideo -y "$(winpath "$name")" >"$work/capture$bits.log" 2>&1
    got=$("$ffprobe" -v error -count_frames -select_streams v:0 \
      -show_entries stream=pix_fmt,width,height,nb_read_frames -of csv=p=0 "$name" 2>&1)
    [ "$got" = "1280,720,bgr24,10" ] || { fail "$1: the $bits-bit capture reads \"$got\""; tr -d '\r' <"$work/capture$bits.log"; }
  done
}

check_removed() {  # check_removed WHEN
  local bits wine ffmpeg left
  for bits in 64 32; do
    if [ $bits = 64 ]; then wine=$wine64 ffmpeg=$ffmpeg64; else wine=$wine32 ffmpeg=$ffmpeg32; fi
    [ -z "$(listed "$wine" "$ffmpeg")" ] || fail "$1: the $bits-bit FFmpeg still lists our devices"
    for key in "${keys[@]}"; do
      "$wine64" reg query "$key" /reg:$bits >/dev/null 2>&1 && fail "$1: $key is left in the $bits-bit view"
    done
  done
  left=$(find "$drive/Program Files/$folder" "$drive/Program Files (x86)/$folder" 2>/dev/null)
  [ -z "$left" ] || fail "$1: left behind: $left"
}

# The products the prefix lists as installed under our name, with their versions.
installed_versions() {
  "$wine64" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/DisplayName/ && /Quorin GenICam Source/ { ours = 1 } /^HKEY/ { ours = 0 }
         ours && /DisplayVersion/ { print $NF }'
}

version=$(sed -n 's/.*<Product .* Version="\([^"]*\)".*/\1/p' "$wxs")
newer=${version%.*}.$((${version##*.} + 1))
sh "$buildmsi" "$wxs" "$work/newer.msi" "$newer" >/dev/null || fail "building the $newer package"

msiexec /i "$msi"
check_installed "installed"
[ "$(installed_versions)" = "$version" ] || fail "installed: $(installed_versions | tr '\n' ' '), not $version"
# The modules' version resources carry the same version.
for dir in "Program Files" "Program Files (x86)"; do
  # The string table's FileVersion, its value aligned to four bytes after the name.
  python3 -c 'import re, sys; u = lambda t: re.escape(t.encode("utf-16-le"))
sys.exit(not re.search(u("FileVersion\0") + b"(\0\0)?" + u(sys.argv[2] + "\0"), open(sys.argv[1], "rb").read()))' \
    "$drive/$dir/$folder/QuorinGenICamSource_v6_1.ax" "$version" || fail "the module in $dir has no FileVersion $version"
done
# Each architecture's capture host, as the README tells a user to check the installation.
for host in "$wine64|Program Files|64" "$wine32|Program Files (x86)|32"; do
  IFS='|' read -r wine dir bits <<<"$host"
  exe=$drive/$dir/$folder/quorin-capture.exe
  got=$("$wine" "$exe" --version </dev/null 2>&1 | tr -d '\r')
  [ "$got" = "quorin-capture $version ($bits-bit)" ] || fail "the $bits-bit host's --version says \"$got\""
  "$wine" "$exe" --list </dev/null 2>&1 | tr -d '\r' | grep -q "${devices[3]}" ||
    fail "the $bits-bit host's --list names no \"${devices[3]}\""
done
msiexec /x "$msi"
check_removed "removed"

msiexec /i "$msi"
msiexec /i "$work/newer.msi"
[ "$(installed_versions)" = "$newer" ] || fail "after the upgrade installed: $(installed_versions | tr '\n' ' ')"
check_installed "upgraded"
msiexec /x "$work/newer.msi"
check_removed "removed after the upgrade"
[ -z "$(installed_versions)" ] || fail "still listed as installed: $(installed_versions | tr '\n' ' ')"

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
