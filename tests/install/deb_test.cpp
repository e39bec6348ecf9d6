// The Debian package as `make deb` makes it (tools/deb.sh over this build):
// lintian finds no error in it, it holds what an install puts in place as
// Debian lays it out, it depends on what the programs load, and both
// programs run from the unpacked package as they run from the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "install/system_tools.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace install {
namespace {

struct Package {
    std::string path;
    std::string error;  // why there is none
};

// Made by each test that asks, in a folder of its own: a couple of seconds.
const Package& package()
{
    static const Package made = [] {
        Package p;
        const std::string out = make_temp_dir("deb");
        ChildOptions options = own_make();
        options.timeout_s = 120;
        const ChildResult deb = run_child({SOURCE_DIR + "/tools/deb.sh", BUILD_DIR, out}, options);
        if (deb.status != 0) {
            p.error = deb.out + deb.err;
            return p;
        }
        p.path = deb.out.substr(0, deb.out.find('\n'));
        return p;
    }();
    return made;
}

std::string control_field(const std::string& field)
{
    return run_child({tool("dpkg-deb"), "--field", package().path, field}).out;
}

TEST(DebPackage, IsNamedForTheVersionAndArchitectureAndLintianFindsNoError)
{
    ASSERT_TRUE(package().error.empty()) << package().error;
    const std::string arch = run_child({tool("dpkg"), "--print-architecture"}).out;
    const std::string version = run_child({KTV_BIN, "--version"}).out;
    // "ktv 0.1.0": the program's version is CMake's project version.
    const std::string number = version.substr(4, version.find('\n') - 4);
    EXPECT_EQ(fs::path(package().path).filename().string(), "ktv_" + number + "_" + arch.substr(0, arch.size() - 1) + ".deb");
    EXPECT_EQ(control_field("Version"), number + "\n");

    ChildOptions slow;
    slow.timeout_s = 120;
    const ChildResult lint = run_child({tool("lintian"), "--fail-on", "error", package().path}, slow);
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;
}

// What an install puts in place, under /usr, as Debian wants it: manual
// pages compressed, a copyright file and a changelog beside the documents;
// no icon cache, which is the desktop's own.
TEST(DebPackage, HoldsTheProgramsPagesEntryIconsAndDocuments)
{
    ASSERT_TRUE(package().error.empty()) << package().error;
    std::set<std::string> expected = {
        "usr/bin/ktv", "usr/bin/kinetta",
        "usr/share/man/man1/ktv.1.gz", "usr/share/man/man1/kinetta.1.gz",
        "usr/share/applications/ktv.desktop",
        "usr/share/doc/ktv/README.md", "usr/share/doc/ktv/docs/scripting.md", "usr/share/doc/ktv/docs/panel.png",
        "usr/share/doc/ktv/copyright", "usr/share/doc/ktv/changelog.gz",
    };
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        expected.insert("usr/share/icons/hicolor/" + side + "x" + side + "/apps/ktv.png");
    }
    const std::string unpacked = make_temp_dir("deb-files");
    ASSERT_EQ(run_child({tool("dpkg-deb"), "-x", package().path, unpacked}).status, 0);
    EXPECT_EQ(files_under(unpacked), expected);
}

// libpng as the binaries link it; SDL, which the window opens
// at run time, at least at the version Debian's symbols file gives for each
// function the window loads (host/sdl_library.h names them).
TEST(DebPackage, DependsOnTheLibrariesTheProgramsLoad)
{
    ASSERT_TRUE(package().error.empty()) << package().error;
    const std::string depends = control_field("Depends");
    for (const char* library : {"libc6 (>= ", "libpng16-16 (>= "})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    std::smatch sdl;
    ASSERT_TRUE(std::regex_search(depends, sdl, std::regex("libsdl2-2\\.0-0 \\(>= ([^)]+)\\)"))) << depends;

    const std::string header = file_bytes(SOURCE_DIR + "/host/sdl_library.h");
    const std::string arch = run_child({tool("dpkg"), "--print-architecture"}).out;
    const std::string symbols =
        file_bytes("/var/lib/dpkg/info/libsdl2-2.0-0:" + arch.substr(0, arch.size() - 1) + ".symbols");
    ASSERT_FALSE(symbols.empty()) << "libsdl2-2.0-0's symbols file";
    const std::regex function("X\\(([A-Za-z0-9_]+)\\)");
    int functions = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), function); it != std::sregex_iterator();
         ++it, ++functions) {
        std::smatch since;
        const std::string name = "SDL_" + (*it)[1].str();
        ASSERT_TRUE(std::regex_search(symbols, since, std::regex(" " + name + "@Base ([^ \n]+)"))) << name;
        const ChildResult enough =
            run_child({tool("dpkg"), "--compare-versions", sdl[1].str(), "ge", since[1].str()});
        EXPECT_EQ(enough.status, 0) << name << " needs " << since[1] << ", the package asks for " << sdl[1];
    }
    EXPECT_GE(functions, 20);
}

// Both programs from the unpacked package, headless on the demo sheet: the
// same frame, byte for byte, as the programs of the build show.
TEST(DebPackage, BothProgramsRunFromTheUnpackedPackage)
{
    ASSERT_TRUE(package().error.empty()) << package().error;
    const std::string temp = make_temp_dir("deb-run");
    ASSERT_EQ(run_child({tool("dpkg-deb"), "-x", package().path, temp + "/root"}).status, 0);
    struct Run {
        std::string name, built, keys;
        int height;
    };
    const Run runs[] = {{"ktv", KTV_BIN, "wait 60\nkey tap w\nwait 5\n", 200},
                        {"kinetta", KINETTA_BIN, "wait 5\nkey tap w\nwait 5\n", 240}};
    for (const Run& r : runs) {
        std::vector<uint8_t> shots[2];
        const std::string programs[2] = {temp + "/root/usr/bin/" + r.name, r.built};
        for (int i = 0; i < 2; ++i) {
            const std::string shot = temp + "/" + r.name + std::to_string(i) + ".png";
            const std::string script = temp + "/" + r.name + ".txt";
            write_file(script, r.keys + "shot " + shot + "\nquit\n");
            const ChildResult run =
                run_child({programs[i], "--headless", "--script", script, SOURCE_DIR + "/examples/demo.pcx"});
            ASSERT_EQ(run.status, 0) << programs[i] << ": " << run.err;
            PngPicture picture;
            ASSERT_TRUE(png_read_indexed(shot, picture)) << shot;
            EXPECT_EQ(picture.width, 320);
            EXPECT_EQ(picture.height, r.height);
            EXPECT_GT(std::set<uint8_t>(picture.pixels.begin(), picture.pixels.end()).size(), 16u) << shot;
            const std::string bytes = file_bytes(shot);
            shots[i].assign(bytes.begin(), bytes.end());
        }
        EXPECT_EQ(shots[0], shots[1]) << r.name;
    }
}

}  // namespace
}  // namespace install
