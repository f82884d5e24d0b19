// What a sync decides to do on each side, from both sides' changes since the last sync.
#include "SyncPlan.h"

#include <QTest>

namespace {
using Kind = CSyncPlan::Step::Kind;

// Persons made with the same name and no phone have equal fields, so the default phone serves as
// the unchanged value and any other phone counts as an edit.
CPerson Named(const std::string& name, const std::string& phone = "555-0100") {
    CPerson person;
    person.m_strName = name;
    person.m_strPhone = phone;
    return person;
}

// Turns a plan into one line of text, so that a single comparison checks the kinds of the steps,
// their number and their order. A plan without steps gives an empty string.
QString Steps(const CSyncPlan& plan) {
    // Indexed by the number of the step's kind, so the names must stand in the order of the
    // enumerators in CSyncPlan::Step::Kind. A kind added or moved there needs the same change
    // here.
    static const char* const kNames[] = {"add here",  "update here",  "delete here",  "unlink",
                                         "add there", "update there", "delete there", "forget"};
    QStringList steps;
    for (const auto& step : plan.Steps())
        steps << QString::fromLatin1(kNames[int(step.kind)]) +
                     (step.keptBoth ? QStringLiteral(" (both)") : QString());
    return steps.join(", ");
}

// One card synced before, its person as given (null: deleted here), and the
// server's card changed, removed or as it was.
enum class There { Same, Edited, Removed };
} // namespace

// QTest::addColumn and QFETCH carry the value in a QVariant, which needs the type declared. The
// macro has to stand outside any namespace, hence after the unnamed one closes.
Q_DECLARE_METATYPE(There)

class TestSyncPlan : public QObject {
    Q_OBJECT

private slots:
    void one_synced_card_data() {
        QTest::addColumn<bool>("deletedHere");
        QTest::addColumn<QString>("nameHere"); // empty: as at the last sync
        QTest::addColumn<There>("there");
        // Read only when the card is Edited. Empty then means that the name was changed there
        // instead, to Ann Lee-Park, which collides with a name edited here.
        QTest::addColumn<QString>("phoneThere");
        QTest::addColumn<bool>("sameDocument");
        // The choice travels as an int, so its enum needs no metatype declaration;
        // one_synced_card() casts it back.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("conflicts");
        const int mine = int(CSyncPlan::Choice::Mine);
        const int theirs = int(CSyncPlan::Choice::Theirs);
        const int both = int(CSyncPlan::Choice::Both);
        QTest::newRow("nothing changed")
            << false << "" << There::Same << "" << true << mine << "" << 0;
        QTest::newRow("edited here")
            << false << "Ann Park" << There::Same << "" << true << mine << "update there" << 0;
        QTest::newRow("edited there")
            << false << "" << There::Edited << "555-0199" << true << mine << "update here" << 0;
        // The name comes from here and the phone from there, so neither side has the merged person
        // yet and both need an update, without a conflict.
        QTest::newRow("different fields on both sides")
            << false << "Ann Park" << There::Edited << "555-0199" << true << mine
            << "update here, update there" << 0;
        // Ann Lee became Ann Park here and Ann Lee-Park there. Keeping mine leaves this side as it
        // is, so only the server is written; the next row is the mirror image. The conflict is
        // counted although the choice settles it.
        QTest::newRow("the same field, mine")
            << false << "Ann Park" << There::Edited << "" << true << mine << "update there" << 1;
        QTest::newRow("the same field, theirs")
            << false << "Ann Park" << There::Edited << "" << true << theirs << "update here" << 1;
        // Keeping both takes two steps for one conflict: the person here is updated and a further
        // card, flagged keptBoth, is added on the server.
        QTest::newRow("the same field, both") << false << "Ann Park" << There::Edited << "" << true
                                              << both << "update here, add there (both)" << 1;
        QTest::newRow("deleted here")
            << true << "" << There::Same << "" << true << mine << "delete there" << 0;
        // Differs from the row above only in sameDocument. When the document is not the one last
        // synced, a person missing from it is no proof of a deletion, so nothing is deleted on the
        // server.
        QTest::newRow("deleted here, document changed elsewhere")
            << true << "" << There::Same << "" << false << mine << "" << 0;
        QTest::newRow("deleted there")
            << false << "" << There::Removed << "" << true << mine << "delete here" << 0;
        // The same caution the other way round: the person stays here and only loses the link to
        // the removed card, where the row above deletes it.
        QTest::newRow("deleted there, document changed elsewhere")
            << false << "" << There::Removed << "" << false << mine << "unlink" << 0;
        // An edit outweighs a deletion, so the edited person goes back to the server as a new
        // card. The row below brings a card edited there back here in the same way.
        QTest::newRow("edited here, deleted there")
            << false << "Ann Park" << There::Removed << "" << true << mine << "add there" << 0;
        QTest::newRow("deleted here, edited there")
            << true << "" << There::Edited << "555-0199" << true << mine << "add here" << 0;
        // Nothing is left to delete on either side; only the record of the last sync has to go.
        QTest::newRow("deleted on both sides")
            << true << "" << There::Removed << "" << true << mine << "forget" << 0;
    }
    void one_synced_card() {
        QFETCH(bool, deletedHere);
        QFETCH(QString, nameHere);
        QFETCH(There, there);
        QFETCH(QString, phoneThere);
        QFETCH(bool, sameDocument);
        QFETCH(int, choice);
        QFETCH(QString, steps);
        QFETCH(int, conflicts);

        const CPerson base = Named("Ann Lee");
        // The local entry below holds a pointer to this person, so it has to be a named variable
        // that outlives the plan, not a temporary.
        const CPerson here = nameHere.isEmpty() ? base : Named(nameHere.toStdString());
        CSyncPlan::Local local{
            deletedHere ? nullptr : &here, "uid-1", "/book/uid-1.vcf", "\"1\"", base, false};
        CSyncPlan::Listing listing;
        // An incomplete listing names only what changed or was removed. In the There::Same rows it
        // stays empty, and the card counts as unchanged, not as gone.
        listing.complete = false;
        if (there == There::Edited)
            listing.changed.push_back({"/book/uid-1.vcf", "\"2\"", "uid-1",
                                       phoneThere.isEmpty()
                                           ? Named("Ann Lee-Park")
                                           : Named("Ann Lee", phoneThere.toStdString())});
        else if (there == There::Removed)
            listing.removed.push_back("/book/uid-1.vcf");

        const CSyncPlan plan({local}, listing, sameDocument, CSyncPlan::Choice(choice));
        QCOMPARE(Steps(plan), steps);
        QCOMPARE(plan.Conflicts(), conflicts);
    }

