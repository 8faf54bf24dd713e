// Where the program's files live: every data file is opened at `work_path` followed directly
// by its name, so the path ends in "/".
#pragma once

#include <string>

struct Paths {
    std::string work_path = "./";
    std::string game_dir = "./games/";
};

extern Paths paths;

// Sets the working path and the games folder under it. A folder named without its final "/"
// is that folder ("" stays the current folder).
void set_work_path(const std::string& path);
