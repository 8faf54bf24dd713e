#!/bin/sh
# The training of the profile-guided release build (a step of that build, see CMakeLists.txt):
# builds the instrumented copy of the program, the bench and perft in PGO-FOLDER/instrumented,
# runs them on the shipped data in the scratch folder PGO-FOLDER/train, and leaves their counts
# in PGO-FOLDER/profile. Nothing outside PGO-FOLDER is written.
#
#   profile-training.sh SOURCE-FOLDER PGO-FOLDER JOBS CMAKE [CONFIGURE-OPTIONS...]
set -eu
source_dir=$1
pgo=$2
jobs=$3
cmake=$4
shift 4
instrumented=$pgo/instrumented
profile=$pgo/profile
train=$pgo/train

"$cmake" -S "$source_dir" -B "$instrumented" -DCMAKE_BUILD_TYPE=Release -DVARNOKIN_PGO=GENERATE \
    -DVARNOKIN_TESTS=OFF -DVARNOKIN_PROFILE_DIR="$profile" "$@" >/dev/null
# Its own build, not a part of the build that runs this one.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$cmake" --build "$instrumented" -j "$jobs" \
    --target varnokin varnokin-bench varnokin-perft >/dev/null

# Counts add up over runs: each training starts from none, on a fresh copy of the data.
rm -rf "$profile" "$train"
mkdir -p "$train"
cp -R "$source_dir/data/." "$train/"
cd "$train"
VARNOKIN_PATH=$train/
export VARNOKIN_PATH

# The search as the bench drives it; the move generators as perft drives them, with the
# search's and with the full rules.
"$instrumented/varnokin-bench" >/dev/null
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
perft() { "$instrumented/varnokin-perft" "$@" >/dev/null; }
perft "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 5
perft "$kiwipete" 4
perft -f "$kiwipete" 4
perft "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" 6

# Play: two moves and a hint at the console with the clock on (the search polls it), and the
# start of a game in engine mode. Status 1 is the normal end of a session.
session() {
    status=0
    "$instrumented/varnokin" "$@" >/dev/null 2>&1 || status=$?
    if [ "$status" -gt 1 ]; then
        echo "profile training: varnokin $* ended with status $status" >&2
        exit 1
    fi
}
printf 'e2e4\ncomp\nd7d5\ncomp\nhint\nquit\n' | session D5 L1 nobook
printf 'xboard\nprotover 2\nnew\npost\nst 1\nusermove e2e4\nusermove g1f3\nquit\n' |
    session nobook

if [ -z "$(ls "$profile" 2>/dev/null)" ]; then
    echo "profile training: no counts were written to $profile" >&2
    exit 1
fi
