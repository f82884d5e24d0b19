#pragma once
// The progress dialog of a long import or export: it appears only when the
// work takes over half a second, and its Cancel button stops the work.
#include <QProgressDialog>

class CExchangeProgress {
public:
    explicit CExchangeProgress(const QString& label);

    // For the exchange functions: shows done of total; false once cancelled.
    bool operator()(qsizetype done, qsizetype total);

private:
    QProgressDialog m_dialog;
};
