// --watch: the rules for when the reload key is due, and for looking again
// for a folder that went away, on a clock the test gives, and the watch of
// a real folder, where the test's own saves, reads and removals are the
// events and the time is still the test's to give. The test
// stands in for the program too: its pcx_load is the program's reload.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/watch.h"
#include "pcx/pcx.h"
#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/save_styles.h"

namespace {

constexpr int64_t QUIET = WatchRules::QUIET_MS;
constexpr int64_t REPEAT = WatchRules::REPEAT_MS;
constexpr int64_t LOOK = WatchRules::LOOK_AGAIN_MS;

// The rules with a file that reads whole or not, counting how often it was
// read.
struct Rules {
    WatchRules rules;
    bool whole = true;
    int reads = 0;

    bool due(int64_t now_ms)
    {
        return rules.key_due(now_ms, [this] {
            ++reads;
            return whole;
        });
    }
};

TEST(WatchRules, TheKeyComesOnceTheFileHasStoodStillForTheQuietTime)
{
    Rules r;
    EXPECT_FALSE(r.due(10000)) << "nothing changed";
    r.rules.changed(1000);
    EXPECT_FALSE(r.due(1000));
    EXPECT_FALSE(r.due(1000 + QUIET - 1));
    EXPECT_EQ(r.reads, 0) << "the file is read only once it stood still";
    EXPECT_TRUE(r.due(1000 + QUIET));
    EXPECT_EQ(r.reads, 1);
}

TEST(WatchRules, ABurstOfSavesGivesOneKeyAfterTheLast)
{
    Rules r;
    int keys = 0;
    for (int64_t t = 0; t <= 100; t += 10) {
        r.rules.changed(t);
        keys += r.due(t + 5);
    }
    for (int64_t t = 100; t < 100 + QUIET; t += 14) keys += r.due(t);
    EXPECT_EQ(keys, 0);
    EXPECT_TRUE(r.due(100 + QUIET));
    r.rules.reloaded();
    for (int64_t t = 100 + QUIET + 14; t < 10000; t += 14) keys += r.due(t);
    EXPECT_EQ(keys, 0) << "the program reloaded: nothing more";
}

TEST(WatchRules, TheKeyComesAgainEveryRepeatTimeUntilTheProgramReloads)
{
    Rules r;
    r.rules.changed(0);
    ASSERT_TRUE(r.due(QUIET));
    EXPECT_FALSE(r.due(QUIET + REPEAT - 1));
    EXPECT_TRUE(r.due(QUIET + REPEAT));
    EXPECT_FALSE(r.due(QUIET + REPEAT + 1));
    EXPECT_TRUE(r.due(QUIET + 2 * REPEAT));
    EXPECT_EQ(r.reads, 3) << "each key only for a file that reads whole then";
    r.rules.reloaded();
    EXPECT_FALSE(r.due(QUIET + 3 * REPEAT));
    EXPECT_FALSE(r.due(100000));
}

TEST(WatchRules, AFileThatDoesNotReadWholeGetsNoKeyUntilItChangesAgain)
{
    Rules r;
    r.whole = false;
    r.rules.changed(0);
    EXPECT_FALSE(r.due(QUIET));
    r.whole = true;
    EXPECT_FALSE(r.due(QUIET + 5000)) << "not read again without a change";
    EXPECT_EQ(r.reads, 1);
    r.rules.changed(6000);
    EXPECT_TRUE(r.due(6000 + QUIET));

    // A key is waiting to be taken when the file goes bad: no more keys.
    r.whole = false;
    EXPECT_FALSE(r.due(6000 + QUIET + REPEAT));
    r.whole = true;
    EXPECT_FALSE(r.due(6000 + QUIET + 2 * REPEAT));
}

TEST(WatchRules, ASaveWhileTheKeyWaitsStartsTheQuietTimeAgain)
{
    Rules r;
    r.rules.changed(0);
    ASSERT_TRUE(r.due(QUIET));
    EXPECT_TRUE(r.rules.awaiting_reload());
    const int64_t saved = QUIET + REPEAT - 50;
    r.rules.changed(saved);
    EXPECT_FALSE(r.rules.awaiting_reload());
    EXPECT_FALSE(r.due(QUIET + REPEAT)) << "the repeat does not come through a save";
    EXPECT_FALSE(r.due(saved + QUIET - 1));
    EXPECT_TRUE(r.due(saved + QUIET));
}

TEST(WatchRules, ALostFolderIsLookedForAtOnceThenEveryLookAgainTime)
{
    Rules r;
    EXPECT_FALSE(r.rules.look_due(0)) << "nothing is lost";
    r.rules.changed(0);
    ASSERT_TRUE(r.due(QUIET));
    r.rules.folder_lost(1000);
    EXPECT_FALSE(r.rules.folder_watched());
    EXPECT_TRUE(r.rules.look_due(1000));
    EXPECT_FALSE(r.rules.look_due(1000 + LOOK - 1));
    EXPECT_TRUE(r.rules.look_due(1000 + LOOK));
    EXPECT_FALSE(r.rules.look_due(1000 + 2 * LOOK - 1));
    EXPECT_TRUE(r.rules.look_due(1000 + 2 * LOOK));
    // The key waiting to be taken, changes read before the loss: nothing
    // comes for a folder not watched.
    r.rules.changed(1000 + 2 * LOOK);
    EXPECT_FALSE(r.due(1000 + 2 * LOOK + QUIET + REPEAT));
    EXPECT_EQ(r.reads, 1) << "a folder not watched is not read";
}

TEST(WatchRules, TheFolderFoundAgainIsASave)
{
    Rules r;
    r.rules.folder_lost(0);
    ASSERT_TRUE(r.rules.look_due(0));
    ASSERT_TRUE(r.rules.look_due(LOOK));
    r.rules.folder_found(LOOK);
    EXPECT_TRUE(r.rules.folder_watched());
    EXPECT_FALSE(r.rules.look_due(10 * LOOK)) << "nothing to look for";
    EXPECT_FALSE(r.due(LOOK + QUIET - 1));
    EXPECT_TRUE(r.due(LOOK + QUIET));

    // Found without a whole sheet in it: no key until a save.
    r.rules.folder_lost(10000);
    r.rules.folder_found(10000);
    r.whole = false;
    EXPECT_FALSE(r.due(10000 + QUIET));
    r.whole = true;
    EXPECT_FALSE(r.due(10000 + QUIET + REPEAT));
    r.rules.changed(20000);
    EXPECT_TRUE(r.due(20000 + QUIET));
}

TEST(WatchRules, ReloadsOtherThanAfterAKeyChangeNothing)
{
    Rules r;
    r.rules.reloaded();
    EXPECT_FALSE(r.due(1000));
    r.rules.changed(1000);
    r.rules.reloaded();  // the person's own key, before the save is over
    EXPECT_TRUE(r.due(1000 + QUIET));
}

// A check takes its time: the key comes with its answer, unless the file
// changed, the program reloaded or the folder went while it ran.
TEST(WatchRules, ACheckThatTakesItsTimeGivesTheKeyWithItsAnswerUnlessItIsStale)
{
    WatchRules r;
    r.changed(0);
    EXPECT_FALSE(r.check_due(QUIET - 1));
    ASSERT_TRUE(r.check_due(QUIET));
    EXPECT_FALSE(r.check_due(QUIET + 1)) << "one check at a time";
    EXPECT_TRUE(r.checked(QUIET + 40, true));
    EXPECT_FALSE(r.check_due(QUIET + 40 + REPEAT - 1)) << "the repeat counts from the key";
    ASSERT_TRUE(r.check_due(QUIET + 40 + REPEAT));
    r.reloaded();
    EXPECT_FALSE(r.checked(QUIET + 50 + REPEAT, true)) << "the program took the key while the repeat was checked";
    EXPECT_FALSE(r.check_due(100000));

    // Saved again while the file was read: the new save has its quiet time.
    r.changed(10000);
    ASSERT_TRUE(r.check_due(10000 + QUIET));
    r.changed(10000 + QUIET + 10);
    EXPECT_FALSE(r.checked(10000 + QUIET + 20, true));
    EXPECT_FALSE(r.check_due(10000 + 2 * QUIET + 9));
    ASSERT_TRUE(r.check_due(10000 + 2 * QUIET + 10));
    EXPECT_TRUE(r.checked(10000 + 2 * QUIET + 20, true));
    r.reloaded();

    // The folder went while the file was read; back, it is a save.
    r.changed(20000);
    ASSERT_TRUE(r.check_due(20000 + QUIET));
    r.folder_lost(20000 + QUIET + 5);
    EXPECT_FALSE(r.checked(20000 + QUIET + 10, true));
    r.folder_found(30000);
    ASSERT_TRUE(r.check_due(30000 + QUIET));
    EXPECT_FALSE(r.checked(30000 + QUIET + 10, false)) << "not whole";
    EXPECT_FALSE(r.check_due(40000));
    EXPECT_FALSE(r.checked(40000, true)) << "no check was due";
}

// ---------------------------------------------------------------- a real folder

std::string sheet_bytes(int seed)
{
    PcxFixture f = pcx_fixture_pattern(64, 48);
    for (uint8_t& p : f.pixels) p = uint8_t(p + seed);
    return pcx_fixture_bytes(f);
}

// The program's side of the watch, as ktv and kinetta give it.
bool sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

// The watch asked at now_ms, as a retrace asks it. A check it begins has
// its answer taken at a later call: here at the same time, once the check
// is over, so that the clock stays the test's.
bool due(SheetWatch& watch, int64_t now_ms)
{
    if (watch.key_due(now_ms)) return true;
    if (!watch.checking()) return false;
    watch.wait_for_check();
    return watch.key_due(now_ms);
}

// What the program does on the key: it loads the file again, through
// pcx_load.
void program_reloads(const std::string& path)
{
    PcxImage image = {};
    EXPECT_EQ(pcx_load(path.c_str(), &image), 0) << path;
    pcx_free(&image);
}

// Each way of saving, into the file `saved`, gives the key once the quiet
// time is over, and none after the program's reload of `loaded`; the
// first save at `t`.
void expect_a_key_after_each_save(SheetWatch& watch, const std::string& saved, const std::string& loaded,
                                  int64_t t = 1000)
{
    for (const SaveStyle& style : save_styles()) {
        style.save(saved, sheet_bytes(int(t)));
        EXPECT_FALSE(due(watch, t)) << style.name;
        EXPECT_FALSE(due(watch, t + QUIET - 1)) << style.name;
        EXPECT_TRUE(due(watch, t + QUIET)) << style.name;
        program_reloads(loaded);
        EXPECT_FALSE(due(watch, t + QUIET + REPEAT)) << style.name << ": reloaded, no more keys";
        t += 10000;
    }
}

class SheetWatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = make_temp_dir("watch");
        path_ = dir_ + "/sheet.pcx";
        write_file(path_, sheet_bytes(0));
        std::string reason;
        ASSERT_TRUE(watch_.start(path_, reason)) << reason;
    }

    std::string dir_, path_;
    SheetWatch watch_{pcx_load_count, sheet_whole};
};

