#!/usr/bin/env bash
# Runs Dire Wolf (Debian package direwolf) as a packet engine for the link tests, headless: its
# receive audio is a FIFO on its standard input, and `send` writes radio audio for monitor lines
# into it, made by the package's gen_packets. Dire Wolf decodes that as if heard on the air and
# hands the frames to its AGWPE port, its KISS TCP port, its KISS pseudo-terminal and its IGate
# server. It transmits to ALSA's null device.
#
#   direwolf-peer.sh start --dir DIR [--agw PORT] [--kiss PORT] [--agw-debug] [--pty]
#                          [--mycall CALL] [--igserver HOST:PORT --iglogin "CALL PASSCODE"]
#       (Re)starts the engine of DIR and returns once every port listens. A port of 0 (the
#       default) is not opened. --agw-debug logs every AGWPE frame a client sends, so a test can
#       wait until its monitoring is on. --pty writes the pseudo-terminal's name to DIR/pty. With
#       an IGate server it returns once the engine forwards what it hears (about 16 s).
#   direwolf-peer.sh send --dir DIR "SRC>DST,PATH:payload"...
#       Sends each line as one packet and returns once the engine has decoded them all. <0x0d>
#       in a payload is the byte 0x0d.
#   direwolf-peer.sh wait-log --dir DIR TEXT
#       Returns once the engine's log holds TEXT.
#   direwolf-peer.sh stop --dir DIR
#
# Everything is kept in DIR (configuration, log, FIFO, process id), except the link to its
# pseudo-terminal that Dire Wolf itself makes in the temporary folder; `stop` removes it while it
# is ours. The listeners bind every address (Dire Wolf has no choice); the tests connect on
# loopback only.
# Exit status 0 on success; otherwise the reason, with the engine's log, goes to standard error.
set -uo pipefail

RATE=44100
# A quarter of a second of silence, in bytes of 16-bit mono, flushes the demodulator.
SILENCE=$((2 * (RATE / 4)))
TIMEOUT=20

die() {
    echo "direwolf-peer: $*" >&2
    exit 1
}

# Dies with the engine's log attached.
die_log() {
    echo "direwolf-peer: $*; its log:" >&2
    sed 's/^/    /' "$DIR/direwolf.log" >&2 2>/dev/null
    stop_engine
    exit 1
}

# True while the process lives; one that died but was not reaped yet counts as gone.
alive() { [[ -r /proc/$1/status ]] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
gone() { ! alive "$1"; }

engine_pid() {
    local pid
    pid=$(cat "$DIR/direwolf.pid" 2>/dev/null) || return 1
    [[ -n "$pid" ]] && alive "$pid" && grep -qx direwolf "/proc/$pid/comm" 2>/dev/null && echo "$pid"
}

# Polls until the command succeeds; fails after TIMEOUT seconds.
wait_until() {
    local deadline=$((SECONDS + TIMEOUT))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

stop_engine() {
    local pid
    if pid=$(engine_pid); then
        # Nothing of the engine's needs an orderly end, and SIGTERM would cost a second.
        kill -KILL "$pid" 2>/dev/null
        wait_until gone "$pid"
    fi
    rm -f "$DIR/direwolf.pid"
    # The link to the pseudo-terminal has one name for every engine; the last one started owns it.
    local link
    link=$(sed -n 's/^Created symlink \(.*\) -> .*$/\1/p' "$DIR/direwolf.log" 2>/dev/null | head -n 1)
    if [[ -n "$link" && -s "$DIR/pty" && "$(readlink "$link")" == "$(cat "$DIR/pty")" ]]; then
        rm -f "$link"
    fi
}

# Everything the engine must have said before it serves: each port listening, the
# pseudo-terminal made, and the IGate's login sent.
engine_ready() {
    alive "$pid" || die_log "the engine ended"
    ! grep -q '^Bind failed' "$DIR/direwolf.log" || die_log "a port is taken"
    local text
    for text in "${ready[@]}"; do
        grep -qF -- "$text" "$DIR/direwolf.log" || return 1
    done
}

start() {
    local agw=0 kiss=0 pty=false mycall=N0CALL igserver="" iglogin="" debug=""
    while (($#)); do
        case "$1" in
        --agw) agw=$2 && shift ;;
        --kiss) kiss=$2 && shift ;;
        --agw-debug) debug+=a ;;
        --pty) pty=true ;;
        --mycall) mycall=$2 && shift ;;
        --igserver) igserver=$2 && shift ;;
        --iglogin) iglogin=$2 && shift ;;
        *) die "start: unknown option $1" ;;
        esac
        shift
    done
    [[ -z "$igserver" || -n "$iglogin" ]] || die "start: --igserver needs --iglogin"
    mkdir -p "$DIR" || die "cannot create $DIR"
    stop_engine
    rm -f "$DIR/direwolf.log" "$DIR/audio" "$DIR/pty"

    cat >"$DIR/direwolf.conf" <<EOF
