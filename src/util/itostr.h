// Numbers as text in the "C" locale. Every double is formatted without casting it to an
// int, so huge, tiny and non-finite values give sane text ("nan", "inf", "-inf").
#pragma once

#include <string>

std::string itostr(int value);
// "%f": six decimals, the whole text however long.
std::string ftostr(double value);
// Exactly `decimals` digits after the point, cut toward zero digit by digit; 0 decimals
// gives the integer part alone. Decimals above 1100 are treated as 1100 (a double has no
// more fraction digits).
std::string ftostr(double value, int decimals);
// Fewer decimals as the value grows: figs + 1 minus its decimal exponent, at least 0. The
// digits are cut from the shortest decimal that reads back as the value, so a text read
// back with strtod writes the same text again.
std::string ftostr_figs(double value, int figs);
// The value scaled by powers of 1000 with a prefix from SU, then the unit ("1.536 KB").
std::string get_unitized_string(double value, const std::string& unit);

extern const char* const SU[5];
