#include "platform/sound_player.h"

#include "platform/codec.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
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

void PlaySoundsInOrder(const std::vector<std::string>& files)
{
    QStringList existing;
    for (const auto& file : files) {
        QString path = QString::fromStdString(CodePageToUtf8(file));
        if (QFileInfo(path).isFile())
            existing << path;
    }
    // The audio system is asked only when there is something to play: without a sound
    // server it complains on standard error.
    if (existing.isEmpty() || !QCoreApplication::instance() || QMediaDevices::defaultAudioOutput().isNull())
        return;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        if (lingering && lingering->isPlaying())
            continue;
        QSoundEffect* effect = Start(existing[i]);
        if (i + 1 < existing.size())
            WaitForEnd(effect);
        else
            lingering = effect;
    }
}
