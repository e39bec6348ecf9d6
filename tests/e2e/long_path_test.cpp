// A sheet in a folder whose path is longer than the programs keep a name,
// opened the way the desktop entry opens it: the run goes on in the sheet's
// folder with the file's own name, so the directory screen lists that
// folder, while the script, its shots and recordings and the saved session
// stay where the run started. A folder that is not there is said so; a name too long itself
// is refused as ever (the entry tests).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/screens_model.h"
#include "support/gif_read.h"

namespace e2e {
namespace {

constexpr size_t FOLDER_LENGTH = 150;

// A folder under `base` whose path is exactly FOLDER_LENGTH characters,
// made of folders of ordinary names.
std::string long_folder(const std::string& base)
{
    std::string folder = base;
    while (folder.size() < FOLDER_LENGTH) {
        folder += "/" + std::string(std::min<size_t>(40, FOLDER_LENGTH - folder.size() - 1), 's');
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    }
    EXPECT_EQ(folder.size(), FOLDER_LENGTH);
    return folder;
}

// The command line of share/ktv.desktop's Exec line for `file`, the host
// options put after the program as a person adding them would.
std::vector<std::string> desktop_command(const std::string& file, const std::vector<std::string>& options)
{
    std::istringstream entry(read_file(std::string(KTV_SOURCE_DIR) + "/share/ktv.desktop"));
    std::string line;
    while (std::getline(entry, line) && line.rfind("Exec=", 0) != 0) {
    }
    std::istringstream words(line.substr(5));
    std::vector<std::string> argv;
    for (std::string word; words >> word;) {
        if (argv.empty()) {
            EXPECT_EQ(word, "ktv");
            argv.push_back(KTV_BIN);
            argv.insert(argv.end(), options.begin(), options.end());
        } else {
            argv.push_back(word == "%f" ? file : word);
        }
    }
    return argv;
}

TEST(LongPath, TheDesktopEntryOpensASheetInAFolderOf150Characters)
{
    const std::string folder = long_folder(make_temp_dir("long-path"));
    const PcxFixture sheet = test_sheet(512, 384, 60);
    const Picture picture = picture_of(sheet);
    write_file(folder + "/walk.pcx", pcx_fixture_bytes(sheet));
    write_file(folder + "/walk-old.pcx", "");
    ASSERT_EQ(mkdir((folder + "/frames").c_str(), 0755), 0);
    const std::vector<std::string> in_folder = file_names(folder);

    // Shots of the panel and of the directory screen, and a recording of
    // the tile view, all named relative to where the run starts.
    Script script;
    script.at(24, "record view.gif 62 41 64 64").shot(25).at(27, "record stop");
    const int dir_up = 30 + 62;
    script.at(30, "key tap l").shot(dir_up);
    const std::string launch = make_temp_dir("long-path-launch");
    write_file(launch + "/script.txt", script.text());
    ChildOptions child;
    child.working_dir = launch;
    child.timeout_s = 60;
    const ChildResult r = run_child(
        desktop_command(folder + "/walk.pcx", {"--headless", "--script", "script.txt", "--save-script", "saved.txt"}),
        child);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, FPU_LINE);
    // The saved session where the run started, its replay given the sheet
    // as this run was.
    EXPECT_EQ(read_file(launch + "/saved.txt").rfind("# ktv " + folder + "/walk.pcx\n", 0), 0u);

    KtvRun run;
    run.dir = launch;
    const Pointer p = pointer_at(160, 100);
    const PngPicture panel = run.shot(25);
    EXPECT_TRUE(same_pixels(panel_frame(PanelModel(picture), 1, p), panel));
    EXPECT_TRUE(same_palette(picture.palette, panel));
    const PngPicture listing = run.shot(dir_up);
    EXPECT_TRUE(same_pixels(dir_frame(1, directory_entries(folder), p), listing)) << "the sheet's folder listed";
    EXPECT_TRUE(same_palette(dir_art().palette, listing));
    GifAnimation gif;
    std::string reason;
    EXPECT_TRUE(gif_read(launch + "/view.gif", gif, reason)) << reason;
    EXPECT_EQ(file_names(folder), in_folder) << "nothing written beside the sheet";
}

TEST(LongPath, KinettaOpensASheetInAFolderOf150Characters)
{
    const std::string folder = long_folder(make_temp_dir("kinetta-long-path"));
    const std::string bytes = pcx_fixture_bytes(test_sheet(256, 256, 61));
    write_file(folder + "/walk.pcx", bytes);
    Script script;
    script.at(3, "type w").shot(5);
    const std::string launch = make_temp_dir("kinetta-long-path-launch");
    write_file(launch + "/script.txt", script.text());
    ChildOptions child;
    child.working_dir = launch;
    child.timeout_s = 60;
    const ChildResult r = run_child(kinetta_argv({"--headless", "--script", "script.txt", folder + "/walk.pcx"}), child);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");

    KinettaScreen screen(kinetta_sheet(bytes));
    ASSERT_TRUE(screen.key('W'));
    KinettaRun run;
    run.dir = launch;
    EXPECT_TRUE(same_pixels(screen.pixels(), run.shot(5)));
}

// The host says what stands in the way; the program never starts.
TEST(LongPath, AFolderThatIsNotThereIsSaidSo)
{
    const std::string folder = "/nonexistent/" + std::string(100, 'n');
    ChildOptions child;
    child.timeout_s = 20;
    for (const char* bin : {KTV_BIN, KINETTA_BIN}) {
        const ChildResult r = run_child({bin, "--headless", folder + "/walk.pcx"}, child);
        EXPECT_EQ(r.status, 1) << bin;
        EXPECT_EQ(r.out, "") << bin;
        const std::string name = std::string(bin).substr(std::string(bin).rfind('/') + 1);
        EXPECT_EQ(r.err, name + ": cannot open the sheet's folder '" + folder + "': No such file or directory\n");
    }
}

}  // namespace
}  // namespace e2e
