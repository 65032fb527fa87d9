// The parsed command line: option names (the whole word, leading "-" included)
// mapped to the words that follow them. Parsed once at start-up on the main
// thread; the parser knows no option names, each reader gives its own meaning.
#pragma once

#include <map>
#include <string>
#include <vector>

class commandline {
  public:
    commandline() = default;
    virtual ~commandline() = default;

    // Parses argv[1] .. argv[argc-1]; words before the first option go under
    // the empty name, and an option given twice keeps its last values only.
    void init(int argc, const char* const* argv);

    bool has_arg(const std::string& name) const;
    // The first value, or the empty string when there is none.
    std::string get_arg(const std::string& name) const;
    std::vector<std::string> get_args(const std::string& name) const;
    // Every option name given, in byte order; the empty name when words came before them.
    std::vector<std::string> names() const;

  private:
    std::map<std::string, std::vector<std::string>> options;
};
