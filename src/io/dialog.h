// The file-name dialog shared by every command that reads or writes a file of the user's
// choice: list the candidates through the shell, ask for a name, complete the extension, check
// the length and put the command's folder in front.
#pragma once

#include <string>

enum DialogKind {
    DIALOG_EXPORT,
    DIALOG_IMPORT,
    DIALOG_ANNOTATE_INPUT,  // ANNOTATE and STUDY read their games here
    DIALOG_ANNOTATE_OUTPUT,
    DIALOG_SAVE_LOAD,
    DIALOG_EPD,  // TEST and EPDANALY
    DIALOG_SCANBOOK,
};

struct DialogResult {
    std::string path;  // the folder followed by the name
    std::string name;  // the name as accepted (extension included)
};

// Runs the dialog on standard output. Throws InputEnded when the input ends before a name was
// accepted; nothing has changed then.
DialogResult file_dialog(DialogKind kind);

// The folder a dialog lists and opens in, and the command line handed to the shell.
std::string dialog_directory(DialogKind kind);
std::string dialog_listing_command(DialogKind kind);

// Quotes a text for the POSIX shell so that it stands as one literal word.
std::string shell_quote(const std::string& text);
