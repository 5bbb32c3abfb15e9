#!/usr/bin/env bash
# Runs aprx (Debian package aprx), a receive-only IGate, as a client of the hub: it logs in to
# the internet server given by --is as N0TEST-11 with passcode -1, reads monitor lines (TNC2
# text) from the port given by --tnc2-tcp as if heard on the air, and gates each line it reads
# to the server marked "qAR,N0TEST-11". It never writes to the reading connection, drops the
# first line after each connect and retries a lost one only after 30 s.
#
#   aprx-peer.sh start --dir DIR --is HOST:PORT --tnc2-tcp HOST:PORT [--heartbeat-timeout SECONDS]
#       (Re)starts the aprx of DIR and returns once it has sent its login, about 10 s after the
#       start (what it hears before then is dropped). With --heartbeat-timeout it drops and
#       reconnects a server connection that has sent nothing for that long (120 s by default).
#   aprx-peer.sh stop --dir DIR
#
# Everything is kept in DIR (configuration, logs, process id); it connects only where it is
# told. Exit status 0 on success; otherwise the reason, with aprx's output, goes to standard
# error.
set -uo pipefail

# aprx is a daemon: users' paths may leave out where it is.
PATH=$PATH:/usr/sbin:/sbin
CALL=N0TEST-11

die() {
    echo "aprx-peer: $*" >&2
    exit 1
}

alive() { [[ -r /proc/$1/status ]] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

aprx_pid() {
    local pid
    pid=$(cat "$DIR/aprx.pid.own" 2>/dev/null) || return 1
    [[ -n "$pid" ]] && alive "$pid" && grep -qx aprx "/proc/$pid/comm" 2>/dev/null && echo "$pid"
}

stop_aprx() {
    local pid i
    if pid=$(aprx_pid); then
        # aprx takes seconds over SIGTERM and has nothing to save.
        kill -KILL "$pid" 2>/dev/null
        for ((i = 0; i < 100; i++)); do
            alive "$pid" || break
            sleep 0.05
        done
    fi
    rm -f "$DIR/aprx.pid.own"
}

# "host:port" as aprx's configuration takes it.
host_port() {
    [[ "$1" == *:* ]] || die "expected HOST:PORT, not $1"
    echo "${1%:*} ${1##*:}"
}

start() {
    local is="" tnc2="" heartbeat=""
    while (($#)); do
        case "$1" in
        --is) is=$(host_port "$2") || exit 1 ;;
        --tnc2-tcp) tnc2=$(host_port "$2") || exit 1 ;;
        --heartbeat-timeout) heartbeat="    heartbeat-timeout ${2}s" ;;
        *) die "start: unknown option $1" ;;
        esac
        shift 2
    done
    [[ -n "$is" && -n "$tnc2" ]] || die "start: --is and --tnc2-tcp are required"
    mkdir -p "$DIR" || die "cannot create $DIR"
    stop_aprx
    rm -f "$DIR"/aprx.out "$DIR"/aprx.log "$DIR"/rf.log "$DIR"/erlang.dat

    cat >"$DIR/aprx.conf" <<EOF
mycall $CALL
<aprsis>
    passcode -1
    server $is
$heartbeat
</aprsis>
<logging>
    pidfile $DIR/aprx.pid
    rflog $DIR/rf.log
    aprxlog $DIR/aprx.log
    erlangfile $DIR/erlang.dat
</logging>
<interface>
    tcp-device $tnc2 TNC2
    callsign $CALL
    tx-ok false
    telem-to-is false
</interface>
EOF
    # -d keeps it in the foreground, -v logs what it hears, -L logs what it sends the server,
    # the login included.
    (exec aprx -dvL -f "$DIR/aprx.conf" >"$DIR/aprx.out" 2>&1 </dev/null) &
    local pid=$! deadline=$((SECONDS + 30))
    echo "$pid" >"$DIR/aprx.pid.own"
    until grep -qF " user $CALL pass " "$DIR/aprx.out"; do
        if ! alive "$pid" || ((SECONDS >= deadline)); then
            echo "aprx-peer: aprx did not log in to $is; its output:" >&2
            grep -vE '^(telemetry|beacon|erlang|digipeater)_' "$DIR/aprx.out" | sed 's/^/    /' >&2
            stop_aprx
            exit 1
        fi
        sleep 0.05
    done
    echo "aprx-peer: started, process $pid"
}

source "$(dirname "${BASH_SOURCE[0]}")/peerargs.sh" "$@"

case "$command" in
start) start "${args[@]}" ;;
stop) stop_aprx && echo "aprx-peer: stopped" ;;
*) die "usage: aprx-peer.sh start|stop --dir DIR ..." ;;
esac
