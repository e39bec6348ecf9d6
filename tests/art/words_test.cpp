// The help screen and ktv's manual page tell a key's use in the same words,
// so that a user who reads one finds the other saying the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "art/picture_reader.h"
#include "tools/art_help.h"

namespace {

// The text of the manual page's entry for a key: the line after ".B KEY".
std::string page_entry(const std::string& key)
{
    const std::vector<uint8_t> bytes = read_bytes(art_path("share/ktv.1.in"));
    const std::string page(bytes.begin(), bytes.end());
    const std::string heading = "\n.B " + key + "\n";
    const size_t at = page.find(heading);
    if (at == std::string::npos) return "";
    const size_t from = at + heading.size();
    return page.substr(from, page.find('\n', from) - from);
}

TEST(HelpWords, TheManualPageSaysWhatTheHelpScreenSaysHomeDoes)
{
    const std::string help(help_meaning("HOME"));
    ASSERT_EQ(help, "SPEED 10: 11 FRAMES A TILE");
    std::string page = page_entry("Home");
    ASSERT_FALSE(page.empty());
    std::transform(page.begin(), page.end(), page.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_NE(page.find(help), std::string::npos) << page;
}

}  // namespace
