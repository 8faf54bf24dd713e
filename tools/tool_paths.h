// Where a tool finds the shipped data when it is not told: the data folder of the source tree
// for a tool run from a build folder, share/varnokin/ for an installed one.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline std::string shipped_data_folder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path prefix = exe.parent_path().parent_path();
        for (const fs::path& folder : {prefix / "data", prefix / "share" / "varnokin"}) {
            if (fs::exists(folder / "chessdat.dat", ec)) return folder.string() + "/";
        }
    }
    return "data/";
}

// The absolute, normalised form of a path (the path itself when that fails).
inline std::string absolute_path(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The data a program of this project plays with when none is named: the data folder beside
// its build folder, else the shipped data of the tool.
inline std::string data_beside(const std::string& program) {
    const std::string data = std::filesystem::path(program).parent_path().string() + "/../data";
    std::error_code ec;
    if (std::filesystem::exists(data + "/chessdat.dat", ec)) return data;
    return shipped_data_folder();
}
