// A program run with --watch while the test saves its sheet: headless on
// the wall clock, in a folder of its own, the test acting on the sheet
// once the shots show the run got that far, and the shots read after the
// run.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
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
    // running from now on. With `link_to` ("folder/name", within that
    // folder) sheet.pcx is a symbolic link to the file there. With
    // `sheet_name` ("folder/name") the sheet is in a folder of its own.
    WatchRun(const std::string& tag, const std::string& bin, const std::string& sheet_bytes,
             const std::string& script_text, const std::vector<std::string>& options = {},
             const std::string& link_to = "", const std::string& sheet_name = "sheet.pcx")
        : dir(make_temp_dir(tag)), sheet(dir + "/" + sheet_name), saved(link_to.empty() ? sheet : dir + "/" + link_to)
    {
        make_folder_of(sheet);
        if (!link_to.empty()) link_sheet(link_to);
        write_file(saved, sheet_bytes);
        write_file(dir + "/script.txt", script_text);
        std::vector<std::string> argv = {bin, "--headless", "--realtime", "--watch"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--script", "script.txt", sheet_name});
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
    const std::string saved;  // the file a save writes: the sheet, or where its link leads

private:
    void make_folder_of(const std::string& file) const
    {
        const std::string folder = file.substr(0, file.rfind('/'));
        EXPECT_TRUE(folder == dir || mkdir(folder.c_str(), 0777) == 0) << folder;
    }

    void link_sheet(const std::string& link_to)
    {
        make_folder_of(saved);
        EXPECT_EQ(symlink(link_to.c_str(), sheet.c_str()), 0) << sheet;
    }

    ChildResult result_;
    std::thread child_;
};

// Someone else reading the sheet all along, as a file manager making its
// thumbnail or the editor reading back its save: the whole file every few
// milliseconds, for as long as the reader lives.
class OutsideReader {
public:
    explicit OutsideReader(const std::string& path)
        : thread_([this, path] {
              while (!stop_) {
                  std::ifstream file(path, std::ios::binary);
                  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                  reads_ += file.is_open();
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }

    ~OutsideReader()
    {
        stop_ = true;
        thread_.join();
    }

    int reads() const { return reads_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::thread thread_;
};

}  // namespace e2e