TEST_F(SheetWatchTest, EverySaveStyleGivesTheKeyAfterTheQuietTime)
{
    expect_a_key_after_each_save(watch_, path_, path_);
}

// A file manager making a thumbnail, or the editor reading the file back,
// opens the sheet as the program's reload would.
TEST_F(SheetWatchTest, NeitherTheWatchsOwnReadNorAnotherReaderIsAReload)
{
    write_file(path_, sheet_bytes(1));
    EXPECT_FALSE(due(watch_, 0));
    ASSERT_TRUE(due(watch_, QUIET));
    EXPECT_TRUE(due(watch_, QUIET + REPEAT)) << "the program has not loaded the file";
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(due(watch_, QUIET + 2 * REPEAT)) << "someone else read the file";
    program_reloads(path_);
    EXPECT_FALSE(due(watch_, QUIET + 3 * REPEAT));
}

// The program may load the sheet and the next save come before the watch
// is asked again: that save wants its own key.
TEST_F(SheetWatchTest, ASaveRightAfterTheReloadGetsAKeyOfItsOwn)
{
    write_file(path_, sheet_bytes(1));
    ASSERT_FALSE(due(watch_, 0));
    ASSERT_TRUE(due(watch_, QUIET));
    program_reloads(path_);
    write_file(path_, sheet_bytes(2));
    EXPECT_FALSE(due(watch_, QUIET + 1));
    EXPECT_TRUE(due(watch_, 2 * QUIET + 1));
}

