// The card store beside a 65,535-person document, every person with a kept
// card: open and save with the store against the same open and save without
// one (the program as it is for a document that never took in a card), and
// the store's size against the vCard file of the same cards.
#include "BenchDocument.h"
#include "DocumentCards.h"
#include "SafeFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A card of about the size real exports have (no photo).
std::string CardOf(const CPerson& person, int i) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + std::to_string(i) +
           "-5d1c-4a8e-9b7f-2c3e4d5f6a7b\r\nFN:" + person.m_strName + "\r\nN:" + person.m_strName +
           ";;;;\r\nADR;TYPE=HOME:;;" + person.m_strAddress + ";" + person.m_strCity + ";" +
           person.m_strState + ";" + person.m_strZip + ";" + person.m_strCountry +
           "\r\nTEL;TYPE=CELL:" + person.m_strPhone +
           "\r\nEMAIL;TYPE=INTERNET:someone@example.com\r\nNOTE:" + person.m_strNotes +
           "\r\nREV:2026-01-01T00:00:00Z\r\nEND:VCARD\r\n";
}

} // namespace

int main() {
    constexpr int kPersons = 65535;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-cardstore";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string plain = (dir / "plain.pnx").string();
    const std::string kept = (dir / "kept.pnx").string();

    CQorDoc doc;
    bench::MakeDocument(doc, kPersons);
    std::size_t vcardBytes = 0;
    {
        CDocumentCards none;
        doc.OnSaveDocument(plain);
        CDocumentCards cards;
        int i = 0;
        for (const CPerson* person : doc.m_personList) {
            const std::string card = CardOf(*person, i++);
            vcardBytes += card.size();
            cards.Take(*person, std::to_string(i), card);
        }
        doc.OnSaveDocument(kept);
        const std::string problem = cards.AfterSave(doc, kept);
        if (!problem.empty()) {
            std::printf("%s\n", problem.c_str());
            return 1;
        }
    }

    const double openPlain = bench::Median(
        7, [] {},
        [&] {
            CQorDoc opened;
            opened.OnOpenDocument(plain);
        });
    int linked = 0;
    const double openKept = bench::Median(
        7, [] {},
        [&] {
            CQorDoc opened;
            opened.OnOpenDocument(kept);
            CDocumentCards cards;
            cards.AfterOpen(opened, kept);
            linked = cards.PersonsWithCards();
        });

    // A save after 100 persons were edited.
    CQorDoc edited;
    CDocumentCards editedCards;
    edited.OnOpenDocument(kept);
    editedCards.AfterOpen(edited, kept);
    int round = 0;
    auto edit = [&] {
        int i = 0;
        ++round;
        for (CPerson* person : edited.m_personList)
            if (i++ % 655 == 0)
                person->m_strNotes = "edited " + std::to_string(round);
    };
    const double savePlain = bench::Median(7, edit, [&] { edited.OnSaveDocument(plain); });
    const double saveKept = bench::Median(7, edit, [&] {
        edited.OnSaveDocument(kept);
        editedCards.AfterSave(edited, kept);
    });

    const auto storeBytes = std::filesystem::file_size(kept + ".cards");
    std::printf("card store, %d persons, each with a kept card (%d found again at open)\n",
                kPersons, linked);
    std::printf("  open:  %8.1f ms without a store, %8.1f ms with it: %.2fx (goal <= 1.3x)\n",
                openPlain, openKept, openKept / openPlain);
    std::printf("  save:  %8.1f ms without a store, %8.1f ms with it: %.2fx\n", savePlain, saveKept,
                saveKept / savePlain);
    std::printf("  size:  %8.1f MB of vCard, %8.1f MB of store: %.2fx (goal < 2x)\n",
                static_cast<double>(vcardBytes) / 1e6, static_cast<double>(storeBytes) / 1e6,
                static_cast<double>(storeBytes) / static_cast<double>(vcardBytes));
    if (!std::getenv("BENCH_KEEP"))
        std::filesystem::remove_all(dir);
    return 0;
}
