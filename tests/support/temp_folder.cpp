/*
 * Makes a uniquely named folder under the system temporary directory, removes it with everything
 * in it on destruction, and writes or reads whole files inside it as raw bytes.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

temp_folder::temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ossaway_test_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards the pattern string holds the
    // real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void temp_folder::write(const std::string& name, const std::string& bytes) const {
    auto p = root / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string temp_folder::read(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
