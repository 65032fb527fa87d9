/*
 * Translates an fopen mode string into open(2) flags, an fdopen access mode and whether a ",ccs="
 * suffix asks for a wide stream.
 */
#include "script/fopen_mode.h"

#include <fcntl.h>

#include <cstring>

std::optional<fopen_mode> read_fopen_mode(const char* mode) {
    fopen_mode read;
    switch (mode[0]) {
        case 'r':
            read.flags = O_RDONLY;
            break;
        case 'w':
            read.flags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case 'a':
            read.flags = O_WRONLY | O_CREAT | O_APPEND;
            break;
        default:
            return std::nullopt;
    }
    bool plus = false;
    const char* last_recognized = mode;
    // Only the six characters after the first count, and unknown ones are skipped, so "rt" stays
    // "r".
    for (const char* at = mode + 1; at < mode + 7 && *at != '\0'; ++at) {
        if (*at == '+') plus = true;
        if (*at == 'x') read.flags |= O_EXCL;
        if (*at == '+' || *at == 'x' || *at == 'b') last_recognized = at;
    }
    if (plus) read.flags = (read.flags & ~O_ACCMODE) | O_RDWR;
    static const char* const plain_modes[] = {"r", "r+", "w", "w+", "a", "a+"};
    // The row is chosen by the first letter, plus one for '+': "a+" gives 4 + 1, which is "a+".
    read.plain = plain_modes[(mode[0] == 'r' ? 0 : mode[0] == 'w' ? 2 : 4) + (plus ? 1 : 0)];
    read.wide = std::strstr(last_recognized + 1, ",ccs=") != nullptr;
    return read;
}
