/*
 * Data-driven QtTest cases for ParagraphText's static helpers. cleaned filters a string through
 * storage supplied by the caller, and cleanedLength is checked against cleaning a prefix. The XML
 * text, XML attribute and RTF appenders are compared byte for byte with the expected output.
 * cleanedLength_data calls cleaned_data, so every row added there also runs through the prefix
 * check.
 */
#include "word/ParagraphText.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestParagraphText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleaned_data();
    void cleaned();
    void cleanedLength_data();
    void cleanedLength();
    void xmlText_data();
    void xmlText();
    void rtfText_data();
    void rtfText();
};

// The rows fix the filter. CR LF and a lone CR each become one LF. Tab, DEL, C1 controls, U+FFFD
// and whole surrogate pairs are kept. Other C0 controls, U+FFFE, U+FFFF and any unpaired surrogate
// are dropped.
void TestParagraphText::cleaned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addRow("plain Cyrillic") << u"Продам дом"_s << u"Продам дом"_s;
    QTest::addRow("tab kept") << u"а\tб"_s << u"а\tб"_s;
    QTest::addRow("CR LF is one line end") << u"а\r\nб"_s << u"а\nб"_s;
    QTest::addRow("lone CR") << u"а\rб"_s << u"а\nб"_s;
    // The first CR has no LF after it, so it ends a line alone, and the second CR pairs with the
    // LF, giving two line ends.
    QTest::addRow("CR CR LF") << u"а\r\r\nб"_s << u"а\n\nб"_s;
    QTest::addRow("NUL and C0 controls") << u"а"_s + QChar(0) + QChar(0x07) + QChar(0x1B) + u"б"_s << u"аб"_s;
    QTest::addRow("DEL and C1 are allowed")
        << u"а"_s + QChar(0x7F) + QChar(0x85) + u"б"_s << u"а"_s + QChar(0x7F) + QChar(0x85) + u"б"_s;
    QTest::addRow("non-characters") << QString(QChar(0xFFFE)) + QChar(0xFFFF) + u"x"_s << u"x"_s;
    QTest::addRow("U+FFFD stays") << QString(QChar(0xFFFD)) << QString(QChar(0xFFFD));
    QTest::addRow("surrogate pair kept") << u"\U0001F600"_s << u"\U0001F600"_s;
    QTest::addRow("high surrogate at end") << u"a"_s + QChar(0xD83D) << u"a"_s;
    QTest::addRow("low surrogate alone") << QString(QChar(0xDE00)) + u"b"_s << u"b"_s;
    // A low surrogate before a high one is no pair, so both halves are dropped and the result is
    // empty.
    QTest::addRow("reversed pair") << QString(QChar(0xDE00)) + QChar(0xD83D) << QString();
}

void TestParagraphText::cleaned()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString storage;
    QCOMPARE(ParagraphText::cleaned(text, storage).toString(), expected);
}

void TestParagraphText::cleanedLength_data()
{
    cleaned_data();
}

// Whatever the length, the cleaned leading part is where the cleaned text
// starts: a set-off part and the rest, cleaned apart, make the cleaned text.
void TestParagraphText::cleanedLength()
{
    QFETCH(QString, text);
    QString storage, partStorage;
    const QString whole = ParagraphText::cleaned(text, storage).toString();
    // Lengths run from -1 to one past the end. cleanedLength gets the raw length, while the prefix
    // is clamped at 0. For "a" followed by a trailing high surrogate, length 2 cleans to "a", so
    // cleanedLength(text, 2) must be 1.
    for (qsizetype length = -1; length <= text.size() + 1; ++length) {
        const qsizetype split = ParagraphText::cleanedLength(text, length);
        const QStringView part =
            ParagraphText::cleaned(QStringView(text).left(std::max(length, qsizetype(0))), partStorage);
        QCOMPARE(split, part.size());
        // Cleaning a cut part must give a prefix of the cleaned whole. Take "а\r\nб" at length 2:
        // the part "а\r" cleans to "а\n", and the whole "а\nб" starts with that.
        QVERIFY2(whole.startsWith(part), qPrintable(u"length %1"_s.arg(length)));
    }
}

// In text, only <, > and & are escaped. The attribute form also turns double quotes into &quot;,
// and single quotes stay in both forms. Non-ASCII is written as UTF-8 bytes, not as character
// references.
void TestParagraphText::xmlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("asText");
    QTest::addColumn<QByteArray>("asAttribute");
    QTest::addRow("markup characters") << u"<a & \"b\" 'c'>"_s << QByteArray("&lt;a &amp; \"b\" 'c'&gt;")
                                       << QByteArray("&lt;a &amp; &quot;b&quot; 'c'&gt;");
    QTest::addRow("two-byte UTF-8") << u"Жё"_s << QByteArray("\xD0\x96\xD1\x91")
                                    << QByteArray("\xD0\x96\xD1\x91");
    QTest::addRow("three-byte UTF-8")
        << u"№€"_s << QByteArray("\xE2\x84\x96\xE2\x82\xAC") << QByteArray("\xE2\x84\x96\xE2\x82\xAC");
    QTest::addRow("four-byte UTF-8") << u"\U0001F600"_s << QByteArray("\xF0\x9F\x98\x80")
                                     << QByteArray("\xF0\x9F\x98\x80");
    QTest::addRow("empty") << QString() << QByteArray() << QByteArray();
}

void TestParagraphText::xmlText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, asText);
    QFETCH(QByteArray, asAttribute);
    // Starting from "x" shows that both appenders add after the existing bytes instead of
    // replacing them.
    QByteArray out = "x";
    ParagraphText::appendXmlText(out, text);
    QCOMPARE(out, "x" + asText);
    // Undoing the three entities must give back the input. &amp; is undone last so that an escaped
    // "&lt;" is not turned into "<".
    QCOMPARE(QString::fromUtf8(out.mid(1))
                 .replace(u"&lt;"_s, u"<"_s)
                 .replace(u"&gt;"_s, u">"_s)
                 .replace(u"&amp;"_s, u"&"_s),
             text);
    out = "x";
    ParagraphText::appendXmlAttribute(out, text);
    QCOMPARE(out, "x" + asAttribute);
}

void TestParagraphText::rtfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("ASCII") << u"Sale: 5 $"_s << QByteArray("Sale: 5 $");
    QTest::addRow("RTF specials") << u"\\{}"_s << QByteArray("\\\\\\{\\}");
    QTest::addRow("tab and line break") << u"a\tb\nc"_s << QByteArray("a\\tab b\\line c");
    QTest::addRow("Cyrillic") << u"Аб"_s << QByteArray("\\u1040?\\u1073?");
    QTest::addRow("above 32767 is negative") << u"\uFB01"_s << QByteArray("\\u-1279?");
    QTest::addRow("largest BMP value") << QString(QChar(0xFFFD)) << QByteArray("\\u-3?");
    QTest::addRow("surrogate pair") << u"\U0001F600"_s << QByteArray("\\u-10179?\\u-8704?");
    QTest::addRow("DEL is escaped") << QString(QChar(0x7F)) << QByteArray("\\u127?");
    // The ? after each number ends the escape, so the digit that follows is written plainly.
    QTest::addRow("digits after escape") << u"Ж1"_s << QByteArray("\\u1046?1");
}

void TestParagraphText::rtfText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QByteArray out;
    ParagraphText::appendRtfText(out, text);
    QCOMPARE(out, expected);
}

QTEST_GUILESS_MAIN(TestParagraphText)
#include "test_word_paragraphtext.moc"
