// The card store beside a document through pnx: export keeps the UIDs it
// gives, import and merge keep the store matching, a store that cannot be
// written or read is reported and nothing else changes.
#include "CardStore.h"
#include "QorDoc.h"
#include "SafeFile.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sys/wait.h>

namespace {

// Carries standard error as well, so a test can still look at one run after it has started
// another. The unnamed namespace keeps this type apart from the Result in test_pnx.cpp.
struct Result {
    int code;
    std::string out;
    std::string err;
};

class PnxCards : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pnx-cards-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // Two persons of the same name and one other, without a card store yet; the first export
        // makes it.
        WriteFileSafely(File("doc.pnx"), Document({"Pat Example", "Pat Example", "Lee Other"}));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    // Runs one command to its end and returns all it said. The error file lies in the scratch
    // folder and goes away with it.
    Result Pnx(const std::string& arguments) const {
        const std::string err = File("stderr");
        // With /dev/null as input, a command that falls back to standard input meets its end at
        // once and does not wait for a terminal.
        const std::string command =
            std::string(PNX_PATH) + " " + arguments + " 2>" + err + " </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[65536];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        // pclose waits for the command to end, so the error file is complete when it is read in
        // the next statement.
        const int status = pclose(pipe);
        return {WEXITSTATUS(status), out, ReadWholeFile(err)};
    }

    // Namesakes differ in their city.
    static std::string Document(const std::vector<std::string>& names) {
        CQorDoc doc;
        int i = 0;
        for (const std::string& name : names) {
            auto* person = new CPerson;
            person->m_strName = name;
            // The number runs over all names, so the first person gets "City 0" and the second
            // "City 1". Two persons with the same name are then still different persons.
            person->m_strCity = "City " + std::to_string(i++);
            doc.m_personList.AddTail(person);
        }
        CMemorySink bytes;
        CArchive ar(bytes);
        doc.Serialize(ar);
        ar.Flush();
        return bytes.Bytes();
    }

    // The UIDs in the order the export writes them. It is not a mere look: the export creates the
    // card store if there is none, and several tests call it for that. The exit code is checked
    // with EXPECT, as ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> ExportedUids(const std::string& document) const {
        const Result result = Pnx("export " + File(document));
        EXPECT_EQ(result.code, 0) << result.err;
        // Unfolded, as a reader sees them: a kept card keeps its own folding.
        const std::string out = std::regex_replace(result.out, std::regex("\r\n[ \t]"), "");
        // The line breaks on both sides make it a whole line. A match uses up the break at its
        // end, which is harmless because END and BEGIN lines stand between the UIDs of two cards.
        static const std::regex uid("\r\nUID:([^\r]*)\r\n");
        std::vector<std::string> uids;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), uid);
             it != std::sregex_iterator(); ++it)
            uids.push_back((*it)[1]);
        return uids;
    }

    // The state of each entry in the store beside the document, by UID. Entries with the same UID
    // fall together, and a store that does not open gives an empty map.
    std::map<std::string, CardState> States(const std::string& document) const {
        CCardStore store;
        std::map<std::string, CardState> states;
        if (store.Open(CCardStore::PathFor(File(document))))
            for (const CCardEntry& entry : store.ReadEntries())
                states[entry.uid] = entry.state;
        return states;
    }

    std::string m_dir;
};

// The first export has to make up the UIDs and the second has to find them in the store. The
// namesakes show that an entry is not matched by name alone.
TEST_F(PnxCards, ExportKeepsTheUidsItGivesIncludingNamesakes) {
    const std::vector<std::string> first = ExportedUids("doc.pnx");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_TRUE(std::filesystem::exists(File("doc.pnx.cards")));
    EXPECT_EQ(ExportedUids("doc.pnx"), first);
}

