// Sheets in folders of long paths. The programs keep their sheet's name in
// a buffer of their own size (ktv's 99 characters), which the path a file
// manager passes easily outgrows; such a run goes on in the sheet's
// folder, the program given the file's own name, so that only a name too
// long itself is refused. The host asks the program's own naming rule
// which names it takes (HostProgram::sheet_path).
#pragma once

#include <optional>
#include <string>

#include "script/script.h"

struct SheetFolder {
    std::string folder;  // as the argument names it, relative or absolute
    std::string name;    // the file's own name: the program's argument there
};

// Where a run given `argument` goes on, when the program's naming rule
// (`sheet_path`: the file the program opens, empty when the rule refuses a
// name as too long) refuses the argument but takes the file's own name.
// Nothing when the rule takes the argument, when it names no folder, or
// when the file's own name is refused too: the program then has the
// argument as it is, and says what it says of it. The file's own name then
// goes through the rule as given alone.
std::optional<SheetFolder> sheet_folder_for(const std::string& argument, std::string (*sheet_path)(const char*));

// A path the run resolves against its working directory once the program
// runs, made absolute against the working directory now, before the run
// goes to the sheet's folder, so that it means what it meant. An empty
// path, or one that cannot be made absolute (the working directory gone),
// stays as it is.
void sheet_folder_keep_path(std::string& path);

// The same for every path of a script: its shots and its recordings.
void sheet_folder_keep_paths(Script& script);
