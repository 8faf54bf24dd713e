#include "io/atomic_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "file_size_limit.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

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
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new\n");
    EXPECT_EQ(entries(f.dir + "real"), 1u);
}

}  // namespace
