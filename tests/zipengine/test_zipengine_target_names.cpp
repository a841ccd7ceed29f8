// The names a target file system cannot hold, found before anything is
// written: vfat/exFAT characters, trailing dots and blanks, names that clash
// only in case where case is ignored, names too long; each with a safe name.
#include "zipengine/TargetNames.h"

#include <QTemporaryDir>
#include <QTest>

using zipengine::NameProblem;
using zipengine::TargetFileSystem;

// CheckTargetNames gets a list of entry names and a description of the target, and answers with
// one NameProblem for each name that cannot be kept. The tests describe the target by hand, so no
// such file system has to be mounted; only the last one asks about a real folder.
class TestTargetNames : public QObject {
    Q_OBJECT
private slots:
    void dos_target_data();
    void dos_target();
    void posix_target_takes_what_dos_refuses();
    void safe_names_stay_unique();
    void local_folder_is_described();
};

void TestTargetNames::dos_target_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QByteArrayList>("safe");
    QTest::newRow("sound names") << QByteArrayList{"a.txt", "docs/b.txt", "docs/"} << QList<int>{} << QByteArrayList{};
    // All eight names turn into a_b, so each after the first gets a number, starting at 2.
    QTest::newRow("each refused character")
        << QByteArrayList{"a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\\b"}
        << QList<int>(8, NameProblem::IllegalCharacter)
        << QByteArrayList{"a_b", "a_b (2)", "a_b (3)", "a_b (4)", "a_b (5)", "a_b (6)", "a_b (7)", "a_b (8)"};
    // The second name shows that every folder on the path is checked, not just the last component.
    QTest::newRow("trailing dot and blank")
        << QByteArrayList{"notes.", "dir /x.txt"} << QList<int>{NameProblem::TrailingDotOrBlank, NameProblem::TrailingDotOrBlank}
        << QByteArrayList{"notes", "dir/x.txt"};
    // The first spelling keeps its name and the later one is renamed, with the number placed
    // before the extension.
    QTest::newRow("case clash") << QByteArrayList{"Read.me", "READ.ME", "other"} << QList<int>{NameProblem::CaseClash}
                                << QByteArrayList{"READ (2).ME"};
    // The UTF-8 bytes are a capital and a small a-umlaut, so case has to be folded beyond ASCII.
    QTest::newRow("non-ASCII case clash") << QByteArrayList{"\xc3\x84pfel", "\xc3\xa4pfel"}
                                          << QList<int>{NameProblem::CaseClash} << QByteArrayList{"\xc3\xa4pfel (2)"};
    // 304 bytes are cut to 255 by shortening the stem: 251 letters plus the 4 bytes of the
    // extension.
    QTest::newRow("too long") << QByteArrayList{QByteArray(300, 'n') + ".txt"} << QList<int>{NameProblem::TooLong}
                              << QByteArrayList{QByteArray(251, 'n') + ".txt"};
}

void TestTargetNames::dos_target()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QList<int>, kinds);
    QFETCH(QByteArrayList, safe);
    TargetFileSystem vfat;
    vfat.dosNames = vfat.caseInsensitive = true;
    const QList<NameProblem> problems = zipengine::CheckTargetNames(names, vfat);
    QList<int> gotKinds;
    QByteArrayList gotSafe;
    for (const NameProblem &p : problems) {
        gotKinds << p.kind;
        gotSafe << p.safeName;
        QVERIFY(!p.text.isEmpty());
        // A safe name has none of the problems itself.
        QVERIFY(zipengine::CheckTargetNames({p.safeName}, vfat).isEmpty());
    }
    QCOMPARE(gotKinds, kinds);
    QCOMPARE(gotSafe, safe);
}

void TestTargetNames::posix_target_takes_what_dos_refuses()
{
    const TargetFileSystem ext4;
    QVERIFY(zipengine::CheckTargetNames({"a:b", "notes.", "Read.me", "READ.ME"}, ext4).isEmpty());
    // The limit counts per component: 256 letters after "d/" are one too many, and the folder
    // before them does not count.
    const QList<NameProblem> longName = zipengine::CheckTargetNames({"d/" + QByteArray(256, 'x')}, ext4);
    QCOMPARE(longName.size(), 1);
    QCOMPARE(longName[0].kind, NameProblem::TooLong);
    QCOMPARE(longName[0].safeName, "d/" + QByteArray(255, 'x'));
}

// A renamed entry never takes a name another entry of the plan has.
void TestTargetNames::safe_names_stay_unique()
{
    TargetFileSystem vfat;
    vfat.dosNames = vfat.caseInsensitive = true;
    // a_b is taken by the first name and a_b (2) by the third, ignoring case, so a:b gets (3) and
    // a?b gets (4). Names later in the list therefore count as well.
    const QList<NameProblem> problems = zipengine::CheckTargetNames({"a_b", "a:b", "A_B (2)", "a?b"}, vfat);
    QCOMPARE(problems.size(), 2);
    QCOMPARE(problems[0].name, QByteArray("a:b"));
    QCOMPARE(problems[0].safeName, QByteArray("a_b (3)"));
    QCOMPARE(problems[1].name, QByteArray("a?b"));
    QCOMPARE(problems[1].safeName, QByteArray("a_b (4)"));
}

void TestTargetNames::local_folder_is_described()
{
    QTemporaryDir dir;
    const TargetFileSystem here = zipengine::DescribeTarget(dir.path());
    // Values that hold on an ordinary file system; exact ones would depend on the machine.
    QVERIFY(here.freeBytes > 0);
    QVERIFY(here.maxNameBytes >= 255);
}

QTEST_GUILESS_MAIN(TestTargetNames)
#include "test_zipengine_target_names.moc"
