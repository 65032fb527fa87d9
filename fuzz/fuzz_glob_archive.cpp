// Glob archives: opening (header and index block), reading every indexed file and
// validating every block of whatever bytes are handed in.
#include "harness.h"
#include "util/fileglob.h"

namespace {

std::vector<std::string> seeds() {
    fuzz::write_file("a.txt", "alpha\n");
    fuzz::write_file("b.lua", std::string(300, 'b'));
    fuzz::write_file("empty", "");
    std::vector<std::string> made;
    for (const std::vector<std::string>& names :
         std::vector<std::vector<std::string>>{{"a.txt"}, {"a.txt", "b.lua", "empty"}, {}}) {
        fileglob::create("seed.glob", names);
        made.push_back(fuzz::read_file("seed.glob"));
    }
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratch_file("input.glob");
    fuzz::write_file(path, data, size);
    fileglob glob;
    if (glob.open(path, false) != 0) return 0;
    for (const std::string& name : glob.names()) {
        byte_vector out;
        glob.read(out, name);
    }
    glob.validate();
    glob.close();
    return 0;
}
