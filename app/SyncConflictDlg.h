#pragma once
// Asks what to keep of a person changed here and on the server in different
// ways: both versions of the fields in question side by side.
#include "Dialog.h"
#include "SyncPlan.h"
#include "ThreeWayMerge.h"

#include <QString>

#include <vector>

class CSyncConflictDlg : public CDialog {
    Q_OBJECT
public:
    CSyncConflictDlg(const QString& name, const std::vector<CThreeWayMerge::Conflict>& conflicts,
                     QWidget* parent = nullptr);

    // Once a choice was pressed (the dialog then ends with IDOK).
    CSyncPlan::Choice Choice() const { return m_choice; }
    bool SameForTheRest() const { return m_sameForTheRest; }

protected:
    bool OnInitDialog() override;
    void OnNotify(int id, int code) override;
    void OnOK() override;

private:
    void Choose(CSyncPlan::Choice choice);

    QString m_name;
    std::vector<CThreeWayMerge::Conflict> m_conflicts;
    CSyncPlan::Choice m_choice = CSyncPlan::Choice::Both;
    bool m_sameForTheRest = false;
};
