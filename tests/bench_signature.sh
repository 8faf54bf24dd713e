#!/bin/sh
# The search's signature: the node total of varnokin-bench must equal the last "Bench: N" line
# of the commit log, so that a change of search or evaluation behaviour is always declared in
# its commit message. Without git or without such a line the check is skipped, saying why.
#
#   bench_signature.sh BENCH-PROGRAM SOURCE-FOLDER    (a step of make test)
set -u
bench=$1
source_dir=$2
skip=0  # a skipped check does not fail make test

if ! command -v git >/dev/null 2>&1; then
    echo "bench signature not checked: git is not installed"
    exit $skip
fi
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)
if [ -z "$top" ] || [ "$(cd "$top" && pwd -P)" != "$(cd "$source_dir" && pwd -P)" ]; then
    echo "bench signature not checked: $source_dir is not a git checkout of its own"
    exit $skip
fi
expected=$(git -C "$source_dir" log -1 -E --grep='^Bench: [0-9]+[[:space:]]*$' --format=%B |
    sed -n 's/^Bench: \([0-9][0-9]*\)[[:space:]]*$/\1/p' | tail -n 1)
if [ -z "$expected" ]; then
    echo "bench signature not checked: no commit in the history (shallow clone?) ends with 'Bench: N'"
    exit $skip
fi

output=$(VARNOKIN_PATH="$source_dir/data/" "$bench") || {
    echo "$output"
    echo "bench signature: $bench failed"
    exit 1
}
nodes=$(echo "$output" | sed -n 's/^Nodes: \([0-9][0-9]*\)$/\1/p')
if [ "$nodes" = "$expected" ]; then
    echo "bench signature: $nodes nodes, as the last 'Bench:' line of the commit log says"
    exit 0
fi
echo "bench signature: varnokin-bench searched ${nodes:-no} nodes, but the last 'Bench:' line of"
echo "the commit log says $expected."
echo "If the change is meant to change the search or the evaluation, end its commit message"
echo "with the line 'Bench: $nodes'. If it is not, it changed the search's behaviour by mistake:"
echo "find what differs (varnokin-bench on the last commit that had 'Bench: $expected')."
exit 1