// The export comes first so that a store with three entries exists before the import changes the
// document. Dee New brings no UID and has to get one.
TEST_F(PnxCards, ImportIntoTheDocumentKeepsItsStoreMatching) {
    const std::vector<std::string> first = ExportedUids("doc.pnx");
    WriteFileSafely(File("new.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dee New\r\nEND:VCARD\r\n");
    const Result result = Pnx("import " + File("new.vcf") + " --into " + File("doc.pnx"));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("1 person carries a kept card"), std::string::npos) << result.err;
    const std::vector<std::string> after = ExportedUids("doc.pnx");
    ASSERT_EQ(after.size(), 4u);
    // The new person comes after the three old ones, who keep both their UIDs and their order. The
    // size was asserted before, so begin() + 3 is within the list.
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 3), first);
    for (const auto& [uid, state] : States("doc.pnx"))
        EXPECT_EQ(state, CardState::Live) << uid;
}

// Cards as phones and mail programs write them: their own UID (folded), a
// photo, X- properties, and a file in Windows-1252.
TEST_F(PnxCards, ImportKeepsEachCardWholeWithItsUid) {
    // The UID is folded: CR LF and one space are taken out when it is read, which gives
    // urn:uuid:4a1f-77. The card itself has to be kept with the fold.
    const std::string ann =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nUID:urn:uuid:4a1f-\r\n 77\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nX-SOCIALPROFILE:ann\r\n"
        "EMAIL;TYPE=WORK:ann@example.com\r\nEND:VCARD\r\n";
    // An older version with bare LF line ends, no UID, and é as the single byte E9.
    const std::string bob = "BEGIN:VCARD\nVERSION:2.1\nFN:Bob Caf\xE9\nTEL;CELL:555\nEND:VCARD\n";
    WriteFileSafely(File("phone.vcf"), ann);
    WriteFileSafely(File("mail.vcf"), bob);
    const Result result =
        Pnx("import " + File("phone.vcf") + " " + File("mail.vcf") + " -o " + File("new.pnx"));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("2 persons carry kept cards"), std::string::npos) << result.err;

    CCardStore store;
    ASSERT_TRUE(store.Open(CCardStore::PathFor(File("new.pnx"))));
    // Keyed by the text of the card, so a lookup succeeds only if the card was kept byte for byte.
    // Two entries mean that neither card was lost or mixed with the other.
    std::map<std::string, std::string> cards;
    for (CCardEntry& entry : store.ReadEntries()) {
        EXPECT_TRUE(entry.hasCard);
        // The text of the card is used only after ReadCard has been called for the entry, which is
        // why the loop takes entries it may change.
        store.ReadCard(entry);
        cards[entry.card] = entry.uid;
    }
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[ann], "urn:uuid:4a1f-77");
    // Only the encoding changes, E9 to C3 A9; the LF line ends stay as they were.
    const std::string bobInUtf8 =
        "BEGIN:VCARD\nVERSION:2.1\nFN:Bob Caf\xC3\xA9\nTEL;CELL:555\nEND:VCARD\n";
    ASSERT_TRUE(cards.contains(bobInUtf8));
    // A card without a UID gets a random one in the form of a version 4 UUID: the third part
    // begins with 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(
        cards[bobInUtf8], std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                     "[0-9a-f]{12}")));
    // The export gives each card's own UID.
    const std::vector<std::string> uids = ExportedUids("new.pnx");
    EXPECT_NE(std::find(uids.begin(), uids.end(), "urn:uuid:4a1f-77"), uids.end());
}

