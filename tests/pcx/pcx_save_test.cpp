// Writing PCX and palette files: their layout, the six-bit palette rule,
// and that a failed write never costs the file it was to replace.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "pcx/pcx.h"
#include "pcx/pcx_write.h"
#include "pcx_test_util.h"
#include "support/ordinary_user.h"
#include "support/pcx_fixture.h"

namespace {

// A small picture that owns its pixels, with unusual values in the header
// fields nobody examines and a palette that has values above 63.
PcxImage sample_image()
{
    // The picture is 7 x 3 and encodes to 38 bytes. With bytes_per_line at 99 each row carries 92
    // zeros of filler, written as FF 00 DD 00. The rows take 6, 14 and 18 bytes, so a saved file
    // has 128 + 38 + 769 = 935.
    PcxImage image = {};
    image.header = test_header(7, 3, -2, 5);
    image.header.manufacturer = 0x55;
    image.header.hdpi = 300;
    image.header.vdpi = 0xBEEF;
    image.header.bytes_per_line = 99;
    // Marks late in the header, so a save that rebuilt or cut short these fields would show in the
    // comparisons.
    image.header.colormap[47] = 0xA5;
    image.header.filler[57] = 0x5A;
    // Allocated with malloc because pcx_free releases it. The 21 bytes are the 7 x 3 pixels,
    // without filler.
    image.pixels = static_cast<uint8_t*>(std::malloc(21));
    // The ten 4s cross the end of the first row and so make two runs, of 7 and 3. The rest are
    // single values from 200 to 210, each of which needs a count byte.
    for (int i = 0; i < 21; ++i) image.pixels[i] = uint8_t(i < 10 ? 4 : 190 + i);
    // The cast wraps at 256, so the entries go through 0 to 255 repeatedly and cover values both
    // within and above six bits.
    for (int i = 0; i < PALETTE_SIZE; ++i) image.palette.rgb[i] = uint8_t(i);
    return image;
}

// The palette as a file holds it. The shift is cut to a byte, so the top two bits drop out: 63
// becomes 252, and 69 becomes 276, stored as 20.
Bytes palette_times_four(const Palette& palette)
{
    Bytes out(768);
    for (int i = 0; i < 768; ++i) out[size_t(i)] = uint8_t(palette.rgb[i] << 2);
    return out;
}

// What a save leaves in memory. 69 becomes 5, and 5 times four is the 20 that goes to the file, so
// memory and file agree after a save.
Bytes low_six_bits(const Palette& palette)
{
    Bytes out(768);
    for (int i = 0; i < 768; ++i) out[size_t(i)] = uint8_t(palette.rgb[i] & 0x3F);
    return out;
}

Bytes palette_bytes(const Palette& palette) { return Bytes(palette.rgb, palette.rgb + 768); }

TEST(PcxSave, FileHoldsHeaderEncodedMarkerAndPalette)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    PcxImage image = sample_image();
    // These copies are taken before the save because pcx_save changes the palette in place.
    // Computed afterwards, the expected values would come from the result under test.
    const PcxHeader header = image.header;
    const Bytes expected_palette = palette_times_four(image.palette);
    const Bytes expected_after = low_six_bits(image.palette);

    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    const Bytes file = read_bytes(path);
    // The sample starts with no encoded form, so the save must have made it and left it in the
    // record for the caller to free.
    ASSERT_NE(image.encoded, nullptr);
    const size_t n = image.encoded_size;
    ASSERT_EQ(file.size(), 128 + n + 1 + 768);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), header_bytes(header));
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + long(128 + n)), Bytes(image.encoded, image.encoded + n));
    EXPECT_EQ(file[128 + n], 0x0C);
    EXPECT_EQ(Bytes(file.end() - 768, file.end()), expected_palette);
    // 0..63 come back as they were, larger values as their low six bits.
    EXPECT_EQ(palette_bytes(image.palette), expected_after);
    EXPECT_EQ(image.palette.rgb[63], 63);
    EXPECT_EQ(image.palette.rgb[64 + 5], 5);
    pcx_free(&image);
}

