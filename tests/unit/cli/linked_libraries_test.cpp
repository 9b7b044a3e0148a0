// The program without a window loads no window-system, GUI or audio library.
#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(CliLinkedLibraries, NoWindowSystemGuiOrAudio)
{
    TRunResult ldd = RunProgram("/usr/bin/ldd", {QUORVIX_CLI});
    ASSERT_EQ(ldd.ExitCode, 0) << ldd.Err;
    ASSERT_NE(ldd.Out.find("libQt6Core"), std::string::npos) << ldd.Out;
    for (const char* library : {"libQt6Gui", "libQt6Multimedia", "libQt6Widgets", "libX11", "libxcb", "libEGL",
                                "libGL", "libpulse", "libasound", "libwayland"})
        EXPECT_EQ(ldd.Out.find(library), std::string::npos) << library << " in\n" << ldd.Out;
}
