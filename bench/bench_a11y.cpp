// The group filter and "***All Groups***" at 65,535 persons, on the platform
// the environment names: bench_a11y.py runs it with the accessibility bus on
// and off and compares. Prints one line per operation: its name and the
// median in milliseconds.
#include "BenchDocument.h"
#include "PromptService.h"
#include "QorView.h"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <cstdio>

namespace {

constexpr int kRounds = 31;
constexpr int kPersons = 65535;

void Settle() {
    QApplication::processEvents();
}

struct Form {
    QMainWindow frame;
    CQorDoc doc;
    CQorView* view;
    Form() {
        view = new CQorView(&doc, &frame);
        frame.setCentralWidget(view);
        frame.show();
        Settle();
    }
    // The user's click on a groups-list entry, and the window catching up.
    void ClickGroup(int index) {
        CListBox& groups = view->m_lbGroups;
        groups.SetSel(index, groups.GetSel(index) == 0);
        groups.SetCaretIndex(index, false);
        view->OnSelchangeGroups();
        Settle();
    }
    void ShowAll() {
        view->m_lbGroups.SetSel(-1, false);
        ClickGroup(0);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    const CScopedService<CPromptService, CScriptedPrompts> prompts;
    Form form;
    bench::MakeDocument(form.doc, kPersons);
    form.view->OnInitialUpdate();
    Settle();
    // What a screen reader asks first: the window's tree down to the lists.
    QAccessible::queryAccessibleInterface(form.view->m_lbPeople.List());
    QAccessible::queryAccessibleInterface(form.view->m_lbGroups.List());
    std::printf("accessibility %s\n", QAccessible::isActive() ? "on" : "off");

    const int groupIndex = form.view->m_lbGroups.FindStringExact(-1, bench::GroupName(117));
    const double group = bench::Median(
        kRounds, [&] { form.ShowAll(); }, [&] { form.ClickGroup(groupIndex); });
    const double all = bench::Median(
        kRounds,
        [&] {
            form.ShowAll();
            form.ClickGroup(groupIndex);
        },
        [&] {
            form.view->m_lbGroups.SetSel(-1, false);
            form.ClickGroup(0);
        });
    std::printf("group %.3f\nall %.3f\n", group, all);
    return 0;
}