ADEVICE stdin null
ACHANNELS 1
CHANNEL 0
MODEM 1200
MYCALL $mycall
AGWPORT $agw
KISSPORT $kiss
EOF
    local -a options=(-t 0 -c "$DIR/direwolf.conf" -r "$RATE" -b 16 -n 1)
    local -a ready=()
    ((agw == 0)) || ready+=("Ready to accept AGW client application 0 on port $agw ")
    ((kiss == 0)) || ready+=("Ready to accept KISS TCP client application 0 on port $kiss ")
    if $pty; then
        options+=(-p)
        ready+=("Virtual KISS TNC is available on ")
    fi
    if [[ -n "$igserver" ]]; then
        printf 'IGSERVER %s\nIGLOGIN %s\n' "$igserver" "$iglogin" >>"$DIR/direwolf.conf"
        # The IGate's debugging logs the login it sends.
        debug+=i
        ready+=("[rx>ig] user ")
    fi
    [[ -z "$debug" ]] || options+=(-d "$debug")

    mkfifo "$DIR/audio" || die "cannot make the FIFO in $DIR"
    # Opened for reading and writing, the FIFO never blocks the engine nor ends.
    (cd "$DIR" && exec direwolf "${options[@]}" - <>"$DIR/audio" >"$DIR/direwolf.log" 2>&1) &
    local pid=$!
    echo "$pid" >"$DIR/direwolf.pid"
    # The IGate connects 5 s after the start and logs in 3 s later.
    [[ -z "$igserver" ]] || TIMEOUT=40
    wait_until engine_ready || die_log "the engine did not come up within $TIMEOUT s"
    if $pty; then
        sed -n 's/^Virtual KISS TNC is available on //p' "$DIR/direwolf.log" | head -n 1 >"$DIR/pty"
    fi
    # The IGate drops what it hears for 7 s after its login; it logs nothing when that ends.
    [[ -z "$igserver" ]] || sleep 7.5
    echo "direwolf-peer: started, process $pid"
}

# Decoded frames are logged as "[0.3] SRC>DST...": the channel, and the quality of the decode.
decoded_since() {
    tail -c +$(($1 + 1)) "$DIR/direwolf.log" | grep -cE '^\[0(\.[0-9]+)?\] '
}
decoded_at_least() { (($(decoded_since "$1") >= $2)); }

send() {
    (($#)) || die "send: no packets"
    engine_pid >/dev/null || die "send: no engine runs in $DIR"
    local audio line
    audio=$(mktemp) || die "send: no temporary file"
    for line in "$@"; do
        # One run per packet: gen_packets keeps a line end in the payload.
        if ! printf '%s' "$line" | gen_packets -r "$RATE" -o "$audio.wav" - >/dev/null 2>&1 || [[ ! -s "$audio.wav" ]]; then
            rm -f "$audio" "$audio.wav"
            die "send: gen_packets made no audio of $line"
        fi
        # The samples without the 44 bytes of the WAV header.
        tail -c +45 "$audio.wav" >>"$audio"
    done
    head -c "$SILENCE" /dev/zero >>"$audio"
    rm -f "$audio.wav"

    local before count=$#
    before=$(stat -c %s "$DIR/direwolf.log")
    timeout "$TIMEOUT" dd if="$audio" of="$DIR/audio" bs=64k status=none
    local written=$?
    rm -f "$audio"
    ((written == 0)) || die "send: the engine did not take the audio"
    wait_until decoded_at_least "$before" "$count" ||
        die "send: the engine decoded $(decoded_since "$before") of $count packets"
    echo "direwolf-peer: sent $#"
}

wait_log() {
    (($# == 1)) || die "wait-log: one text expected"
    wait_until grep -qF -- "$1" "$DIR/direwolf.log" || die "wait-log: no '$1' in the log within $TIMEOUT s"
    echo "direwolf-peer: the log holds '$1'"
}

source "$(dirname "${BASH_SOURCE[0]}")/peerargs.sh" "$@"

case "$command" in
start) start "${args[@]}" ;;
send) send "${args[@]}" ;;
wait-log) wait_log "${args[@]}" ;;
stop) stop_engine && echo "direwolf-peer: stopped" ;;
*) die "usage: direwolf-peer.sh start|send|wait-log|stop --dir DIR ..." ;;
esac
