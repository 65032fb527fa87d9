// The one check for names from scripts and data files that become paths: a name passes
// when it is relative and stays inside its folder. Callers write their own "*" report
// line and refuse the operation when it fails.
#pragma once

#include <string>

// True for a non-empty relative path without NUL and without a ".." component.
bool is_safe_relative_name(const std::string& name);
