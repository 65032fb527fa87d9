// Reading the Lua guide (docs/lua-api.md) for the tests that hold it against the code.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

std::string read_file(const std::filesystem::path& path);
// The guide's whole text.
std::string guide();
// The guide's section that starts with the heading line, up to the next heading of its level.
std::string section(const std::string& text, const std::string& heading);
// The guide's section under the heading with its line breaks and runs of blanks folded.
std::string folded_section(const std::string& heading);
// The guide's table row that starts with the cells, in the section under the heading.
std::string row_of(const std::string& heading, const std::string& first_cells);
// The README's table row that starts with the cells, in the section under the heading.
std::string readme_row_of(const std::string& heading, const std::string& first_cells);
// The README's whole text with its line breaks and runs of blanks folded.
std::string folded_readme();
// The tutorial's whole text, folded the same way.
std::string folded_tutorial();
// A text's lines, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
// The guide's first Lua code block in the section under the heading.
std::string example_after(const std::string& heading);
// Global C functions (and the "ui" table's entries, as "ui.name") of a state with the game's
// functions registered that a state with only Lua's own libraries lacks or holds differently.
std::set<std::string> registered_names();
