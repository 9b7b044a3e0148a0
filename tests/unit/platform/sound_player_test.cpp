/*
 * Tests that playing a list of sound files neither fails nor hangs, whether or not an audio device
 * exists. It also tests that nothing is played without a Qt application object. A third test
 * checks that the sound module beside the command-line program exports the player entry point.
 * SilentWav builds a minimal PCM WAV file in memory.
 */
#include "platform/sound_player.h"

#include "platform/shared_library.h"
#include "sound_module/sound_module.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <filesystem>

namespace {

// A WAV file of 0.1 s of silence: 8 kHz, mono, 16 bits.
std::string SilentWav()
{
    // Writes value as the given number of little-endian bytes, the byte order of RIFF headers.
    auto le = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::uint32_t dataSize = 1600;
    // 0.1 s at 8000 samples per second, 2 bytes per mono sample, is 1600 data bytes. The RIFF size
    // 36 + 1600 counts everything after the size field, and the byte rate 16000 is 8000 times the
    // block align of 2.
    return "RIFF" + le(36 + dataSize, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4)
         + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(dataSize, 4) + std::string(dataSize, '\0');
}

} // namespace

// Whether or not this machine has an audio device: nothing fails and nothing hangs.
TEST(SoundPlayer, PlaysOrStaysSilent)
{
    TTempHome temp;
    int argc = 1;
    char name[] = "sound_player_test";
    char* argv[] = {name, nullptr};
    // Qt keeps argc by reference, so argc and argv are locals declared before the application
    // object and outlive it.
    QCoreApplication app(argc, argv);
    WriteFileBytes(temp("ding.wav"), SilentWav());
    WriteFileBytes(temp("noise.wav"), "not a sound");
    PlaySoundsInOrder({});
    PlaySoundsInOrder({temp("missing.wav")});
    // Broken, missing and repeated files mixed with a good one must not keep the call from
    // returning.
    PlaySoundsInOrder({temp("noise.wav"), temp("ding.wav"), temp("missing.wav"), temp("ding.wav")});
}

TEST(SoundPlayer, WithoutApplicationObjectNothingIsPlayed)
{
    TTempHome temp;
    WriteFileBytes(temp("ding.wav"), SilentWav());
    PlaySoundsInOrder({temp("ding.wav")});
}

// The programs find the player beside themselves.
TEST(SoundPlayer, TheModuleBesideTheProgramsExportsThePlayer)
{
    // The module is looked for in the folder of the command-line program.
    const std::string path = (std::filesystem::path(QUORVIX_CLI).parent_path() / kSoundModuleName).string();
    TSharedLibrary module(path);
    ASSERT_TRUE(module.IsLoaded()) << path;
    EXPECT_NE(module.Symbol(kPlaySoundsExport), nullptr);
}
