/*
 * Wraps a long job in a progress dialog that the job updates through operator(), and links nested
 * jobs so that the innermost can be found and stopped.
 */
#include "ExchangeProgress.h"

#include <QApplication>
#include <QTimer>

namespace {
constexpr int kShowAfterMs = 500;
}

CExchangeProgress* CExchangeProgress::s_pRunning = nullptr;

CExchangeProgress::CExchangeProgress(const QString& label, const QString& workName)
    : m_dialog(label, QObject::tr("Cancel"), 0, 0, QApplication::activeWindow()),
      m_workName(workName), m_pOuter(s_pRunning) {
    s_pRunning = this;
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(kShowAfterMs);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

CExchangeProgress::~CExchangeProgress() {
    // Hands the role back to the enclosing job, so nested objects have to be destroyed in reverse
    // order of creation.
    s_pRunning = m_pOuter;
    if (m_afterStop)
        QTimer::singleShot(0, qApp, std::move(m_afterStop));
}

CExchangeProgress* CExchangeProgress::Running() {
    return s_pRunning;
}

void CExchangeProgress::Close() {
    m_dialog.reset();
}

void CExchangeProgress::StopThen(std::function<void()> afterStop) {
    m_bStopRequested = true;
    m_afterStop = std::move(afterStop);
    m_dialog.reset();
}

bool CExchangeProgress::operator()(qsizetype done, qsizetype total) {
    if (m_bStopRequested)
        return false;
    if (m_dialog.maximum() != static_cast<int>(total))
        m_dialog.setMaximum(static_cast<int>(total));
    m_dialog.setValue(static_cast<int>(done));
    // Lets a click on Cancel or a call of StopThen come in, which is why both are tested
    // afterwards.
    QCoreApplication::processEvents();
    return !m_bStopRequested && !m_dialog.wasCanceled();
}
