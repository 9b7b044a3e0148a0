#include "sound_module/sound_module.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace {

// A sound that never reports its end (a stalled device) must not hold the main thread.
constexpr int kLongestWaitMs = 60000;

// The last sound started; it lives on after the call until it ends.
QPointer<QSoundEffect> lingering;

QSoundEffect* Start(const QString& path)
{
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play(); // starts once the file is loaded
    return effect;
}

void WaitForEnd(QSoundEffect* effect)
{
    QPointer<QSoundEffect> watched(effect);
    QEventLoop loop;
    QObject::connect(effect, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kLongestWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (watched)
        watched->deleteLater();
}

} // namespace

void QuorvixPlaySounds(const char* const* paths, int count)
{
    // Without a sound server the audio system complains on standard error, so it is
    // asked only now that there is something to play.
    if (count <= 0 || !QCoreApplication::instance() || QMediaDevices::defaultAudioOutput().isNull())
        return;
    for (int i = 0; i < count; ++i) {
        if (lingering && lingering->isPlaying())
            continue;
        QSoundEffect* effect = Start(QString::fromUtf8(paths[i]));
        if (i + 1 < count)
            WaitForEnd(effect);
        else
            lingering = effect;
    }
}
