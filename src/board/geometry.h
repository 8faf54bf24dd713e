// The board's fixed geometry, worked out once at compile time: for every square the squares
// of each of the eight lines in walking order, the knight's and the king's steps, and the
// same as 64-bit square sets (bit s for square s). The rule tests and the generators walk
// these lists instead of testing the board's edge at every step.
#pragma once

#include <cstdint>

// Line directions as (file step, row step); row +1 is towards row 7.
enum Direction {
    DIR_E = 0,   // (+1, 0)
    DIR_W = 1,   // (-1, 0)
    DIR_S = 2,   // (0, +1)
    DIR_N = 3,   // (0, -1)
    DIR_SE = 4,  // (+1, +1)
    DIR_NE = 5,  // (+1, -1)
    DIR_SW = 6,  // (-1, +1)
    DIR_NW = 7,  // (-1, -1)
};

struct Geometry {
    int8_t ray_length[64][8];  // squares from the square to the edge, per direction
    int8_t ray[64][8][7];      // those squares, nearest first
    uint64_t ray_set[64][8];   // the same as a set
    int8_t knight_count[64];
    // Knight targets in the order (1,-2), (1,2), (2,-1), (2,1), (-1,-2), (-1,2), (-2,-1), (-2,1).
    int8_t knight[64][8];
    uint64_t knight_set[64];
    uint64_t king_set[64];
    uint64_t orth_lines[64];        // the four rook lines of the square together
    uint64_t diag_lines[64];        // the four bishop lines
    int8_t line_direction[64][64];  // direction from the first square to the second, -1 if none
};

namespace geometry_detail {

constexpr int step_x[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int step_y[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr int knight_x[8] = {1, 1, 2, 2, -1, -1, -2, -2};
constexpr int knight_y[8] = {-2, 2, -1, 1, -2, 2, -1, 1};

constexpr bool inside(int x, int y) {
    return x >= 0 && x < 8 && y >= 0 && y < 8;
}

constexpr Geometry make_geometry() {
    Geometry g{};
    for (int s = 0; s < 64; s++) {
        const int x = s % 8, y = s / 8;
        for (int t = 0; t < 64; t++) g.line_direction[s][t] = -1;
        for (int d = 0; d < 8; d++) {
            int n = 0;
            for (int nx = x + step_x[d], ny = y + step_y[d]; inside(nx, ny);
                 nx += step_x[d], ny += step_y[d]) {
                g.ray[s][d][n++] = static_cast<int8_t>(ny * 8 + nx);
                g.ray_set[s][d] |= uint64_t{1} << (ny * 8 + nx);
                g.line_direction[s][ny * 8 + nx] = static_cast<int8_t>(d);
            }
            (d < 4 ? g.orth_lines[s] : g.diag_lines[s]) |= g.ray_set[s][d];
            g.ray_length[s][d] = static_cast<int8_t>(n);
            if (inside(x + step_x[d], y + step_y[d]))
                g.king_set[s] |= uint64_t{1} << ((y + step_y[d]) * 8 + x + step_x[d]);
        }
        int n = 0;
        for (int k = 0; k < 8; k++) {
            const int nx = x + knight_x[k], ny = y + knight_y[k];
            if (!inside(nx, ny)) continue;
            g.knight[s][n++] = static_cast<int8_t>(ny * 8 + nx);
            g.knight_set[s] |= uint64_t{1} << (ny * 8 + nx);
        }
        g.knight_count[s] = static_cast<int8_t>(n);
    }
    return g;
}

}  // namespace geometry_detail

inline constexpr Geometry geometry = geometry_detail::make_geometry();

inline bool has_square(uint64_t set, int s) {
    return (set >> s) & 1;
}

// The squares strictly between two squares on one line (none when they share no line).
inline uint64_t squares_between(int a, int b) {
    const int d = geometry.line_direction[a][b];
    if (d < 0) return 0;
    return geometry.ray_set[a][d] & ~geometry.ray_set[b][d] & ~(uint64_t{1} << b);
}