    void a_merge_keeps_the_edits_of_both_sides() {
        const CPerson base = Named("Ann Lee");
        const CPerson here = Named("Ann Park");
        CSyncPlan::Listing listing;
        listing.changed.push_back({"/b/1.vcf", "\"2\"", "1", Named("Ann Lee", "555-0199")});
        const CSyncPlan plan({{&here, "1", "/b/1.vcf", "\"1\"", base, false}}, listing, true,
                             CSyncPlan::Choice::Mine);
        // Checked before the loop, which would pass without comparing anything if the plan were
        // empty.
        QCOMPARE(plan.Steps().size(), std::size_t(2));
        for (const auto& step : plan.Steps()) {
            // Both steps carry the same merged person, the name from here and the phone from the
            // server, so the two sides end up alike.
            QCOMPARE(QString::fromStdString(step.result.m_strName), QStringLiteral("Ann Park"));
            QCOMPARE(QString::fromStdString(step.result.m_strPhone), QStringLiteral("555-0199"));
        }
    }

    void new_cards_go_to_the_other_side_and_a_known_uid_is_adopted() {
        const CPerson newHere = Named("Bob Stone");
        // Equal to the server's card in UID, name and phone, so linking the two raises no
        // conflict.
        const CPerson sameUid = Named("Cy Young");
        CSyncPlan::Listing listing;
        listing.complete = true;
        listing.changed.push_back({"/b/new-there.vcf", "\"1\"", "new-there", Named("Dee Ray")});
        listing.changed.push_back({"/b/cy.vcf", "\"1\"", "cy", Named("Cy Young")});
        listing.present = {"/b/new-there.vcf", "/b/cy.vcf"};
        // Empty strings and no base mark persons that were never synced: there is no card to point
        // to and no earlier version to merge against.
        const CSyncPlan plan({{&newHere, "bob", "", "", std::nullopt, false},
                              {&sameUid, "cy", "", "", std::nullopt, false}},
                             listing, true, CSyncPlan::Choice::Both);
        // Cy's link comes first although Bob stands before him in the local list; Bob is then
        // added there and Dee here.
        QCOMPARE(Steps(plan), QStringLiteral("update here, add there, add here"));
        // Index 1 is the place of Cy's card in the listing, after Dee's.
        QCOMPARE(plan.Steps()[0].server, std::size_t(1)); // Cy linked to the card there
        QCOMPARE(plan.Conflicts(), 0);
    }

