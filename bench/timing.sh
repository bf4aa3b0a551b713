# Helpers of the whole-process timings, sourced by the scripts beside it.
#   fastest N CMD...  the fastest wall time of N runs of CMD, in seconds (output discarded); the
#                     command in $before, when set, runs untimed ahead of each
#   peak CMD...       the peak resident memory of one run of CMD, in KiB
#   ratio A B         A / B to three decimals
#   verdict R GOAL    "met" when R <= GOAL, else "MISSED"
#   throwaway_ca DIR  a throwaway root (root.pem, root.key) in DIR and the code-signing
#                     certificate of the publisher "tamsolve" it issued (tamsolve.pem, .key)

fastest() {
    local runs=$1 best= start end took
    shift
    for _ in $(seq "$runs"); do
        ${before:-true}
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        end=$(date +%s%N)
        took=$((end - start))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

peak() {
    local out
    out=$(mktemp)
    /usr/bin/time -f %M -o "$out" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; rm -f "$out"; return 1; }
    tail -n1 "$out"
    rm -f "$out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }

verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g) ? "met" : "MISSED" }'; }

throwaway_ca() {
    "$(dirname "${BASH_SOURCE[0]}")/../scripts/throwaway-ca.sh" "$1" "Kolva Bench Root"
}
