#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, when any is missing.
# Runs apt-get as root (directly, or through sudo when there is one).
# `install-deps.sh platforms` adds what building and testing the core for other platforms needs
# (CMake option VELTIKAN_OTHER_PLATFORMS): the ARM64 cross compiler and QEMU, Emscripten, Node's
# npm and Chromium for the browser tests (about 1 GB more).
set -euo pipefail

packages=(
  # build and tests
  cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # timing script (scripts/bench-render.sh)
  time
  # window
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-dejavu-core
  # sound, files, command line
  libasound2-dev libsndfile1-dev libcli11-dev
  # command-line test: the reference FLAC decoder reads back what a render wrote
  flac
  # real-device and desktop tests: ALSA through PulseAudio, a virtual X display
  libasound2-plugins pulseaudio pulseaudio-utils alsa-utils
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

missing=()
for p in "${packages[@]}"; do
  # Node from elsewhere than Debian brings its own npm (and conflicts with Debian's package).
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
