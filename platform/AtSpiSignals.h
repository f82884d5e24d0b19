#pragma once
// The two AT-SPI events a list's screen reader follows that Qt 6.4's bridge
// never sends: a list's selection changed, and its current row moved. They go
// out on the bridge's own connection to the accessibility bus, from the
// objects the bridge has put there; without that bus nothing is sent.
class QAccessibleInterface;

class CAtSpiSignals {
public:
    static void SelectionChanged(QAccessibleInterface* list);
    static void ActiveDescendantChanged(QAccessibleInterface* list, QAccessibleInterface* row,
                                        int index);
};