    // The chooser is asked once per person in conflict, with both versions;
    // its answer settles that person; no answer plans nothing at all.
    void a_chooser_settles_each_person_in_conflict_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("steps");
        // Ann keeps the version here, so the server is updated; Bob takes the server's, so this
        // side is; Cy, never synced, is added there without a question.
        QTest::newRow("mine, theirs")
            << QStringList{"mine", "theirs"} << "update there, update here, add there";
        // The first two steps are Ann's, since keeping both takes two; then Bob's update and Cy's
        // addition follow.
        QTest::newRow("both, mine") << QStringList{"both", "mine"}
                                    << "update here, add there (both), update there, add there";
        // The empty answer makes the chooser return nothing. That drops Ann's step, already
        // settled, and Cy's addition too, though Cy was in no conflict.
        QTest::newRow("stopped at the second") << QStringList{"theirs", ""} << "";
    }
    void a_chooser_settles_each_person_in_conflict() {
        QFETCH(QStringList, answers);
        QFETCH(QString, steps);
        const CPerson annBase = Named("Ann Lee"), bobBase = Named("Bob Stone", "555-0200");
        // The phones here and there both differ from the base and from each other, which makes one
        // conflict for Ann; Bob is set up the same way.
        const CPerson annHere = Named("Ann Lee", "555-1111");
        const CPerson bobHere = Named("Bob Stone", "555-2222");
        const CPerson newHere = Named("Cy Young");
        CSyncPlan::Listing listing;
        listing.changed.push_back({"/b/ann.vcf", "\"2\"", "ann", Named("Ann Lee", "555-9991")});
        listing.changed.push_back({"/b/bob.vcf", "\"2\"", "bob", Named("Bob Stone", "555-9992")});
        QStringList asked;
        const CSyncPlan plan({{&annHere, "ann", "/b/ann.vcf", "\"1\"", annBase, false},
                              {&bobHere, "bob", "/b/bob.vcf", "\"1\"", bobBase, false},
                              {&newHere, "cy", "", "", std::nullopt, false}},
                             listing, true,
                             [&](const CPerson& mine, const CPerson& theirs,
                                 const std::vector<CThreeWayMerge::Conflict>& conflicts)
                                 -> std::optional<CSyncPlan::Choice> {
                                 // Noted before answering, so that the test can check who was
                                 // asked, in which order and with which two versions. For Ann this
                                 // gives "Ann Lee: Phone 555-1111 / 555-9991 555-9991", the last
                                 // number being read from the server's person.
                                 asked << QString::fromStdString(
                                     mine.m_strName + ": " + conflicts.at(0).what + " " +
                                     conflicts.at(0).mine + " / " + conflicts.at(0).theirs + " " +
                                     theirs.m_strPhone);
                                 // The question was just appended, so size() - 1 is its own index:
                                 // 0 for Ann, 1 for Bob. Each row holds two answers, so a third
                                 // question would read past the end.
                                 const QString answer = answers.at(asked.size() - 1);
                                 if (answer.isEmpty())
                                     return std::nullopt;
                                 return answer == "mine"     ? CSyncPlan::Choice::Mine
                                        : answer == "theirs" ? CSyncPlan::Choice::Theirs
                                                             : CSyncPlan::Choice::Both;
                             });
        QCOMPARE(asked, QStringList({"Ann Lee: Phone 555-1111 / 555-9991 555-9991",
                                     "Bob Stone: Phone 555-2222 / 555-9992 555-9992"}));
        QCOMPARE(Steps(plan), steps);
        // Works as the expected value because the stopped row is the only one in the table that
        // expects no steps.
        QCOMPARE(plan.Stopped(), steps.isEmpty());
    }

    void a_complete_listing_tells_what_is_gone() {
        const CPerson kept = Named("Ann Lee");
        const CPerson gone = Named("Bob Stone");
        CSyncPlan::Listing listing;
        listing.complete = true;
        // Bob's card is not named here, and in a complete listing that means it is gone, even
        // though removed stays empty. Ann's is present and not among the changed ones, so she
        // needs no step.
        listing.present = {"/b/ann.vcf"};
        const CSyncPlan plan({{&kept, "ann", "/b/ann.vcf", "\"1\"", kept, false},
                              {&gone, "bob", "/b/bob.vcf", "\"1\"", gone, false}},
                             listing, true, CSyncPlan::Choice::Both);
        QCOMPARE(Steps(plan), QStringLiteral("delete here"));
        // Index 1 is Bob's place in the local list; deleting index 0 would lose Ann.
        QCOMPARE(plan.Steps()[0].local, std::size_t(1));
    }

    void orphaned_cards_delete_nothing_on_the_server() {
        CSyncPlan::Listing listing;
        // The last value marks the card as orphaned. With false there, a missing person in the
        // same document would plan "delete there", as the "deleted here" row shows.
        const CSyncPlan plan({{nullptr, "ann", "/b/ann.vcf", "\"1\"", Named("Ann"), true}}, listing,
                             true, CSyncPlan::Choice::Both);
        QCOMPARE(Steps(plan), QString());
    }

    void a_person_never_synced_meets_its_namesake_there_data() {
        QTest::addColumn<QString>("phoneThere");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("conflicts");
        // Name and phone agree, so the person is linked to the card that exists instead of being
        // added a second time.
        QTest::newRow("the same") << "555-0100"
                                  << "update here" << 0;
        // Without a base nobody can tell which phone is newer, so the difference counts as a
        // conflict, and Both keeps the two versions.
        QTest::newRow("another phone") << "555-0199"
                                       << "update here, add there (both)" << 1;
    }
    void a_person_never_synced_meets_its_namesake_there() {
        QFETCH(QString, phoneThere);
        QFETCH(QString, steps);
        QFETCH(int, conflicts);
        const CPerson here = Named("Ann Lee");
        CSyncPlan::Listing listing;
        listing.changed.push_back(
            {"/b/a.vcf", "\"1\"", "a", Named("Ann Lee", phoneThere.toStdString())});
        // The UID is empty too, so only the person's own data can lead to the card there.
        const CSyncPlan plan({{&here, "", "", "", std::nullopt, false}}, listing, true,
                             CSyncPlan::Choice::Both);
        QCOMPARE(Steps(plan), steps);
        QCOMPARE(plan.Conflicts(), conflicts);
    }

    void deleting_more_than_half_of_a_side_is_massive_data() {
        QTest::addColumn<int>("deletedHere");
        QTest::addColumn<int>("persons");
        QTest::addColumn<bool>("massive");
        QTest::newRow("one of ten") << 1 << 10 << false;
        // Exactly half is still allowed: 5 of 10 is not more than half, 6 of 10 is.
        QTest::newRow("half") << 5 << 10 << false;
        QTest::newRow("six of ten") << 6 << 10 << true;
        // Even a single deletion is massive when it empties the side: 1 of 1.
        QTest::newRow("the only one") << 1 << 1 << true;
    }
    void deleting_more_than_half_of_a_side_is_massive() {
        QFETCH(int, deletedHere);
        QFETCH(int, persons);
        QFETCH(bool, massive);
        std::vector<CSyncPlan::Local> local;
        // Only the deleted persons become entries, each with a null person and a UID and path of
        // its own. The others exist just as the total handed to DeletesMassively().
        for (int i = 0; i < deletedHere; ++i)
            local.push_back({nullptr, std::to_string(i), "/b/" + std::to_string(i) + ".vcf",
                             "\"1\"", Named("P"), false});
        const CSyncPlan plan(local, {}, true, CSyncPlan::Choice::Both);
        // Makes sure that every entry did become a deletion; otherwise the answer below would rest
        // on a smaller number than the row states.
        QCOMPARE(plan.Count(Kind::DeleteThere), deletedHere);
        QCOMPARE(plan.DeletesMassively(static_cast<std::size_t>(persons),
                                       static_cast<std::size_t>(persons)),
                 massive);
    }
};

QTEST_GUILESS_MAIN(TestSyncPlan)
#include "test_syncplan.moc"
