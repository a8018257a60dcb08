// The committed pictures of res/ are what the generator draws from its pixel maps, so that a map
// changed without regenerating, or a picture edited by hand, is caught.
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ResourcePictures, CommittedFilesMatchTheGenerator) {
    const ScratchFolder folder;
    const std::string command = std::string("\"") + PIXMORA_MKRESIMAGES + "\" \"" + folder.Path() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"toolbar.bmp", "pixmora.ico", "document.ico"}) {
        const std::string committed = ReadBytes(std::string(PIXMORA_SOURCE_DIR) + "/res/" + name);
        ASSERT_FALSE(committed.empty()) << name;
        EXPECT_TRUE(committed == ReadBytes(folder.Path(name)))
            << name << " differs from what the generator draws";
    }
}

} // namespace
