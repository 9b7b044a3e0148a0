/*
 * Runs learning jobs one at a time on a single-thread pool owned by one process-wide instance, and
 * passes results back through calls queued on that instance. LearnSources lists the files of every
 * source, learns them all in one session with one commit, and reports progress and the result
 * through callbacks. Those callbacks check a QPointer to the receiver. Each job's done callback
 * runs before its Learned signal.
 */
#include "ui/common/learn_worker.h"

#include "checking/learn_sources.h"
#include "filtering/learned_filter.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

TLearnWorker& TLearnWorker::Instance()
{
    // Built on first use and destroyed at exit, when its destructor waits for the queued jobs.
    static TLearnWorker worker;
    return worker;
}

TLearnWorker::TLearnWorker()
{
    // One at a time: each job reads the model, learns and writes it back.
    Pool.setMaxThreadCount(1);
}

TLearnWorker::~TLearnWorker()
{
    Pool.waitForDone();
}

void TLearnWorker::Run(std::function<void()> job, std::function<void()> done)
{
    // The job runs on the pool thread. done and Learned are queued to the thread this object lives
    // in, so they run only after the job has ended.
    Pool.start([this, job = std::move(job), done = std::move(done)] {
        job();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                if (done)
                    done();
                Q_EMIT Learned();
            },
            Qt::QueuedConnection);
    });
}

void TLearnWorker::WaitForDone()
{
    Pool.waitForDone();
}

void TLearnWorker::LearnSources(QObject* receiver, std::vector<TSource> sources, std::function<void(int, int)> progress,
                                std::function<void(const TLearnTally&, const std::vector<std::string>&)> done)
{
    struct TResult {
        TLearnTally Tally;
        std::vector<std::string> Unreadable;
    };
    // Shared between the job and the done callback, which run on different threads; done is queued
    // after the job ends, so it reads what the job wrote.
    auto result = std::make_shared<TResult>();
    // The QPointer turns null when the receiver is destroyed, so callbacks that arrive later do
    // nothing.
    QPointer<QObject> guard(receiver);
    Run(
        [this, sources = std::move(sources), result, guard, progress] {
            // A first pass lists every source's files so the total is known before any progress is
            // reported. A source that cannot be listed adds its error, and its file count is still
            // added.
            std::vector<std::vector<std::string>> files(sources.size());
            std::size_t total = 0;
            for (std::size_t i = 0; i < sources.size(); ++i) {
                std::string error;
                if (!CollectLearnFiles(sources[i].Paths, files[i], error))
                    result->Unreadable.push_back(error);
                total += files[i].size();
            }
            TLearnSession session;
            std::size_t before = 0;
            for (std::size_t i = 0; i < sources.size(); ++i) {
                LearnFiles(session, files[i], sources[i].Spam,
                           [&](std::size_t done, std::size_t) {
                               // Counts across sources: with 10 files in the first source and 3
                               // done in the second, doneAll is 13.
                               const int doneAll = static_cast<int>(before + done);
                               QMetaObject::invokeMethod(
                                   this,
                                   [guard, progress, doneAll, total] {
                                       if (guard && progress)
                                           progress(doneAll, static_cast<int>(total));
                                   },
                                   Qt::QueuedConnection);
                               return true;
                           },
                           result->Unreadable);
                before += files[i].size();
            }
            std::string error;
            // One commit covers all sources; a failed commit adds its error to the list, and the
            // tally is still taken.
            if (!session.Commit(error))
                result->Unreadable.push_back(error);
            result->Tally = session.Tally();
        },
        [guard, result, done] {
            if (guard && done)
                done(result->Tally, result->Unreadable);
        });
}
