#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>

#include "terrain_fixture.h"
#include "util/filehelp.h"

using Altimap = terrain_fixture;

namespace {

// The altitudes are -0.5 i, except the last one when a value is given for it.
std::string altimap_bytes(int magic, int w, int h, int values,
                          std::optional<double> last = std::nullopt) {
    std::ostringstream out;
    fput_int(out, magic);
    fput_int(out, w);
    fput_int(out, h);
    for (int i = 0; i < values; ++i) fput_double(out, i + 1 == values && last ? *last : -0.5 * i);
    return out.str();
}

}  // namespace

TEST_F(Altimap, WritesAndReadsBackEveryAltitudeExactly) {
    const struct {
        int w, h;
        size_t bytes;
    } cases[] = {{3, 2, 60}, {30, 20, 12 + 8 * 600}, {1, 1, 20}};
    for (const auto& c : cases) {
        ref<terrain> source = make("{}", c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) source->set_altitude(x, y, 0.1 * x - 1.7 * y);
        std::ostringstream out;
        source->save_altimap(out);
        EXPECT_EQ(out.str().size(), c.bytes);
        ref<terrain> copy = make("{init_altitude = 4}", c.w, c.h);
        copy->dirty = false;
        std::istringstream in(out.str());
        testing::internal::CaptureStdout();
        copy->load_altimap(in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(copy->dirty);
        for (size_t i = 0; i < source->points.size(); ++i)
            EXPECT_EQ(copy->points[i].altitude, source->points[i].altitude) << i;
    }
}

TEST_F(Altimap, RefusedFilesLeaveTheDescriptionsAltitudes) {
    const std::string good = altimap_bytes(0x44112255, 3, 2, 6);
    struct refused {
        std::string bytes;
        std::string report;
    };
    std::vector<refused> cases = {
        {altimap_bytes(0x44112256, 3, 2, 6), "* terrain load fatal: not a terrain file\n"},
        {"", "* terrain load fatal: not a terrain file\n"},  // the loader found nothing
        // sizes swapped: the count would fit, the shape does not
        {altimap_bytes(0x44112255, 2, 3, 6), "* terrain load fatal: width or height mismatch\n"},
        {altimap_bytes(0x44112255, -3, -2, 6), "* terrain load fatal: width or height mismatch\n"},
        // one byte too many
        {good + "x", "* terrain load fatal: the altitudes do not fill the file\n"},
    };
    // Heights that are not finite as the float they are kept in: a NaN would make a blocking
    // terrain stop blocking, and 1e300 would become an infinity.
    for (double height :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e39})
        cases.push_back({altimap_bytes(0x44112255, 3, 2, 6, height),
                         "* terrain load fatal: an altitude is not a finite number\n"});
    // Cut at every offset: the header cuts fail on magic or sizes, the body cuts on length.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const char* report = cut < 4 ? "* terrain load fatal: not a terrain file\n"
                             : cut < 12
                                 ? "* terrain load fatal: width or height mismatch\n"
                                 : "* terrain load fatal: the altitudes do not fill the file\n";
        cases.push_back({good.substr(0, cut), report});
    }
    for (const auto& c : cases) {
        ref<terrain> t = make("{init_altitude = 4}", 3, 2);
        t->dirty = false;
        std::istringstream in(c.bytes);
        testing::internal::CaptureStdout();
        t->load_altimap(in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report) << c.bytes.size() << " bytes";
        EXPECT_FALSE(t->dirty);
        for (const terrain::point& p : t->points) EXPECT_EQ(p.altitude, 4);
    }
}