TEST(PcxSave, SavedFileLoadsAsTheSamePicture)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    PcxImage image = sample_image();
    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    PcxImage loaded = {};
    ASSERT_EQ(pcx_load(path.c_str(), &loaded), 0);
    EXPECT_EQ(std::memcmp(&loaded.header, &image.header, sizeof image.header), 0);
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 21), Bytes(image.pixels, image.pixels + 21));
    // This matches only because the save cut image.palette to six bits. An entry that began as 69
    // is 5 in both pictures by now.
    EXPECT_EQ(palette_bytes(loaded.palette), palette_bytes(image.palette));
    pcx_free(&loaded);
    pcx_free(&image);
}

TEST(PcxSave, ReplacesALongerFile)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    // 5000 bytes is well over the 935 the sample needs, so an old tail left in place would show in
    // the size.
    write_bytes(path, repeat(0xEE, 5000));
    PcxImage image = sample_image();
    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    EXPECT_EQ(read_bytes(path).size(), 128 + image.encoded_size + 769);
    pcx_free(&image);
}

using SaveCall = int (*)(const char* path, PcxImage* image, Palette* palette);

// Both wrappers have the same signature and ignore the argument they do not need, so one table can
// drive the two save functions.
int save_picture(const char* path, PcxImage* image, Palette*) { return pcx_save(path, image); }
int save_palette(const char* path, PcxImage*, Palette* palette) { return palette_write_file(path, palette); }

// A save function with its name for the trace. The tests that loop over the table hold both
// functions to the same rules for files.
struct Writer {
    const char* name;
    SaveCall call;
};

const Writer writers[] = {{"pcx_save", save_picture}, {"palette_write_file", save_palette}};

TEST(PcxWriters, PathsThatCannotBeCreatedAreRefusedAndLeaveNothing)
{
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        // An existing directory is one of the targets below, with and without a trailing slash,
        // and must come through unchanged and empty.
        mkdir((dir + "/sub").c_str(), 0777);
        for (const std::string& path : {dir + "/missing/x.pcx", dir + "/sub", dir + "/sub/", std::string()}) {
            SCOPED_TRACE(path);
            PcxImage image = sample_image();
            // Counted just before the call, so a descriptor left open on a failure path shows as a
            // difference.
            const size_t fds = open_fd_count();
            EXPECT_EQ(w.call(path.c_str(), &image, &image.palette), -1);
            EXPECT_EQ(open_fd_count(), fds);
            pcx_free(&image);
        }
        // The subdirectory made above is the only entry allowed, so a temporary file left by a
        // refused save would fail here.
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"sub"});
        EXPECT_TRUE(dir_entries(dir + "/sub").empty());
    }
}

TEST(PcxWriters, CreateOrdinaryFilesAsTheUmaskAllows)
{
    for (const Writer& w : writers) {
        for (mode_t mask : {mode_t(022), mode_t(027), mode_t(0)}) {
            SCOPED_TRACE(testing::Message() << w.name << " umask " << std::oct << mask);
            const std::string path = new_temp_dir() + "/made";
            // The umask belongs to the whole process. It is changed only after the directory
            // exists and is put back before the first ASSERT, which may leave the test early.
            const mode_t saved = umask(mask);
            PcxImage image = sample_image();
            const int result = w.call(path.c_str(), &image, &image.palette);
            umask(saved);
            ASSERT_EQ(result, 0);
            struct stat st = {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // 022 gives 0644, 027 gives 0640 and 0 gives 0666. A writer that left a temporary
            // file's private 0600 on the result would fail all three.
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
            pcx_free(&image);
        }
    }
}

TEST(PcxSave, EncodingFailureKeepsTheExistingFile)
{
    const std::string dir = new_temp_dir();
    const std::string path = dir + "/keep.pcx";
    write_bytes(path, {'O', 'L', 'D'});
    PcxImage image = sample_image();
    const Bytes palette = palette_bytes(image.palette);
    // Set aside because the null below makes pcx_encode return 0. It is put back at the end so
    // that pcx_free can release it.
    uint8_t* pixels = image.pixels;
    image.pixels = nullptr;
    EXPECT_EQ(pcx_save(path.c_str(), &image), -1);
    EXPECT_EQ(read_bytes(path), (Bytes{'O', 'L', 'D'}));
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"keep.pcx"});
    EXPECT_EQ(image.encoded, nullptr);
    // The palette must be untouched too, so a save may cut it to six bits only once the encoding
    // has succeeded.
    EXPECT_EQ(palette_bytes(image.palette), palette);
    image.pixels = pixels;
    pcx_free(&image);
}

