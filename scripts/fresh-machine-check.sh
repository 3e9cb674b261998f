#!/usr/bin/env bash
# Proves the README on a machine that has nothing: builds a minimal Debian 12 root, clones the
# committed HEAD into it and runs the README's test command there (quick suite) as a newcomer
# would, then builds the Debian package there, checks it with lintian, installs it into a second
# clean root with apt-get (which must find every dependency) and runs the installed program.
# Needs root and debootstrap (scripts/install-deps.sh installs it). Takes 10-15 minutes.
# VELTIKAN_FRESH_KEEP=1 keeps the roots (under /var/tmp) for a look afterwards.
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine check: must run as root (chroot, mknod)" >&2; exit 1; }

# The mirror this machine's apt uses, so the roots see the same archive.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# On disk, not on a tmpfs: the roots need device nodes and hold a few GB.
work=$(mktemp -d /var/tmp/veltikan-fresh.XXXXXX)
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
  if [ "${VELTIKAN_FRESH_KEEP:-}" = 1 ]; then echo "fresh-machine check: roots kept in $work"
  else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT
step() { printf '\n=== fresh-machine check: %s (%(%T)T)\n' "$*" -1; }

# What a chroot needs of a running system: /proc, a /tmp and /dev/shm of its own, the usual
# character devices, name resolution, the machine's certificate authorities and package sources.
prepare_root() {
  local root=$1
  mount -t proc proc "$root/proc"; mounted+=("$root/proc")
  mount -t tmpfs tmpfs "$root/tmp"; mounted+=("$root/tmp")
  mkdir -p "$root/dev/shm" "$root/dev/pts"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"; mounted+=("$root/dev/pts")
  ln -sf pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs tmpfs "$root/dev/shm"; mounted+=("$root/dev/shm")
  local device name
  for device in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$device"
    rm -f "$root/dev/$name"; mknod -m 666 "$root/dev/$name" c "$major" "$minor"
  done
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Certificate authorities added on this machine (a network that inspects TLS has its own):
  # a machine on the same network has them as well, or npm cannot reach its registry.
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
  fi
}

in_root() {  # root command...
  local root=$1; shift
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 VELTIKAN_SKIP_FRESH_CHECK=1 "$@"
}

step "minimal Debian 12 root from $mirror"
base="$work/base"
if ! timeout 900 debootstrap --variant=minbase --include=git,ca-certificates bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1; then
  echo "debootstrap failed or took over 15 minutes (a slow mirror?); trying again" >&2
  rm -rf --one-file-system "$base"
  timeout 900 debootstrap --variant=minbase --include=git,ca-certificates bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
fi
cp -a "$base" "$work/user"  # a second, untouched root for installing the package

step "clone $commit and run the README's test command"
builder="$work/base"
prepare_root "$builder"
git clone -q --no-local "$repo" "$builder/root/veltikan"
git -C "$builder/root/veltikan" checkout -q "$commit"
in_root "$builder" bash -c 'cd /root/veltikan && ./test.sh --quick'

step "Debian package and lintian"
in_root "$builder" bash -c 'cd /root/veltikan/build && cpack -G DEB >/dev/null && lintian --fail-on error veltikan_*.deb'
deb=$(cd "$builder/root/veltikan/build" && ls veltikan_*.deb)
in_root "$builder" bash -c 'cd /root/veltikan && build/veltikan --seed 1 --render - --seconds 1 | sha256sum' >"$work/built.sha"

step "install $deb into a clean root with apt-get"
user="$work/user"
prepare_root "$user"
cp "$builder/root/veltikan/build/$deb" "$user/root/"
in_root "$user" bash -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./root/$deb >/dev/null"
in_root "$user" veltikan --version
in_root "$user" bash -c 'veltikan --seed 1 --render - --seconds 1 | sha256sum' >"$work/installed.sha"
if ! cmp -s "$work/built.sha" "$work/installed.sha"; then
  echo "fresh-machine check: the installed program renders other bytes than the build" >&2; exit 1
fi
for f in /usr/share/applications/org.veltikan.Veltikan.desktop /usr/share/man/man1/veltikan.1.gz \
         /usr/share/metainfo/org.veltikan.Veltikan.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.veltikan.Veltikan.svg; do
  [ -f "$user$f" ] || { echo "fresh-machine check: the package did not install $f" >&2; exit 1; }
done

step "passed: the README's test command, the package and its installation work on a fresh Debian 12"
