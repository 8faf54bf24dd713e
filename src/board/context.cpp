/*
 * Fills the ply-0 context from a position and the caller's settings, computing check and material
 * afresh from the board.
 */
#include "board/context.h"

#include "board/rules.h"

SearchContext root_context(const Position& pos, const RootSettings& settings) {
    // Zeroing leaves the window, the spare fields and the path bonuses at 0 and the list pointer
    // null; the table suggestion needs -1 set explicitly.
    SearchContext ctx = {};
    ctx.side = pos.side;
    ctx.under_check = in_check(pos.bd, pos.side) != 0;
    ctx.skill = settings.skill;
    ctx.quiesce_base = settings.quiesce_base;
    ctx.castle_wk = pos.castle[0];
    ctx.castle_wq = pos.castle[1];
    ctx.castle_bk = pos.castle[2];
    ctx.castle_bq = pos.castle[3];
    ctx.last_move = last_move_of(pos);
    ctx.white_points = side_points(pos.bd, WHITE);
    ctx.black_points = side_points(pos.bd, BLACK);
    ctx.total_points = ctx.white_points + ctx.black_points;
    ctx.hash_move_code = -1;
    ctx.hash_move_extra = -1;
    ctx.time_allowance = settings.time_allowance;
    return ctx;
}
