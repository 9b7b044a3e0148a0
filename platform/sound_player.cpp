#include "platform/sound_player.h"

#include "app/app_info.h"
#include "platform/shared_library.h"
#include "sound_module/sound_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Loaded the first time there is a sound to play and kept: a sound may still be
// playing when the call returns.
TPlaySounds Player()
{
    static std::unique_ptr<TSharedLibrary> module;
    if (!module)
        module = std::make_unique<TSharedLibrary>(AppInfo().ExeFolder + kSoundModuleName);
    return reinterpret_cast<TPlaySounds>(module->Symbol(kPlaySoundsExport));
}

} // namespace

void PlaySoundsInOrder(const std::vector<std::string>& files)
{
    std::vector<std::string> existing;
    for (const auto& file : files)
        if (QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).isFile())
            existing.push_back(file);
    if (existing.empty() || !QCoreApplication::instance())
        return;
    TPlaySounds play = Player();
    if (!play)
        return;
    std::vector<const char*> paths;
    for (const std::string& path : existing)
        paths.push_back(path.c_str());
    play(paths.data(), static_cast<int>(paths.size()));
}
