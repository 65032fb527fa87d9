/*
 * Groups the argv words under the option word that last preceded them, collecting values until the
 * next word starting with '-'.
 */
#include "util/commandline.h"

void commandline::init(int argc, const char* const* argv) {
    std::string name;
    std::vector<std::string> values;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        // A null argv entry counts as an empty value word; a lone "-" still starts an option.
        if (word[0] == '-') {
            options[name] = std::move(values);
            name = word;
            values.clear();
        } else {
            values.emplace_back(word);
        }
    }
    options[name] = std::move(values);
}

bool commandline::has_arg(const std::string& name) const {
    return options.count(name) != 0;
}

std::string commandline::get_arg(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end() || found->second.empty()) return std::string();
    return found->second.front();
}

std::vector<std::string> commandline::get_args(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end()) return {};
    return found->second;
}

std::vector<std::string> commandline::names() const {
    std::vector<std::string> given;
    for (const auto& [name, values] : options)
        if (!name.empty() || !values.empty()) given.push_back(name);
    return given;
}
