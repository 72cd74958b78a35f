#!/usr/bin/env bash
# Runs a command beside a throwaway PostgreSQL cluster of its own, and stops
# and removes the cluster afterwards, whatever becomes of the command.
#
#   tests/support/with-postgres.sh COMMAND [ARG...]
#
# The cluster listens on a Unix socket in a private temporary folder (no TCP
# port), trusts local connections of the role "pellam" and nothing else, and
# never touches a cluster of the system. The command finds it through:
#   PELLAM_TEST_PG_HOST   the socket folder
#   PELLAM_TEST_PG_PORT   the port the socket is named after
#   PELLAM_TEST_PG_USER   the role (pellam), a superuser of the cluster
#   PELLAM_TEST_PG_CTL    a command that stops and starts the server again
#                         ("$PELLAM_TEST_PG_CTL stop" / "... start"), for tests
#                         of a server that goes away in the middle of a run
# PELLAM_TEST_PG_FSYNC=on makes the server flush its commits to disk as a real
# server does (benchmarks); tests leave it off, which is quicker.
# Run as root, the server runs as "nobody", since PostgreSQL refuses to run
# as root. Clusters left behind by a run that was killed outright are stopped
# and removed by the next run.
set -euo pipefail

bindir=$(pg_config --bindir 2>/dev/null || true)
if [[ -z $bindir || ! -x $bindir/initdb ]]; then
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
if [[ -z $bindir || ! -x $bindir/initdb ]]; then
    echo "with-postgres.sh: the PostgreSQL server is not installed (Debian: postgresql)" >&2
    exit 1
fi

# As root the server runs as nobody; otherwise as the user running the tests.
as_server=()
if [[ $(id -u) -eq 0 ]]; then
    as_server=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

base=${TMPDIR:-/tmp}
prefix=pellam-pg-

# Clusters whose run is gone (its shell's pid no longer lives).
for stale in "$base"/"$prefix"*; do
    [[ -d $stale && -f $stale/owner.pid ]] || continue
    owner=$(cat "$stale/owner.pid")
    if ! kill -0 "$owner" 2>/dev/null; then
        "${as_server[@]}" "$bindir/pg_ctl" -D "$stale/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$stale"
    fi
done

dir=$(mktemp -d "$base/${prefix}XXXXXX")
echo $$ >"$dir/owner.pid"
chmod 755 "$dir"
mkdir "$dir/socket"
if [[ $(id -u) -eq 0 ]]; then
    chown 65534:65534 "$dir" "$dir/socket"
fi

stop_cluster() {
    "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A port no other server on this machine names its socket after; only the
# socket is used, so any free number will do.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

"${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U pellam --auth-local=trust --auth-host=reject \
    --no-sync -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }

fsync=off
[[ ${PELLAM_TEST_PG_FSYNC:-} == on ]] && fsync=on

# The control command the tests use to take the server away and bring it back.
cat >"$dir/ctl" <<CTL
#!/usr/bin/env bash
set -euo pipefail
cd /  # the server's user may not enter the caller's folder
case "\$1" in
    stop) ${as_server[*]} "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null ;;
    start) ${as_server[*]} "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-k $dir/socket -p $port -c listen_addresses= -c fsync=$fsync" start >/dev/null ;;
    *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
CTL
chmod 755 "$dir/ctl"
"$dir/ctl" start || { cat "$dir/server.log" >&2; exit 1; }

export PELLAM_TEST_PG_HOST=$dir/socket
export PELLAM_TEST_PG_PORT=$port
export PELLAM_TEST_PG_USER=pellam
export PELLAM_TEST_PG_CTL=$dir/ctl
# The command runs in the background so that the traps above still run when
# this script is interrupted while it waits.
"$@" &
wait $!
