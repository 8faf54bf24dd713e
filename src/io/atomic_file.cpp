#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

// Temporary names are the target's hidden name, a dot and the six characters mkstemp picks.
constexpr size_t TEMP_SUFFIX = 6;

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

std::string folder_name(const std::string& folder) {
    return folder.empty() ? std::string(".") : folder;
}

// The start of every temporary name of `target`: a hidden name the file dialogs do not list,
// kept short enough for any file system.
std::string temp_prefix(const std::string& target) {
    const std::string folder = folder_of(target);
    return "." + target.substr(folder.size()).substr(0, 200) + ".";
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
    int fd = open(folder_name(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int lock_folder(const std::string& folder) {
    int fd = open(folder_name(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void unlock_folder(int& fd) {
    if (fd < 0) return;
    close(fd);  // closing the only descriptor releases the lock
    fd = -1;
}

// Removes the temporary files of `target` whose writer is gone: a live writer holds a lock on
// its file until it is renamed or removed. Called with the folder locked, so no writer is
// between creating its file and locking it.
void remove_stale_temps(const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string prefix = temp_prefix(target);
    DIR* dir = opendir(folder_name(folder).c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + TEMP_SUFFIX || name.compare(0, prefix.size(), prefix))
            continue;
        const std::string path = folder + name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

// The temporary file, created, locked and opened; false when the folder takes no new file.
bool create_temp(AtomicFile& af) {
    remove_stale_temps(af.target);
    std::string pattern = folder_of(af.target) + temp_prefix(af.target) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    af.temp = name.data();
    flock(fd, LOCK_EX | LOCK_NB);  // new and unseen until now: never held by another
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

}  // namespace

AtomicFile::~AtomicFile() {
    atomic_abandon(*this);
}

bool regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool atomic_lock(AtomicFile& af, const std::string& path) {
    atomic_abandon(af);
    af.target = resolved_target(path);
    af.folder_lock = lock_folder(folder_of(af.target));
    return af.folder_lock >= 0;
}

bool atomic_open(AtomicFile& af, const std::string& path) {
    const bool locked = af.folder_lock >= 0;
    if (locked) {
        af.file.reset();
        if (!af.temp.empty()) unlink(af.temp.c_str());
        af.temp.clear();
    } else {
        atomic_abandon(af);
    }
    af.target = resolved_target(path);
    struct stat st;
    if (stat(af.target.c_str(), &st) == 0) {
        // Only a regular file is replaced: renaming over a device or a FIFO would put a file
        // where the user had something else.
        if (!S_ISREG(st.st_mode)) return false;
        // A file the user may not write stays protected, as when it was opened for writing.
        if (access(af.target.c_str(), W_OK) != 0) return false;
    }
    if (locked) return create_temp(af);
    // Held only while the file is made and locked, not while it is written.
    int brief = lock_folder(folder_of(af.target));
    const bool ok = create_temp(af);
    unlock_folder(brief);
    return ok;
}

std::FILE* atomic_stream(const AtomicFile& af) {
    return af.file.get();
}

bool atomic_commit(AtomicFile& af) {
    if (!af.file) {
        unlock_folder(af.folder_lock);
        return false;
    }
    std::FILE* f = af.file.get();
    bool ok = std::ferror(f) == 0;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    // Renamed while still open and locked, so that no other writer takes it for a dead one's.
    if (ok) ok = std::rename(af.temp.c_str(), af.target.c_str()) == 0;
    if (!ok) unlink(af.temp.c_str());
    std::fclose(af.file.release());
    af.temp.clear();
    if (ok) sync_folder(folder_of(af.target));
    unlock_folder(af.folder_lock);
    return ok;
}

void atomic_abandon(AtomicFile& af) {
    af.file.reset();
    if (!af.temp.empty()) unlink(af.temp.c_str());
    af.temp.clear();
    unlock_folder(af.folder_lock);
}
