#include "util/fastnoise.h"

#include <cmath>

#include "util/rngen.h"

namespace {

constexpr int lattice_side = 16;
constexpr int lattice_size = lattice_side * lattice_side * lattice_side;

struct axis_cell {
    int i0, i1;
    double f;
};

axis_cell cell_of(double c) {
    if (c < 0) c = lattice_side - std::fmod(-c, lattice_side);
    // A coordinate an int cannot hold is reduced first: the remainder keeps both the cell and
    // the fraction. A coordinate that is not a number falls in cell 0.
    if (!(c < 2147483648.0)) c = std::isfinite(c) ? std::fmod(c, lattice_side) : 0.0;
    const int i = static_cast<int>(c) & (lattice_side - 1);
    return {i, (i + 1) & (lattice_side - 1), c - std::floor(c)};
}

}  // namespace

void fastnoise::init(int seed) {
    rngen r;
    r.seed(static_cast<uint32_t>(seed));
    lattice.assign(lattice_size, 0);
    for (int16_t& value : lattice) {
        // A draw of exactly 1 gives 32768, which wraps to -32768 like the 16-bit store it models.
        const int scaled = static_cast<int>((2.0 * r.get() - 1.0) * 32768.0);
        value = static_cast<int16_t>(static_cast<uint16_t>(scaled));
    }
}

double fastnoise::noise(const vecco<double, 3>& p) const {
    if (lattice.size() != lattice_size) return 0.0;
    const axis_cell x = cell_of(p[0]), y = cell_of(p[1]), z = cell_of(p[2]);
    auto at = [this](int i, int j, int k) -> double {
        return lattice[i + lattice_side * j + lattice_side * lattice_side * k];
    };
    auto plane = [&](int k) {
        return (1 - y.f) * ((1 - x.f) * at(x.i0, y.i0, k) + x.f * at(x.i1, y.i0, k)) +
               y.f * ((1 - x.f) * at(x.i0, y.i1, k) + x.f * at(x.i1, y.i1, k));
    };
    return ((1 - z.f) * plane(z.i0) + z.f * plane(z.i1)) * (1.0 / 32768.0);
}
