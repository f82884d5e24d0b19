#pragma once
// Runs work on a thread of its own and returns when it is done. The windows
// take no input meanwhile; from half a second on a modal progress window
// with label shows that the work goes on. Its Cancel button cannot cut the
// work short: it says so and the work runs to its end.
#include <QString>

#include <functional>

class QWidget;

void RunOffTheWindow(QWidget* window, const QString& label, const std::function<void()>& work);
