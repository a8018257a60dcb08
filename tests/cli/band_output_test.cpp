// pixmora-cli's output written in bands: a file that must be overwritten in place keeps its old
// bytes until every band is in.
#include "cli/band_output.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Another hard link to the target keeps it from being replaced: it is written in place, and an
// ending signal that comes meanwhile waits for the output. One that comes while the new bytes are
// still only in the temporary file ends the program before the old file is touched.
TEST(BandOutput, AnEndingSignalBeforeAnInPlaceCommitLeavesTheOldFileAsItWas) {
    ScratchFolder folder;
    const std::string old(2 * kBandBytes + 5, 'o');
    folder.Write("target.bmp", old);
    ASSERT_EQ(link(folder.Path("target.bmp").c_str(), folder.Path("second-name.bmp").c_str()), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        BandOutput output(folder.Path("target.bmp").c_str(), 2 * kBandBytes);
        for (int band = 0; band < 2; ++band) {
            std::memset(output.Band(kBandBytes), 'n', kBandBytes);
            output.Send(kBandBytes);
            if (band == 0)
                raise(SIGTERM);
        }
        std::string error;
        std::_Exit(output.Commit(error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_TRUE(ReadBytes(folder.Path("target.bmp")) == old);
}

} // namespace
