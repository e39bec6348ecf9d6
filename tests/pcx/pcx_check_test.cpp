// Whether a file holds a whole picture, as a finished save leaves it: what
// --watch asks before it has the program load the file again.
#include <gtest/gtest.h>

#include "pcx/pcx.h"
#include "pcx_test_util.h"
#include "support/pcx_fixture.h"

namespace {

int check(const Bytes& file)
{
    static const std::string dir = new_temp_dir();
    const std::string path = dir + "/sheet.pcx";
    write_bytes(path, file);
    return pcx_check_whole(path.c_str());
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PcxCheckWhole, WholeFilesPassAndFilesCutShortAnywhereFail)
{
    // 30000 pixels with count bytes among them: the data spans several of
    // the decoder's read blocks.
    const Bytes big = bytes_of(pcx_fixture_bytes(pcx_fixture_pattern(300, 100)));
    const Bytes small = pcx_file_bytes(test_header(4, 2), Bytes{1, 2, 3, 4, 0xC2, 0xD0, 5, 6});
    const size_t big_data_end = big.size() - 769;
    const struct {
        const char* what;
        Bytes file;
        int result;
    } cases[] = {
        {"a whole big file", big, 0},
        {"a whole small file", small, 0},
        {"padding between the data and the marker", cat({Bytes(small.begin(), small.end() - 769), repeat(0, 5),
                                                          Bytes(small.end() - 769, small.end())}),
         0},
        {"header only", Bytes(big.begin(), big.begin() + 128), -1},
        {"cut in the data", Bytes(big.begin(), big.begin() + 128 + 6000), -1},
        {"cut after a count byte", cat({header_bytes(test_header(4, 2)), Bytes{1, 2, 3, 4, 5, 6, 7, 0xC2}}), -1},
        {"data without marker and palette", Bytes(big.begin(), big.begin() + long(big_data_end)), -1},
        {"cut after the marker", Bytes(big.begin(), big.begin() + long(big_data_end) + 1), -1},
        {"cut in the palette", Bytes(big.begin(), big.end() - 1), -1},
        {"another marker", pcx_file_bytes(test_header(4, 2), Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 0x0D), -1},
        {"data reaching into the palette", pcx_file_bytes(test_header(40, 2), Bytes{1, 2, 3}), -1},
    };
    for (const auto& c : cases) {
        const size_t fds = open_fd_count();
        EXPECT_EQ(check(c.file), c.result) << c.what;
        EXPECT_EQ(open_fd_count(), fds) << c.what;
    }
}

TEST(PcxCheckWhole, WhatTheLoaderRefusesFails)
{
    PcxHeader version4 = test_header(4, 2);
    version4.version = 4;
    EXPECT_EQ(check(pcx_file_bytes(version4, Bytes(8, 1))), -1);
    EXPECT_EQ(pcx_check_whole((new_temp_dir() + "/missing.pcx").c_str()), -1);
    EXPECT_EQ(pcx_check_whole(new_temp_dir().c_str()), -1);
    EXPECT_EQ(pcx_check_whole(nullptr), -1);
}

}  // namespace