// A group card gives a group, not a person, and is kept beside the document
// as a group card; read again, it replaces the one kept.
TEST_F(PnxCards, ImportKeepsAGroupCardBesideItsMembers) {
    // The member's UID is a1 while the group card names urn:uuid:a1; both have to be taken for the
    // same person.
    const std::string member = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nUID:a1\r\nEND:VCARD\r\n";
    const std::string group = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n"
                              "UID:urn:uuid:g1\r\nMEMBER:urn:uuid:a1\r\nEND:VCARD\r\n";
    WriteFileSafely(File("team.vcf"), member + group);
    const Result result = Pnx("import " + File("team.vcf") + " -o " + File("new.pnx"));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("1 person and 1 group added.\n1 person carries a kept card\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Pnx("check " + File("new.pnx")).out, "1 groups, 1 persons\n");
    // The group card is stored under its UID as written, prefix included, and in a state of its
    // own, so it is not taken for a person's card.
    EXPECT_EQ(States("new.pnx"), (std::map<std::string, CardState>{
                                     {"a1", CardState::Live}, {"urn:uuid:g1", CardState::Group}}));

    // The group card alone first, then once more in front of its member. The second import adds
    // another Ann with the same UID but no group, as Team is already there.
    WriteFileSafely(File("again.vcf"), group);
    ASSERT_EQ(Pnx("import " + File("again.vcf") + " --into " + File("new.pnx")).code, 0);
    WriteFileSafely(File("again.vcf"), group + member);
    const Result again = Pnx("import " + File("again.vcf") + " --into " + File("new.pnx"));
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("1 person and 0 groups added."), std::string::npos) << again.err;
    CCardStore store;
    ASSERT_TRUE(store.Open(CCardStore::PathFor(File("new.pnx"))));
    int groupCards = 0;
    for (CCardEntry& entry : store.ReadEntries())
        if (entry.state == CardState::Group) {
            ++groupCards;
            store.ReadCard(entry);
            // The card is compared as a whole, so replacing it must not have altered or joined
            // anything.
            EXPECT_EQ(entry.card, group);
        }
    EXPECT_EQ(groupCards, 1);
    // The group card goes out after its members.
    EXPECT_EQ(ExportedUids("new.pnx"), (std::vector<std::string>{"a1", "a1", "urn:uuid:g1"}));
}

// A group card names persons the document has from an earlier import: they
// become members too, their UIDs compared without urn:uuid: and case; the
// group takes the document's spelling; a group card alone is imported.
TEST_F(PnxCards, ImportOfAGroupCardMakesThePersonsAlreadyHereMembers) {
    // Builds a small card; more must consist of complete lines that end in CR LF, since END
    // follows directly.
    const auto card = [](const std::string& name, const std::string& more) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\n" + more + "END:VCARD\r\n";
    };
    // Ann's UID is in capitals and Bob's has the prefix, so each needs one side of the loose
    // comparison. Cy is in Team already through CATEGORIES, and Eve is in no group.
    WriteFileSafely(File("first.vcf"),
                    card("Ann", "UID:A1-B2\r\n") + card("Bob", "UID:urn:uuid:b3\r\n") +
                        card("Cy", "UID:c4\r\nCATEGORIES:Team\r\n") + card("Eve", "UID:e6\r\n"));
    ASSERT_EQ(Pnx("import " + File("first.vcf") + " -o " + File("new.pnx")).code, 0);
    // Of the four members named, a1-b2 and B3 are in the document and d5 comes with the same file.
    // "gone" is nowhere, which makes the one member the message reports. Cy is not named and has
    // to stay in Team all the same.
    const std::string team = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:team\r\n"
                             "UID:urn:uuid:g1\r\nMEMBER:urn:uuid:a1-b2\r\n"
                             "MEMBER:urn:uuid:B3\r\nMEMBER:urn:uuid:d5\r\n"
                             "MEMBER:urn:uuid:gone\r\nEND:VCARD\r\n";
    // The group stands before Dee's card, so its members can be settled only after the whole file
    // has been read.
    WriteFileSafely(File("team.vcf"), team + card("Dee", "UID:d5\r\n"));
    const Result result = Pnx("import " + File("team.vcf") + " --into " + File("new.pnx"));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("1 person and 0 groups added.\n1 member named by group cards was "
                              "not among the cards read."),
              std::string::npos)
        << result.err;
    // Reads the groups of each person out of a dump. The pattern needs "name" right after the
    // closing bracket, so the document's own group list is passed over. Quotes, spaces and line
    // breaks are taken out, and several groups would stay joined by commas.
    const auto groupsOf = [this] {
        const std::string out = Pnx("dump " + File("new.pnx")).out;
        std::map<std::string, std::string> groups;
        static const std::regex person("\"groups\": *\\[([^\\]]*)\\],\\s*\"name\": *\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), person);
             it != std::sregex_iterator(); ++it)
            groups[(*it)[2]] = std::regex_replace(std::string((*it)[1]), std::regex("[\" \n]"), "");
        return groups;
    };
    EXPECT_EQ(groupsOf(),
              (std::map<std::string, std::string>{
                  {"Ann", "Team"}, {"Bob", "Team"}, {"Cy", "Team"}, {"Dee", "Team"}, {"Eve", ""}}));

    // The older way to write a group: a version 3.0 card with X- properties and here without a
    // UID. E6 has to find Eve, whose UID is e6.
    WriteFileSafely(File("club.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Club\r\n"
                                      "X-ADDRESSBOOKSERVER-KIND:group\r\n"
                                      "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:E6\r\nEND:VCARD\r\n");
    const Result club = Pnx("import " + File("club.vcf") + " --into " + File("new.pnx"));
    ASSERT_EQ(club.code, 0) << club.err;
    EXPECT_NE(club.err.find("0 persons and 1 group added."), std::string::npos) << club.err;
    EXPECT_EQ(groupsOf()["Eve"], "Club");
    EXPECT_EQ(groupsOf()["Ann"], "Team");
}

