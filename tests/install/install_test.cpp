// KTV as a Linux system sees it: what an install puts in place and an
// uninstall takes away, an uninstall that keeps to its own install, and
// manual pages and a desktop entry that their linters pass and that keep
// up with the host options.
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

struct Program {
    std::string name;
    std::string binary;
};

const Program PROGRAMS[] = {{"ktv", KTV_BIN}, {"kinetta", KINETTA_BIN}};

const char* const ICON_CACHE = "share/icons/hicolor/icon-theme.cache";

// Everything an install puts under its prefix, and the icon theme's cache
// when the install refreshes it.
std::set<std::string> installed_files(bool icon_cache)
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
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        files.insert("share/icons/hicolor/" + side + "x" + side + "/apps/ktv.png");
    }
    if (icon_cache) files.insert(ICON_CACHE);
    return files;
}

// Component ktv holds every rule and keeps its own manifest, so a real
// install's manifest in the build folder is left as it was.
const std::string MANIFEST = BUILD_DIR + "/install_manifest_ktv.txt";

ChildResult install_into(const std::string& prefix, const std::string& destdir = "", ChildOptions options = own_make())
{
    if (!destdir.empty()) options.env.push_back("DESTDIR=" + destdir);
    return run_child({tool("cmake"), "--install", BUILD_DIR, "--component", "ktv", "--prefix", prefix}, options);
}

ChildResult uninstall(const std::vector<std::string>& settings)
{
    std::vector<std::string> argv = {tool("make"), "-s", "-C", SOURCE_DIR, "uninstall", "BUILD=" + BUILD_DIR,
                                     "MANIFEST=" + MANIFEST};
    argv.insert(argv.end(), settings.begin(), settings.end());
    return run_child(argv, own_make());
}

// Straight into a prefix, where another program's icon is already in the
// theme: the icon cache refreshed to name both. Or staged under a DESTDIR,
// the cache left to whoever installs the stage. Either way the uninstall of
// the same place takes everything of ours away again, and the cache with it.
TEST(Install, PutsEverythingInPlaceAndTheUninstallOfThatPlaceTakesItAway)
{
    const std::string temp = make_temp_dir("install");
    const std::string other = "share/icons/hicolor/16x16/apps/other.png";
    struct Case {
        std::string prefix, destdir, said;
    };
    const Case cases[] = {
        {temp + "/usr", "", "PREFIX " + temp + "/usr, no DESTDIR"},
        {"/usr", temp + "/stage", "PREFIX /usr under DESTDIR " + temp + "/stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const fs::path root = c.destdir + c.prefix;
        const bool staged = !c.destdir.empty();
        std::set<std::string> before;
        if (!staged) {
            fs::create_directories((root / other).parent_path());
            fs::copy_file(SOURCE_DIR + "/share/icons/hicolor/16x16/apps/ktv.png", root / other);
            before = {other, ICON_CACHE};
        }
        const ChildResult install = install_into(c.prefix, c.destdir);
        ASSERT_EQ(install.status, 0) << install.out << install.err;
        std::set<std::string> installed = installed_files(!staged);
        installed.insert(before.begin(), before.end());
        ASSERT_EQ(files_under(root), installed);
        const std::string cache = file_bytes(root / ICON_CACHE);
        if (!staged) {
            EXPECT_NE(cache.find("ktv"), std::string::npos);
            EXPECT_NE(cache.find("other"), std::string::npos);
        }

        for (const Program& p : PROGRAMS) {
            const ChildResult version = run_child({(root / "bin" / p.name).string(), "--version"});
            EXPECT_EQ(version.status, 0) << p.name;
            EXPECT_EQ(version.out.rfind(p.name + " ", 0), 0u) << version.out;
        }

        std::vector<std::string> settings = {"PREFIX=" + c.prefix};
        if (staged) settings.push_back("DESTDIR=" + c.destdir);
        const ChildResult removed = uninstall(settings);
        ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_NE(removed.out.find("removing the install into " + c.said + ", as listed in " + MANIFEST + "\n"),
                  std::string::npos)
            << removed.out;
        EXPECT_EQ(files_under(root), before);
        if (!staged) {
            EXPECT_EQ(file_bytes(root / ICON_CACHE).find("ktv"), std::string::npos);
            EXPECT_NE(file_bytes(root / ICON_CACHE).find("other"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(root / "share/doc/ktv"));
    }
}

// Without gtk-update-icon-cache the install goes on as ever, with no cache.
TEST(Install, GoesOnWithoutTheIconCacheTool)
{
    const std::string temp = make_temp_dir("install-no-cache");
    const std::string bin = temp + "/bin";
    fs::create_directories(bin);
    fs::create_symlink(tool("cmake"), bin + "/cmake");
    ChildOptions options = own_make();
    options.env.push_back("PATH=" + bin);
    const ChildResult install = install_into(temp + "/usr", "", options);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(files_under(temp + "/usr"), installed_files(false));
}

// An uninstall whose PREFIX or DESTDIR is not the install's would look for
// the files in the wrong place: it says whose the manifest is and removes
// nothing, as it does when it cannot tell.
TEST(Install, TheUninstallOfAnotherPlaceIsRefusedWithTheReason)
{
    const std::string temp = make_temp_dir("install-other");
    const std::string prefix = temp + "/usr";
    ASSERT_EQ(install_into(prefix).status, 0);
    const std::set<std::string> installed = files_under(prefix);
    const std::string theirs = "lists the install into PREFIX " + prefix + ", no DESTDIR,\n";
    struct Case {
        std::vector<std::string> settings;
        std::string reason;
    };
    const Case cases[] = {
        {{"PREFIX=/usr/local"}, theirs + "  not into PREFIX /usr/local, no DESTDIR: nothing removed."},
        {{"PREFIX=" + prefix, "DESTDIR=" + temp + "/stage"},
         theirs + "  not into PREFIX " + prefix + " under DESTDIR " + temp + "/stage: nothing removed."},
    };
    for (const Case& c : cases) {
        const ChildResult refused = uninstall(c.settings);
        EXPECT_NE(refused.status, 0) << c.settings.back();
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("make uninstall PREFIX=" + prefix + "\n"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(files_under(prefix), installed);
    }

    const std::string record = BUILD_DIR + "/install_manifest_ktv.where";
    ASSERT_TRUE(fs::remove(record));
    const ChildResult unknown = uninstall({"PREFIX=" + prefix});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("no " + record + " to say where the install listed in " + MANIFEST + " went"),
              std::string::npos)
        << unknown.err;
    EXPECT_EQ(files_under(prefix), installed);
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

TEST(Install, TheDesktopEntryPassesItsValidatorAndOpensPcxAndPngFilesWithKtvUnderItsIcon)
{
    const std::string entry = SOURCE_DIR + "/share/ktv.desktop";
    const ChildResult lint = run_child({tool("desktop-file-validate"), entry});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
    const std::string text = file_bytes(entry);
    for (const char* line : {"Exec=ktv %f", "Icon=ktv", "MimeType=image/vnd.zbrush.pcx;image/x-pcx;image/png;",
                             "Categories=Graphics;2DGraphics;RasterGraphics;Viewer;"})
        EXPECT_NE(text.find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
}

}  // namespace
}  // namespace install
