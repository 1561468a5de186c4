#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` into a prefix of the test's own (a blank in
# its path), then started through the command on the prefix's bin/ from a folder that is neither the
# build nor the prefix, with a home of the test's own. It must find its templates and help in the
# installed program folder, not in the build, and the desktop entry must pass the desktop's validator.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix="$work/moje programy"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }

program="$prefix/lib/varnobis"
for f in varnobis zelvorn meldran Res/0001.res Res/0002.res Res/0003.res Res/FRMRES help/pgUvod.htm; do
  [[ -e "$program/$f" ]] || fail "$program/$f is not installed"
done
[[ -L "$prefix/bin/varnobis" ]] || fail "bin/varnobis is not a link into the program folder"
[[ $(readlink "$prefix/bin/varnobis") != /* ]] || fail "bin/varnobis links by an absolute path"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/varnobis.svg" ]] || fail "the icon is not installed"
entry="$prefix/share/applications/varnobis.desktop"
[[ -f "$entry" ]] || fail "the desktop entry is not installed"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (scripts/setup --test)"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'Exec=varnobis' "$entry" || fail "the desktop entry does not start varnobis"
grep -qx 'Icon=varnobis' "$entry" || fail "the desktop entry does not name the icon"
# Nothing installed looks for its libraries in the build.
for f in "$program"/*; do
  [[ -f "$f" && ! -L "$f" ]] || continue
  if readelf -d "$f" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$f looks for libraries in the build folder"
  fi
done

# A first start: the data folder is chosen, the demonstration firm comes from the installed
# templates, the window closes; the program ends by itself when the script is done.
mkdir -p "$work/home" "$work/elsewhere" "$work/run"
chmod 700 "$work/run"
printf 'datafolder local\nstatus\nclose\n' >"$work/script.txt"
cd "$work/elsewhere"
status=0
output=$(env PATH="$prefix/bin:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  VN_DIALOG_SCRIPT="$work/script.txt" varnobis 2>&1) || status=$?
[[ $status -eq 0 ]] || { echo "$output" >&2; fail "varnobis ended with $status"; }
grep -qF 'status firm: DEMO - fiktivní firma' <<<"$output" || { echo "$output" >&2; fail "the demonstration firm was not opened"; }
[[ -f "$work/home/.local/share/Varnobis/DATA/DEMO.MDB" ]] || fail "the firm is not in the user's data folder"
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "the program wrote into the folder it was started from"
echo "installed into $prefix and started"