// Read again from the store beside the document, an untouched card goes out
// as it came in; in the other version, with all it holds.
TEST_F(PnxCards, ExportWritesAnUntouchedKeptCardAsItCameIn) {
    // Holds what a rewrite could easily lose: a labelled e-mail, two addresses, a property with a
    // foreign type, a folded photo and types in small letters.
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nNICKNAME:Annie\r\n"
        "item1.EMAIL;type=INTERNET;type=pref:ann@work.example\r\nitem1.X-ABLabel:office\r\n"
        "TEL;type=CELL;type=VOICE;type=pref:+1 555 0100\r\n"
        "ADR;type=HOME;type=pref:;;1 Main St;Springfield;IL;62701;USA\r\n"
        "ADR;type=WORK:;;9 Work Rd;Chicago;IL;60601;USA\r\n"
        "X-SOCIALPROFILE;type=twitter:https://twitter.com/annlee\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP\r\n"
        " //////////////////////////////////8=\r\nUID:6D1F0C3A-2B7E\r\nEND:VCARD\r\n";
    WriteFileSafely(File("phone.vcf"), card);
    const Result imported = Pnx("import " + File("phone.vcf") + " -o " + File("new.pnx"));
    ASSERT_EQ(imported.code, 0) << imported.err;
    const Result v3 = Pnx("export " + File("new.pnx"));
    ASSERT_EQ(v3.code, 0) << v3.err;
    // Compared byte for byte, folding and order included, so the kept card must go out and not one
    // built anew from the person's fields.
    EXPECT_EQ(v3.out, card);
    // A card in version 3.0 cannot go out as it is here. Its lines are converted: "type=pref"
    // becomes PREF=1, the other types keep their values, and the X- line stays.
    const Result v4 = Pnx("export " + File("new.pnx") + " --format vcard4");
    ASSERT_EQ(v4.code, 0) << v4.err;
    EXPECT_NE(v4.out.find("VERSION:4.0"), std::string::npos) << v4.out;
    EXPECT_NE(v4.out.find("\r\nX-SOCIALPROFILE;TYPE=twitter:https://twitter.com/annlee\r\n"),
              std::string::npos)
        << v4.out;
    EXPECT_NE(v4.out.find("\r\nTEL;TYPE=CELL;TYPE=VOICE;PREF=1:+1 555 0100\r\n"), std::string::npos)
        << v4.out;
}

