#include "io/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

// The file a path names: a symbolic link is followed so that renaming replaces the file it
// points at and the link stays.
std::string resolved_target(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buffer(PATH_MAX + 1);
    if (realpath(path.c_str(), buffer.data()) == nullptr) return path;
    return std::string(buffer.data());
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The permissions the new file gets: those of the file it replaces, or the ones a plainly
// created file would have.
mode_t new_file_mode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself last across a crash; a folder that cannot be synced is no error.
void sync_folder(const std::string& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

AtomicFile::~AtomicFile() {
    atomic_abandon(*this);
}

bool atomic_open(AtomicFile& af, const std::string& path) {
    atomic_abandon(af);
    af.target = resolved_target(path);
    // A file the user may not write stays protected, as when it was opened for writing.
    if (access(af.target.c_str(), F_OK) == 0 && access(af.target.c_str(), W_OK) != 0) return false;
    const std::string folder = folder_of(af.target);
    // A hidden name the file dialogs do not list; kept short enough for any file system.
    std::string base = af.target.substr(folder.size()).substr(0, 200);
    std::string pattern = folder + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    af.temp = name.data();
    if (fchmod(fd, new_file_mode(af.target)) != 0) {
        // Not fatal: the file is then only readable by its owner.
    }
    af.file.reset(fdopen(fd, "w"));
    if (!af.file) {
        close(fd);
        unlink(af.temp.c_str());
        af.temp.clear();
        return false;
    }
    return true;
}

std::FILE* atomic_stream(const AtomicFile& af) {
    return af.file.get();
}

bool atomic_commit(AtomicFile& af) {
    if (!af.file) return false;
    std::FILE* f = af.file.get();
    bool ok = std::ferror(f) == 0;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(af.file.release()) == 0 && ok;
    if (ok) ok = std::rename(af.temp.c_str(), af.target.c_str()) == 0;
    if (!ok) {
        unlink(af.temp.c_str());
        af.temp.clear();
        return false;
    }
    af.temp.clear();
    sync_folder(folder_of(af.target));
    return true;
}

void atomic_abandon(AtomicFile& af) {
    af.file.reset();
    if (!af.temp.empty()) unlink(af.temp.c_str());
    af.temp.clear();
}
