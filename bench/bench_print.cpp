// The printed list and mailing labels of 65,535 persons to PDF, against a bare
// QPainter on a QPdfWriter drawing the same strings at the same positions,
// measured in the same run.
#include "LabelPages.h"
#include "LabelSheet.h"
#include "ListPages.h"
#include "PageSetPrinting.h"
#include "PainterDC.h"
#include "PrintInfo.h"
#include "Text.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wall time and the process's CPU time of one run, in milliseconds; on a
// shared machine the CPU time is the steadier of the two.
struct Times {
    double wall = 0, cpu = 0;
};

// Counts processor time used by all threads of the process, so a single reading means little and
// only the difference between two is used.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class CStopwatch {
public:
    // Does not reset the watch: a second call would again measure from construction.
    Times Stop() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - m_wall).count(),
                CpuMs() - m_cpu};
    }

private:
    // Both clocks are read by these initializers, so timing starts the moment a CStopwatch is
    // declared; declare it right before the work to be measured.
    Clock::time_point m_wall = Clock::now();
    double m_cpu = CpuMs();
};

// Sorts its own copy, so the caller's order stays. The list must not be empty; for five values the
// result is index 2, the third smallest, and for an even count the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Alternating pairs of runs, ours then the baseline.
constexpr int kRuns = 5;
constexpr double kGoal = 1.1;

std::vector<CPerson> People(int count) {
    // The fixed seed gives the same persons on every run of one build, so results of separate runs
    // can be compared.
    std::mt19937 random(7);
    const char* first[] = {"Anna", "Ben", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hugo"};
    const char* last[] = {"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Rossi"};
    std::vector<CPerson> persons(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CPerson& p = persons[static_cast<std::size_t>(i)];
        p.m_strName = std::string(first[random() % 8]) + " " + last[random() % 6] + " " +
                      std::to_string(random() % 100000);
        p.m_strAddress = std::to_string(1 + random() % 9999) + " Elm Street";
        // Every fourth person gets a second address line, so the pages hold addresses of differing
        // height.
        if (i % 4 == 0)
            p.m_strAddress += "\r\nApt " + std::to_string(i % 90);
        p.m_strCity = "City " + std::to_string(random() % 500);
        p.m_strState = "OH";
        p.m_strZip = std::to_string(10000 + random() % 80000);
        p.m_strPhone = "555-" + std::to_string(1000 + random() % 9000);
    }
    return persons;
}

// What the page drawing did, in device pixels, page by page.
struct Drawn {
    struct Op {
        bool text;
        QFont font;   // text
        QPen pen;     // line
        QPointF a, b; // text: baseline start; line: ends
        QString string;
    };
    std::vector<std::vector<Op>> pages;
};

// Passes every call on to a painter's device context and notes what it draws.
class CNotingDC : public CPainterDC {
public:
    CNotingDC(QPainter& painter, std::vector<Drawn::Op>& ops)
        : CPainterDC(painter), m_painter(painter), m_ops(ops) {}
    // Keeps a copy of the twips mapping, 1440 to the inch with y growing upwards. At 1200 dpi the
    // point (1440, -720) becomes pixel (1200, 600). Until this is called the mapping is the
    // identity and noted positions would be raw twips.
    void SetMapModeTwips() override {
        CPainterDC::SetMapModeTwips();
        const QPaintDevice* device = m_painter.device();
        m_mapping =
            QTransform::fromScale(device->logicalDpiX() / 1440.0, -device->logicalDpiY() / 1440.0);
    }
    void TextOut(int x, int y, const CString& text) override {
        CPainterDC::TextOut(x, y, text);
        // TextOut is given the top of the text but QPainter::drawText wants the baseline, so the
        // font's ascent is added. The metrics are taken for the painter's device, because the
        // ascent in pixels depends on its resolution.
        const QPointF top = m_mapping.map(QPointF(x, y));
        const QFontMetricsF metrics(m_painter.font(), m_painter.device());
        m_ops.push_back({true,
                         m_painter.font(),
                         {},
                         QPointF(top.x(), top.y() + metrics.ascent()),
                         {},
                         ToQString(text)});
    }
    void MoveTo(int x, int y) override {
        CPainterDC::MoveTo(x, y);
        m_from = m_mapping.map(QPointF(x, y));
    }
    void LineTo(int x, int y) override {
        CPainterDC::LineTo(x, y);
        const QPointF to = m_mapping.map(QPointF(x, y));
        m_ops.push_back({false, {}, m_painter.pen(), m_from, to, {}});
        // The end becomes the next start, so successive LineTo calls are noted as a connected
        // path.
        m_from = to;
    }

private:
    QPainter& m_painter;
    std::vector<Drawn::Op>& m_ops;
    QTransform m_mapping;
    QPointF m_from;
};

void PreparePrinter(QPrinter& printer, const QString& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
}

// The page set once, noting every string and line.
Drawn Note(CPageSet& pages, QPrinter& printer) {
    Drawn drawn;
    QPainter painter(&printer);
    CPrintInfo info;
    {
        // The starter gets info before the loop below reads m_nMaxPage from it. The block ends
        // this device context before the noting ones use the same painter.
        CPainterDC dc(painter);
        PageSetStarter(pages)(dc, info);
    }
    for (int page = 1; page <= info.m_nMaxPage; ++page) {
        // The painter opens on the first page already; a new page before it would leave a blank
        // sheet in front.
        if (page > 1)
            printer.newPage();
        drawn.pages.emplace_back();
        // Each page starts from the same painter state, so the mapping set for one does not pile
        // up on the next.
        painter.save();
        CNotingDC dc(painter, drawn.pages.back());
        dc.SetMapModeTwips();
        pages.DrawPage(dc, page);
        painter.restore();
    }
    return drawn;
}

// The baseline: the noted strings and lines, straight onto a PDF writer.
Times Bare(const Drawn& drawn, const QPageLayout& layout, const QString& file) {
    const CStopwatch watch;
    QPdfWriter writer(file);
    // The noted positions are device pixels, so the writer needs the resolution of a
    // high-resolution printer, and the same page layout, for them to land in the same places.
    writer.setResolution(QPrinter(QPrinter::HighResolution).resolution());
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    for (std::size_t p = 0; p < drawn.pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const Drawn::Op& op : drawn.pages[p]) {
            if (op.text) {
                if (painter.font() != op.font)
                    painter.setFont(op.font);
                // A line may have left its own pen behind, so text goes back to black. Font and
                // pen are set only when they differ, which keeps needless state changes out of the
                // baseline.
                if (painter.pen() != QPen(Qt::black))
                    painter.setPen(Qt::black);
                painter.drawText(op.a, op.string);
            } else {
                painter.setPen(op.pen);
                painter.drawLine(op.a, op.b);
            }
        }
    }
    // Ending the painter completes the PDF, so that work falls inside the measured time.
    painter.end();
    return watch.Stop();
}

