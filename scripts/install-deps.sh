#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, when any is missing.
# Runs apt-get as root (directly, or through sudo when there is one). It never removes a package:
# when some cannot be installed beside what is there (pulseaudio on a desktop that has
# pipewire-alsa, for one), it installs the others and says which were left out and why; the tests
# that need what is missing then say they are skipped.
# PipeWire's ALSA plugin is used from the system when pipewire-alsa is installed; otherwise its
# package (which conflicts with pulseaudio) is unpacked, not installed, into .deps/pipewire-alsa/
# in the clone, at the version of the installed PipeWire library.
# `install-deps.sh platforms` adds what building and testing the core for other platforms needs
# (CMake option VELTIKAN_OTHER_PLATFORMS): the ARM64 cross compiler and QEMU, Emscripten, Node's
# npm and Chromium for the browser tests (about 1 GB more).
set -euo pipefail

packages=(
  # build and tests
  cmake ninja-build g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # timing script (scripts/bench-render.sh)
  time
  # window; its texts in other languages (Qt Linguist's lupdate and lrelease, and their CMake
  # functions), and Qt's own texts in Russian
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-dejavu-core qt6-tools-dev qt6-l10n-tools
  qt6-translations-l10n
  # sound, files, command line
  libasound2-dev libsndfile1-dev libflac-dev libcli11-dev
  # command-line test: the reference FLAC decoder reads back what a render wrote
  flac
  # real-device and desktop tests: ALSA through PulseAudio, a virtual X display
  libasound2-plugins pulseaudio pulseaudio-utils alsa-utils
  # the sound-server tests: PipeWire as desktops run it (its ALSA plugin: see above)
  pipewire pipewire-bin wireplumber pipewire-pulse
  xvfb xauth xdotool x11-apps x11-utils imagemagick libx11-dev
  # media-controls tests: a private session bus (dbus-daemon, dbus-launch) and GLib's client gdbus
  dbus dbus-x11 libglib2.0-bin
  # installing: the manual page, the desktop files' validators, the Debian package and its check
  help2man desktop-file-utils appstream dpkg-dev file lintian
  # the fresh-machine check (scripts/fresh-machine-check.sh)
  debootstrap
)
if [ "${1:-}" = platforms ]; then
  packages+=(
    # the core for 64-bit ARM, run under user-mode QEMU
    g++-aarch64-linux-gnu qemu-user
    # the core as WebAssembly, the page's tests in headless Chromium driven from Node
    emscripten nodejs npm chromium
  )
elif [ -n "${1:-}" ]; then
  echo "usage: $0 [platforms]" >&2
  exit 2
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_install() {  # apt-get install ARGS...: never removes a package to install another
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    --no-remove "$@"
}

missing=()
for p in "${packages[@]}"; do
  # Node from elsewhere than Debian brings its own npm (and conflicts with Debian's package).
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${as_root[@]}" apt-get update -qq
  if ! apt_install "${missing[@]}" >&2; then
    # Some package cannot go beside what is installed: each is tried alone (apt's simulation),
    # then all that can are installed together.
    installable=() left_out=()
    for p in "${missing[@]}"; do
      if why=$(apt_install -s "$p" 2>&1); then
        installable+=("$p")
      else
        left_out+=("$p")
        # What it would take: the packages apt-get would remove for it, or its own error.
        removes=$(DEBIAN_FRONTEND=noninteractive apt-get install -s -qq --no-install-recommends "$p" 2>&1 |
                  sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ' || true)
        if [ -n "$removes" ]; then
          echo "NOT INSTALLED: $p: it cannot be installed without removing ${removes% }" >&2
        else
          echo "NOT INSTALLED: $p: $(grep '^E:' <<<"$why" | tr '\n' ' ' || true)" >&2
        fi
      fi
    done
    [ ${#installable[@]} -eq 0 ] || apt_install "${installable[@]}" >&2
    echo "Left out: ${left_out[*]:-none}; the tests that need them say they are skipped." >&2
  fi
fi

# PipeWire's ALSA plugin, unpacked into the clone unless the system has it.
if ! installed pipewire-alsa; then
  version=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' 'libpipewire-0.3-0*' 2>/dev/null |
            awk '$1 == "ii" { print $2; exit }')
  target=$(cd "$(dirname "$0")/.." && pwd)/.deps/pipewire-alsa
  if [ -z "$version" ]; then
    echo "PipeWire's library is not installed: its ALSA plugin is not unpacked" >&2
  elif [ "$(cat "$target/version" 2>/dev/null)" != "$version" ]; then
    echo "Unpacking pipewire-alsa $version into $target" >&2
    download=$(mktemp -d)
    chmod 0777 "$download"  # apt-get download runs as its _apt user where it can
    (cd "$download" && apt-get download -qq "pipewire-alsa=$version") >&2 ||
      { "${as_root[@]}" apt-get update -qq && (cd "$download" && apt-get download -qq "pipewire-alsa=$version") >&2; }
    rm -rf "$target"
    mkdir -p "$target"
    dpkg-deb -x "$download"/pipewire-alsa_*.deb "$target"
    echo "$version" >"$target/version"
    rm -rf "$download"
  fi
fi
