#pragma once
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <string>
#include <vector>

struct TLearnTally;

// The window's learning jobs (marks, learning from files), one after the other on a
// thread of their own, so that learning never blocks the window.
class TLearnWorker : public QObject {
    Q_OBJECT
public:
    static TLearnWorker& Instance();
    ~TLearnWorker() override;

    // Runs job on the worker; afterwards done (when given) runs on the main thread and
    // Learned is emitted.
    void Run(std::function<void()> job, std::function<void()> done = {});
    // Messages to learn: files and folders (recursively; mbox files too), as spam or not.
    struct TSource {
        std::vector<std::string> Paths;
        bool Spam = false;
    };
    // Learns the sources in one run. progress (files done, of all) and done (what was
    // learned, and the files that could not be read) run on the main thread while
    // receiver lives.
    void LearnSources(QObject* receiver, std::vector<TSource> sources, std::function<void(int, int)> progress,
                      std::function<void(const TLearnTally&, const std::vector<std::string>&)> done);
    // Waits until every job queued so far has run (tests, the end of the program).
    void WaitForDone();

Q_SIGNALS:
    // A job ended: the learned filter's file may have changed.
    void Learned();

private:
    TLearnWorker();
    QThreadPool Pool;
};