Times Ours(CPageSet& pages, QPrinter& printer) {
    const CStopwatch watch;
    DrawPageSet(printer, pages);
    return watch.Stop();
}

void Compare(const char* what, CPageSet& pages, QPrinter& printer, const QString& ours,
             const QString& bare) {
    // The noting pass writes to a file of its own and is not timed.
    PreparePrinter(printer, ours + ".noted.pdf");
    const Drawn drawn = Note(pages, printer);
    std::size_t strings = 0;
    for (const auto& page : drawn.pages)
        strings += page.size();
    std::vector<double> wall, cpu, bareWall, bareCpu, wallRatio, cpuRatio;
    for (int run = 0; run < kRuns; ++run) {
        // Names the output again before each run, outside the stopwatch; the first time this also
        // leads away from the noting pass's file.
        PreparePrinter(printer, ours);
        const Times our = Ours(pages, printer);
        const Times base = Bare(drawn, printer.pageLayout(), bare);
        wall.push_back(our.wall);
        cpu.push_back(our.cpu);
        bareWall.push_back(base.wall);
        bareCpu.push_back(base.cpu);
        // Ratios are taken within each pair, so a slow spell of the machine tends to hit both
        // sides. Pairs of 110/100, 240/200 and 130/100 give a median ratio of 1.2, while dividing
        // the medians would give 1.3.
        wallRatio.push_back(our.wall / base.wall);
        cpuRatio.push_back(our.cpu / base.cpu);
    }
    const double ratio = Median(cpuRatio);
    std::printf("%-22s %6zu pages %8zu strings and lines, medians of %d pairs:\n"
                "  ours %8.0f ms wall %8.0f ms CPU  bare QPainter %8.0f ms wall %8.0f ms CPU\n"
                "  ratio %.2f wall, %.2f CPU; goal <= %.1f (CPU): %s\n",
                what, drawn.pages.size(), strings, kRuns, Median(wall), Median(cpu),
                Median(bareWall), Median(bareCpu), Median(wallRatio), ratio, kGoal,
                ratio <= kGoal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, which is when Qt picks its platform; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const std::vector<CPerson> people = People(65535);
    // These pointers lead into people, which must neither change nor go away while the page sets
    // are in use.
    std::vector<const CPerson*> persons;
    for (const CPerson& person : people)
        persons.push_back(&person);

    {
        QPrinter printer(QPrinter::HighResolution);
        CListPages list(persons, {ListColumn::phone, ListColumn::address, ListColumn::place},
                        "bench.pnx", PrintedDate());
        Compare("list, 65,535 persons", list, printer, dir.filePath("list.pdf"),
                dir.filePath("list-bare.pdf"));
    }
    {
        QPrinter printer(QPrinter::HighResolution);
        // The label run has its own printer, so the paper set up here does not touch the list's.
        // The sheet name must be one FindLabelSheet knows, as its result is dereferenced at once.
        const CSheetPaper paper(printer, *FindLabelSheet("5160"));
        CLabelPages labels(persons, *FindLabelSheet("5160"), 1);
        Compare("labels 5160, 65,535", labels, printer, dir.filePath("labels.pdf"),
                dir.filePath("labels-bare.pdf"));
    }
    // The status is 0 whether or not the goal was met; the verdict is only in the printed text.
    return 0;
}
