#pragma once
// Runs work on a thread of its own and returns when it is done. The windows
// take no input meanwhile; from half a second on a modal progress window
// with label shows that the work goes on. Its Cancel button, shown when
// there is a cancel to call, asks the work to stop; the window stays until
// the work has returned.
#include <QString>

#include <functional>

class QWidget;

void RunOffTheWindow(QWidget* window, const QString& label, const std::function<void()>& work,
                     const std::function<void()>& cancel = {});
