// Load and save of a 65,535-person document against baselines measured in the
// same run: reading the file and copying every field into its own string, and
// writing the same bytes with one buffered write.
#include "BenchDocument.h"
#include "QorDoc.h"
#include "SafeFile.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The best of several runs. What f returns is destroyed, and the heap tidied,
// outside the timing, so no run pays for the one before it.
template <typename F> double Best(int runs, F f) {
    // Any real run beats this start value in seconds; with runs at 0 it would be returned as it
    // is.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        malloc_trim(0);
        const auto start = Clock::now();
        // The result lives until the end of the loop body and the time is taken on the next line,
        // so its destructor is not measured. That is why each callable below returns some value.
        [[maybe_unused]] auto result = f();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// The list must not be empty: size() - 1 would wrap round to the largest std::size_t.
std::string Pick(std::mt19937& random, std::initializer_list<const char*> words) {
    std::uniform_int_distribution<std::size_t> index(0, words.size() - 1);
    return *(words.begin() + index(random));
}

void MakeDocument(CQorDoc& doc) {
    // The seed is fixed, so repeated runs of one build save the same document and their times can
    // be compared.
    std::mt19937 random(65535);
    std::uniform_int_distribution<int> number(100, 9999);
    doc.m_groupList = {"Family", "Friends", "Work", "Club", "Neighbours", "Suppliers"};
    for (int i = 0; i < 65535; ++i) {
        auto* p = new CPerson;
        p->m_strName = Pick(random, {"Anna", "Ben", "Carla", "Dmitri", "Eve", "Farid"}) + " " +
                       Pick(random, {"Smith", "Okafor", "Lindqvist", "Moreau", "Tanaka"}) + " " +
                       std::to_string(i);
        p->m_strAddress = std::to_string(number(random)) + " " +
                          Pick(random, {"Elm Street", "High Road", "Rue de la Paix"}) +
                          "\r\nApartment " + std::to_string(number(random) % 80);
        p->m_strCity = Pick(random, {"Dayton", "Springfield", "Lyon", "Osaka", "Malmo"});
        p->m_strState = Pick(random, {"OH", "IL", "CA", "", "NY"});
        p->m_strZip = std::to_string(10000 + number(random));
        p->m_strCountry = Pick(random, {"United States", "France", "Japan", "Sweden "});
        p->m_strPhone =
            "555-" + std::to_string(number(random)) + "\r\n555-" + std::to_string(number(random));
        p->m_strNotes = "Met at the " + Pick(random, {"conference", "club", "market"}) + " in " +
                        std::to_string(1990 + number(random) % 35) +
                        ". Prefers calls in the evening; birthday in spring.\r\nLikes tea.";
        // The two indexes run through the 36 combinations of six groups, so a name can come up
        // twice: i = 7 gives Friends and Friends, and i = 3 gives Club, Family and, from the test
        // below, Club once more.
        p->m_groups = {doc.m_groupList[static_cast<std::size_t>(i % 6)],
                       doc.m_groupList[static_cast<std::size_t>((i / 6) % 6)]};
        if (i % 3 == 0)
            p->m_groups.push_back("Club");
        doc.m_personList.AddTail(p);
    }
}

// Every field's place in the file, for the load baseline.
std::vector<std::pair<std::size_t, std::size_t>> FieldSpans(const std::string& bytes) {
    // Walks the bytes in the order the document is laid out: the group list, the person count,
    // then for each person eight strings and a group list. If that layout changes, this walk has
    // to change with it, or the spans point at the wrong bytes.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    CArchive ar(bytes);
    auto readList = [&] {
        const std::size_t n = ar.ReadWord();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t before = ar.GetPosition();
            const std::size_t length = ar.ReadString().size();
            // The archive now stands just past the string's last byte, so going back by the length
            // finds its start without knowing how the length was stored: at position 20 after a
            // string of 5 the span is (15, 5).
            spans.emplace_back(ar.GetPosition() - length, length);
            (void)before;
        }
    };
    readList();
    const std::size_t persons = ar.ReadWord();
    for (std::size_t i = 0; i < persons; ++i) {
        for (int f = 0; f < 8; ++f) {
            const std::size_t length = ar.ReadString().size();
            spans.emplace_back(ar.GetPosition() - length, length);
        }
        readList();
    }
    return spans;
}

} // namespace

int main() {
    const std::string path = "/tmp/zandrel-bench.pnx";
    CQorDoc doc;
    MakeDocument(doc);
    if (!doc.OnSaveDocument(path)) {
        std::fprintf(stderr, "%s\n", doc.LastError().c_str());
        return 1;
    }
    const std::string bytes = ReadWholeFile(path);
    std::printf("document: %zu persons, %zu bytes\n", doc.m_personList.GetCount(), bytes.size());

    const double save = Best(5, [&] { return doc.OnSaveDocument(path); });
    const double saveBase = Best(5, [&] {
        const int fd = open("/tmp/zandrel-bench-base", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::perror("write");
        // The sync belongs to the timed work, since a save waits for the disk too and the ratio
        // would otherwise compare different things.
        fsync(fd);
        return close(fd);
    });

    // The archive's own work: the bytes composed and handed to a sink that drops them.
    struct DroppingSink : COutputSink {
        std::size_t bytes = 0;
        void Write(const char*, std::size_t size) override { bytes += size; }
    };
    const double serialize = Best(5, [&] {
        DroppingSink sink;
        CArchive ar(sink);
        doc.Serialize(ar);
        // Pushes out whatever the archive still holds, so that the sink's count covers the whole
        // document.
        ar.Flush();
        return sink.bytes;
    });

    // Worked out once before the timing, so the load baseline pays for reading and copying but not
    // for finding the fields.
    const auto spans = FieldSpans(bytes);
    const double load = Best(5, [&] {
        auto loaded = std::make_unique<CQorDoc>();
        loaded->OnOpenDocument(path);
        return loaded;
    });
    const double loadBase = Best(5, [&] {
        const std::string file = bench::PlainReadFile(path);
        std::vector<std::string> fields;
        fields.reserve(spans.size());
        for (const auto& [offset, length] : spans)
            fields.emplace_back(file, offset, length);
        return fields;
    });

    // uordblks counts the bytes malloc has handed out and not got back, so the difference is what
    // the loaded document keeps, without the blocks freed while loading. The document must stay
    // alive until the second reading.
    const std::size_t heapBefore = mallinfo2().uordblks;
    auto* loaded = new CQorDoc;
    loaded->OnOpenDocument(path);
    const std::size_t heapAfter = mallinfo2().uordblks;

    std::printf("save: %.1f ms, baseline (one write + fsync) %.1f ms, ratio %.2f (goal 1.5: %s)\n",
                save * 1e3, saveBase * 1e3, save / saveBase,
                bench::Verdict(save / saveBase <= 1.5));
    std::printf("      of which composing the bytes %.1f ms; the rest is writing the temporary\n"
                "      file, its sync, the rename and the folder's sync\n",
                serialize * 1e3);
    std::printf("load: %.1f ms, baseline (read + copy fields) %.1f ms, ratio %.2f (goal 1.5: %s)\n",
                load * 1e3, loadBase * 1e3, load / loadBase,
                bench::Verdict(load / loadBase <= 1.5));
    const double heapMb = static_cast<double>(heapAfter - heapBefore) / (1024.0 * 1024.0);
    std::printf("loaded document: %.1f MB of heap (goal under 100 MB: %s)\n", heapMb,
                bench::Verdict(heapMb < 100));
    delete loaded;
    unlink(path.c_str());
    unlink("/tmp/zandrel-bench-base");
    return 0;
}
