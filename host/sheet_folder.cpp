// Sheets in folders of long paths: see sheet_folder.h.
#include "host/sheet_folder.h"

#include <filesystem>
#include <system_error>

// Splits a sheet's path into a folder and a name the program takes, and makes a run's output paths
// absolute before the working directory changes.
std::optional<SheetFolder> sheet_folder_for(const std::string& argument, std::string (*sheet_path)(const char*))
{
    if (!sheet_path(argument.c_str()).empty()) return std::nullopt;
    const size_t slash = argument.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    // `art/a.pcx` gives `art` and `a.pcx`. For `/a.pcx` the part before the slash is empty, so the
    // root is named outright.
    SheetFolder place{slash == 0 ? "/" : argument.substr(0, slash), argument.substr(slash + 1)};
    if (place.name.empty() || sheet_path(place.name.c_str()).empty()) return std::nullopt;
    return place;
}

void sheet_folder_keep_path(std::string& path)
{
    if (path.empty()) return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) path = absolute.string();
}

void sheet_folder_keep_paths(Script& script)
{
    for (ShotEvent& shot : script.shots) sheet_folder_keep_path(shot.path);
    for (RecordEvent& record : script.records) sheet_folder_keep_path(record.path);
}
