#include "io/paths.h"

Paths paths;

void set_work_path(const std::string& path) {
    paths.work_path = path;
    paths.game_dir = path + "games/";
}
