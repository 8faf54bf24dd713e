// Writing a file so that it is either replaced whole or left as it was: the text goes to a
// temporary file beside the target, which is flushed to the disk and renamed over the target
// only when every write has succeeded. A full disk, a failing device or a process killed
// half-way therefore never leaves a half-written book, saved game or export behind.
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

    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // abandons a file that was not committed, so an exception keeps the old file
};

// Creates the temporary file for `path` in the same folder and opens it for writing. False
// when the folder is missing or takes no new file; the target is untouched then.
bool atomic_open(AtomicFile& af, const std::string& path);

// The stream to write through (null when not open).
std::FILE* atomic_stream(const AtomicFile& af);

// Flushes, syncs and closes the temporary file and renames it over the target. False when any
// write, the flush, the close or the rename failed: the temporary file is removed and the
// target keeps its previous contents (or stays absent).
bool atomic_commit(AtomicFile& af);

// Closes and removes the temporary file; the target is untouched.
void atomic_abandon(AtomicFile& af);
