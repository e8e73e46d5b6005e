#!/usr/bin/env bash
# Proves that ./dev installs everything it needs: makes a clean Debian 12 root with Debian's own
# tools, clones this checkout into it and runs the README's commands there as a new user would.
#   tools/fresh-machine.sh [DIR] [COMMAND...]
# DIR defaults to /tmp/valdrex-fresh (made anew); COMMAND defaults to "./dev test" then "./dev run".
# Needs root (mmdebstrap, chroot and bind mounts). Extra variables: JOBS (passed to ./dev), KEEP=1
# keeps the root afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
ROOTDIR=${1:-/tmp/valdrex-fresh}
shift || true
[ "$(id -u)" = 0 ] || { echo "fresh-machine: run as root" >&2; exit 2; }

say() { printf '[fresh] %s\n' "$*" >&2; }

if ! command -v mmdebstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

mounted=()
cleanup() {
  local i
  for ((i=${#mounted[@]}-1; i>=0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  if [ -z "${KEEP:-}" ]; then rm -rf --one-file-system "$ROOTDIR"; fi
}
trap cleanup EXIT

rm -rf --one-file-system "$ROOTDIR"
say "making a clean bookworm root in $ROOTDIR"
# git and ca-certificates only: the clone below needs git; everything else is ./dev's to install.
mmdebstrap --variant=apt --include=git,ca-certificates,sudo bookworm "$ROOTDIR" >/dev/null

for m in proc sys dev dev/pts; do
  mkdir -p "$ROOTDIR/$m"
  case $m in
    proc) mount -t proc proc "$ROOTDIR/proc" ;;
    dev/pts) mount --bind /dev/pts "$ROOTDIR/dev/pts" ;;
    *) mount --rbind "/$m" "$ROOTDIR/$m"; mount --make-rslave "$ROOTDIR/$m" ;;
  esac
  mounted+=("$ROOTDIR/$m")
done
cp /etc/resolv.conf "$ROOTDIR/etc/resolv.conf" 2>/dev/null || true
# Debian's package lists as this machine reaches them.
if [ -f /etc/apt/sources.list.d/debian.sources ] || [ -f /etc/apt/sources.list ]; then
  cp -a /etc/apt/sources.list* "$ROOTDIR/etc/apt/" 2>/dev/null || true
fi

say "cloning the checkout"
git clone -q "$SRC" "$ROOTDIR/src/valdrex"
# Work in progress that is not committed yet is tested too.
(cd "$SRC" && git diff HEAD --binary) | (cd "$ROOTDIR/src/valdrex" && git apply --allow-empty 2>/dev/null || true)

in_root() {
  chroot "$ROOTDIR" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    ${JOBS:+JOBS=$JOBS} CI=true bash -c "cd /src/valdrex && $1" </dev/null
}

# The set-up (packages from Debian's registry) and the build reach the network; every command
# after them runs in a network namespace of its own (tools/own-network.sh).
say "running: ./dev build"
in_root "./dev build" || { say "failed: ./dev build"; exit 1; }
cmds=("$@")
[ ${#cmds[@]} -gt 0 ] || cmds=("./dev test" "./dev run")
status=0
for c in "${cmds[@]}"; do
  say "running: $c"
  export -f in_root
  export ROOTDIR JOBS
  if ! "$SRC/tools/own-network.sh" bash -c 'in_root "$1"' _ "$c"; then
    say "failed: $c"
    status=1
  fi
done
exit $status
