#include "files/epd.h"

void run_epd(int, int, int, int, int) {}

int parse_epd(const std::string&, EpdFields&, int) {
    return EPD_MALFORMED;
}

int same_move(const Move&, const char*, const Board&) {
    return 0;
}

std::string san_text(const Move&, int) {
    return std::string();
}

void write_san(std::FILE* file, const Move& mv, int piece_type) {
    std::fputs(san_text(mv, piece_type).c_str(), file);
}
