#!/bin/sh
# The packaged launcher, installed into a scratch tree: started by a relative
# path, by a full path and with a relative XDG_DATA_HOME.
set -u
in=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/bin" "$root/usr/lib/voltaryx" "$root/home"
printf '#!/bin/sh\npwd\n' >"$root/usr/lib/voltaryx/voltaryx"
chmod +x "$root/usr/lib/voltaryx/voltaryx"
sed 's|@VOLTARYX_PROGRAM_FROM_BIN@|../lib/voltaryx/voltaryx|' "$in" >"$root/usr/bin/voltaryx"
chmod +x "$root/usr/bin/voltaryx"
fail=0
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: got '$2', want '$3'"
        fail=1
    else
        echo "PASS $1"
    fi
}
got=$(cd "$root/usr/bin" && env -u XDG_DATA_HOME HOME="$root/home" ./voltaryx 2>&1)
check "relative path" "$got" "$root/home/.local/share/voltaryx"
got=$(cd / && env HOME="$root/home" XDG_DATA_HOME="$root/xdg" "$root/usr/bin/voltaryx" 2>&1)
check "absolute XDG_DATA_HOME" "$got" "$root/xdg/voltaryx"
got=$(cd "$root" && env HOME="$root/home" XDG_DATA_HOME=rel "$root/usr/bin/voltaryx" 2>&1)
check "relative XDG_DATA_HOME ignored" "$got" "$root/home/.local/share/voltaryx"
[ -e "$root/rel" ] && { echo "FAIL relative folder created"; fail=1; }
rm -rf "$root/home/.local"
got=$(cd / && env -u XDG_DATA_HOME HOME="$root/home" "$root/usr/bin/voltaryx" --help 2>&1)
check "--help runs where it is asked" "$got" "/"
[ -e "$root/home/.local" ] && { echo "FAIL --help created a folder"; fail=1; }
exit $fail
