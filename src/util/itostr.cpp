#include "util/itostr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const char* const SU[5] = {" ", " K", " M", " G", " T"};

namespace {

constexpr double ln10 = 2.302585092994046;
constexpr int max_decimals = 1100;
// Above this a product of doubles no longer holds every integer exactly.
constexpr double exact_integer_limit = 9007199254740992.0;

// printf into a string of whatever length the text needs.
template <class... A>
std::string format(const char* pattern, A... args) {
    int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0) return "";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The decimal text of a whole-valued finite double; "-0" never appears.
std::string whole_text(double whole) {
    return format("%.0f", whole + 0.0);
}

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

// The first `decimals` fraction digits of a non-negative double, cut toward zero. printf
// writes the exact binary value when given enough digits, so nothing is rounded here.
std::string exact_fraction(double a, int decimals) {
    std::string text = format("%.*f", max_decimals + 8, a);
    return text.substr(text.find('.') + 1, static_cast<size_t>(decimals));
}

// The decimal exponent of a positive value, cut toward zero; 0 when there is none.
int decimal_exponent(double value) {
    if (!(value > 0) || !std::isfinite(value)) return 0;
    return static_cast<int>(std::trunc(std::log(value) / ln10));
}

// The decimals a settings value is written with: figs + 1 minus its decimal exponent.
int figs_decimals(double value, int figs) {
    long long decimals = static_cast<long long>(figs) + 1 - decimal_exponent(value);
    return static_cast<int>(std::clamp(decimals, 0LL, 1LL * max_decimals));
}

// A positive finite value cut toward zero at `decimals`, digit by digit on the shortest
// decimal that reads back as the value. Settings are read back and written again at every
// save; cutting the exact binary value instead would lose one in the last digit each time
// for a value stored just below its decimal (1.0069 would become 1.0068, then 1.0067).
std::string cut_shortest(double value, int decimals) {
    char digits[400];  // the longest shortest-fixed text of a double is about 330 characters
    auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string text(digits, written.ptr);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    if (decimals == 0) return text.substr(0, point);
    text.resize(point + 1 + static_cast<size_t>(decimals), '0');
    return text;
}

}  // namespace

std::string itostr(int value) {
    return format("%d", value);
}

std::string ftostr(double value) {
    return format("%f", value);
}

std::string ftostr(double value, int decimals) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (decimals <= 0) return whole_text(std::trunc(value));
    decimals = std::min(decimals, max_decimals);
    bool negative = value < 0;
    double a = std::fabs(value);
    double p = std::pow(10.0, decimals);
    double scaled = a * p;
    std::string fraction;
    if (decimals <= 22 && scaled < exact_integer_limit) {
        // The double product, as the settings files have always been written.
        fraction = whole_text(std::fmod(std::trunc(scaled), p));
        if (fraction.size() < static_cast<size_t>(decimals))
            fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    } else {
        fraction = exact_fraction(a, decimals);
    }
    std::string text = negative ? "-" : "";
    text.append(whole_text(std::trunc(a))).append(".").append(fraction);
    return text;
}

std::string ftostr_figs(double value, int figs) {
    // A value of 0 or below has no logarithm and gets no decimals.
    if (!(value > 0) || !std::isfinite(value)) return ftostr(value, 0);
    const int decimals = figs_decimals(value, figs);
    std::string text = cut_shortest(value, decimals);
    // Just above a power of ten the text can read back as that power, whose logarithm
    // comes out a hair below it and so asks one more decimal: write what the power
    // writes, or the next save would add that decimal.
    const double read_back = std::strtod(text.c_str(), nullptr);
    const int read_back_decimals = figs_decimals(read_back, figs);
    if (read_back_decimals != decimals) text = cut_shortest(read_back, read_back_decimals);
    return text;
}

std::string get_unitized_string(double value, const std::string& unit) {
    if (std::isnan(value)) return non_finite_text(value) + SU[0] + unit;
    static const double thresholds[4] = {1e3, 1e6, 1e9, 1e12};
    double divisor = 1;
    for (int scale = 0; scale < 4; ++scale) {
        if (thresholds[scale] > value) {
            double v = value / divisor;
            int decimals = v > 0 ? std::max(0, 3 - decimal_exponent(v)) : 0;
            return ftostr(v, decimals) + SU[scale] + unit;
        }
        divisor = thresholds[scale];
    }
    double tera = value / 1e12;
    std::string count = std::isfinite(tera) ? whole_text(std::trunc(tera)) : non_finite_text(tera);
    return count + SU[4] + unit;
}
