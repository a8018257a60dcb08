// The committed pictures of res/ are what the generator draws from its pixel maps, so that a map
// changed without regenerating, or a picture edited by hand, is caught.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ResourcePictures, CommittedFilesMatchTheGenerator) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "pixmora-mkresimages";
    std::filesystem::create_directories(folder);
    const std::string command = std::string("\"") + PIXMORA_MKRESIMAGES + "\" \"" + folder.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"toolbar.bmp", "pixmora.ico", "document.ico"}) {
        const std::string committed = ReadAll(std::filesystem::path(PIXMORA_SOURCE_DIR) / "res" / name);
        ASSERT_FALSE(committed.empty()) << name;
        EXPECT_TRUE(committed == ReadAll(folder / name)) << name << " differs from what the generator draws";
    }
}

} // namespace
