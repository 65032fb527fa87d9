// The one check for names from scripts and data files that become paths: a name passes
// when it is relative and stays inside its folder. Callers write their own "*" report
// line and refuse the operation when it fails.
#pragma once

#include <cstddef>
#include <string>

// The longest path the system opens (PATH_MAX): a longer name names no file, and making its
// folders one component at a time would take time without bound.
constexpr std::size_t max_safe_name_bytes = 4096;

// The longest name of one file or folder the system makes (NAME_MAX).
constexpr std::size_t max_path_component_bytes = 255;

// The length of the longest component of a path (the bytes between two "/").
std::size_t longest_path_component(const std::string& name);

// True for a non-empty relative path of at most max_safe_name_bytes bytes, without NUL and
// without a ".." component.
bool is_safe_relative_name(const std::string& name);
