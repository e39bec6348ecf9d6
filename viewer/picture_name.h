// The naming rule: which file the command line's argument opens. The host's
// --watch finds the sheet by it too.
#pragma once

#include <cstddef>

// The longest name the viewer keeps, its NUL included.
constexpr int PICTURE_NAME_SIZE = 100;

// True when the rule appends ".pcx" to the argument: it has fewer than four
// characters, or no '.' among its last four.
bool picture_name_appends(const char* argument);

// The file name the argument stands for, into name (size bytes), ".pcx"
// appended when the rule says so. Returns false, leaving name empty, when
// the result would not fit.
bool picture_name_for(const char* argument, char* name, size_t size);
