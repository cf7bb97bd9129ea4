#!/usr/bin/env bash
# Installs the Debian package in a clean Debian 12 root made by debootstrap,
# runs each command's --help, starts the window under xvfb-run, removes the
# package again; then runs lintian on the package. Run by hand (as root, it
# takes several minutes and downloads the base system):
#   scripts/test-clean-root.sh [path/to/voltaryx_<version>_<arch>.deb]
# The log goes to stdout; the exit status is 0 only when every step passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$("$root/scripts/package.sh" | head -n 1)
fi
deb=$(readlink -f "$deb")
mirror=${VOLTARYX_MIRROR:-http://deb.debian.org/debian}
target=${VOLTARYX_ROOT_DIR:-$(mktemp -d /tmp/voltaryx-root.XXXXXX)}

step() { echo; echo "=== $*"; }

step "lintian $(basename "$deb")"
lintian --info --display-info --pedantic "$deb" && echo "lintian: clean"

cleanup() {
  for m in dev/pts dev proc sys; do
    mountpoint -q "$target/$m" && umount -l "$target/$m" || true
  done
  if [ -z "${VOLTARYX_KEEP_ROOT:-}" ]; then rm -rf "$target"; fi
}
trap cleanup EXIT

step "debootstrap bookworm into $target"
if [ ! -x "$target/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$target" "$mirror" > "$target.debootstrap.log" 2>&1 \
    || { tail -n 30 "$target.debootstrap.log"; exit 1; }
fi
echo "done"
mount --bind /proc "$target/proc"
mount --bind /sys "$target/sys"
mount --bind /dev "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
cp /etc/resolv.conf "$target/etc/resolv.conf"
cp "$deb" "$target/tmp/"
in_root() { chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

step "install"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xauth
in_root dpkg -s voltaryx | sed -n '1,/^Description/p'

for cmd in voltaryx voltaryx-sim voltaryx-export; do
  step "$cmd --help"
  in_root "$cmd" --help
done
step "voltaryx --version"
in_root voltaryx --version
step "voltaryx --bogus (exit 2 expected)"
set +e
in_root voltaryx --bogus
status=$?
set -e
echo "exit status $status"
[ "$status" -eq 2 ]
step "no folder made by --help"
in_root sh -c 'mkdir -p /tmp/empty && cd /tmp/empty && voltaryx --help >/dev/null && ls -A /tmp/empty | wc -l' | grep -qx 0 && echo "none"

step "man pages"
in_root sh -c 'ls -l /usr/share/man/man1/voltaryx*'

step "window under xvfb-run"
# The window runs for a few seconds; timeout ends it (status 124) unless it fails first.
set +e
in_root sh -c 'useradd -m cellop; su cellop -c "cd && timeout -s TERM 8 xvfb-run -a voltaryx --workdir /home/cellop/w"'
status=$?
set -e
echo "exit status $status (124: ran until stopped)"
[ "$status" -eq 124 ]
in_root sh -c 'ls /home/cellop/w'

step "remove"
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q --purge voltaryx
in_root sh -c '! command -v voltaryx && ! ls /usr/libexec/voltaryx /usr/lib/voltaryx 2>/dev/null' && echo "removed"

step "all steps passed"
