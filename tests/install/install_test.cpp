// KTV as a Linux system sees it: what an install puts in place and an
// uninstall takes away, and manual pages and a desktop entry that their
// linters pass and that keep up with the host options.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

const std::string BUILD_DIR = KTV_BUILD_DIR;
const std::string SOURCE_DIR = KTV_SOURCE_DIR;

struct Program {
    std::string name;
    std::string binary;
};

const Program PROGRAMS[] = {{"ktv", KTV_BIN}, {"kinetta", KINETTA_BIN}};

// Everything an install puts under its prefix.
std::set<std::string> installed_files()
{
    std::set<std::string> files = {
        "share/applications/ktv.desktop",
        "share/doc/ktv/README.md",
        "share/doc/ktv/docs/scripting.md",
        "share/doc/ktv/docs/panel.png",
    };
    for (const Program& p : PROGRAMS) {
        files.insert("bin/" + p.name);
        files.insert("share/man/man1/" + p.name + ".1");
    }
    return files;
}

std::set<std::string> files_under(const fs::path& root)
{
    std::set<std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// A tool from PATH; make deps installs those that are missing.
std::string tool(const std::string& name)
{
    const std::string path = find_on_path(name);
    EXPECT_FALSE(path.empty()) << name << " not found: make deps installs it";
    return path;
}

// A make of our own, not one in the jobs of the make that runs the tests.
ChildOptions own_make()
{
    ChildOptions options;
    options.unset_env = {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR"};
    options.timeout_s = 60;
    return options;
}

TEST(Install, PutsTheProgramsPagesEntryAndDocumentsInPlaceAndUninstallTakesThemAway)
{
    const fs::path prefix = fs::path(make_temp_dir("install")) / "usr";
    // Component ktv holds every rule and keeps its own manifest, so a real
    // install's manifest in the build folder is left as it was.
    const ChildResult install = run_child(
        {tool("cmake"), "--install", BUILD_DIR, "--component", "ktv", "--prefix", prefix.string()}, own_make());
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(files_under(prefix), installed_files());

    for (const Program& p : PROGRAMS) {
        const ChildResult version = run_child({(prefix / "bin" / p.name).string(), "--version"});
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.out.rfind(p.name + " ", 0), 0u) << version.out;
    }

    const ChildResult uninstall = run_child({tool("make"), "-s", "-C", SOURCE_DIR, "uninstall", "BUILD=" + BUILD_DIR,
                                             "MANIFEST=" + BUILD_DIR + "/install_manifest_ktv.txt"},
                                            own_make());
    ASSERT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(files_under(prefix), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(prefix / "share/doc/ktv"));
}

// groff with every warning on and no output: silence is a clean page.
TEST(Install, TheManualPagesPassTheirLinter)
{
    for (const Program& p : PROGRAMS) {
        const std::string page = BUILD_DIR + "/share/" + p.name + ".1";
        ASSERT_TRUE(fs::exists(page)) << page;
        const ChildResult lint = run_child({tool("groff"), "-man", "-ww", "-z", page});
        EXPECT_EQ(lint.status, 0) << p.name << ": " << lint.err;
        EXPECT_EQ(lint.err, "") << p.name;
        EXPECT_EQ(lint.out, "") << p.name;
    }
}

// Every host option the program's own help lists has its entry in the page.
TEST(Install, TheManualPagesNameEveryHostOption)
{
    const std::regex option("--[a-z][a-z-]*");
    for (const Program& p : PROGRAMS) {
        const ChildResult help = run_child({p.binary, "--help"});
        ASSERT_EQ(help.status, 0) << p.name;
        const std::string page = file_bytes(BUILD_DIR + "/share/" + p.name + ".1");
        int options = 0;
        for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator();
             ++it, ++options) {
            const std::string roff = std::regex_replace(it->str(), std::regex("-"), "\\-");
            const bool listed = page.find("\n.B " + roff + "\n") != std::string::npos ||
                                page.find("\n.BI " + roff + " ") != std::string::npos;
            EXPECT_TRUE(listed) << p.name << ": " << it->str();
        }
        EXPECT_GE(options, 9) << p.name << ": " << help.out;
    }
}

TEST(Install, TheDesktopEntryPassesItsValidatorAndOpensPcxFilesWithKtv)
{
    const std::string entry = SOURCE_DIR + "/share/ktv.desktop";
    const ChildResult lint = run_child({tool("desktop-file-validate"), entry});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
    const std::string text = file_bytes(entry);
    EXPECT_NE(text.find("\nExec=ktv %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=image/vnd.zbrush.pcx;image/x-pcx;\n"), std::string::npos) << text;
}

}  // namespace
