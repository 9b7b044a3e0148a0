#pragma once
// The sound player, a module beside the executables that the programs load the first
// time they have a sound to play: only it links the audio and window-system libraries,
// so that a program that never plays a sound (quorvix-cli) does not load them.

// Plays the files (UTF-8 paths of existing files) as PlaySoundsInOrder describes.
// Main thread, with an application object.
extern "C" __attribute__((visibility("default"))) void QuorvixPlaySounds(const char* const* paths, int count);
using TPlaySounds = void (*)(const char* const* paths, int count);

inline constexpr char kSoundModuleName[] = "quorvix-sound.so";
inline constexpr char kPlaySoundsExport[] = "QuorvixPlaySounds";
