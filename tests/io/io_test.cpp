/*
 * Checks the input readers, the captured console, the random generator and the file dialog by
 * feeding text through input_from_string and comparing what comes back. The readers share one
 * stream, so each check depends on what the reads before it consumed. The dialog test joins the
 * parts: scripted names go in, while the console text and the shell command are recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/console.h"
#include "io/dialog.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"

namespace {

// The console writes into these two strings, so the destructor detaches them before they are
// destroyed.
struct Capture {
    std::string err, out;
    Capture() { console_capture(&err, &out); }
    ~Capture() { console_capture(nullptr, nullptr); }
};

TEST(Input, LinesNumbersCharactersAndWordsShareOneStream) {
    input_from_string("e2e4\r\n  12 rest\nxy  word next\n");
    std::string line;
    ASSERT_TRUE(read_line(line));
    EXPECT_EQ(line, "e2e4");
    int32_t v = 0;
    ASSERT_TRUE(read_int(v));
    EXPECT_EQ(v, 12);
    // The rest of the number's line stays for the next line read.
    ASSERT_TRUE(read_line(line));
    EXPECT_EQ(line, " rest");
    EXPECT_EQ(read_char(), 'x');
    EXPECT_EQ(read_char(), 'y');
    EXPECT_EQ(read_word(), "word");
    EXPECT_EQ(read_word(), "next");
    // Only the line end after "next" is left. It may count as an empty line or as the end of
    // input, but the read after it has to fail.
    EXPECT_FALSE(read_line(line) && !line.empty());
    EXPECT_FALSE(read_line(line));
}

TEST(Input, NonNumberLeavesValueAndConsumesTheLine) {
    // The refused abc takes def with it, so the next read finds -42. The last number is above
    // 2147483647 and is held there.
    input_from_string("abc def\n-42\n99999999999\n");
    int32_t v = 7;
    EXPECT_FALSE(read_int(v));
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(read_int(v));
    EXPECT_EQ(v, -42);
    ASSERT_TRUE(read_int(v));
    EXPECT_EQ(v, INT32_MAX);
}

TEST(Input, EndOfInputInsideAPromptThrows) {
    input_from_string("   \n");
    int32_t v = 0;
    EXPECT_THROW(read_int(v), InputEnded);
    input_from_string("");
    EXPECT_THROW(read_char(), InputEnded);
    input_from_string(" \n\t");
    EXPECT_THROW(read_word(), InputEnded);
}

TEST(Console, CapturesBothStreams) {
    Capture c;
    con_printf("%d %s", 5, "x");
    con_write("!");
    con_putc('\n');
    out_puts("line");
    out_printf("%c", 'z');
    EXPECT_EQ(c.err, "5 x!\n");
    EXPECT_EQ(c.out, "line\nz");
}

TEST(Platform, OwnGeneratorIsDeterministicAndInRange) {
    default_seed_random(42);
    int32_t a = default_random(), b = default_random();
    default_seed_random(42);
    EXPECT_EQ(default_random(), a);
    EXPECT_EQ(default_random(), b);
    for (int i = 0; i < 1000; i++) {
        int32_t r = default_random();
        EXPECT_GE(r, 0);
    }
}

std::string last_command;
// Keeps the command for the test to compare and runs nothing.
int record_shell(const char* cmd) {
    last_command = cmd;
    return 0;
}

TEST(Dialog, ExtensionLengthAndQuotedFolder) {
    platform.shell = record_shell;
    set_work_path("/tmp/it's here/");
    {
        Capture c;
        input_from_string("game\n");
        DialogResult r = file_dialog(DIALOG_SAVE_LOAD);
        EXPECT_EQ(r.path, "/tmp/it's here/games/game.chs");
        EXPECT_EQ(c.out, "\nDirectory of *.chs Files\n\n\nPlease Input Name:-");
        // The quote in the folder name is closed, escaped and opened again; *.chs stays outside
        // the quotes so that a shell can expand it.
        EXPECT_EQ(last_command, "ls '/tmp/it'\\''s here/games/'*.chs");
    }
    {
        Capture c;
        // ab is refused here and abc taken, yet the export dialog below takes the single letter a:
        // the shortest length depends on the dialog.
        input_from_string("ab abc");
        DialogResult r = file_dialog(DIALOG_SCANBOOK);
        EXPECT_EQ(r.name, "abc");
        EXPECT_NE(c.out.find("   Illegal Name!"), std::string::npos);
    }
    {
        Capture c;
        // 31 characters once the extension is added: refused, then a short name is taken.
        input_from_string(std::string(27, 'n') + " a");
        DialogResult r = file_dialog(DIALOG_EXPORT);
        EXPECT_EQ(r.name, "a.pgn");
        EXPECT_NE(c.out.find("   Illegal Name!\n"), std::string::npos);
    }
    {
        Capture c;
        input_from_string("x");
        EXPECT_EQ(file_dialog(DIALOG_EPD).path, "/tmp/it's here/tests/x.epd");
        input_from_string("");
        EXPECT_THROW(file_dialog(DIALOG_IMPORT), InputEnded);
    }
    // The work path and the platform hooks are global and would otherwise reach later tests.
    set_work_path("./");
    platform_reset();
}

}  // namespace
