// The shared name matcher on bytes: names that are not UTF-8, the case rule,
// entry names with folders, and patterns whose stars would make a
// backtracking matcher try every split of the name.
#include "platform/NamePattern.h"

#include <QTest>

#include <string>

using platform::LetterCase;
using platform::MatchesNamePattern;

// Lets LetterCase be a column of the test table; addColumn and QFETCH need a type that Qt's
// meta-type system knows.
Q_DECLARE_METATYPE(LetterCase)

class TestNamePattern : public QObject {
    Q_OBJECT
private slots:
    // Bytes outside ASCII are written as escapes, so that the names do not depend on the encoding
    // of this source.
    void matches_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<LetterCase>("letterCase");
        QTest::addColumn<bool>("matches");
        const auto blind = LetterCase::Blind, exact = LetterCase::Exact;
        QTest::newRow("Latin-1 name, star") << QByteArray("*.txt") << QByteArray("caf\xe9.txt") << blind << true;
        // In UTF-8 the byte E9 opens a longer sequence, but a dot follows it here, so it counts as
        // one character by itself.
        QTest::newRow("Latin-1 byte is one character")
            << QByteArray("caf?.txt") << QByteArray("caf\xe9.txt") << blind << true;
        // C3 A9 is one letter in two bytes, and a single question mark takes both.
        QTest::newRow("UTF-8 letter is one character")
            << QByteArray("caf?.txt") << QByteArray("caf\xc3\xa9.txt") << blind << true;
        QTest::newRow("UTF-8 letter is not two") << QByteArray("caf??.txt") << QByteArray("caf\xc3\xa9.txt") << blind << false;
        QTest::newRow("Latin-1 byte is not its UTF-8 letter")
            << QByteArray("caf\xc3\xa9.txt") << QByteArray("caf\xe9.txt") << blind << false;
        // Each C3 announces a second byte that never comes, so the two are separate characters and
        // need two question marks.
        QTest::newRow("cut UTF-8 sequence is bytes") << QByteArray("a??") << QByteArray("a\xc3\xc3") << blind << true;
        QTest::newRow("exact case differs") << QByteArray("a.txt") << QByteArray("A.txt") << exact << false;
        QTest::newRow("exact case same") << QByteArray("A.txt") << QByteArray("A.txt") << exact << true;
        QTest::newRow("blind case") << QByteArray("a.txt") << QByteArray("A.TXT") << blind << true;
        // The name has no dot, yet ".*" at the end of the pattern accepts it: an absent extension
        // is matched as well.
        QTest::newRow("blind UTF-8 case")
            << QByteArray("\xc3\xa9t\xc3\xa9.*") << QByteArray("\xc3\x89T\xc3\x89") << blind << true;
        QTest::newRow("exact UTF-8 case") << QByteArray("\xc3\xa9t\xc3\xa9") << QByteArray("\xc3\x89T\xc3\x89") << exact << false;
        QTest::newRow("star runs over folders") << QByteArray("docs*.txt") << QByteArray("docs/sub/a.txt") << blind << true;
        // The dot in "v1.0" lies before the last slash and does not count, so the name has no
        // extension.
        QTest::newRow("extension of the last part") << QByteArray("*.") << QByteArray("v1.0/Makefile") << blind << true;
        QTest::newRow("a dot in a folder is no extension")
            << QByteArray("*.*") << QByteArray("v1.0/Makefile") << blind << true;
        QTest::newRow("star dot refuses an extension") << QByteArray("*.") << QByteArray("a.txt") << blind << false;
        // "*." takes names without a dot in their last part; a dot with nothing after it is still
        // a dot.
        QTest::newRow("star dot refuses a trailing dot") << QByteArray("*.") << QByteArray("name.") << blind << false;
        QTest::newRow("empty pattern takes nothing") << QByteArray("") << QByteArray("a") << blind << false;
        // The first "ab", at index 2, is followed by x, so the search has to go on to the "abc" at
        // index 5.
        QTest::newRow("stars around a run") << QByteArray("*abc*") << QByteArray("xxabxabcxx") << blind << true;
        // The first b, at index 3, leaves "aab" over. The last star has to stretch on to the b at
        // index 6, where the name ends.
        QTest::newRow("last star must retry") << QByteArray("*a*b") << QByteArray("aaabaab") << blind << true;
        QTest::newRow("trailing stars take nothing more") << QByteArray("ab**") << QByteArray("ab") << blind << true;
    }
    void matches()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, name);
        QFETCH(LetterCase, letterCase);
        QFETCH(bool, matches);
        // Pointer and length are passed together, so the length comes from the byte array and not
        // from a search for a closing zero.
        QCOMPARE(MatchesNamePattern({pattern.constData(), size_t(pattern.size())}, {name.constData(), size_t(name.size())},
                                    letterCase),
                 matches);
    }

    // Thirty stars against a name that almost matches: a matcher that tries
    // every split would not end within the test's time limit.
    void many_stars_against_a_long_name_end()
    {
        // The finished pattern is thirty times "*-" followed by "*.log". The 2000 dashes offer a
        // vast number of ways to place the thirty, and all of them fail at the missing last
        // letter.
        std::string pattern;
        for (int i = 0; i < 30; ++i)
            pattern += "*-";
        pattern += "*.log";
        const std::string name = std::string(2000, '-') + ".lo";
        QVERIFY(!MatchesNamePattern(pattern, name));
        // Adding the "g" makes the same name match, which shows that the refusal above hung on
        // that letter.
        QVERIFY(MatchesNamePattern(pattern, name + "g"));
    }
};

// The matcher works on bytes and needs no windows, so this test runs without a display.
QTEST_GUILESS_MAIN(TestNamePattern)
#include "test_name_pattern.moc"
