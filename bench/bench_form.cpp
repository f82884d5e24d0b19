// The form at 1,000, 8,192 and 65,535 persons: opening a file, the group
// filter, "***All Groups***", a search replacing the list, and single edits.
// Each row against what a plain Qt program does with the same data in the same
// run: a QStringListModel in a QListView, filled after std::sort of keys
// computed once, and plain loops over the persons read from the file, in a
// process of its own on the default heap.
#include "BenchDocument.h"
#include "FindResultsDlg.h"
#include "LargeHeap.h"
#include "ListedPeople.h"
#include "PromptService.h"
#include "QorView.h"
#include "ReportComposer.h"
#include "Resource.h"
#include "SafeFile.h"

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QStringListModel>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

constexpr int kRounds = 11;
const int kSizes[] = {1000, 8192, 65535};

void Settle() {
    QApplication::processEvents();
}

// Until the window has caught up: pending layout and painting count.
template <typename F> void Shown(F f) {
    f();
    Settle();
}

// The plain program: a list view of names, refilled from scratch.
struct BareList {
    QStringListModel model;
    QListView view;
    BareList() {
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        Settle();
    }
    // Sorts by a key computed once per name, case folded, and shows the names.
    void Fill(const std::vector<const std::string*>& names) {
        std::vector<std::pair<std::string, const std::string*>> keyed;
        keyed.reserve(names.size());
        for (const std::string* name : names) {
            std::string key = *name;
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            keyed.emplace_back(std::move(key), name);
        }
        std::sort(keyed.begin(), keyed.end());
        QStringList list;
        list.reserve(static_cast<qsizetype>(keyed.size()));
        for (const auto& entry : keyed)
            list << QString::fromLatin1(entry.second->data(),
                                        static_cast<qsizetype>(entry.second->size()));
        model.setStringList(list);
        Settle();
    }
};

struct Row {
    const char* name;
    double now[3];
    double base[3];
    double goal;
};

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
    // The user's click on a groups-list entry.
    void ClickGroup(int index) {
        CListBox& groups = view->m_lbGroups;
        groups.SetSel(index, groups.GetSel(index) == 0);
        groups.SetCaretIndex(index, false);
        view->OnSelchangeGroups();
    }
    void ShowAll() {
        view->m_lbGroups.SetSel(-1, false);
        ClickGroup(0);
        Settle();
    }
};

// Per operation: Add, Update and Delete of one person.
double EditCost(Form& form, CScriptedPrompts& prompts) {
    CQorView& v = *form.view;
    constexpr int kEdits = 50;
    for (int i = 0; i < kEdits; ++i)
        prompts.setNextAnswer(IDYES);
    const auto start = Clock::now();
    for (int i = 0; i < kEdits; ++i) {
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
    Settle();
    return MsSince(start) / (3 * kEdits);
}

void Print(const Row& row) {
    std::printf("%-44s", row.name);
    for (int s = 0; s < 3; ++s)
        std::printf(" | %8.1f %8.1f %5.2f", row.now[s], row.base[s], row.now[s] / row.base[s]);
    const double ratio = row.now[2] / row.base[2];
    std::printf(" | <= %.1f %s\n", row.goal, bench::Verdict(ratio <= row.goal));
}

void PrintGrowth(const char* name, const double now[3]) {
    const double persons = 65535.0 / 8192.0;
    const double growth = now[2] / now[1];
    std::printf("growth 8,192 -> 65,535, %-22s x%.2f for x%.2f the persons: %.2f of linear "
                "(goal <= 1.1: %s; n log n gives %.2f)\n",
                name, growth, persons, growth / persons, bench::Verdict(growth / persons <= 1.1),
                std::log(65535.0) / std::log(8192.0));
}

// The offscreen platform's remarks on window sizes say nothing about speed.
void DropPlatformRemarks(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (!text.contains("propagateSizeHints"))
        std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(text));
}

// The baselines at each size, ms.
struct Baselines {
    double open[3];
    double group[3];
    double all[3];
    double search[3];
};

// The plain program's rows, run on the default heap and the files' bytes read
// with std::ifstream, as a program without any of ours would.
Baselines MeasureBaselines(const std::string (&paths)[3], int argc, char** argv) {
    QApplication app(argc, argv);
    Baselines b{};
    const std::string groupName = bench::GroupName(117);
    for (int s = 0; s < 3; ++s) {
        BareList bare;
        bench::PlainDocument plain;
        b.open[s] = Median(
            kRounds, [&] { plain = {}; },
            [&] {
                plain = bench::PlainRead(bench::PlainReadFile(paths[s]));
                std::vector<const std::string*> names;
                names.reserve(plain.persons.size());
                for (const auto& p : plain.persons)
                    names.push_back(&p.fields[0]);
                bare.Fill(names);
            });
        b.group[s] = Median(
            kRounds, [] {},
            [&] {
                std::vector<const std::string*> names;
                for (const auto& p : plain.persons)
                    if (std::find(p.groups.begin(), p.groups.end(), groupName) != p.groups.end())
                        names.push_back(&p.fields[0]);
                bare.Fill(names);
            });
        b.all[s] = Median(
            kRounds, [] {},
            [&] {
                std::vector<const std::string*> names;
                for (const auto& p : plain.persons)
                    names.push_back(&p.fields[0]);
                bare.Fill(names);
            });
        // Notes typed in the form, every other field empty; the country is not searched.
        b.search[s] = Median(
            kRounds, [] {},
            [&] {
                const std::string typed[8] = {"", "", "", "", "", "", "", "evening"};
                std::vector<const std::string*> names;
                for (const auto& p : plain.persons) {
                    bool match = true;
                    for (int f = 0; f < 8 && match; ++f)
                        match = f == 5 || p.fields[f].find(typed[f]) != std::string::npos;
                    if (match)
                        names.push_back(&p.fields[0]);
                }
                bare.Fill(names);
            });
    }
    return b;
}

