// The fuzz targets over the committed seeds and over every input a fuzzer
// ever found at fault (fuzz/findings/TARGET/): each must pass the target's
// checks, here in the ordinary build and under `make sanitize`, so a
// finding once mended stays mended. A target breaks by aborting, which
// fails the input's own test.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

struct Target {
    const char* name;
    const char* corpus;  // the seeds under fuzz/corpus/
    int (*entry)(const uint8_t* data, size_t size);
};

const Target TARGETS[] = {
    {"pcx_decode_memory", "pcx", fuzz_pcx_decode_memory},
    {"pcx_load", "pcx", fuzz_pcx_load},
    {"png_read", "png", fuzz_png_read},
    {"script_parse", "script", fuzz_script_parse},
};

struct Input {
    const Target* target;
    std::string path;  // from the source folder
};

std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir((std::string(KTV_SOURCE_DIR) + "/" + dir).c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Input> all_inputs()
{
    std::vector<Input> inputs;
    for (const Target& t : TARGETS) {
        for (const std::string& dir : {std::string("fuzz/corpus/") + t.corpus, std::string("fuzz/findings/") + t.name})
            for (const std::string& path : files_in(dir)) inputs.push_back({&t, path});
    }
    return inputs;
}

void PrintTo(const Input& input, std::ostream* out) { *out << input.path; }

class FuzzInput : public testing::TestWithParam<Input> {};

TEST_P(FuzzInput, PassesTheTargetsChecks)
{
    std::ifstream file(std::string(KTV_SOURCE_DIR) + "/" + GetParam().path, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // An exact-size copy, so that a read past the end is past the buffer.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    exact.shrink_to_fit();
    EXPECT_EQ(GetParam().target->entry(exact.data(), exact.size()), 0);
}

std::string input_name(const testing::TestParamInfo<Input>& input)
{
    std::string name = std::string(input.param.target->name) + "_" + input.param.path.substr(5);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzInput, testing::ValuesIn(all_inputs()), input_name);

}  // namespace
