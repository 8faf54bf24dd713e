/*
 * Converts between boards and FEN text in both directions. The writer gives one fixed spelling for
 * a position, which matters because the text serves as a lookup key. The board reader is lenient:
 * it reports or skips what it cannot place and carries on, so a caller that wants bad text refused
 * must ask placement_well_formed first. En-passant fields are read into a double-step move of the
 * very shape the writer expects as its last move, so a field survives the round trip.
 */
#include "board/fen.h"

#include <cstring>

#include "io/console.h"

namespace {

constexpr char piece_letters[] = "kqbnrp.PRNBQK";  // index code + 6

inline bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

int32_t piece_of_letter(char c) {
    switch (c) {
        case 'P':
            return PAWN;
        case 'R':
            return ROOK;
        case 'N':
            return KNIGHT;
        case 'B':
            return BISHOP;
        case 'Q':
            return QUEEN;
        case 'K':
            return KING;
        case 'p':
            return -PAWN;
        case 'r':
            return -ROOK;
        case 'n':
            return -KNIGHT;
        case 'b':
            return -BISHOP;
        case 'q':
            return -QUEEN;
        case 'k':
            return -KING;
        default:
            return 0;
    }
}

std::string board_to_fen(const Board& bd, int side, int castle_wk, int castle_wq, int castle_bk,
                         int castle_bq, const Move* last) {
    std::string fen;
    fen.reserve(96);
    for (int y = 0; y < 8; y++) {
        if (y > 0) fen += '/';
        // Counts the run of empty squares not yet written. It is flushed before a piece and again
        // at the end of the row, so a lone white pawn on file 4 gives 4P3.
        int empty = 0;
        for (int x = 0; x < 8; x++) {
            const int32_t code = bd.squares[y * 8 + x];
            if (code == 0 || code < -KING || code > KING) {
                // Codes no piece letter stands for read as empty squares.
                empty++;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += piece_letters[code + 6];
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
    }
    fen += side == WHITE ? " w " : " b ";
    // The letters are added in this order whatever the caller's source had, so equal rights give
    // equal text.
    if (castle_wk) fen += 'K';
    if (castle_wq) fen += 'Q';
    if (castle_bk) fen += 'k';
    if (castle_bq) fen += 'q';
    if (!castle_wk && !castle_wq && !castle_bk && !castle_bq) fen += '-';

    bool double_step = false;
    // The range tests must precede the board read below. They also turn away NO_MOVE, whose fx and
    // tx are equal at -1.
    if (last != nullptr && last->fx == last->tx && last->fx >= 0 && last->fx < 8 && last->ty >= 0 &&
        last->ty < 8 && last->fy >= 0 && last->fy < 8) {
        // The board is the one after the last move, so the pawn is looked for on the square it
        // reached.
        const int32_t code = bd.squares[last->ty * 8 + last->tx];
        const int rows = last->fy - last->ty;
        double_step = (code == PAWN || code == -PAWN) && (rows == 2 || rows == -2);
    }
    if (double_step) {
        fen += ' ';
        fen += static_cast<char>('a' + last->fx);
        // The square passed over lies midway: for e2e4 the rows 6 and 4 average 5, and '8' - 5 is
        // '3', giving e3.
        fen += static_cast<char>('8' - (last->fy + last->ty) / 2);
    } else {
        fen += " -";
    }
    return fen;
}

// Walks the text with a row and column cursor over a board that starts empty. Null or empty text
// therefore yields a board with no pieces and no kings. If a side has several kings, its king
// field holds the last one read.
Board get_board_fen(const char* text) {
    Board bd = {};
    bd.king[0] = {-1, -1};
    bd.king[1] = {-1, -1};
    if (text != nullptr) {
        int row = 0, column = 0;
        for (const char* p = text; *p != '\0' && *p != ' '; p++) {
            const char c = *p;
            if (c == '/') {
                // Held at 8, so that any number of slashes leaves the cursor past the board
                // instead of growing without limit.
                row = row < 8 ? row + 1 : 8;
                column = 0;
                continue;
            }
            const bool digit = c >= '0' && c <= '9';
            if (!digit && !is_letter(c)) continue;  // other punctuation is ignored
            // A digit may carry the column beyond 7, at most to 7 + 9 = 16. This test stops the
            // next letter or digit before the column is used as an index.
            if (column > 7) {
                con_printf("BAD FEN!\n");
                continue;
            }
            if (digit) {
                column += c - '0';
                continue;
            }
            const int32_t code = piece_of_letter(c);
            // Ranks past the eighth have no squares: their pieces are dropped as well.
            if (code != 0 && row < 8) {
                bd.squares[row * 8 + column] = code;
                if (code == KING) bd.king[0] = {column, row};
                if (code == -KING) bd.king[1] = {column, row};
            } else if (code != 0) {
                con_printf("BAD FEN!\n");
            }
            column++;
        }
    }
    recount_pieces(bd);
    recount_pawns(bd);
    return bd;
}

Move en_passant_step(const int32_t squares[64], int side, const std::string& field) {
    const char rank = side == WHITE ? '6' : '3';
    // The length is tested first, so both characters exist when they are read; "-" fails here.
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || field[1] != rank) return NO_MOVE;
    const int x = field[0] - 'a';
    // The other side's pawn went from `from` over `over` to `to`.
    const int from = side == WHITE ? 1 : 6, over = side == WHITE ? 2 : 5,
              to = side == WHITE ? 3 : 4;
    const int32_t pawn = side == WHITE ? -PAWN : PAWN;
    if (squares[to * 8 + x] != pawn || squares[over * 8 + x] != 0 || squares[from * 8 + x] != 0)
        return NO_MOVE;
    Move step = NO_MOVE;
    step.fx = step.tx = x;
    step.fy = from;
    step.ty = to;
    step.score = 0;
    return step;
}

// Tracks the squares filled in the current rank and fails at the first fault. Unlike the board
// reader, it takes no digits 0 or 9 and no letters that name no piece.
bool placement_well_formed(const std::string& placement) {
    int row = 0;
    int column = 0;
    for (char c : placement) {
        if (c == '/') {
            // A slash is accepted only after a full rank, and not after the eighth, which is row
            // 7.
            if (column != 8 || row == 7) return false;
            row++;
            column = 0;
        } else if (c >= '1' && c <= '8') {
            column += c - '0';
            if (column > 8) return false;
        } else if (c != '\0' && std::strchr("PRNBQKprnbqk", c) != nullptr) {
            if (++column > 8) return false;
        } else {
            return false;
        }
    }
    // Catches text that stops early: seven slashes must have passed and the last rank must be
    // full, so empty text fails.
    return row == 7 && column == 8;
}
