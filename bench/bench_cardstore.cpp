// The card store beside a document, at 1,000 and 65,535 persons, every person
// read from a vCard of the size phones export (no photo). Each goal against
// the same work without a store, measured in the same run:
//   import: as pnx import does it: read the cards, add the persons, save the
//           document; with the store, also keep the cards and write the
//           store (goal <= 1.5x); and as the window does it, which leaves
//           the saving to the user: read and add; with the store, also keep
//           the cards (the same goal);
//   open:   read the document; with the store, also match its persons to the
//           store's entries (goal <= 1.3x);
//   size:   the store against the vCard file it was imported from (goal < 2x).
// A save after some persons were edited is shown too (no goal). The
// processor time the process spent (all threads) is shown beside each ratio:
// on a busy machine it varies less than the wall time the goals are met in.
#include "BenchDocument.h"
#include "ContactImport.h"
#include "DocumentCards.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 9;

struct Times {
    double without = 0;
    double with = 0;
    // The medians of the processor time, all threads.
    double cpuWithout = 0;
    double cpuWith = 0;
    double CpuRatio() const { return cpuWith / cpuWithout; }
};

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The medians of rounds of the work without the store and with it, taken in
// turns, so that a machine busy for a while weighs on both alike; prepare
// runs untimed before each.
template <typename Prepare, typename Without, typename With>
Times Medians(Prepare prepare, Without without, With with) {
    std::vector<double> a, b, cpuA, cpuB;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        double cpu = CpuMs();
        auto start = bench::Clock::now();
        without();
        a.push_back(bench::MsSince(start));
        cpuA.push_back(CpuMs() - cpu);
        prepare();
        cpu = CpuMs();
        start = bench::Clock::now();
        with();
        b.push_back(bench::MsSince(start));
        cpuB.push_back(CpuMs() - cpu);
    }
    for (std::vector<double>* times : {&a, &b, &cpuA, &cpuB})
        std::sort(times->begin(), times->end());
    return {a[kRounds / 2], b[kRounds / 2], cpuA[kRounds / 2], cpuB[kRounds / 2]};
}

// A vCard text value: backslash, comma, semicolon and line breaks escaped.
std::string Escaped(const std::string& latin1) {
    std::string text;
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const char c = latin1[i];
        if (c == '\r' && i + 1 < latin1.size() && latin1[i + 1] == '\n') {
            text += "\\n";
            ++i;
        } else if (c == '\\' || c == ',' || c == ';') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // The benchmark document's accents are Latin-1 letters: UTF-8 here.
            text += static_cast<char>(0xC0 | (static_cast<unsigned char>(c) >> 6));
            text += static_cast<char>(0x80 | (static_cast<unsigned char>(c) & 0x3F));
        } else {
            text += c;
        }
    }
    return text;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find("\r\n"));
}

std::string SecondLine(const std::string& text) {
    const std::size_t at = text.find("\r\n");
    return at == std::string::npos ? std::string() : text.substr(at + 2);
}

// A card shaped as a phone's address book exports it.
std::string CardOf(const CPerson& person, int i) {
    char uid[40];
    std::snprintf(uid, sizeof uid, "%08X-5D1C-4A8E-9B7F-%012X", 0x1F2E3D4Cu + unsigned(i),
                  0x2C3E4D5Fu * unsigned(i + 1));
    const std::string name = Escaped(person.m_strName);
    const std::size_t space = name.rfind(' ');
    std::string groups;
    for (const CString& group : person.m_groups)
        groups += (groups.empty() ? "" : ",") + Escaped(group);
    std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\n"
        "N:" +
        name.substr(space + 1) + ";" + name.substr(0, space) + ";;;\r\nFN:" + name +
        "\r\nORG:Example Trading;\r\nEMAIL;type=INTERNET;type=HOME;type=pref:person" +
        std::to_string(i) + "@example.com\r\nTEL;type=CELL;type=VOICE;type=pref:" +
        Escaped(FirstLine(person.m_strPhone)) +
        "\r\nTEL;type=HOME;type=VOICE:" + Escaped(SecondLine(person.m_strPhone)) +
        "\r\nitem1.ADR;type=HOME;type=pref:;;" + Escaped(person.m_strAddress) + ";" +
        Escaped(person.m_strCity) + ";" + Escaped(person.m_strState) + ";" +
        Escaped(person.m_strZip) + ";" + Escaped(person.m_strCountry) +
        "\r\nitem1.X-ABADR:us\r\nNOTE:" + Escaped(person.m_strNotes) + "\r\nBDAY:1970-04-12\r\n";
    if (!groups.empty())
        card += "CATEGORIES:" + groups + "\r\n";
    return card + "REV:2026-01-01T00:00:00Z\r\nUID:" + uid + "\r\nEND:VCARD\r\n";
}

QByteArray VCardFileOf(int persons) {
    CQorDoc doc;
    bench::MakeDocument(doc, persons);
    std::string file;
    int i = 0;
    for (const CPerson* person : doc.m_personList)
        file += CardOf(*person, i++);
    return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
}

