# Sourced by the peer scripts with their arguments: the command comes first, `--dir DIR` may stand
# anywhere; sets `command` and `DIR`, leaves the rest in `args`, and insists on a directory.
command=${1:-}
(($#)) && shift
DIR=""
args=()
while (($#)); do
    if [[ "$1" == --dir ]]; then
        DIR=$2
        shift 2
    else
        args+=("$1")
        shift
    fi
done
[[ -n "$DIR" ]] || die "--dir DIR is required"
