// The altitude-map file of a terrain: int32 magic 0x44112255, int32 width, int32 height,
// then width x height float64 raw altitudes, rows in order of y; all little-endian.
#include <cassert>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <vector>

#include "terrain/terrain.h"
#include "util/filehelp.h"
#include "util/log.h"

namespace {

constexpr int altimap_magic = 0x44112255;

}  // namespace

void terrain::save_altimap(std::ostream& out) const {
    fput_int(out, altimap_magic);
    fput_int(out, w);
    fput_int(out, h);
    assert(size_t(w) * size_t(h) == points.size() && "w * h == points.size ()");
    for (const point& p : points) fput_double(out, p.altitude);
}

bool terrain::load_altimap(std::istream& in) {
    if (fget_int(in) != altimap_magic || !in) {
        log_report('*', "terrain load fatal: not a terrain file");
        return false;
    }
    const int stored_w = fget_int(in);
    const int stored_h = fget_int(in);
    if (!in || stored_w != w || stored_h != h) {
        log_report('*', "terrain load fatal: width or height mismatch");
        return false;
    }
    // The whole body is read and checked before any point changes, so a cut-short file
    // never turns the missing altitudes into zeros that the next save would keep.
    std::vector<double> altitudes(points.size());
    for (double& a : altitudes) a = fget_double(in);
    if (!in || in.peek() != std::char_traits<char>::eof()) {
        log_report('*', "terrain load fatal: the altitudes do not fill the file");
        return false;
    }
    // Altitudes are kept as floats; a NaN would pass every comparison (a blocking terrain
    // would stop blocking) and a value beyond a float would become an infinity.
    for (double a : altitudes) {
        if (!std::isfinite(a) || std::fabs(a) > std::numeric_limits<float>::max()) {
            log_report('*', "terrain load fatal: an altitude is not a finite number");
            return false;
        }
    }
    for (size_t i = 0; i < points.size(); ++i) points[i].altitude = float(altitudes[i]);
    mark_all_dirty();
    return true;
}
