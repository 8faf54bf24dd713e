#include "console/xboard.h"

XboardState xboard;

void reset_xboard_state() {
    xboard = XboardState{};
    xboard.engine_cs = -1;
    xboard.opponent_cs = -1;
}

bool xboard_command(const std::string&) {
    return false;
}

bool protocol_line(const std::string&, LineResult&) {
    return false;
}

EngineTime engine_time(bool, int32_t console_allowance, int32_t console_depth) {
    return EngineTime{console_allowance, console_depth, 0};
}

void engine_move_done() {}

void print_protocol_move(const Move&) {}
