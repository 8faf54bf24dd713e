/*
 * Checks that a write made through an AtomicFile either replaces its target whole or leaves it as
 * it was. The usual path is atomic_open on the target, text into atomic_stream, then atomic_commit
 * to put it in place. Afterwards the target's text is compared and the folder's entries are
 * counted, which shows whether a temporary file stayed behind. Failed and abandoned writes, links,
 * other file types, dead writers and competing processes are held to the same rule.
 */
#include "io/atomic_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Counts hidden names too, since directory_iterator skips only the dot and dot-dot entries, so a
// leftover such as .book.dat.Ab12Cd raises the count. Subfolders are not entered.
size_t entries(const std::string& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

const std::string long_text(20000, 'x');

TEST(AtomicFile, CommitReplacesTheFileAndLeavesNoTemporaryFile) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "book.dat";
    write_file(path, "old text\n");
    // 0640 differs from the 0644 that the next test expects of a new file, so kept permissions can
    // be told from default ones.
    chmod(path.c_str(), 0640);
    AtomicFile af;
    ASSERT_TRUE(atomic_open(af, path));
    std::fputs("new text\n", atomic_stream(af));
    // Until the commit the old file stands as it was.
    EXPECT_EQ(read_file(path), "old text\n");
    ASSERT_TRUE(atomic_commit(af));
    EXPECT_EQ(read_file(path), "new text\n");
    EXPECT_EQ(entries(f.dir), 1u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions are kept
    EXPECT_FALSE(atomic_commit(af));      // nothing left to commit
}

TEST(AtomicFile, NewFileIsCreatedWithTheUsualPermissions) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "game.chs";
    // The mask belongs to the whole process, so it is fixed for the expected mode and put back
    // after the commit: 0666 without the bits of 022 is 0644.
    mode_t mask = umask(022);
    AtomicFile af;
    ASSERT_TRUE(atomic_open(af, path));
    std::fputs("x", atomic_stream(af));
    ASSERT_TRUE(atomic_commit(af));
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, FailedWritesKeepThePreviousFile) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "book.dat";
    write_file(path, "previous book\n");

    // A folder that does not exist takes no temporary file.
    AtomicFile missing;
    EXPECT_FALSE(atomic_open(missing, f.dir + "no-such-folder/book.dat"));
    EXPECT_EQ(atomic_stream(missing), nullptr);
    EXPECT_FALSE(atomic_commit(missing));

    // The disk fills up half-way through the write.
    {
        AtomicFile af;
        ASSERT_TRUE(atomic_open(af, path));
        FileSizeLimit limit(100);
        // 20000 characters go against a limit of 100 bytes. stdio may hold part of the text in its
        // buffer, so the error may show only at a later flush; either way the commit has to report
        // it.
        std::fputs(long_text.c_str(), atomic_stream(af));
        EXPECT_FALSE(atomic_commit(af));
    }
    EXPECT_EQ(read_file(path), "previous book\n");
    EXPECT_EQ(entries(f.dir), 1u);

    // A folder that takes no new file, and a file we may not write in a folder we may (only
    // meaningful where permissions apply to us).
    if (geteuid() != 0) {
        chmod(f.dir.c_str(), 0555);
        AtomicFile af;
        EXPECT_FALSE(atomic_open(af, path));
        chmod(f.dir.c_str(), 0755);
        EXPECT_EQ(read_file(path), "previous book\n");
        // A rename needs write permission on the folder only and would succeed over this read-only
        // file, so the open has to refuse it by itself.
        chmod(path.c_str(), 0444);
        EXPECT_FALSE(atomic_open(af, path));
        EXPECT_EQ(read_file(path), "previous book\n");
        EXPECT_EQ(entries(f.dir), 1u);
    }
}

TEST(AtomicFile, AbandonedOrUnwoundWritesKeepThePreviousFile) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "out.ann";
    write_file(path, "previous\n");
    {
        AtomicFile af;
        ASSERT_TRUE(atomic_open(af, path));
        std::fputs("half", atomic_stream(af));
        atomic_abandon(af);
        EXPECT_FALSE(atomic_commit(af));
    }
    // The throw leaves the block with neither a commit nor an abandon, so the cleanup rests on
    // af's destructor, which runs before the handler.
    try {
        AtomicFile af;
        ASSERT_TRUE(atomic_open(af, path));
        std::fputs("half", atomic_stream(af));
        throw std::runtime_error("input ended");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(read_file(path), "previous\n");
    EXPECT_EQ(entries(f.dir), 1u);
}

