#include "files/savegame.h"

void savegame(const int32_t[64], const GameRecord*, const int32_t[4]) {}

std::optional<GameRecord> loadgame() {
    return std::nullopt;
}
