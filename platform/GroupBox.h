#pragma once
// A group box as the dialog template means it: the frame fills the control's
// rectangle from half a line below its top, and the caption sits on the top
// frame line, the line broken behind it.
#include <QGroupBox>

class CGroupBox : public QGroupBox {
    Q_OBJECT
public:
    CGroupBox(const QString& title, QWidget* parent);

    // The caption's rectangle, on the top frame line.
    QRect CaptionRect() const;
    // The y of the top frame line.
    int FrameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