TEST(PcxWriters, ShortWriteIsAFailureAndKeepsTheExistingFile)
{
    // The file size limit cuts the write short; the signal it would raise is
    // ignored so that the write simply fails.
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        const std::string path = dir + "/keep";
        write_bytes(path, {'O', 'L', 'D'});
        PcxImage image = sample_image();
        // By default SIGXFSZ ends the process. Ignored, it lets the write report the error to its
        // caller instead.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        int result = 0;
        {
            // 100 bytes is below both outputs, 768 for a palette and 935 for the sample picture.
            // The limit covers only the call, so other writes by the test are not cut.
            ScopedLimit limit(RLIMIT_FSIZE, 100);
            result = w.call(path.c_str(), &image, &image.palette);
        }
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(result, -1);
        // The old bytes can survive only if the target is not truncated before the new content is
        // complete.
        EXPECT_EQ(read_bytes(path), (Bytes{'O', 'L', 'D'}));
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"keep"});
        pcx_free(&image);
    }
}

// ---------------------------------------------------------------- what the user set up

mode_t mode_of(const std::string& path)
{
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

// readlink does not end the text with a zero, so the string is built from the returned length. A
// path that is not a link gives an empty string.
std::string link_of(const std::string& path)
{
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

const Bytes OLD = {'O', 'L', 'D'};

// What each writer's file looks like once written.
bool written_by(const Writer& w, const Bytes& file)
{
    // The function pointer tells the two formats apart. A palette file is recognised by its size
    // alone.
    if (w.call == save_palette) return file.size() == 768;
    // The picture that was saved is gone by now, so a fresh sample supplies the header to compare.
    // The size must exceed 128 + 769, which leaves room for at least one byte of pixel data.
    const PcxImage image = sample_image();
    const bool ok = file.size() > 128 + 769 && std::memcmp(file.data(), &image.header, 128) == 0;
    // Nothing was encoded, so the pixels are the only memory to release.
    std::free(image.pixels);
    return ok;
}

// A directory prepared by setup, a save to one path in it, the result expected and a check of what
// is there afterwards. Each case runs once for each writer, in a new directory.
struct UserCase {
    const char* name;
    std::function<void(const std::string& dir)> setup;  // as root or the user, before the save
    const char* saved;                                   // the path saved to, in dir
    int result;
    std::function<void(const std::string& dir, const Writer& w)> check;
};

void make_file(const std::string& path, mode_t mode)
{
    // The mode is set after writing, since 0444 could stop the write. chmod is also not subject to
    // the umask, so 0666 comes out in full.
    write_bytes(path, OLD);
    chmod(path.c_str(), mode);
}

// The cases guard against a save that simply renames a new file over the path. That would turn a
// link into a plain file, drop the old mode and put a regular file where a FIFO was.
const UserCase user_cases[] = {
    {"a read-only file is refused and kept",
     [](const std::string& dir) { make_file(dir + "/x", 0444); }, "x", -1,
     [](const std::string& dir, const Writer&) {
         // The user may write the directory, so renaming over a read-only file would succeed. The
         // refusal has to come from the writer looking at the file itself.
         EXPECT_EQ(read_bytes(dir + "/x"), OLD);
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0444u);
     }},
    {"a private file stays private",
     [](const std::string& dir) { make_file(dir + "/x", 0600); }, "x", 0,
     [](const std::string& dir, const Writer& w) {
         EXPECT_TRUE(written_by(w, read_bytes(dir + "/x")));
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0600u);
     }},
    {"a shared file stays shared, beyond what the umask gives a new one",
     [](const std::string& dir) { make_file(dir + "/x", 0666); }, "x", 0,
     [](const std::string& dir, const Writer& w) {
         EXPECT_TRUE(written_by(w, read_bytes(dir + "/x")));
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0666u);
     }},
    {"a symbolic link stays a link and the file it names takes the picture",
     [](const std::string& dir) {
         mkdir((dir + "/sub").c_str(), 0755);
         make_file(dir + "/sub/real", 0640);
         // A relative target counts from the link's own directory, not from the directory the test
         // runs in.
         symlink("sub/real", (dir + "/x").c_str());
     },
     "x", 0,
     [](const std::string& dir, const Writer& w) {
         EXPECT_TRUE(S_ISLNK(mode_of(dir + "/x")));
         EXPECT_EQ(link_of(dir + "/x"), "sub/real");
         EXPECT_TRUE(written_by(w, read_bytes(dir + "/sub/real")));
         EXPECT_EQ(mode_of(dir + "/sub/real") & 07777, 0640u);
         // The directory of the real file is looked at as well, since a temporary file could have
         // been made beside the target and not beside the link.
         EXPECT_EQ(dir_entries(dir + "/sub"), std::vector<std::string>{"real"});
     }},
    {"a chain of links, absolute and relative, is followed to its end",
     [](const std::string& dir) {
         make_file(dir + "/real", 0644);
         // x names middle by its full path and middle names real by a relative one, so both kinds
         // must be resolved in one save.
         symlink((dir + "/middle").c_str(), (dir + "/x").c_str());
         symlink("real", (dir + "/middle").c_str());
     },
     "x", 0,
     [](const std::string& dir, const Writer& w) {
         EXPECT_TRUE(S_ISLNK(mode_of(dir + "/x")));
         EXPECT_TRUE(S_ISLNK(mode_of(dir + "/middle")));
         EXPECT_TRUE(written_by(w, read_bytes(dir + "/real")));
     }},
    {"a link to a file not there yet creates it",
     [](const std::string& dir) { symlink("new", (dir + "/x").c_str()); }, "x", 0,
     [](const std::string& dir, const Writer& w) {
         EXPECT_TRUE(S_ISLNK(mode_of(dir + "/x")));
         EXPECT_TRUE(S_ISREG(mode_of(dir + "/new")));
         EXPECT_TRUE(written_by(w, read_bytes(dir + "/new")));
         // 0644 is what 0666 leaves under a umask of 022: a file created through a link gets the
         // mode of any new file.
         EXPECT_EQ(mode_of(dir + "/new") & 07777, 0644u);
     }},
    {"a link to a read-only file is refused and both are kept",
     [](const std::string& dir) {
         make_file(dir + "/real", 0444);
         symlink("real", (dir + "/x").c_str());
     },
     "x", -1,
     [](const std::string& dir, const Writer&) {
         EXPECT_EQ(link_of(dir + "/x"), "real");
         EXPECT_EQ(read_bytes(dir + "/real"), OLD);
     }},
    {"a loop of links is refused",
     [](const std::string& dir) {
         // x and y name each other, so following them never reaches a file. The save must give up
         // with -1 and leave both links.
         symlink("y", (dir + "/x").c_str());
         symlink("x", (dir + "/y").c_str());
     },
     "x", -1,
     [](const std::string& dir, const Writer&) {
         EXPECT_EQ(link_of(dir + "/x"), "y");
         EXPECT_EQ(link_of(dir + "/y"), "x");
     }},
    {"a FIFO is not replaced", [](const std::string& dir) { mkfifo((dir + "/x").c_str(), 0666); }, "x", -1,
     [](const std::string& dir, const Writer&) { EXPECT_TRUE(S_ISFIFO(mode_of(dir + "/x"))); }},
};

