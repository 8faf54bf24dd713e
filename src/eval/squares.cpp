#include "eval/squares.h"

SquareTable sdef(int, const Board&) {
    return SquareTable{};
}