TEST_F(SheetWatchTest, AHalfWrittenOrDeletedSheetGetsNoKey)
{
    const std::string whole = sheet_bytes(2);
    const struct {
        const char* what;
        std::string bytes;
    } cut[] = {
        {"header only", whole.substr(0, 128)},
        {"half the pixels", whole.substr(0, 128 + (whole.size() - 128 - 769) / 2)},
        {"pixels without the palette", whole.substr(0, whole.size() - 769)},
        {"half the palette", whole.substr(0, whole.size() - 384)},
    };
    int64_t t = 0;
    for (const auto& c : cut) {
        write_file(path_, c.bytes);
        EXPECT_FALSE(due(watch_, t)) << c.what;
        EXPECT_FALSE(due(watch_, t + QUIET)) << c.what;
        EXPECT_FALSE(due(watch_, t + QUIET + 5000)) << c.what;
        t += 10000;
    }
    // The rest written: the save is complete.
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    const std::string rest = whole.substr(cut[3].bytes.size());
    ASSERT_EQ(std::fwrite(rest.data(), 1, rest.size(), f), rest.size());
    std::fclose(f);
    EXPECT_FALSE(due(watch_, t));
    EXPECT_TRUE(due(watch_, t + QUIET));

    ASSERT_EQ(std::remove(path_.c_str()), 0);
    t += 10000;
    EXPECT_FALSE(due(watch_, t));
    EXPECT_FALSE(due(watch_, t + QUIET));
    EXPECT_FALSE(due(watch_, t + QUIET + REPEAT)) << "no key for a sheet that is not there";
}

