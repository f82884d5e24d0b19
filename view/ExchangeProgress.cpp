#include "ExchangeProgress.h"

#include <QApplication>

namespace {
constexpr int kShowAfterMs = 500;
}

CExchangeProgress::CExchangeProgress(const QString& label)
    : m_dialog(label, QObject::tr("Cancel"), 0, 0, QApplication::activeWindow()) {
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(kShowAfterMs);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

void CExchangeProgress::Close() {
    m_dialog.reset();
}

bool CExchangeProgress::operator()(qsizetype done, qsizetype total) {
    if (m_dialog.maximum() != static_cast<int>(total))
        m_dialog.setMaximum(static_cast<int>(total));
    m_dialog.setValue(static_cast<int>(done));
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}
