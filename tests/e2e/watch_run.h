// A program run with --watch while the test saves its sheet: headless on
// the wall clock, in a folder of its own, the test acting on the sheet
// once the shots show the run got that far, and the shots read after the
// run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/save_styles.h"

namespace e2e {

// How long the test waits for a shot: the frames follow the wall clock
// once the program is up, however loaded the machine.
constexpr double SHOT_TIMEOUT_S = 30;

class WatchRun {
public:
    // `bin --headless --realtime --watch [options] --script script.txt
    // sheet.pcx` in a fresh folder holding the sheet and the script,
    // running from now on.
    WatchRun(const std::string& tag, const std::string& bin, const std::string& sheet_bytes,
             const std::string& script_text, const std::vector<std::string>& options = {})
        : dir(make_temp_dir(tag)), sheet(dir + "/sheet.pcx")
    {
        write_file(sheet, sheet_bytes);
        write_file(dir + "/script.txt", script_text);
        std::vector<std::string> argv = {bin, "--headless", "--realtime", "--watch"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--script", "script.txt", "sheet.pcx"});
        child_ = std::thread([this, argv] {
            ChildOptions child;
            child.working_dir = dir;
            child.timeout_s = 60;
            result_ = run_child(argv, child);
        });
    }

    ~WatchRun()
    {
        if (child_.joinable()) child_.join();
    }

    std::string shot_path(int frame) const { return dir + "/f" + std::to_string(frame) + ".png"; }

    // Waits for the shot of `frame`: the run has shown that frame.
    bool wait_for_shot(int frame) const
    {
        const bool shown = wait_for_file(shot_path(frame), SHOT_TIMEOUT_S);
        EXPECT_TRUE(shown) << "no shot of frame " << frame << " in " << dir;
        return shown;
    }

    // The last of `frames` (in order) whose shot has been taken by now.
    int latest_shot(const std::vector<int>& frames) const
    {
        int latest = 0;
        for (int f : frames) {
            if (!wait_for_file(shot_path(f), 0)) break;
            latest = f;
        }
        return latest;
    }

    // Waits for the end of the run.
    const ChildResult& finish()
    {
        if (child_.joinable()) child_.join();
        EXPECT_FALSE(result_.timed_out) << dir;
        return result_;
    }

    const std::string dir;
    const std::string sheet;

private:
    ChildResult result_;
    std::thread child_;
};

}  // namespace e2e
