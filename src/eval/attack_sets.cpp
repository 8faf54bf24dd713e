/*
 * Builds the lookup tables that turn a square and an occupancy into a rook's or bishop's attacks.
 * For each square, fill records the mask, multiplier, shift and first slot, then walks through the
 * subsets of the mask and stores the attacks computed ray by ray. The lookups use the same slot
 * function as fill, so both sides agree on where a set lies. init_slider_tables has to run before
 * the first lookup.
 */
#include "eval/attack_sets.h"

namespace eval_bits {

// Zeroed at program start, so until the tables are filled a lookup lands in slot 0 and gives an
// empty set.
SliderTables slider_tables;

namespace {

// For each square, a number whose product with any subset of the square's stops lands in a slot
// that only subsets with the same attacks share (found by trying sparse random numbers).
constexpr uint64_t ROOK_MAGICS[64] = {
    0x008000908064c000ull, 0x0040200040001000ull, 0x0180100080a0010aull, 0x8880041000800800ull,
    0x1200100201200804ull, 0x0200020004011008ull, 0x2180010000800600ull, 0x0200005088210204ull,
    0x0400800040008021ull, 0x0400400020005000ull, 0x8240801000200080ull, 0x8611001004200900ull,
    0x008180800c001800ull, 0x0100800200800400ull, 0x0a02000102000408ull, 0x8020802300104280ull,
    0x0080004000402000ull, 0xe010104000402000ull, 0x0800808010002000ull, 0xa280210008100100ull,
    0x0001818014000800ull, 0xa002010100080400ull, 0x0080240001020870ull, 0x0001020004048845ull,
    0x0081826280004004ull, 0x2020810900284000ull, 0x0200100080802000ull, 0x0200080080100080ull,
    0x8083080100100500ull, 0x4406000901000400ull, 0x0005020080800100ull, 0x0090204200008114ull,
    0x0010400094800420ull, 0x0900804000802002ull, 0x0201001841002000ull, 0x4100080080801000ull,
    0x4540040080800800ull, 0x0002001004040020ull, 0x0281195814001002ull, 0x1240800040800100ull,
    0x0880042000524004ull, 0x02c080410206002cull, 0x0801200241050010ull, 0x8400080010008080ull,
    0x0008000500090010ull, 0x0082009084020008ull, 0x4012000108020004ull, 0x9000104d08860004ull,
    0x2004204114800100ull, 0x0148802112400300ull, 0x0202842000100880ull, 0x001b080080900080ull,
    0x001a002008100600ull, 0x0004008004020080ull, 0x5181000600040300ull, 0x0000044401128a00ull,
    0x8044110480002441ull, 0x2008110084402202ull, 0x90806005090010c1ull, 0x000420310a004a42ull,
    0x0023001004020801ull, 0x0882001008040102ull, 0x000230088118020cull, 0x0000019025040042ull,
};
// Each number fits only its own square, mask and shift: changing the square numbering or stops_of
// calls for new numbers.
constexpr uint64_t BISHOP_MAGICS[64] = {
    0x0045010808008680ull, 0x2002080204004898ull, 0x0210009a10400006ull, 0x0824050200810200ull,
    0x0006061105004090ull, 0x00010108c0000000ull, 0x0814040282104004ull, 0x0012012201106800ull,
    0x10823014100c1040ull, 0x0080c2088802808cull, 0x0281108410404000ull, 0x0101212041826200ull,
    0x0020141028221058ull, 0x2201020202200202ull, 0x000082a801482000ull, 0x0000008401411044ull,
    0x0007103014300404ull, 0x0002091110010100ull, 0x42140012040c0808ull, 0x0800808802004020ull,
    0x90c4004210140000ull, 0x0800200900a01000ull, 0x00d0400201108810ull, 0x80820183814412a0ull,
    0x00a01008202202b4ull, 0x01c2021a09500402ull, 0x0084440208042400ull, 0x800400400c090100ull,
    0xba10040010802100ull, 0xd182009006005000ull, 0x5011021001009004ull, 0x0020420200510400ull,
    0x0292104000468800ull, 0x00043009091c0500ull, 0x0280441000020025ull, 0x0042820080080080ull,
    0x0440101010010040ull, 0x1000900100808080ull, 0x0108108120089800ull, 0x0044010200012682ull,
    0xc002500420900400ull, 0x0040482210710800ull, 0x0002060024000200ull, 0x0281020a44000800ull,
    0xa0021200a4000200ull, 0x0001301000840840ull, 0x2868500108444220ull, 0x0004111041000200ull,
    0x8044020842080200ull, 0x0000220104210200ull, 0x0000021201044000ull, 0x0000280884040028ull,
    0x4012114010858003ull, 0x0000081004082b88ull, 0x3892700508208002ull, 0x00220a041b060400ull,
    0x0812020284014881ull, 0x010434a282103100ull, 0x0490400824020800ull, 0x4a20002c00208800ull,
    0x000000a011020200ull, 0x4002940a02482202ull, 0x5100100202140406ull, 0x02102000840540c1ull,
};

// Starting at 0, steps of two take the directions along rows and files; starting at 1, the
// diagonals.
uint64_t ray_union(int s, uint64_t occupied, int first) {
    uint64_t set = 0;
    for (int dir = first; dir < 8; dir += 2) set |= ray_attacks(dir, s, occupied);
    return set;
}

// The slider's rays without the last square of each.
uint64_t stops_of(int s, int first) {
    uint64_t set = 0;
    for (int dir = first; dir < 8; dir += 2) {
        const uint64_t ray = STEP_TABLES.ray[dir][s];
        // At the board's edge a ray can be empty and has no last square to drop.
        if (ray == 0) continue;
        // Directions 0 to 3 climb, so their far end is the highest square: from square 0 along the
        // row, 1 to 7 becomes 1 to 6.
        set |= ray & ~bit(dir < 4 ? last_square(ray) : first_square(ray));
    }
    return set;
}

// Fills the squares' records and their slots, from slot `next` on.
void fill(SliderSquare* squares, const uint64_t* magics, int first_dir, uint32_t next) {
    for (int s = 0; s < 64; s++) {
        SliderSquare& q = squares[s];
        q.stops = stops_of(s, first_dir);
        q.magic = magics[s];
        q.first = next;
        // A rook on square 0 has 12 stops, so shift 52 keeps the product's top 12 bits, slots 0 to
        // 4095.
        q.shift = static_cast<uint32_t>(64 - count(q.stops));
        // Every subset of the stops, in turn.
        uint64_t occupied = 0;
        do {
            // slider_slot reads the record, so its four fields must be set by now.
            slider_tables.attacks[slider_slot(q, occupied)] = ray_union(s, occupied, first_dir);
            // The borrow runs through the gaps between stops: for stops 101 in binary the subsets
            // are 000, 001, 100, 101, then 000 again, which ends the loop.
            occupied = (occupied - q.stops) & q.stops;
        } while (occupied != 0);
        next += uint32_t{1} << (64 - q.shift);
    }
}

}  // namespace

void init_slider_tables() {
    fill(slider_tables.rook, ROOK_MAGICS, 0, 0);
    // The rooks use up exactly ROOK_SLOTS: 4 corners of 4096, 24 edge squares of 2048 and 36 inner
    // ones of 1024.
    fill(slider_tables.bishop, BISHOP_MAGICS, 1, ROOK_SLOTS);
}

}  // namespace eval_bits
