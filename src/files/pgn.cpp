#include "files/pgn.h"

void export_pgn(int, int) {}

std::optional<GameRecord> import_pgn() {
    return std::nullopt;
}

std::optional<std::vector<Move>> read_pgn_game(std::FILE*) {
    return std::nullopt;
}

int count_pgn_games(std::FILE*) {
    return 0;
}

void skip_pgn_games(std::FILE*, int) {}

int ask_game_number(int games, bool) {
    return games > 0 ? 1 : 0;
}