TEST_F(PnxCards, MergeMarksTheEntryOfTheMergedPerson) {
    // The second name has two spaces, so the persons differ in spelling too. The document is
    // replaced before the first export, so no store exists yet that could disagree with it.
    WriteFileSafely(File("doc.pnx"), Document({"Pat Example", "Pat  Example", "Lee Other"}));
    const std::vector<std::string> first = ExportedUids("doc.pnx");
    // A merge in place needs the digest of the file as it is now, so it is taken right before.
    const std::string digest = CSha256::HexOf(ReadWholeFile(File("doc.pnx")));
    const Result result = Pnx("merge " + File("doc.pnx") + " -o " + File("doc.pnx") +
                              " --persons 0,1 --digest " + digest);
    ASSERT_EQ(result.code, 0) << result.err;
    const std::map<std::string, CardState> states = States("doc.pnx");
    EXPECT_EQ(states.at(first[0]), CardState::Live);
    // The entry of the person who went is marked and not deleted, so its UID remains known. A UID
    // that was missing would make at() throw and fail the test.
    EXPECT_EQ(states.at(first[1]), CardState::Merged);
    EXPECT_EQ(states.at(first[2]), CardState::Live);
    EXPECT_EQ(ExportedUids("doc.pnx"), (std::vector{first[0], first[2]}));
}

// Two cards of one person merged: the kept card takes what the other adds,
// the export writes one card with every phone and e-mail, under the kept
// UID, with one photo.
TEST_F(PnxCards, MergeTakesTheOtherCardsValuesIntoTheKeptCard) {
    // The two photos differ in type and data, so the checks can tell whose photo was kept and not
    // only that there is one.
    const std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD\r\n";
    const std::string otherPhoto = "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n";
    const auto card = [](const std::string& uid, const std::string& body) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n" + body +
               "UID:" + uid + "\r\nEND:VCARD\r\n";
    };
    // The first card is the one that is kept. The lists give the values expected after the merge,
    // not the lines that went in.
    struct Case {
        const char* what;
        std::string first;
        std::string second;
        std::vector<std::string> phones; // as the export writes them
        std::vector<std::string> emails;
        std::vector<std::string> inKeptCard; // lines the kept card holds after the merge
        std::string photo;
    };
    // In the second case three TEL lines give two phones, as the shared number is written once,
    // and the kept card takes the other's photo because it has none. In the third both have one
    // and the kept card's stays. In the first the e-mail arrives without its "item1." prefix.
    const std::vector<Case> cases = {
        {"phone card and mail card",
         card("phone-1", "TEL;type=CELL:+1 555 0100\r\n" + photo),
         card("mail-2", "item1.EMAIL;type=INTERNET:ann@work.example\r\nitem1.X-ABLabel:office\r\n"
                        "URL:https://ann.example\r\n"),
         {"+1 555 0100"},
         {"ann@work.example"},
         {"EMAIL;type=INTERNET:ann@work.example", "URL:https://ann.example"},
         photo},
        {"a phone in each, one shared",
         card("phone-1", "TEL;type=CELL:+1 555 0100\r\nEMAIL:ann@home.example\r\n"),
         card("mail-2", "TEL;type=CELL:+1 555 0100\r\nTEL;type=HOME:+1 555 0199\r\n"
                        "EMAIL:ann@work.example\r\n" +
                            otherPhoto),
         {"+1 555 0100", "+1 555 0199"},
         {"ann@home.example", "ann@work.example"},
         {"TEL;type=HOME:+1 555 0199", "EMAIL:ann@work.example"},
         otherPhoto},
        {"two photos: the kept one's only",
         card("phone-1", photo + "TEL:+1 555 0100\r\n"),
         card("mail-2", otherPhoto + "TEL:+44 20 7946 0000\r\n"),
         {"+1 555 0100", "+44 20 7946 0000"},
         {},
         {"TEL:+44 20 7946 0000"},
         photo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files of the case before have to go, the document and its store, or old entries
        // would be found again. Removing a file that is not there is no error.
        std::filesystem::remove(File("new.pnx"));
        std::filesystem::remove(File("new.pnx.cards"));
        WriteFileSafely(File("ann.vcf"), c.first + c.second);
        const Result imported = Pnx("import " + File("ann.vcf") + " -o " + File("new.pnx"));
        ASSERT_EQ(imported.code, 0) << imported.err;
        const std::string digest = CSha256::HexOf(ReadWholeFile(File("new.pnx")));
        const Result merged = Pnx("merge " + File("new.pnx") + " -o " + File("new.pnx") +
                                  " --persons 0,1 --digest " + digest);
        ASSERT_EQ(merged.code, 0) << merged.err;

        CCardStore store;
        ASSERT_TRUE(store.Open(CCardStore::PathFor(File("new.pnx"))));
        for (CCardEntry& entry : store.ReadEntries()) {
            // The store must hold nothing besides these two UIDs: mail-2, which points to the card
            // that took its values, and phone-1, which is still in use.
            if (entry.uid == "mail-2") {
                EXPECT_EQ(entry.state, CardState::Merged);
                EXPECT_EQ(entry.mergedInto, "phone-1");
                continue;
            }
            EXPECT_EQ(entry.uid, "phone-1");
            EXPECT_EQ(entry.state, CardState::Live);
            store.ReadCard(entry);
            for (const std::string& line : c.inKeptCard)
                EXPECT_NE(entry.card.find("\r\n" + line + "\r\n"), std::string::npos)
                    << line << " in\n"
                    << entry.card;
        }

        const Result exported = Pnx("export " + File("new.pnx"));
        ASSERT_EQ(exported.code, 0) << exported.err;
        const std::string& out = exported.out;
        // Starts again one place after each hit, so it counts every occurrence of the text,
        // wherever it stands in the export.
        const auto count = [&out](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = out.find(what); at != std::string::npos;
                 at = out.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("BEGIN:VCARD"), 1u) << out;
        EXPECT_NE(out.find("\r\nUID:phone-1\r\n"), std::string::npos) << out;
        EXPECT_EQ(count("\r\nTEL"), c.phones.size()) << out;
        for (const std::string& phone : c.phones)
            EXPECT_NE(out.find(":" + phone + "\r\n"), std::string::npos) << phone << "\n" << out;
        // Counted without a line break in front, so an address with a prefix such as "item1."
        // would be found as well.
        EXPECT_EQ(count("EMAIL"), c.emails.size()) << out;
        for (const std::string& email : c.emails)
            EXPECT_NE(out.find(":" + email + "\r\n"), std::string::npos) << email << "\n" << out;
        EXPECT_EQ(count("PHOTO"), 1u) << out;
        EXPECT_NE(out.find(c.photo), std::string::npos) << out;
    }
}

