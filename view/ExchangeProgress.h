#pragma once
// The progress dialog of a long import or export: it appears only when the
// work takes over half a second, and its Cancel button stops the work. The
// work that is running can be found and asked to stop, so that the window
// does not close under it.
#include <QProgressDialog>

#include <functional>

class CExchangeProgress {
public:
    // workName names the work in a question, "The import".
    CExchangeProgress(const QString& label, const QString& workName);
    ~CExchangeProgress();
    CExchangeProgress(const CExchangeProgress&) = delete;
    CExchangeProgress& operator=(const CExchangeProgress&) = delete;

    // For the exchange functions: shows done of total; false once cancelled.
    bool operator()(qsizetype done, qsizetype total);
    // Hides the dialog for good, before a message box takes over.
    void Close();

    // The innermost work running now, or null.
    static CExchangeProgress* Running();
    const QString& WorkName() const { return m_workName; }
    // Cancels the work; afterStop runs from the event loop once it has
    // stopped and its command has returned.
    void StopThen(std::function<void()> afterStop);

private:
    QProgressDialog m_dialog;
    QString m_workName;
    bool m_bStopRequested = false;
    std::function<void()> m_afterStop;
    CExchangeProgress* m_pOuter;

    static CExchangeProgress* s_pRunning;
};
