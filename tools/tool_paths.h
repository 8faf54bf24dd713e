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
