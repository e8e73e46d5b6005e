#!/usr/bin/env bash
# Runs a command in a network namespace of its own, as on a machine of its own: no other
# program's loopback ports or X displays (abstract sockets) are in its way. Beside the loopback it
# has a veth pair with an address and a default route, so that the system sees a network (as on
# any machine) although nothing leaves it. Needs root.
#   tools/own-network.sh COMMAND [ARG...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: tools/own-network.sh COMMAND [ARG...]" >&2; exit 2; }
exec unshare -n bash -c '
  set -e
  ip link set lo up
  ip link add valdrex0 type veth peer name valdrex1
  ip addr add 10.254.0.1/24 dev valdrex0
  ip link set valdrex0 up
  ip link set valdrex1 up
  ip route add default via 10.254.0.2 dev valdrex0
  exec "$@"' _ "$@"