// What f returns, computed in a child process, so its heap is the child's.
template <typename T, typename F> T InChild(F f) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::abort();
    const pid_t child = fork();
    if (child < 0)
        std::abort();
    if (child == 0) {
        close(pipeEnds[0]);
        const T value = f();
        const bool written = write(pipeEnds[1], &value, sizeof value) == sizeof value;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    T value{};
    const bool got = read(pipeEnds[0], &value, sizeof value) == sizeof value;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_form: a child process failed\n");
        std::exit(1);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropPlatformRemarks);

    // A folder of this run's own, so two runs at once do not share files.
    const QTemporaryDir folder;
    std::string paths[3];
    for (int s = 0; s < 3; ++s)
        paths[s] = folder.filePath(QString("persons-%1.pnx").arg(kSizes[s])).toStdString();
    // The files are made, and the baselines run, each in a process of its own,
    // before this one prepares its heap as the program does.
    const bool made = InChild<bool>([&] {
        for (int s = 0; s < 3; ++s) {
            CQorDoc doc;
            bench::MakeDocument(doc, kSizes[s]);
            if (!doc.OnSaveDocument(paths[s])) {
                std::fprintf(stderr, "%s\n", doc.LastError().c_str());
                return false;
            }
        }
        return true;
    });
    if (!made)
        return 1;
    const Baselines base = InChild<Baselines>([&] { return MeasureBaselines(paths, argc, argv); });

    PrepareLargeHeap();
    QApplication app(argc, argv);
    const CScopedService<CPromptService, CScriptedPrompts> prompts;

    Row open{"open to first person shown", {}, {}, 1.3};
    Row group{"click one group of 200", {}, {}, 1.5};
    Row all{"click \"***All Groups***\" again", {}, {}, 1.3};
    Row search{"Search Results, select all, Replace", {}, {}, 1.5};
    double report[3] = {};
    double edit[3] = {};
    int listedInGroup[3] = {}, found[3] = {};
    std::size_t fileBytes = 0;

    for (int s = 0; s < 3; ++s) {
        const std::string& path = paths[s];
        open.base[s] = base.open[s];
        group.base[s] = base.group[s];
        all.base[s] = base.all[s];
        search.base[s] = base.search[s];
        Form form;

        open.now[s] = Median(
            kRounds, [&] { form.doc.DeleteContents(); },
            [&] {
                form.doc.OnOpenDocument(path);
                Shown([&] { form.view->OnInitialUpdate(); });
            });
        fileBytes = ReadWholeFile(path).size();

        // A group in the middle of the sorted list.
        const std::string groupName = bench::GroupName(117);
        const int groupIndex = form.view->m_lbGroups.FindStringExact(-1, groupName);
        group.now[s] = Median(
            kRounds, [&] { form.ShowAll(); }, [&] { Shown([&] { form.ClickGroup(groupIndex); }); });
        listedInGroup[s] = form.view->m_lbPeople.GetCount();

        all.now[s] = Median(
            kRounds,
            [&] {
                form.ShowAll();
                form.ClickGroup(groupIndex);
                Settle();
            },
            [&] { Shown([&] { form.ClickGroup(0); }); });

        // Every result chosen, replacing the list.
        CDialog::SetModalDriver([](CDialog& d) {
            auto& results = static_cast<CFindResultsDlg&>(d);
            results.m_lbResults.SetSel(-1, true);
            results.m_nAction = 1;
            results.UpdateData(false);
            results.m_btnOK.Click();
        });
        CQorView& v = *form.view;
        search.now[s] = Median(
            kRounds,
            [&] {
                form.ShowAll();
                v.OnClearFields();
                v.m_strNotes = "evening";
                v.UpdateData(false);
                Settle();
            },
            [&] { Shown([&] { v.OnSearch(); }); });
        found[s] = v.m_lbPeople.GetCount();
        CDialog::SetModalDriver(nullptr);

        form.ShowAll();
        v.OnClearFields();
        edit[s] = EditCost(form, *prompts);

        report[s] = Median(
            kRounds, [] {},
            [&] {
                const std::string text = ComposeReport(ListedPersons(form.doc), CReportOptions{});
                if (text.empty())
                    std::abort();
            });
        unlink(path.c_str());
    }

    std::printf("persons of realistic size; the file at 65,535 persons: %.1f MB, 200 groups\n",
                static_cast<double>(fileBytes) / 1e6);
    std::printf("listed by the group: %d, %d, %d; found by the search: %d, %d, %d\n",
                listedInGroup[0], listedInGroup[1], listedInGroup[2], found[0], found[1], found[2]);
    std::printf("medians of %d rounds, ms: now, baseline, ratio at each size\n", kRounds);
    std::printf("%-44s | %-23s | %-23s | %-23s | goal at 65,535\n", "operation", "1,000", "8,192",
                "65,535");
    for (const Row* row : {&open, &group, &all, &search})
        Print(*row);
    std::printf("%-44s | %8.3f %17s | %8.3f %17s | %8.3f %17s | flat: x%.2f from 1,000\n",
                "add, update or delete one person", edit[0], "", edit[1], "", edit[2], "",
                edit[2] / edit[0]);
    std::printf("%-44s | %8.1f %17s | %8.1f %17s | %8.1f %17s |\n", "report composed (in-process)",
                report[0], "", report[1], "", report[2], "");
    PrintGrowth("open", open.now);
    PrintGrowth("group filter", group.now);
    PrintGrowth("report", report);
    return 0;
}