TEST(PcxWriters, KeepWhatTheUserSetUp)
{
    // Root passes the permission checks that refuse a write to a 0444 file, so the saves run as an
    // ordinary user.
    const OrdinaryUser user = ordinary_user();
    if (!user.available) GTEST_SKIP() << user.why_not;
    for (const Writer& w : writers) {
        for (const UserCase& c : user_cases) {
            SCOPED_TRACE(testing::Message() << w.name << ": " << c.name);
            const std::string dir = new_temp_dir();
            c.setup(dir);
            // Comes after setup, so that the files it made are handed over too. If this fails, the
            // results below would say nothing about the user's own files.
            ASSERT_TRUE(give_to(user, dir));
            const std::string path = dir + "/" + c.saved;
            // The picture is made and freed inside the call that runs as the user, and only the
            // result comes out.
            EXPECT_EQ(as_user(user, [&] {
                PcxImage image = sample_image();
                const int result = w.call(path.c_str(), &image, &image.palette);
                pcx_free(&image);
                return result;
            }), c.result);
            // Runs outside as_user, with the test's own rights, so it can inspect the files
            // whatever their mode.
            c.check(dir, w);
            // No temporary file is left behind, whatever the result.
            for (const std::string& name : dir_entries(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
    }
}

TEST(PcxWriters, AnotherUsersFileIsRefusedAndKept)
{
    // Another user's file in a folder the user may write: as root the test
    // can make one for root and save as nobody; as anyone else it cannot.
    const OrdinaryUser user = ordinary_user();
    if (!user.available) GTEST_SKIP() << user.why_not;
    if (geteuid() != 0) GTEST_SKIP() << "making a file of another user takes root";
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        make_file(dir + "/x", 0644);
        // Only the directory changes hands and x stays root's. The user could then rename over x,
        // so permission on the folder alone must not be enough for the save.
        chown(dir.c_str(), user.uid, user.gid);
        EXPECT_EQ(as_user(user, [&] {
            PcxImage image = sample_image();
            const int result = w.call((dir + "/x").c_str(), &image, &image.palette);
            pcx_free(&image);
            return result;
        }), -1);
        EXPECT_EQ(read_bytes(dir + "/x"), OLD);
        struct stat st = {};
        ASSERT_EQ(stat((dir + "/x").c_str(), &st), 0);
        // A file replaced by the user would belong to the user, so the owner is checked as well as
        // the content.
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"x"});
    }
}

