#include "board/poslist.h"

#include "board/rules.h"

namespace {

// Index of the pair in the list, or -1.
int find_pair(const PosList& list, int32_t key1, int32_t key2) {
    const int n = list.count < POSLIST_CAPACITY ? list.count : POSLIST_CAPACITY;
    for (int i = 0; i < n; i++)
        if (list.keys[i].key1 == key1 && list.keys[i].key2 == key2) return i;
    return -1;
}

void push_pair(PosList& list, int32_t key1, int32_t key2) {
    // A full list ignores a further position rather than overrun.
    if (list.count < 0 || list.count >= POSLIST_CAPACITY) return;
    list.keys[list.count++] = {key1, key2};
}

}  // namespace

void clear_poslists(PosLists& lists) {
    for (int s = 0; s < 2; s++) {
        lists.seen_once[s].count = 0;
        lists.seen_twice[s].count = 0;
    }
}

void update_poslist(SearchContext& ctx, int side, int32_t key1, int32_t key2) {
    if (ctx.lists == nullptr || (side != WHITE && side != BLACK)) return;
    PosList& once = ctx.lists->seen_once[side - 1];
    PosList& twice = ctx.lists->seen_twice[side - 1];
    const int i = find_pair(once, key1, key2);
    if (i < 0) {
        push_pair(once, key1, key2);
        return;
    }
    for (int j = i + 1; j < once.count; j++) once.keys[j - 1] = once.keys[j];
    once.count--;
    push_pair(twice, key1, key2);
}

void get_poslist(SearchContext& ctx, int count, const Board& bd, int first) {
    if (ctx.lists == nullptr) return;
    clear_poslists(*ctx.lists);
    if (count <= 0) return;
    if (count > HISTORY_SIZE) count = HISTORY_SIZE;

    Board scratch = {};
    for (int i = 0; i < 64; i++) scratch.squares[i] = bd.squares[i];

    // The earlier positions, newest first, recorded only once the walk's end is known.
    struct Seen {
        int side;
        PosKey key;
    };
    Seen seen[HISTORY_SIZE];
    int n = 0;
    // Half-move h (the first move of the game is 1) is history[h - 1]; odd ones are White's.
    for (int h = count; h >= 1 && h - 1 >= first; h--) {
        const Move& mv = history[h - 1];
        if (mv.fx == -1) continue;  // no move was made at this half-move
        if (mv.castle != 0 || mv.ep != 0 || mv.captured != 0) break;
        // An entry with squares off the board cannot be taken back: treat it as irreversible.
        if (!move_on_board(mv)) break;
        const int32_t moved = scratch.squares[mv.ty * 8 + mv.tx];
        if (moved == PAWN || moved == -PAWN) {
            // The position the double step left, recorded last, differs from its later
            // returns when it could be taken en passant.
            const bool double_step = mv.fy - mv.ty == 2 || mv.ty - mv.fy == 2;
            if (double_step && n > 0 && h < count) {
                Board after = board_from_squares(scratch.squares);
                if (ep_status(after, &mv, h % 2 == 1 ? BLACK : WHITE) != -1) n--;
            }
            break;
        }
        const int mover = h % 2 == 1 ? WHITE : BLACK;
        unmake_move(scratch, mv, mover);
        seen[n++] = {mover, position_keys(scratch.squares)};
    }
    for (int i = 0; i < n; i++)
        update_poslist(ctx, seen[i].side, seen[i].key.key1, seen[i].key.key2);
}

void copy_poslist(PosList& dst, const PosList& src) {
    int n = src.count;
    if (n < 0) n = 0;
    if (n > POSLIST_CAPACITY) n = POSLIST_CAPACITY;
    dst.count = n;
    for (int i = 0; i < n; i++) dst.keys[i] = src.keys[i];
}

int in_poslist(const PosList& list, int32_t key1, int32_t key2) {
    return find_pair(list, key1, key2) >= 0 ? 1 : 0;
}

void free_poslist(PosList& list) {
    list.count = 0;
}

int repeated_third_time(int side, int move_number, const Board& bd, int first) {
    if (side != WHITE && side != BLACK) return 0;
    const PosKey key = position_keys(bd.squares);
    PosLists lists;
    SearchContext ctx = {};
    ctx.lists = &lists;
    get_poslist(ctx, side + 2 * move_number - 3, bd, first);
    return in_poslist(lists.seen_twice[side - 1], key.key1, key.key2);
}
