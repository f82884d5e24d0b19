// The form with 65,535 persons in 200 groups: opening, editing and filtering,
// each against a baseline measured in the same run.
#include "Collation.h"
#include "FindResultsDlg.h"
#include "PromptService.h"
#include "QorView.h"
#include "Resource.h"
#include "Text.h"

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_set>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Until the window has caught up: pending events (layout, painting) count.
template <typename F> double Time(F f) {
    QApplication::processEvents();
    const auto start = Clock::now();
    f();
    QApplication::processEvents();
    return Ms(start);
}

template <typename F> double TimePlain(F f) {
    const auto start = Clock::now();
    f();
    return Ms(start);
}

void Fill(CQorDoc& doc, int persons) {
    std::mt19937 random(7);
    for (int g = 0; g < 200; ++g)
        doc.m_groupList.push_back("Group " + std::to_string(g));
    const char* first[] = {"Anna", "Ben", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hugo"};
    const char* last[] = {"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Rossi"};
    for (int i = 0; i < persons; ++i) {
        auto* p = new CPerson;
        p->m_strName = std::string(first[random() % 8]) + " " + last[random() % 6] + " " +
                       std::to_string(random() % 100000);
        p->m_strCity = "City " + std::to_string(random() % 500);
        p->m_strZip = std::to_string(10000 + random() % 2000);
        p->m_strAddress = "12 Elm St\r\nApt " + std::to_string(i % 90);
        p->m_strNotes = "Notes about this person, roughly a line of text.";
        for (int k = 0; k < 2; ++k)
            p->m_groups.push_back(doc.m_groupList[random() % 200]);
        doc.m_personList.AddTail(p);
    }
}

struct Form {
    CQorDoc doc;
    QMainWindow frame;
    CQorView* view;
    explicit Form(int persons) {
        Fill(doc, persons);
        view = new CQorView(&doc, &frame);
        frame.setCentralWidget(view);
        frame.show();
    }
};

// Per operation: Add, Update and Delete of one person.
double EditCost(Form& form, int rounds) {
    CQorView& v = *form.view;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        v.m_strName = "Mid Person " + std::to_string(i);
        v.UpdateData(false);
        v.OnAddPerson();
        v.m_lbPeople.SetCurSel(v.m_nShownIndex);
        v.ShowSelectedPerson();
        v.m_strName = "Moved Person " + std::to_string(i);
        v.UpdateData(false);
        v.OnUpdatePerson();
        v.OnDeletePerson();
    }
    QApplication::processEvents();
    return Ms(start) / rounds;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const CScopedService<CPromptService, CScriptedPrompts> prompts;

    Form form(65535);
    const double open = Time([&] { form.view->OnInitialUpdate(); });

    QStringList sortedNames;
    std::vector<std::string> names;
    for (const CPerson* p : form.doc.m_personList)
        names.push_back(p->m_strName);
    QListView listView;
    QStringListModel listModel;
    const double openBase = Time([&] {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& a, const std::string& b) { return collation::Less(a, b); });
        QStringList list;
        list.reserve(static_cast<qsizetype>(sorted.size()));
        for (const auto& n : sorted)
            list << ToQString(n);
        listModel.setStringList(list);
        listView.setModel(&listModel);
        listView.show();
    });
    std::printf(
        "open: form %.1f ms, baseline (sort + QStringListModel) %.1f ms, ratio %.2f (goal 1.5)\n",
        open, openBase, open / openBase);

    Form small(1000);
    small.view->OnInitialUpdate();
    for (int i = 0; i < 50; ++i)
        prompts->setNextAnswer(IDYES);
    const double editSmall = EditCost(small, 50);
    for (int i = 0; i < 50; ++i)
        prompts->setNextAnswer(IDYES);
    const double editLarge = EditCost(form, 50);
    std::printf("add+update+delete: %.3f ms at 65,535, %.3f ms at 1,000, ratio %.2f (goal 3)\n",
                editLarge, editSmall, editLarge / editSmall);

    CQorView& v = *form.view;
    auto select = [&](int index, bool on) {
        v.m_lbGroups.SetSel(index, on);
        v.m_lbGroups.SetCaretIndex(index);
        v.OnSelchangeGroups();
    };
    const int g1 = v.m_lbGroups.FindStringExact(-1, "Group 17");
    const int g2 = v.m_lbGroups.FindStringExact(-1, "Group 42");
    const double all = Time([&] { select(0, true); });
    const double one = Time([&] { select(g1, true); });
    const double two = Time([&] { select(g2, true); });
    const double less = Time([&] { select(g1, false); });
    select(0, true);

    // Baseline: the same tests in a plain loop, building a vector of results.
    std::vector<CPerson*> out;
    const double loopBase = TimePlain([&] {
        std::unordered_set<std::string> s = {"Group 17", "Group 42"};
        out.clear();
        for (CPerson* p : form.doc.m_personList)
            for (const auto& g : p->m_groups)
                if (s.count(g)) {
                    out.push_back(p);
                    break;
                }
    });
    const double fillBase = openBase;
    std::printf("filter: all %.1f, one group %.1f, second group %.1f, deselect %.1f ms; "
                "baseline loop %.1f + list fill %.1f ms; worst ratio %.2f (goal 2)\n",
                all, one, two, less, loopBase, fillBase,
                std::max({all, one, two, less}) / (loopBase + fillBase));

    v.OnClearFields();
    // Everyone chosen, replacing the list.
    CDialog::SetModalDriver([](CDialog& d) {
        auto& results = static_cast<CFindResultsDlg&>(d);
        results.m_lbResults.SetSel(-1, true);
        results.m_nAction = 1;
        results.UpdateData(false);
        results.m_btnOK.Click();
    });
    const double search = Time([&] { v.OnSearch(); });
    std::printf("search matching everyone: %.1f ms; ratio to baseline %.2f (goal 2)\n", search,
                search / (loopBase + fillBase));
    return 0;
}
