// Merging an edit made here with one made on the server, against what both
// had at the last sync.
#include "ThreeWayMerge.h"

#include <QTest>

namespace {
// The city is the same in every person made here, so comparing it after a merge shows that a field
// nobody touched comes through.
CPerson Person(const std::string& name, const std::string& phone, const std::string& notes,
               CStringList groups = {}) {
    CPerson person;
    person.m_strName = name;
    person.m_strCity = "Springfield";
    person.m_strPhone = phone;
    person.m_strNotes = notes;
    person.m_groups = std::move(groups);
    return person;
}

// QCOMPARE can print two differing QStrings in its failure message, so the std::string fields are
// converted before they are compared.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
} // namespace

// Needed for the CPerson columns, which pass through QVariant.
Q_DECLARE_METATYPE(CPerson)

class TestThreeWayMerge : public QObject {
    Q_OBJECT

private slots:
    void fields_changed_on_one_side_take_that_side_data() {
        QTest::addColumn<CPerson>("base");
        QTest::addColumn<CPerson>("mine");
        QTest::addColumn<CPerson>("theirs");
        QTest::addColumn<CPerson>("merged");
        QTest::addColumn<int>("conflicts");
        const CPerson base = Person("Ann Lee", "555-0100", "Likes tea");
        // The e-mail is a labelled line inside the notes, after the free text, with CRLF between
        // lines. The rows about e-mails depend on the merge looking into the notes line by line.
        const CPerson withEmail =
            Person("Ann Lee", "555-0100", "Likes tea\r\nE-mail: ann@old.example");
        QTest::newRow("nothing changed") << base << base << base << base << 0;
        QTest::newRow("phone changed there")
            << base << base << Person("Ann Lee", "555-0199", "Likes tea")
            << Person("Ann Lee", "555-0199", "Likes tea") << 0;
        QTest::newRow("name changed here")
            << base << Person("Ann Lee-Park", "555-0100", "Likes tea") << base
            << Person("Ann Lee-Park", "555-0100", "Likes tea") << 0;
        QTest::newRow("different fields on both sides")
            << base << Person("Ann Lee-Park", "555-0100", "Likes tea")
            << Person("Ann Lee", "555-0199", "Likes tea")
            << Person("Ann Lee-Park", "555-0199", "Likes tea") << 0;
        // Both sides differ from the base but agree with each other, so there is nothing to settle
        // and no conflict.
        QTest::newRow("the same change on both sides")
            << base << Person("Ann Park", "555-0100", "Likes tea")
            << Person("Ann Park", "555-0100", "Likes tea")
            << Person("Ann Park", "555-0100", "Likes tea") << 0;
        // Both sides changed the notes, but in different parts: the free text here, the e-mail
        // line there. Compared as one value, the notes would be a conflict.
        QTest::newRow("an e-mail changed there, a note line typed here")
            << withEmail
            << Person("Ann Lee", "555-0100",
                      "Likes tea\r\nAllergic to nuts\r\nE-mail: ann@old.example")
            << Person("Ann Lee", "555-0100", "Likes tea\r\nE-mail: ann@new.example")
            << Person("Ann Lee", "555-0100",
                      "Likes tea\r\nAllergic to nuts\r\nE-mail: ann@new.example")
            << 0;
        // The base has no e-mail, so each side's is an addition and both stay, mine first. The
        // full stop after "tea" was typed only on the server and is taken from there.
        QTest::newRow("an e-mail added on each side")
            << base << Person("Ann Lee", "555-0100", "Likes tea\r\nE-mail: a@here.example")
            << Person("Ann Lee", "555-0100", "Likes tea.\r\nE-mail: a@there.example")
            << Person("Ann Lee", "555-0100",
                      "Likes tea.\r\nE-mail: a@here.example\r\nE-mail: a@there.example")
            << 0;
    }
    void fields_changed_on_one_side_take_that_side() {
        QFETCH(CPerson, base);
        QFETCH(CPerson, mine);
        QFETCH(CPerson, theirs);
        QFETCH(CPerson, merged);
        QFETCH(int, conflicts);
        const CThreeWayMerge merge(base, mine, theirs);
        QCOMPARE(int(merge.Conflicts().size()), conflicts);
        // No row in this table has a conflict, so the side passed here has nothing to decide.
        const CPerson result = merge.Result(CThreeWayMerge::Side::Mine);
        QCOMPARE(Q(result.m_strName), Q(merged.m_strName));
        QCOMPARE(Q(result.m_strPhone), Q(merged.m_strPhone));
        QCOMPARE(Q(result.m_strNotes), Q(merged.m_strNotes));
        QCOMPARE(Q(result.m_strCity), Q(merged.m_strCity));
    }

    void one_value_changed_differently_is_a_conflict_settled_by_the_choice_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("phone");
        QTest::newRow("mine") << int(CThreeWayMerge::Side::Mine) << "555-0111";
        QTest::newRow("theirs") << int(CThreeWayMerge::Side::Theirs) << "555-0222";
    }
    void one_value_changed_differently_is_a_conflict_settled_by_the_choice() {
        QFETCH(int, side);
        QFETCH(QString, phone);
        const CPerson base = Person("Ann Lee", "555-0100", "Likes tea");
        const CPerson mine = Person("Ann Lee", "555-0111", "Likes tea\r\nTitle: Editor");
        // Phone and title differ from the base and from each other, which makes the two conflicts.
        // The name was changed only here on the server's side, so it is merged whichever side is
        // chosen.
        const CPerson theirs = Person("Ann Lee-Park", "555-0222", "Likes tea\r\nTitle: Author");
        const CThreeWayMerge merge(base, mine, theirs);
        QCOMPARE(int(merge.Conflicts().size()), 2);
        // The order is checked as well: the phone field comes before the title found in the notes.
        QCOMPARE(Q(merge.Conflicts()[0].what), QStringLiteral("Phone"));
        QCOMPARE(Q(merge.Conflicts()[0].mine), QStringLiteral("555-0111"));
        QCOMPARE(Q(merge.Conflicts()[0].theirs), QStringLiteral("555-0222"));
        QCOMPARE(Q(merge.Conflicts()[1].what), QStringLiteral("Title"));
        const CPerson result = merge.Result(CThreeWayMerge::Side(side));
        QCOMPARE(Q(result.m_strPhone), phone);
        QCOMPARE(Q(result.m_strName), QStringLiteral("Ann Lee-Park")); // no conflict there
        // The title is the last line of the notes, so their ending shows whose title was kept.
        QVERIFY(Q(result.m_strNotes)
                    .endsWith(side == int(CThreeWayMerge::Side::Mine) ? "Editor" : "Author"));
    }

    void groups_merge_as_sets() {
        const CPerson base = Person("Ann", "", "", {"Family", "Work"});
        const CPerson mine = Person("Ann", "", "", {"Family", "Work", "Chess"});
        // Work is missing here but was in the base, so the server's side removed it. It goes from
        // the result although mine still lists it, because mine merely left it alone.
        const CPerson theirs = Person("Ann", "", "", {"Family", "Choir"});
        const CThreeWayMerge merge(base, mine, theirs);
        QVERIFY(merge.Conflicts().empty());
        // Family, kept by both, comes first, then the group added here, then the one added there.
        // Additions on both sides are no conflict, unlike two new values for one field.
        const CStringList expected = {"Family", "Chess", "Choir"};
        QVERIFY(merge.Result(CThreeWayMerge::Side::Mine).m_groups == expected);
    }
};

QTEST_GUILESS_MAIN(TestThreeWayMerge)
#include "test_threewaymerge.moc"
