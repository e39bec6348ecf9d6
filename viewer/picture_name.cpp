// A name cut to fit would open some other file, so a name too long for the
// buffer is refused whole.
#include "viewer/picture_name.h"

#include <cstring>

bool picture_name_appends(const char* argument)
{
    const size_t length = std::strlen(argument);
    if (length < 4) return true;
    for (size_t i = length - 4; i < length; ++i)
        if (argument[i] == '.') return false;
    return true;
}

bool picture_name_for(const char* argument, char* name, size_t size)
{
    if (size == 0) return false;
    name[0] = '\0';
    const size_t length = std::strlen(argument);
    const bool append = picture_name_appends(argument);
    const size_t total = length + (append ? 4 : 0);
    if (total >= size) return false;
    std::memcpy(name, argument, length + 1);
    if (append) std::memcpy(name + length, ".pcx", 5);
    return true;
}
