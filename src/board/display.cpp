/*
 * Turns boards, moves, times and search progress into console text. Moves have two forms: a
 * compact lower-case one, built as a string that print_move_coord also uses, and an upper-case one
 * of fixed width from printmove. The printing functions for moves accept null and write nothing,
 * while a move with fx = -1 gets a row of dots.
 */
#include "board/display.h"

#include <cstdint>

#include "board/rules.h"
#include "io/console.h"

namespace {

// A black king, -6, gives index 0, an empty square index 6 and a white king index 12.
constexpr char piece_letters[] = "kqbnrp.PRNBQK";  // index code + 6

const char* const legend[8] = {nullptr,
                               "     pP=Pawn",
                               "     rR=Rook",
                               "     nN=Knight     lower=Black",
                               "     bB=Bishop      CAPS=White",
                               "     qQ=Queen",
                               "     kK=King",
                               nullptr};

// Letter of a promoted piece by its magnitude, in the given case; 0 for none.
char promotion_letter(int32_t promotion, bool upper) {
    // The two leading question marks only pad the string so that the code itself is the index,
    // rook 2 to queen 5; the range test keeps them from being returned.
    const int32_t a = promotion < 0 ? -promotion : promotion;
    const char* letters = upper ? "??RNBQ" : "??rnbq";
    return a >= ROOK && a <= QUEEN ? letters[a] : 0;
}

}  // namespace

void print_board(const Board& bd) {
    con_printf("\nCurrent Position\n----------------\n");
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            const int32_t code = bd.squares[y * 8 + x];
            const char c = code >= -KING && code <= KING ? piece_letters[code + 6] : '?';
            con_printf("%c ", c);
        }
        if (legend[y] != nullptr) con_write(legend[y]);
        con_putc('\n');
    }
}

std::string move_coord_text(const Move& mv) {
    if (mv.fx == -1) return "...";
    // Only the king's starting row picks the text here, row 7 being White's; the target fields are
    // not read.
    if (mv.castle == 1) return mv.fy == 7 ? "e1g1" : "e8g8";
    if (mv.castle == 2) return mv.fy == 7 ? "e1c1" : "e8c8";
    // Rows count down from rank 8, so fx 4, fy 6, tx 4, ty 4 becomes e2e4.
    std::string text = static_cast<char>('a' + mv.fx) + std::to_string(8 - mv.fy) +
                       static_cast<char>('a' + mv.tx) + std::to_string(8 - mv.ty);
    const char letter = mv.promotion != 0 ? promotion_letter(mv.promotion, false) : 0;
    if (letter != 0) text += letter;
    return text;
}

void print_move_coord(const Move* mv) {
    if (mv == nullptr) return;
    con_write(move_coord_text(*mv).c_str());
    if (mv->fx == -1) return;
    // Mate is tested first, so a mating move that also has its check field set gets the one mark
    // "#".
    if (mv->score == MATE_IN_ONE)
        con_putc('#');
    else if (mv->check != 0)
        con_putc('+');
}

// Every regular form is seven characters wide, the dots and the padded castling texts included, so
// that moves line up in columns.
void printmove(const Move* mv) {
    if (mv == nullptr) return;
    if (mv->fx == -1) {
        con_write(".......");
        return;
    }
    if (mv->castle == 1) {
        con_write("0-0    ");
        return;
    }
    if (mv->castle == 2) {
        con_write("0-0-0  ");
        return;
    }
    if (mv->castle != 0) {
        con_write("ERROR IN PRINTMOVE!");
        return;
    }
    const char sep = mv->captured != 0 ? 'x' : '-';
    if (mv->promotion == 0) {
        con_printf("%c%d %c %c%d", 'A' + mv->fx, 8 - mv->fy, sep, 'A' + mv->tx, 8 - mv->ty);
        return;
    }
    const char letter = promotion_letter(mv->promotion, true);
    con_printf("P%c%c%d(%c)", sep, 'A' + mv->tx, 8 - mv->ty, letter != 0 ? letter : '?');
}

// Splits a time given in tenths of a second by size: two decimals below 10 seconds, one below 60,
// then minutes, with hours in front from 60 minutes on. An input of 37250 is 3725 seconds: 62
// minutes give 1 hour and 2 minutes, and 5 seconds remain.
void print_time(double tenths) {
    double s = tenths * 0.1;
    // The negated comparisons matter: a NaN fails every "less than", so it enters here and is
    // capped too, before the conversion to an integer.
    if (!(s < 10)) {
        // Beyond any real game; keeps the integer conversions below defined.
        if (!(s < 2e9)) s = 2e9;
    }
    if (s < 10) {
        con_printf("%.2f Second", s);
        if (s != 1) con_putc('s');
        return;
    }
    if (s < 60) {
        con_printf("%.1f Seconds", s);
        return;
    }
    const int64_t n = static_cast<int64_t>(s);
    int64_t m = n / 60;
    int64_t h = 0;
    if (m >= 60) {
        h = m / 60;
        con_printf("%lld Hour", static_cast<long long>(h));
        if (h != 1) con_putc('s');
        con_write(", ");
        m -= 60 * h;
    }
    con_printf("%lld Minute", static_cast<long long>(m));
    con_write(m > 1 ? "s, " : ", ");
    const double r = s - 3600.0 * static_cast<double>(h) - 60.0 * static_cast<double>(m);
    con_printf("%.0f Second", r);
    if (static_cast<int64_t>(r) != 1) con_putc('s');
}

// Redraws a progress sign in place by means of backspaces. Kind 1 shows how many tenths of b are
// done, so a = 7 of b = 20 gives 70 / 20 = 3; kind 2 alternates between two signs on the parity of
// a. Other kinds print nothing.
void print_progress(int kind, int a, int b) {
    if (kind == 1) {
        if (a > 0) con_putc(8);
        // No root moves to count would divide by zero: show the first digit.
        int64_t digit = b > 0 ? 10 * static_cast<int64_t>(a) / b : 0;
        // With a equal to b the quotient is 10, two characters, and the single backspace of the
        // next call would leave one of them standing.
        if (digit > 9) digit = 9;
        con_printf("%d", static_cast<int>(digit));
    } else if (kind == 2) {
        if (a % 2 != 0)
            con_write("\b\b:");
        else
            con_write("\b.");
    }
}

void print_error(int code) {
    switch (code) {
        case 1:
            con_write("    Illegal Move!\n");
            break;
        case 2:
            con_write("    Unknown Command!\n");
            break;
        case 3:
            con_write("    That Would Leave You In Check!\n");
            break;
        case 4:
            con_write("    No En-Passant Capture Possible!\n");
            break;
        default:
            break;
    }
}