TEST(AtomicFile, SymbolicLinkStaysAndItsFileIsReplaced) {
    ScratchFolder f("varnokin-atomic");
    fs::create_directory(f.dir + "real");
    const std::string real = f.dir + "real/book.dat";
    write_file(real, "old\n");
    const std::string link = f.dir + "book.dat";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    AtomicFile af;
    ASSERT_TRUE(atomic_open(af, link));
    std::fputs("new\n", atomic_stream(af));
    ASSERT_TRUE(atomic_commit(af));
    // A rename onto the link's own path would turn book.dat into a regular file and leave the old
    // text in real/, so both ends are checked.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new\n");
    EXPECT_EQ(entries(f.dir + "real"), 1u);
}

TEST(AtomicFile, OnlyARegularFileIsReplaced) {
    struct Case {
        const char* name;
        void (*make)(const std::string& dir);
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& dir) { mkfifo((dir + "book.dat").c_str(), 0644); }},
        {"a symbolic link to a FIFO",
         [](const std::string& dir) {
             mkfifo((dir + "pipe").c_str(), 0644);
             symlink((dir + "pipe").c_str(), (dir + "book.dat").c_str());
         }},
        {"a folder", [](const std::string& dir) { fs::create_directory(dir + "book.dat"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder f("varnokin-atomic");
        c.make(f.dir);
        // The count depends on the case: 1 for the FIFO or the folder, 2 for the link with its
        // pipe.
        const size_t before = entries(f.dir);
        AtomicFile af;
        EXPECT_FALSE(atomic_open(af, f.dir + "book.dat"));
        EXPECT_FALSE(atomic_commit(af));
        EXPECT_FALSE(regular_file(f.dir + "book.dat"));
        EXPECT_FALSE(fs::is_regular_file(fs::status(f.dir + "book.dat")));
        EXPECT_EQ(entries(f.dir), before);
    }
}

TEST(AtomicFile, TemporaryFilesOfADeadWriterGoAtTheNextWrite) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "book.dat";
    write_file(path, "old\n");
    // Left by a save that was killed, and a look-alike of another file's.
    write_file(f.dir + ".book.dat.Ab12Cd", "half a bo");
    write_file(f.dir + ".games.chs.Ab12Cd", "other");
    // A writer still at work keeps its file.
    AtomicFile live;
    ASSERT_TRUE(atomic_open(live, path));
    const std::string live_temp = live.temp;

    AtomicFile af;
    ASSERT_TRUE(atomic_open(af, path));
    std::fputs("new\n", atomic_stream(af));
    ASSERT_TRUE(atomic_commit(af));
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_FALSE(fs::exists(f.dir + ".book.dat.Ab12Cd"));
    EXPECT_TRUE(fs::exists(f.dir + ".games.chs.Ab12Cd"));
    EXPECT_TRUE(fs::exists(live_temp));
    atomic_abandon(live);
    // Left are book.dat and .games.chs.Ab12Cd; live's temporary file went with the abandon.
    EXPECT_EQ(entries(f.dir), 2u);
}

TEST(AtomicFile, TheLockIsHeldFromLockToCommit) {
    ScratchFolder f("varnokin-atomic");
    const std::string path = f.dir + "book.dat";
    write_file(path, "0\n");
    // Children each add one to the number in the file, reading it and writing it back under
    // the lock: no addition is lost however they interleave.
    const int children = 4, rounds = 25;
    // fork copies unflushed stdio buffers, and a child could print their text a second time.
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int c = 0; c < children; c++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int r = 0; r < rounds; r++) {
                AtomicFile af;
                // The lock comes before the read: if two children both read 7, both would write 8
                // and one addition would be lost.
                atomic_lock(af, path);
                const int n = std::stoi(read_file(path));
                if (!atomic_open(af, path)) _exit(1);
                std::fprintf(atomic_stream(af), "%d\n", n + 1);
                if (!atomic_commit(af)) _exit(1);
            }
            // _exit ends the child without running f's destructor or returning into the test
            // runner, both of which belong to the parent.
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(read_file(path), std::to_string(children * rounds) + "\n");
    EXPECT_EQ(entries(f.dir), 1u);
}

}  // namespace
