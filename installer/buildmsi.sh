#!/bin/sh
# Builds an MSI from the installer's WiX source: buildmsi.sh WXS MSI [VERSION].
# VERSION, when given, replaces the product version of the source (a test builds an upgrade so).
# wixl writes no binary registry values: makemsi.py writes the filter data as strings "#x...",
# which wixl escapes to "##x...", and here the Registry table gets them back as binary values.
set -eu
wxs=$1 msi=$2
case $msi in /*) ;; *) msi=$PWD/$msi ;; esac
# wixl reads the sources relative to the folder of the .wxs: the versioned copy lies beside it.
cd "$(dirname "$wxs")"
work=$(mktemp -d "$PWD/buildmsi.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ $# -ge 3 ]; then
  sed "s/<Product \(.*\) Version=\"[^\"]*\"/<Product \1 Version=\"$3\"/" "$(basename "$wxs")" >"$work.wxs"
else
  cp "$(basename "$wxs")" "$work.wxs"
fi
wixl -a x64 -o "$msi" "$work.wxs"
rm "$work.wxs"
(cd "$work" && msiinfo export "$msi" Registry >Registry.idt && sed -i 's/\t##x/\t#x/' Registry.idt &&
  msibuild "$msi" -i Registry.idt)
