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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::vector<CPerson> People(int count) {
    std::mt19937 random(7);
    const char* first[] = {"Anna", "Ben", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hugo"};
    const char* last[] = {"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Rossi"};
    std::vector<CPerson> persons(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CPerson& p = persons[static_cast<std::size_t>(i)];
        p.m_strName = std::string(first[random() % 8]) + " " + last[random() % 6] + " " +
                      std::to_string(random() % 100000);
        p.m_strAddress = std::to_string(1 + random() % 9999) + " Elm Street";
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
    void SetMapModeTwips() override {
        CPainterDC::SetMapModeTwips();
        const QPaintDevice* device = m_painter.device();
        m_mapping =
            QTransform::fromScale(device->logicalDpiX() / 1440.0, -device->logicalDpiY() / 1440.0);
    }
    void TextOut(int x, int y, const CString& text) override {
        CPainterDC::TextOut(x, y, text);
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
        CPainterDC dc(painter);
        PageSetStarter(pages)(dc, info);
    }
    for (int page = 1; page <= info.m_nMaxPage; ++page) {
        if (page > 1)
            printer.newPage();
        drawn.pages.emplace_back();
        painter.save();
        CNotingDC dc(painter, drawn.pages.back());
        dc.SetMapModeTwips();
        pages.DrawPage(dc, page);
        painter.restore();
    }
    return drawn;
}

// The baseline: the noted strings and lines, straight onto a PDF writer.
double Bare(const Drawn& drawn, const QPageLayout& layout, const QString& file) {
    const auto start = Clock::now();
    QPdfWriter writer(file);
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
                if (painter.pen() != QPen(Qt::black))
                    painter.setPen(Qt::black);
                painter.drawText(op.a, op.string);
            } else {
                painter.setPen(op.pen);
                painter.drawLine(op.a, op.b);
            }
        }
    }
    painter.end();
    return Ms(start);
}

double Ours(CPageSet& pages, QPrinter& printer) {
    const auto start = Clock::now();
    DrawPageSet(printer, pages);
    return Ms(start);
}

void Compare(const char* what, CPageSet& pages, QPrinter& printer, const QString& ours,
             const QString& bare) {
    PreparePrinter(printer, ours + ".noted.pdf");
    const Drawn drawn = Note(pages, printer);
    std::size_t strings = 0;
    for (const auto& page : drawn.pages)
        strings += page.size();
    double best = 1e300, bestBare = 1e300;
    for (int run = 0; run < 2; ++run) {
        PreparePrinter(printer, ours);
        best = std::min(best, Ours(pages, printer));
        bestBare = std::min(bestBare, Bare(drawn, printer.pageLayout(), bare));
    }
    constexpr double kGoal = 1.1;
    std::printf("%-22s %6zu pages %8zu strings and lines  ours %8.0f ms  bare QPainter %8.0f ms  "
                "ratio %.2f (goal %.1f: %s)\n",
                what, drawn.pages.size(), strings, best, bestBare, best / bestBare, kGoal,
                best / bestBare <= kGoal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const std::vector<CPerson> people = People(65535);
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
        const CSheetPaper paper(printer, *FindLabelSheet("5160"));
        CLabelPages labels(persons, *FindLabelSheet("5160"), 1);
        Compare("labels 5160, 65,535", labels, printer, dir.filePath("labels.pdf"),
                dir.filePath("labels-bare.pdf"));
    }
    return 0;
}