// Reads the cards into doc and saves it at path; with cards, keeps them too.
void Import(const QByteArray& vcards, CQorDoc& doc, const std::string& path,
            CDocumentCards* cards) {
    CImportBatch batch = *contactimport::Read(vcards);
    contactimport::Add(batch, doc);
    if (cards)
        contactimport::KeepCards(batch, *cards);
    if (!doc.OnSaveDocument(path)) {
        std::printf("cannot save %s: %s\n", path.c_str(), doc.LastError().c_str());
        std::exit(1);
    }
    if (cards) {
        const std::string problem = cards->AfterSave(doc, path);
        if (!problem.empty()) {
            std::printf("%s\n", problem.c_str());
            std::exit(1);
        }
    }
}

void OpenOrExit(CQorDoc& doc, const std::string& path) {
    if (!doc.OnOpenDocument(path)) {
        std::printf("cannot open %s: %s\n", path.c_str(), doc.LastError().c_str());
        std::exit(1);
    }
}

void Measure(const std::filesystem::path& dir, int persons) {
    const std::string plain = (dir / "plain.pnx").string();
    const std::string kept = (dir / "kept.pnx").string();
    const std::string storePath = CCardStore::PathFor(kept);
    const QByteArray vcards = VCardFileOf(persons);

    const auto removeAll = [&] {
        std::filesystem::remove(plain);
        std::filesystem::remove(kept);
        std::filesystem::remove(storePath);
    };
    const Times import = Medians(
        removeAll,
        [&] {
            CQorDoc doc;
            Import(vcards, doc, plain, nullptr);
        },
        [&] {
            CQorDoc doc;
            CDocumentCards cards;
            Import(vcards, doc, kept, &cards);
        });
    const auto storeBytes = std::filesystem::file_size(storePath);
    const Times window = Medians([] {},
                                 [&] {
                                     CQorDoc doc;
                                     CImportBatch batch = *contactimport::Read(vcards);
                                     contactimport::Add(batch, doc);
                                 },
                                 [&] {
                                     CQorDoc doc;
                                     CDocumentCards cards;
                                     CImportBatch batch = *contactimport::Read(vcards);
                                     contactimport::Add(batch, doc);
                                     contactimport::KeepCards(batch, cards);
                                 });
    {
        // The rounds with the store removed it.
        CQorDoc doc;
        Import(vcards, doc, plain, nullptr);
    }

    int linked = 0;
    const Times open = Medians([] {},
                               [&] {
                                   CQorDoc opened;
                                   OpenOrExit(opened, plain);
                               },
                               [&] {
                                   CQorDoc opened;
                                   CDocumentCards cards;
                                   cards.ReadAhead(kept);
                                   OpenOrExit(opened, kept);
                                   cards.AfterOpen(opened, kept);
                                   linked = cards.PersonsWithCards();
                               });

    // A save after one person in a hundred was edited.
    CQorDoc edited;
    CDocumentCards editedCards;
    OpenOrExit(edited, kept);
    editedCards.AfterOpen(edited, kept);
    int round = 0;
    const auto edit = [&] {
        int i = 0;
        ++round;
        for (CPerson* person : edited.m_personList)
            if (i++ % 100 == 0)
                person->m_strNotes = "edited " + std::to_string(round);
    };
    const Times save = Medians(
        edit, [&] { edited.OnSaveDocument(plain); },
        [&] {
            edited.OnSaveDocument(kept);
            editedCards.AfterSave(edited, kept);
        });

    const double importRatio = import.with / import.without;
    const double windowRatio = window.with / window.without;
    const double openRatio = open.with / open.without;
    const double sizeRatio = static_cast<double>(storeBytes) / static_cast<double>(vcards.size());
    std::printf("%d persons, each read from a card (%d found again at open); medians of %d "
                "rounds\n",
                persons, linked, kRounds);
    std::printf("  import: %8.1f ms without a store, %8.1f ms with it: %5.2fx  goal <= 1.5x: %s"
                "  (processor time %.2fx)\n",
                import.without, import.with, importRatio, bench::Verdict(importRatio <= 1.5),
                import.CpuRatio());
    std::printf("  import in the window, not saved:\n"
                "          %8.1f ms without a store, %8.1f ms with it: %5.2fx  goal <= 1.5x: %s"
                "  (processor time %.2fx)\n",
                window.without, window.with, windowRatio, bench::Verdict(windowRatio <= 1.5),
                window.CpuRatio());
    std::printf("  open:   %8.1f ms without a store, %8.1f ms with it: %5.2fx  goal <= 1.3x: %s"
                "  (processor time %.2fx)\n",
                open.without, open.with, openRatio, bench::Verdict(openRatio <= 1.3),
                open.CpuRatio());
    std::printf("  size:   %8.2f MB of vCard,        %8.2f MB of store: %5.2fx  goal < 2x:    %s\n",
                static_cast<double>(vcards.size()) / 1e6, static_cast<double>(storeBytes) / 1e6,
                sizeRatio, bench::Verdict(sizeRatio < 2.0));
    std::printf("  save:   %8.1f ms without a store, %8.1f ms with it: %5.2fx  (1%% edited, no "
                "goal)\n",
                save.without, save.with, save.with / save.without);
}

} // namespace

int main() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-cardstore";
    for (const int persons : {1000, 65535}) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Measure(dir, persons);
    }
    if (!std::getenv("BENCH_KEEP"))
        std::filesystem::remove_all(dir);
    return 0;
}