TEST_F(PnxCards, AStoreThatCannotBeCreatedIsSaidAndTheExportStillWritten) {
    // The store's name leads into a folder that is not there.
    std::filesystem::create_symlink(File("missing/doc.pnx.cards"), File("doc.pnx.cards"));
    // The export can do without the store: it exits 0 and writes the cards. The message has to
    // name the store and say what follows, as the UIDs given now are not kept.
    const Result result = Pnx("export " + File("doc.pnx") + " -o " + File("out.vcf"));
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(result.err.find("They will differ the next time."), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"" + File("doc.pnx.cards") + "\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(File("out.vcf")));
}

// A store that makes no sense may still be of use to its owner, so the export goes on without it,
// says so and must not start a new one in its place. The last check compares the file byte for
// byte.
TEST_F(PnxCards, AnUnreadableStoreIsReportedAndLeftAsItIs) {
    WriteFileSafely(File("doc.pnx.cards"), "not a database at all, but long enough to look");
    const Result exported = Pnx("export " + File("doc.pnx"));
    EXPECT_EQ(exported.code, 0);
    EXPECT_NE(exported.err.find("cannot be used"), std::string::npos) << exported.err;
    EXPECT_EQ(ReadWholeFile(File("doc.pnx.cards")),
              "not a database at all, but long enough to look");
}

} // namespace