TEST(PcxWriters, AFileReplacedByRootKeepsItsOwner)
{
    const OrdinaryUser user = ordinary_user();
    if (geteuid() != 0 || !user.available) GTEST_SKIP() << "giving a file to its owner again takes root";
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string path = new_temp_dir() + "/x";
        // 0640 differs from the 0644 a new file gets under the common umask of 022, so a mode that
        // was not carried over would show.
        make_file(path, 0640);
        chown(path.c_str(), user.uid, user.gid);
        PcxImage image = sample_image();
        EXPECT_EQ(w.call(path.c_str(), &image, &image.palette), 0);
        pcx_free(&image);
        struct stat st = {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // A file newly made by root belongs to root. To pass, the save must give the replacement
        // the old owner and group as well as the old mode.
        EXPECT_EQ(st.st_uid, user.uid);
        EXPECT_EQ(st.st_gid, user.gid);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(written_by(w, read_bytes(path)));
    }
}

// A temporary name made longer than the target's would refuse the longest
// names the file system takes.
TEST(PcxWriters, ANameAsLongAsTheFileSystemTakesIsWritten)
{
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        // NAME_MAX is 255 on Linux. Adding a four-letter suffix such as .tmp would make 259, which
        // the system refuses.
        const std::string path = dir + "/" + std::string(NAME_MAX, 'p');
        PcxImage image = sample_image();
        EXPECT_EQ(w.call(path.c_str(), &image, &image.palette), 0);
        EXPECT_TRUE(written_by(w, read_bytes(path)));
        // Only the target may be there. The count would show a temporary file under whatever name
        // it was made.
        EXPECT_EQ(dir_entries(dir).size(), 1u);
        pcx_free(&image);
    }
}

