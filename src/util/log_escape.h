// How a report's text is written so that no text can forge a line of the log or drive the
// terminal that shows it: each line break of the text starts a continuation line ("--- "),
// and every byte a reader might take for a line end or a control is written as an escape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of one report: the first is `head` (the level character and a blank, or "--- ")
// followed by the text's first line, and each further line of the text is "--- " and that
// line, a leading tab dropped (the indent of a traceback's levels). Within a line a backslash
// is written as \\, a carriage return as \r, a tab as \t, U+2028 and U+2029 (line separators
// to some readers) as \u2028 and \u2029, and as \x and two hex digits every other control
// byte (0 to 31, 127), the C1 controls in their UTF-8 form and each byte that is not part of
// valid UTF-8. Every other character is written as it is.
std::vector<std::string> log_report_lines(std::string_view head, std::string_view text);
