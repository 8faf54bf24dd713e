// The UCI engine protocol: from the word "uci" on every line is read as UCI (the console's and
// xboard's words are then unknown), and every reply goes to standard output, one flushed line
// at a time. Games are not played here but searched: the GUI sends the position before each
// "go" and keeps the game itself.
#pragma once

// Speaks UCI until "quit" or the end of the input; returns the exit status.
int uci_session();
