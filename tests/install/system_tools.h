// What the tests of the program on a Linux system share: the system's tools
// they run, a make of their own, and the files under a folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/child_process.h"

namespace install {

namespace fs = std::filesystem;

inline const std::string BUILD_DIR = KTV_BUILD_DIR;
inline const std::string SOURCE_DIR = KTV_SOURCE_DIR;

// A tool from PATH; make deps installs those that are missing.
inline std::string tool(const std::string& name)
{
    const std::string path = find_on_path(name);
    EXPECT_FALSE(path.empty()) << name << " not found: make deps installs it";
    return path;
}

// A make of our own, not one in the jobs of the make that runs the tests.
inline ChildOptions own_make()
{
    ChildOptions options;
    options.unset_env = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR"};
    options.timeout_s = 60;
    return options;
}

// Every file below root (folders left out), relative to it.
inline std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

}  // namespace install
