/*
 * Runs the work on a worker thread while a local event loop keeps the windows painting. The loop
 * runs once without user input, then again under a progress dialog if the work is still going.
 */
#include "OffWindowWork.h"

#include "Resource.h"
#include "StringTable.h"
#include "Text.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
constexpr int kShowProgressAfterMs = 500;
}

void RunOffTheWindow(QWidget* window, const QString& label, const std::function<void()>& work,
                     const std::function<void()>& cancel) {
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer showProgress;
    showProgress.setSingleShot(true);
    QObject::connect(&showProgress, &QTimer::timeout, &loop, &QEventLoop::quit);
    worker->start();
    showProgress.start(kShowProgressAfterMs);
    // Ends at the first of two events: the thread finishes, or the half second is over.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->isFinished()) {
        QProgressDialog progress(label, QObject::tr("Cancel"), 0, 0, window);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumDuration(0);
        if (!cancel)
            progress.setCancelButton(nullptr);
        QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&progress, &cancel] {
            if (cancel)
                cancel();
            progress.setLabelText(ToQString(res::LoadString(IDS_SYNC_STOPPING)));
            progress.setCancelButton(nullptr);
            // Cancelling hides the dialog, so it is shown again, now without a button, until the
            // work returns.
            progress.show();
        });
        progress.show();
        // The timer has spent its single shot, so the thread's finished signal ends this second
        // run.
        if (!worker->isFinished())
            loop.exec();
    }
    // A QThread must not be destroyed while running.
    worker->wait();
}
