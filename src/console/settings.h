// The settings and game-control commands: the computer's side, skill, depths, hash size, time
// limit, automatic moves and the toggles.
#pragma once

#include <cstdint>
#include <string>

// The answer to a setting's numeric prompt; false, with a note, when none was given (a move or
// command typed instead is left for the command loop).
bool ask_setting(int32_t& value);

void skill_command();
void hash_command();
void limit_command();
void qui_command();
// DEPTH alone prompts; "depth N" sets N directly.
void depth_command(const std::string& line);
void auto_command();
void cmove_command();
void death_command();
void book_command();
void learn_command();
void computer_plays(int side);  // WHITE, BLACK, COMPUTER_BOTH, COMPUTER_NONE (COFF)
void random_command();
