// Writing a file so that it is either replaced whole or left as it was: the text goes to a
// temporary file beside the target, which is flushed to the disk and renamed over the target
// only when every write has succeeded. A full disk, a failing device or a process killed
// half-way therefore never leaves a half-written book, saved game or export behind.
//
// Several programs may share a folder (two consoles, an engine playing itself under a GUI).
// Each temporary file is locked by its writer while it lives, so the temporary files a killed
// writer left are known and removed the next time the same file is written. A writer that
// reads the file, changes it and writes it back holds the folder's lock for the whole of it
// (atomic_lock), so no other program's change falls between its read and its write.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct AtomicFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct AtomicFile {
    std::string target;  // the file to replace (a symbolic link is followed)
    std::string temp;    // the temporary file beside it, empty once committed or abandoned
    std::unique_ptr<std::FILE, AtomicFileCloser> file;  // open on `temp` until commit or abandon
    int folder_lock = -1;  // the target's folder, locked from atomic_lock to commit or abandon

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // abandons a file that was not committed, so an exception keeps the old file
};

// Takes the lock of the folder `path` lies in and holds it until atomic_commit or
// atomic_abandon, for a read-change-write of the file; waits while another program holds it.
// False when the folder cannot be locked (it is then not shared safely, but may be written).
bool atomic_lock(AtomicFile& af, const std::string& path);

// Creates the temporary file for `path` in the same folder and opens it for writing, after
// removing the temporary files of earlier writers of `path` that died. False when the target
// exists and is not a regular file (a device, a FIFO, a folder: it is never replaced), or when
// the folder is missing or takes no new file; the target is untouched then.
bool atomic_open(AtomicFile& af, const std::string& path);

// The stream to write through (null when not open).
std::FILE* atomic_stream(const AtomicFile& af);

// Flushes, syncs and closes the temporary file and renames it over the target. False when any
// write, the flush or the rename failed: the temporary file is removed and the target keeps its
// previous contents (or stays absent). Releases the folder's lock.
bool atomic_commit(AtomicFile& af);

// Closes and removes the temporary file; the target is untouched. Releases the folder's lock.
void atomic_abandon(AtomicFile& af);

// True when `path` names a regular file (a symbolic link is followed).
bool regular_file(const std::string& path);
