// The game's files at the prompt: SAVE and LOAD (a saved game, checked before it is taken),
// IMPORT and EXPORT (PGN).
#pragma once

void save_command();
void load_command();
void import_command();
void export_command();
