/*
 * Adds the missing final slash, so "data" puts games in "data/games/".
 */
#include "io/paths.h"

Paths paths;

void set_work_path(const std::string& path) {
    paths.work_path = path.empty() || path.back() == '/' ? path : path + "/";
    paths.game_dir = paths.work_path + "games/";
}
