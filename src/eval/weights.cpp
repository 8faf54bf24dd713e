#include "eval/weights.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/keys.h"
#include "eval/eval.h"
#include "eval/pawn.h"
#include "io/console.h"
#include "io/paths.h"

EvalTables eval_tables;

namespace {

constexpr int32_t PASSED_RANK_BONUS[8] = {100, 48, 24, 8, 4, 0, 0, 0};
constexpr int32_t QUEEN_ROW_PENALTY[8] = {0, 12, 20, 24, 24, 20, 12, 0};
constexpr int32_t WING_FILE_BONUS[8] = {6, 3, 0, -2, -2, 0, 3, 6};
constexpr int32_t WING_FILE_BONUS_KP[8] = {12, 6, 0, -4, -4, 0, 6, 12};
constexpr int32_t MATERIAL_POINTS[7] = {0, 1, 5, 3, 3, 9, 1000};
constexpr int32_t CAPTURE_VALUE[7] = {0, 100, 500, 300, 300, 900, 0};
constexpr int32_t ATTACKER_VALUE[7] = {0, 10, 50, 30, 30, 90, 0};

// A cursor over the file's text that matches patterns the way the C library's formatted input
// does: a blank or newline in the pattern matches any run of white space (also none), other
// characters must match exactly, %d reads an optional sign and decimal digits after skipping
// white space. The loader never checks what matched, so the first pattern that fails ends the
// reading: later numbers are left as they were.
struct Reader {
    const std::string& text;
    size_t pos;
    bool failed;
};

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void skip_blanks(Reader& rd) {
    while (rd.pos < rd.text.size() && is_blank(rd.text[rd.pos])) rd.pos++;
}

void match_literal(Reader& rd, const char* pattern) {
    for (const char* p = pattern; *p && !rd.failed; p++) {
        if (is_blank(*p)) {
            skip_blanks(rd);
        } else if (rd.pos < rd.text.size() && rd.text[rd.pos] == *p) {
            rd.pos++;
        } else {
            rd.failed = true;
        }
    }
}

// Reads one decimal integer into *out; a number beyond 32 bits is held at the nearest limit.
void read_number(Reader& rd, int32_t* out) {
    if (rd.failed) return;
    skip_blanks(rd);
    size_t p = rd.pos;
    bool negative = false;
    if (p < rd.text.size() && (rd.text[p] == '-' || rd.text[p] == '+')) {
        negative = rd.text[p] == '-';
        p++;
    }
    if (p >= rd.text.size() || !std::isdigit(static_cast<unsigned char>(rd.text[p]))) {
        rd.failed = true;
        return;
    }
    int64_t value = 0;
    while (p < rd.text.size() && std::isdigit(static_cast<unsigned char>(rd.text[p]))) {
        if (value <= INT64_C(1) << 32) value = value * 10 + (rd.text[p] - '0');
        p++;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *out = static_cast<int32_t>(value);
    rd.pos = p;
}

// (entry + shift) * scale, held within WEIGHT_LIMIT.
int32_t scale_entry(int32_t entry, int32_t shift, int32_t scale) {
    int64_t sum = static_cast<int64_t>(entry) + shift;
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    int64_t v = sum * scale;
    if (v > WEIGHT_LIMIT) v = WEIGHT_LIMIT;
    if (v < -WEIGHT_LIMIT) v = -WEIGHT_LIMIT;
    return static_cast<int32_t>(v);
}

}  // namespace

bool load_weights_text(const std::string& text) {
    Reader rd{text, 0, false};
    bool any_number = false;
    int32_t shift = 0;
    int32_t scale = 0;
    match_literal(rd, "CHESS DATA FILE\n\n");
    for (int block = 0; block < 6; block++) {
        int32_t* table = eval_tables.piece_square[block];
        match_literal(rd, "-----\n");
        for (int i = 0; i < 64; i++) {
            read_number(rd, &table[i]);
            if (!rd.failed) any_number = true;
            match_literal(rd, i % 8 == 7 ? "\n" : ",");
        }
        match_literal(rd, "SHIFT=");
        read_number(rd, &shift);
        match_literal(rd, "\nSCALE=");
        read_number(rd, &scale);
        match_literal(rd, "\n");
        for (int i = 0; i < 64; i++) table[i] = scale_entry(table[i], shift, scale);
    }
    for (int i = 0; i < 64; i++) eval_tables.pawn_square_copy[i] = eval_tables.piece_square[0][i];
    return any_number;
}

void load_weights() {
    std::string name = paths.work_path + "chessdat.dat";
    std::FILE* fp = std::fopen(name.c_str(), "r");
    std::string text;
    bool readable = fp != nullptr;
    if (fp) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) text.append(chunk, n);
        if (std::ferror(fp)) readable = false;
        std::fclose(fp);
    }
    // A script or GUI must see the failure: status 1 is the normal end after QUIT.
    if (!readable) {
        con_printf("ERROR LOADING DATA FILE! (%s)\n", name.c_str());
        con_flush();
        std::exit(2);
    }
    load_weights_text(text);
}

void init_eval() {
    EvalTables& t = eval_tables;
    load_weights();

    for (int i = 0; i < 8; i++) t.passed_rank_bonus[i] = PASSED_RANK_BONUS[i];
    for (int i = 0; i < 64; i++) t.centre_table[i] = t.edge_table[i] = 0;

    for (int i = 0; i < 8; i++) {
        t.passed_rank_half[i] = t.passed_rank_bonus[i] / 2;
        for (int x = 0; x < 8; x++) {
            int c = (i == 3 || i == 4) + (x == 3 || x == 4) + (i >= 2 && i <= 5) +
                    (x >= 2 && x <= 5) - (i == 0 || i == 7) - (x == 0 || x == 7);
            t.centre_table[i * 8 + x] = c;
            t.edge_table[i * 8 + x] = 2 * (2 * (i == 0 || i == 7) + (x == 0 || x == 7) - c);
            // The keys are drawn here so that the order of the random draws is fixed.
            draw_square_keys(i * 8 + x);
        }
    }

    init_centre_sums();
    clear_pawn_cache();

    for (int i = 0; i < 8; i++) {
        t.queen_row_penalty[i] = QUEEN_ROW_PENALTY[i];
        t.wing_file_bonus[i] = WING_FILE_BONUS[i];
        t.wing_file_bonus_kp[i] = WING_FILE_BONUS_KP[i];
    }
    for (int i = 0; i < 7; i++) {
        t.material_points[i] = MATERIAL_POINTS[i];
        t.capture_value[i] = CAPTURE_VALUE[i];
        t.attacker_value[i] = ATTACKER_VALUE[i];
    }
    for (int i = 0; i < 1000; i++) t.half_table[i] = i / 2;
    for (int i = 0; i < 20; i++) t.square_table[i] = i * i;
}