// The folder removed and made again: the watch says it lost the folder,
// looks for it on its clock, and sees every save into the new one.
TEST_F(SheetWatchTest, AFolderRemovedAndMadeAgainIsWatchedAgain)
{
    std::filesystem::remove_all(dir_);
    EXPECT_FALSE(due(watch_, 1000));
    EXPECT_FALSE(watch_.watching());
    EXPECT_EQ(watch_.folder_losses(), 1u);
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    EXPECT_FALSE(due(watch_, 1000 + LOOK - 1));
    EXPECT_FALSE(watch_.watching()) << "looked for again only after the look-again time";
    EXPECT_FALSE(due(watch_, 1000 + LOOK));
    EXPECT_TRUE(watch_.watching());
    EXPECT_FALSE(due(watch_, 1000 + LOOK + QUIET)) << "no sheet in the folder yet";
    write_file(path_, sheet_bytes(4));
    EXPECT_FALSE(due(watch_, 10000));
    EXPECT_TRUE(due(watch_, 10000 + QUIET));
    program_reloads(path_);
    expect_a_key_after_each_save(watch_, path_, path_, 20000);
    EXPECT_EQ(watch_.folder_losses(), 1u);
}

// Moved away, the folder is no longer where the sheet is: a save in it is
// not the sheet's. Moved back, the sheet found there is taken as a save.
TEST_F(SheetWatchTest, AFolderMovedAwayIsLostAndMovedBackIsASave)
{
    const std::string away = dir_ + ".away";
    ASSERT_EQ(std::rename(dir_.c_str(), away.c_str()), 0);
    EXPECT_FALSE(due(watch_, 0));
    EXPECT_FALSE(watch_.watching());
    write_file(away + "/sheet.pcx", sheet_bytes(5));
    EXPECT_FALSE(due(watch_, LOOK));
    EXPECT_FALSE(due(watch_, LOOK + QUIET));
    ASSERT_EQ(std::rename(away.c_str(), dir_.c_str()), 0);
    EXPECT_FALSE(due(watch_, 2 * LOOK));
    EXPECT_TRUE(watch_.watching());
    EXPECT_FALSE(due(watch_, 2 * LOOK + QUIET - 1));
    EXPECT_TRUE(due(watch_, 2 * LOOK + QUIET));
    program_reloads(path_);
    EXPECT_FALSE(due(watch_, 2 * LOOK + QUIET + REPEAT));
    EXPECT_EQ(watch_.folder_losses(), 1u);
}

// More events than inotify queues: the folder's end may be among those
// lost, so the watch looks whether its folder is still there.
TEST_F(SheetWatchTest, AFolderRemovedAmongEventsLostIsLostAllTheSame)
{
    std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
    int queued = 0;
    if (!(limit >> queued) || queued > 1000000) GTEST_SKIP() << "no inotify queue limit to reach";
    // Each new file is two events: created, and closed after writing.
    for (int i = 0; i < queued / 2 + 100; ++i) write_file(dir_ + "/f" + std::to_string(i), "");
    std::filesystem::remove_all(dir_);
    EXPECT_FALSE(due(watch_, 0));
    EXPECT_FALSE(watch_.watching());
    EXPECT_EQ(watch_.folder_losses(), 1u);
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    write_file(path_, sheet_bytes(6));
    EXPECT_FALSE(due(watch_, LOOK));
    EXPECT_TRUE(watch_.watching());
    EXPECT_TRUE(due(watch_, LOOK + QUIET)) << "the sheet found there is a save";
}