// ---------------------------------------------------------------- palette files

TEST(PaletteFile, HoldsExactly768BytesAndReplacesALongerFile)
{
    const std::string path = new_temp_dir() + "/colours.pal";
    write_bytes(path, repeat(0xEE, 2000));
    Palette palette;
    // The values wrap at 256 and many are above 63. Entry 30 is 90: its low six bits are 26, and
    // the file holds 104, which is 26 times four.
    for (int i = 0; i < PALETTE_SIZE; ++i) palette.rgb[i] = uint8_t(i * 3);
    // The highest six-bit value, which must reach the file as 252 and come back as 63.
    palette.rgb[0] = 63;
    const Bytes expected = palette_times_four(palette);
    const Bytes after = low_six_bits(palette);
    ASSERT_EQ(palette_write_file(path.c_str(), &palette), 0);
    const Bytes file = read_bytes(path);
    EXPECT_EQ(file, expected);
    EXPECT_EQ(file[0], 252);
    EXPECT_EQ(palette_bytes(palette), after);

    Palette back;
    // Filled with a known value first, so entries that the read did not set would not match by
    // leftover memory.
    std::memset(back.rgb, 0x2A, sizeof back.rgb);
    ASSERT_EQ(pcx_read_palette(path.c_str(), &back), 0);
    EXPECT_EQ(back.rgb[0], 63);
    EXPECT_EQ(palette_bytes(back), after);
}

TEST(PaletteFile, ReadsTheLast768BytesOfAPcxFile)
{
    const std::string path = new_temp_dir() + "/sheet.pcx";
    PcxFixture picture = pcx_fixture_pattern(50, 40);
    // The read drops the low two bits: 255 becomes 63 and 3 becomes 0.
    picture.palette[0] = 255;
    picture.palette[1] = 3;
    std::string bytes = pcx_fixture_bytes(picture);
    // The palette is the last 768 bytes, so the byte at size - 769 is the marker in front of it.
    // Reading must work even though it is no longer 0x0C.
    bytes[bytes.size() - 769] = 0x77;  // the marker is not examined
    write_bytes(path, Bytes(bytes.begin(), bytes.end()));
    Palette palette;
    ASSERT_EQ(pcx_read_palette(path.c_str(), &palette), 0);
    EXPECT_EQ(palette.rgb[0], 63);
    EXPECT_EQ(palette.rgb[1], 0);
    for (int i = 0; i < PALETTE_SIZE; ++i) ASSERT_EQ(palette.rgb[i], picture.palette[size_t(i)] >> 2) << i;
}

TEST(PaletteFile, UnreadableOrShortFilesAreRefused)
{
    const std::string dir = new_temp_dir();
    // One byte less than a palette, the longest file that must still be refused for its size.
    write_bytes(dir + "/short.pal", repeat(0x40, 767));
    write_bytes(dir + "/empty.pal", {});
    ASSERT_EQ(mkfifo((dir + "/fifo.pal").c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, and none comes. The alarm ends the
    // process after ten seconds, so a hang becomes a failure.
    alarm(10);  // a FIFO that blocked the open would hang here
    for (const std::string& path : {dir + "/short.pal", dir + "/empty.pal", dir + "/missing.pal", dir, dir + "/fifo.pal"}) {
        SCOPED_TRACE(path);
        Palette palette;
        // The filled palette must be the same after the refusal, so a read that fails partway may
        // not leave some of its bytes behind.
        std::memset(palette.rgb, 0x2A, sizeof palette.rgb);
        const size_t fds = open_fd_count();
        EXPECT_EQ(pcx_read_palette(path.c_str(), &palette), -1);
        EXPECT_EQ(palette_bytes(palette), repeat(0x2A, 768));
        EXPECT_EQ(open_fd_count(), fds);
    }
    // Cancels the alarm, which would otherwise go off during a later test.
    alarm(0);
}

}  // namespace
