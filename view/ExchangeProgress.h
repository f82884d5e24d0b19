#pragma once
// The progress dialog of a long import or export: it appears only when the
// work takes over half a second, and its Cancel button stops the work.
#include <QProgressDialog>

class CExchangeProgress {
public:
    explicit CExchangeProgress(const QString& label);

    // For the exchange functions: shows done of total; false once cancelled.
    bool operator()(qsizetype done, qsizetype total);
    // Hides the dialog for good, before a message box takes over.
    void Close();

private:
    QProgressDialog m_dialog;
};
