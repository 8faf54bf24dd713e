// SAVE, EXPORT and ANNOTATE replace their file whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../io/file_size_limit.h"
#include "book/book.h"
#include "files/annotate.h"
#include "files/pgn.h"
#include "files/savegame.h"
#include "game_files_support.h"

namespace {

namespace fs = std::filesystem;
using files_test::Workspace;

// Fills just enough of a record for savegame to write. The squares stay at the starting position
// although history holds two moves; that does no harm because the tests look at whether the file
// is replaced, not at the game inside it.
void save_game() {
    Board bd = reset_board();
    GameRecord g{};
    g.learnable = 1;
    g.move_number = 2;
    g.side_to_move = WHITE;
    g.white_skill = g.black_skill = 12;
    g.search_depth = 5;
    g.quiescence_depth = 1;
    for (int i = 0; i < 64; ++i) g.squares[i] = bd.squares[i];
    for (int32_t& c : g.castle) c = 1;
    history[0] = files_test::coord("e2e4");
    history[1] = files_test::coord("e7e5");
    savegame(g.squares, &g, g.castle);
}

// Uses the global history like save_game. Move 2 with White to move means one full move has been
// played, which matches the two entries set here.
void export_game() {
    history[0] = files_test::coord("e2e4");
    history[1] = files_test::coord("e7e5");
    export_pgn(2, WHITE);
}

// Annotation from the book alone, so that nothing is searched.
void annotate() {
    // The game file used with this writer holds the single move e4, so one entry for the starting
    // position is enough to answer it from the book.
    Book book;
    BookEntry e;
    Board bd = reset_board();
    e.fen = board_to_fen(bd, WHITE, 1, 1, 1, 1, nullptr);
    e.has_comments = false;
    Move m = files_test::coord("e2e4");
    m.score = 5;
    e.moves.push_back(m);
    book.entries.push_back(e);
    annotate_game(book, 1, ANNOTATE_MODE);
}

// Describes one command so that the tests can put all of them through the same steps. The answers
// differ in number and the messages in wording and stream, and these fields hold the differences.
struct Writer {
    const char* name;
    std::function<void()> run;
    std::string answers;  // typed before the file's name
    std::string file;     // as typed, extension added by the dialog
    bool in_game_dir;
    std::string failure;  // the writer's message for a file it could not write
    bool failure_on_stdout;
    std::string success;  // a text only a completed write prints; empty when there is none
};

// ANNOTATE needs answers before the output name: the game to load, one second, and Y for writing a
// file. It also prints no text of its own on success, so its last field is empty and that check is
// skipped.
const Writer writers[] = {
    {"SAVE", save_game, "", "game.chs", true, "\n!!! Cannot Open File !!!", true,
     "\nFile Saved O.K.\n"},
    {"EXPORT", export_game, "", "game.pgn", true, "\n!! CANNOT OPEN FILE !!", false,
     "\nFile Exported O.K.!\n"},
    {"ANNOTATE", annotate, "game\n1\nY\n", "notes.ann", false, "\n!!! Cannot Create File !!!",
     false, ""},
};

std::string folder_of(const Writer& w) {
    return w.in_game_dir ? paths.game_dir : paths.work_path;
}

// Runs the writer with the name typed; returns the stream its failure message goes to.
const std::string& run_writer(const Writer& w, Workspace& ws, const std::string& typed_name) {
    // Created only when absent, because the read-only test prepares this file itself while its
    // folder can still be written.
    if (!fs::exists(paths.work_path + "game.pgn"))
        write_file(paths.work_path + "game.pgn", "1. e4 *\n");
    input_from_string(w.answers + typed_name + "\n");
    w.run();
    // The result refers to a string inside ws, so the workspace must outlive the reference.
    return w.failure_on_stdout ? ws.out : ws.err;
}

// The temporary files are hidden ones beside the target.
bool temporary_files_left(const std::string& dir) {
    // A leading dot marks a leftover temporary file; the files the tests create themselves have
    // none.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') return true;
    return false;
}

TEST(AtomicWrite, SuccessfulWriteReplacesThePreviousFileAndLeavesNoTemporaryFile) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        Workspace ws;
        const std::string path = folder_of(w) + w.file;
        // The old contents show that the writer replaces an existing file rather than just
        // creating a new one.
        write_file(path, "previous\n");
        const std::string& stream = run_writer(w, ws, w.file);
        EXPECT_EQ(stream.find(w.failure), std::string::npos);
        std::string text = read_file(path);
        EXPECT_NE(text, "previous\n");
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(temporary_files_left(folder_of(w)));
        if (!w.success.empty()) {
            EXPECT_NE(ws.out.find(w.success), std::string::npos);
        }
    }
}

TEST(AtomicWrite, DiskFullHalfWayKeepsThePreviousFileByteForByte) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        Workspace ws;
        const std::string path = folder_of(w) + w.file;
        const std::string previous = "previous contents\nof the file\n";
        write_file(path, previous);
        {
            // A limit of 8 instead of 0 lets a write begin before it fails. The inner block lifts
            // the limit before the file is compared and the next writer's files are prepared.
            FileSizeLimit limit(8);
            const std::string& stream = run_writer(w, ws, w.file);
            EXPECT_NE(stream.find(w.failure), std::string::npos);
        }
        EXPECT_EQ(read_file(path), previous);
        EXPECT_FALSE(temporary_files_left(folder_of(w)));
        if (!w.success.empty()) {
            // A failed write must not also claim success, so the success text has to be absent,
            // not merely accompanied by the failure.
            EXPECT_EQ(ws.out.find(w.success), std::string::npos);
        }
    }
}

TEST(AtomicWrite, MissingOrReadOnlyFolderIsReportedAndChangesNothing) {
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        {
            Workspace ws;
            const std::string& stream = run_writer(w, ws, "nowhere/" + w.file);
            EXPECT_NE(stream.find(w.failure), std::string::npos);
            // The missing folder must not be created as a side effect of the attempt.
            EXPECT_FALSE(fs::exists(folder_of(w) + "nowhere"));
        }
        // Folder permissions do not stop the superuser, so this part needs an ordinary user.
        if (geteuid() != 0) {
            Workspace ws;
            const std::string path = folder_of(w) + w.file;
            write_file(path, "previous\n");
            // Has to exist before the permissions change, since afterwards run_writer could not
            // create it in the same folder.
            write_file(paths.work_path + "game.pgn", "1. e4 *\n");
            chmod(folder_of(w).c_str(), 0555);
            const std::string& stream = run_writer(w, ws, w.file);
            // Write permission comes back straight after the run, before the checks, so that the
            // files in the folder can be removed again.
            chmod(folder_of(w).c_str(), 0755);
            EXPECT_NE(stream.find(w.failure), std::string::npos);
            EXPECT_EQ(read_file(path), "previous\n");
        }
    }
}

}  // namespace
