/*
 * Lists the matching files of a folder through the shell, then reads words until one has an
 * acceptable length. The table supplies texts and limits for each kind, and dialog_directory gives
 * the folder for both the listing and the result, so a name is opened where it was listed.
 * Buffered text is flushed before the shell runs, because the command writes to standard output on
 * its own and would otherwise overtake the heading.
 */
#include "io/dialog.h"

#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"

namespace {
struct DialogRow {
    const char* pattern;
    const char* heading;
    const char* prompt;
    const char* extension;  // empty: none
    // Both limits apply to the name with its extension added.
    size_t min_length;
    size_t max_length;
};
}  // namespace

// Indexed by DialogKind, so the rows must keep the order of its enumerators.
static const DialogRow dialog_rows[] = {
    {"*.pgn", "\nDirectory of *.pgn files", "\nPlease Input Name :-", ".pgn", 5, 30},
    {"*.pgn", "\nDirectory of *.pgn Files\n", "\nPlease Input Name:-", ".pgn", 5, 30},
    {"*.pgn", "\nDirectory of *.pgn Files\n", "\nPlease Input Name:-", ".pgn", 5, 30},
    {"*.ann", "\nDirectory of *.ann Files\n", "\nPlease Input Name:-", ".ann", 5, 30},
    {"*.chs", "\nDirectory of *.chs Files\n", "\nPlease Input Name:-", ".chs", 5, 30},
    {"*.epd", "\nDirectory of EPD Files\n", "\nPlease Input Name:-", ".epd", 5, 30},
    {"*", "\nDirectory of All Files\n", "\nPlease Input Name:-", "", 3, 30},
};

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes: the word is closed, an escaped quote
        // added and the word reopened, so it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}

std::string dialog_directory(DialogKind kind) {
    switch (kind) {
        case DIALOG_EXPORT:
        case DIALOG_SAVE_LOAD:
            return paths.game_dir;
        case DIALOG_EPD:
            return paths.work_path + "tests/";
        default:
            return paths.work_path;
    }
}

// The folder is quoted so that a working path holding spaces or shell characters lists the
// right folder and runs nothing else; the wildcard stays outside the quotes.
std::string dialog_listing_command(DialogKind kind) {
    // With the default paths, DIALOG_SAVE_LOAD gives: ls './games/'*.chs
    return std::string("ls ") + shell_quote(dialog_directory(kind)) + dialog_rows[kind].pattern;
}

DialogResult file_dialog(DialogKind kind) {
    const DialogRow& row = dialog_rows[kind];
    out_puts(row.heading);
    out_flush();
    platform.shell(dialog_listing_command(kind).c_str());
    out_printf("%s", row.prompt);
    out_flush();
    for (;;) {
        std::string word = read_word();
        std::string extension = row.extension;
        if (!extension.empty() && word.find(extension) == std::string::npos) word += extension;
        // With ".pgn", "game" is measured as "game.pgn", 8 characters. A refused word is dropped
        // and the next one read.
        if (word.size() >= row.min_length && word.size() <= row.max_length)
            return DialogResult{dialog_directory(kind) + word, word};
        if (kind == DIALOG_EXPORT)
            out_puts("   Illegal Name!");
        else
            out_printf("   Illegal Name!");
        out_flush();
    }
}
