#pragma once
#include <string>
#include <vector>

// Plays sound files (WAV) one after another: each but the last to its end, the last
// started and not waited for. Nothing is played while a sound started earlier is
// still playing. Silent on every failure (a missing file, a file that is no sound, no
// audio device, no application object); never an error. Main thread only. The files are
// paths as the file system names them, never code-page text.
void PlaySoundsInOrder(const std::vector<std::string>& files);
