#!/usr/bin/env bash
# Installs the build into a temporary prefix (`install`), or builds the .deb and unpacks it into a
# temporary root (`deb`), and plays the installed game from another folder: the install's layout,
# the desktop files' validity, content found beside the binary (also after the whole prefix
# moved), TOPPLE_CONTENT still winning, and level 1 won headless. `deb` also checks the package's
# file list and dependencies.
#   test-install.sh install|deb BUILD_DIR
set -euo pipefail
mode=$1 build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $mode == install ]]; then
    prefix=$tmp/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null
else
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
    deb=$(echo "$tmp"/pkg/topple_*.deb)
    [[ -f $deb ]] || fail "no .deb was built"
    dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$tmp/files"
    for f in ./usr/bin/topple ./usr/bin/topple-levels ./usr/share/topple/content/levels/01.json \
             ./usr/share/applications/io.github.topple.Topple.desktop \
             ./usr/share/metainfo/io.github.topple.Topple.metainfo.xml \
             ./usr/share/icons/hicolor/48x48/apps/topple.png ./usr/share/icons/hicolor/512x512/apps/topple.png; do
        grep -qxF "$f" "$tmp/files" || fail "the package lacks $f"
    done
    if grep -v '^\./usr/' "$tmp/files" | grep -v '^\./$' | grep -q .; then
        fail "the package installs outside /usr: $(grep -v '^\./usr/' "$tmp/files" | head -3)"
    fi
    dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' >"$tmp/depends"
    for d in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libbox2d2 \
             libfontconfig1 libstdc++6 fonts-dejavu-core; do
        grep -qxF "$d" "$tmp/depends" || fail "Depends lacks $d: $(dpkg-deb -f "$deb" Depends)"
    done
    dpkg-deb -x "$deb" "$tmp/root"
    prefix=$tmp/root/usr
fi

for f in bin/topple bin/topple-levels share/topple/content/levels/01.json share/topple/content/levels/60.json \
         share/topple/content/Languages/local_en.txt share/applications/io.github.topple.Topple.desktop \
         share/metainfo/io.github.topple.Topple.metainfo.xml; do
    [[ -f $prefix/$f ]] || fail "$f is not installed"
done
for s in 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${s}x${s}/apps/topple.png
    [[ -f $icon ]] || fail "no ${s}x${s} icon"
    # PNG signature, then the IHDR chunk's width and height.
    [[ $(od -An -tx1 -j1 -N3 "$icon" | tr -d ' ') == 504e47 ]] || fail "$icon is not a PNG"
    [[ $(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}') == "${s}x${s}" ]] \
        || fail "$icon is not ${s}x${s}"
done
if find "$prefix/share/topple" -name '*.py' | grep -q .; then fail "the level generator is installed"; fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/io.github.topple.Topple.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/io.github.topple.Topple.metainfo.xml" >/dev/null \
        || fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/io.github.topple.Topple.metainfo.xml")"
fi

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$tmp/home XDG_DATA_HOME=$tmp/xdg
unset TOPPLE_CONTENT
mkdir -p "$tmp/elsewhere" "$HOME"
cd "$tmp/elsewhere"

# The winning drag for level 1 (seed 1, 16:9), as the installed verifier finds it.
drag=$("$prefix/bin/topple-levels" verify --levels 1-1 --seeds 1 --aspects 16:9 --jobs 2 --verbose \
       | grep -o 'drag [0-9 ]*;' | head -1 | tr -d ';') || true
[[ -n $drag ]] || fail "the installed verifier found no winning shot for level 1"

play() {  # play PREFIX DATA: level 1 through the level select with the verifier's shot
    printf 'wait 6\nclick ContinueBtn\nwait 1\nclick LevelsBtn\nwait 1\nclick Level1\nwait 1\n%s\nwait 6\ndump\nquit\n' \
        "$drag" | "$1/bin/topple" --headless --data-dir "$2" 2>"$tmp/stderr" \
        || fail "the installed game failed: $(cat "$tmp/stderr")"
}
check() {  # check DUMP CONTENT
    python3 - "$1" "$2" <<'PY' || exit 1
import json, sys
dump, content = json.loads(sys.argv[1]), sys.argv[2]
log = dump["log"]
if "Content: " + content not in log:
    sys.exit("FAIL: content not found at " + content + ": " + str([l for l in log if l.startswith("Content")]))
if not dump["statics"]["BottleScript.LevelCompleted"] or dump["settings"].get("LevelUnlocked1") != 1:
    sys.exit("FAIL: level 1 was not won: " + json.dumps(dump["settings"]))
PY
}
check "$(play "$prefix" "$tmp/data1")" "$prefix/share/topple/content"

# A prefix moved as a whole still finds its content beside the binary.
mv "$prefix" "$tmp/moved"
check "$(play "$tmp/moved" "$tmp/data2")" "$tmp/moved/share/topple/content"

# TOPPLE_CONTENT overrides every other place.
cp -r "$tmp/moved/share/topple/content" "$tmp/mine"
TOPPLE_CONTENT=$tmp/mine check "$(TOPPLE_CONTENT=$tmp/mine play "$tmp/moved" "$tmp/data3")" "$tmp/mine"
echo "installed game: OK"
