// A sheet whose path is too long for the program's naming rule: which runs
// go on in its folder with the file's own name, asked of the rule itself,
// and the paths kept to what they meant before the run moves there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

#include "host/sheet_folder.h"

namespace {

// A rule of the programs' kind, small enough to see: ".pcx" added to a
// name without a '.', 12 characters at most with it, refused whole beyond.
std::string short_rule(const char* argument)
{
    std::string name = argument;
    if (name.find('.') == std::string::npos) name += ".pcx";
    return name.size() <= 12 ? name : "";
}

TEST(SheetFolder, OnlyAPathTheRuleRefusesWhoseOwnNameItTakesGoesToItsFolder)
{
    const struct {
        const char* argument;
        std::optional<SheetFolder> place;
    } cases[] = {
        {"walk.pcx", std::nullopt},
        {"art/walk", std::nullopt},
        {"/home/ann/sprites/walk.pcx", SheetFolder{"/home/ann/sprites", "walk.pcx"}},
        {"sprites/hero/walk", SheetFolder{"sprites/hero", "walk"}},
        {"/walk-run.pcx", SheetFolder{"/", "walk-run.pcx"}},
        {"/home/ann/a-name-too-long-itself.pcx", std::nullopt},
        {"a-name-too-long-itself.pcx", std::nullopt},
        {"/home/ann/sprites/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::optional<SheetFolder> place = sheet_folder_for(c.argument, short_rule);
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (!place) continue;
        EXPECT_EQ(place->folder, c.place->folder);
        EXPECT_EQ(place->name, c.place->name);
    }
}

TEST(SheetFolder, RelativePathsBecomeAbsoluteAgainstTheWorkingDirectory)
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    Script script;
    script.shots = {{10, "f10.png"}, {20, "/tmp/f20.png"}};
    script.records = {{5, false, "shots/walk.gif", 62, 41, 64, 64, 2}, {9, true, ""}};
    std::string script_path = "script.txt", none;
    sheet_folder_keep_paths(script);
    sheet_folder_keep_path(script_path);
    sheet_folder_keep_path(none);
    EXPECT_EQ(script.shots[0].path, here + "/f10.png");
    EXPECT_EQ(script.shots[1].path, "/tmp/f20.png");
    EXPECT_EQ(script.records[0].path, here + "/shots/walk.gif");
    EXPECT_EQ(script.records[1].path, "");
    EXPECT_EQ(script_path, here + "/script.txt");
    EXPECT_EQ(none, "");
}

}  // namespace