TEST_F(SheetWatchTest, OtherFilesInTheFolderAreNotTheSheet)
{
    write_file(dir_ + "/other.pcx", sheet_bytes(3));
    write_file(dir_ + "/sheet.pcx.bak", sheet_bytes(3));
    EXPECT_FALSE(due(watch_, 0));
    EXPECT_FALSE(due(watch_, QUIET));
}

// inotify reports a save in the folder and under the name of the file
// written, which for a link is the file it leads to, wherever that is.
TEST(SheetWatch, ASheetThatIsALinkIsWatchedWhereTheLinkLeads)
{
    const std::string dir = make_temp_dir("watch");
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0777), 0);
    write_file(dir + "/real/sheet.pcx", sheet_bytes(0));
    ASSERT_EQ(symlink("real/sheet.pcx", (dir + "/sheet.pcx").c_str()), 0);
    SheetWatch watch(pcx_load_count, sheet_whole);
    std::string reason;
    ASSERT_TRUE(watch.start(dir + "/sheet.pcx", reason)) << reason;
    expect_a_key_after_each_save(watch, dir + "/real/sheet.pcx", dir + "/sheet.pcx");
}

// A check held until the test lets it answer, noting the thread it runs on.
struct HeldCheck {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool held = true;
    std::thread::id thread;

    static HeldCheck& the()
    {
        static HeldCheck check;
        return check;
    }

    static bool whole(const char* path)
    {
        HeldCheck& c = the();
        std::unique_lock<std::mutex> lock(c.mutex);
        ++c.entered;
        c.thread = std::this_thread::get_id();
        c.changed.notify_all();
        c.changed.wait(lock, [&c] { return !c.held; });
        return pcx_check_whole(path) == 0;
    }

    void wait_until_entered(int times)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered >= times; });
    }

    void let_go()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
        changed.notify_all();
    }
};

// The retraces go on while the file is read, on a thread that is not
// theirs, and a save that comes meanwhile makes the answer stale.
TEST(SheetWatch, TheCheckRunsBesideTheRetracesAndASaveMeanwhileTakesTheKeyBack)
{
    const std::string dir = make_temp_dir("watch");
    const std::string path = dir + "/sheet.pcx";
    write_file(path, sheet_bytes(0));
    SheetWatch watch(pcx_load_count, HeldCheck::whole);
    std::string reason;
    ASSERT_TRUE(watch.start(path, reason)) << reason;
    HeldCheck& check = HeldCheck::the();
    write_file(path, sheet_bytes(1));
    EXPECT_FALSE(watch.key_due(0));
    EXPECT_FALSE(watch.key_due(QUIET)) << "the check begins; its answer comes later";
    check.wait_until_entered(1);
    EXPECT_NE(check.thread, std::this_thread::get_id());
    for (int64_t t = QUIET; t < QUIET + 2 * REPEAT; t += 14) {
        EXPECT_FALSE(watch.key_due(t));
        EXPECT_TRUE(watch.checking());
    }
    write_file(path, sheet_bytes(2));
    check.let_go();
    watch.wait_for_check();
    const int64_t read = QUIET + 2 * REPEAT;
    EXPECT_FALSE(watch.key_due(read)) << "saved again while the file was read";
    EXPECT_FALSE(watch.checking());
    EXPECT_FALSE(due(watch, read + QUIET - 1));
    EXPECT_TRUE(due(watch, read + QUIET));
    EXPECT_EQ(check.entered, 2);
}

TEST(SheetWatch, AFolderThatCannotBeWatchedIsNamed)
{
    SheetWatch watch(pcx_load_count, sheet_whole);
    std::string reason;
    EXPECT_FALSE(watch.start(make_temp_dir("watch") + "/gone/sheet.pcx", reason));
    EXPECT_NE(reason.find("/gone': No such file or directory"), std::string::npos) << reason;
}

}  // namespace
