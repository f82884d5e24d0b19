// Writes the benchmarks' document of N persons as a .PNX file and the same
// contacts as an abook address book, for the process-level comparisons:
//   bench_makedoc N OUT.pnx OUT.abook
#include "BenchDocument.h"

#include <cstdio>
#include <fstream>

namespace {

// abook keeps one line per field: line breaks become ", ".
std::string OneLine(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, ", ");
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_makedoc N OUT.pnx OUT.abook\n");
        return 2;
    }
    CQorDoc doc;
    bench::MakeDocument(doc, std::atoi(argv[1]));
    if (!doc.OnSaveDocument(argv[2])) {
        std::fprintf(stderr, "%s\n", doc.LastError().c_str());
        return 1;
    }
    std::ofstream book(argv[3], std::ios::binary);
    book << "[format]\nprogram=abook\nversion=0.6.1\n\n";
    int index = 0;
    for (const CPerson* p : doc.m_personList) {
        book << "[" << index++ << "]\n"
             << "name=" << p->m_strName << "\naddress=" << OneLine(p->m_strAddress)
             << "\ncity=" << p->m_strCity << "\nstate=" << p->m_strState << "\nzip=" << p->m_strZip
             << "\ncountry=" << p->m_strCountry << "\nphone=" << OneLine(p->m_strPhone)
             << "\nnotes=" << OneLine(p->m_strNotes) << "\n\n";
    }
    return book ? 0 : 1;
}
