// The text-file layer: Windows-1251 without loss, the reading rule, CR LF on
// write, the file error messages and atomic rewrites.

#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/FileErrors.h"
#include "files/Status.h"
#include "files/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ChildProcess.h"
#include "TestFiles.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteRoundTrips();
    void knownCharacters_data();
    void knownCharacters();
    void unencodableCharacters_data();
    void unencodableCharacters();
    void readingRule_data();
    void readingRule();
    void endMarkAfterDroppedCrs_data();
    void endMarkAfterDroppedCrs();
    void skippedBytes_data();
    void skippedBytes();
    void countWords_data();
    void countWords();
    void skippedDescribed();
    void linesThatReadBack();
    void writtenLinesEndInCrLf();
    void errorMessages_data();
    void errorMessages();
    void errnoToCodeAndMessage_data();
    void errnoToCodeAndMessage();
    void displayedMessageGetsFullStop_data();
    void displayedMessageGetsFullStop();
    void openFailures_data();
    void openFailures();
    void onlyPlainFilesRead_data();
    void onlyPlainFilesRead();
    void appendNeverCreates();
    void atomicWriteReplacesAndKeepsMode();
    void atomicWriteRefusals_data();
    void atomicWriteRefusals();
    void failedWriteLeavesOldFileWhole_data();
    void failedWriteLeavesOldFileWhole();
    void atomicWriteKeepsOwnerAndGroup_data();
    void atomicWriteKeepsOwnerAndGroup();
    void createMakesANewFile();
    void createNeverTouchesAnExistingName_data();
    void createNeverTouchesAnExistingName();
    void failedCreateLeavesTheNameFree();
};

// Builds all 256 byte values in order and decodes them. If the result has 256 distinct characters,
// no two bytes share one. Encoding it must then give back exactly the same bytes, including bytes
// that have no character assigned to them.
void TestTextFile::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1251::decode(all);
    QCOMPARE(text.size(), 256);
    // The set drops duplicates, so a size of 256 proves the decoded text has no repeated
    // character.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256); // no two bytes share a character
    const auto back = Cp1251::encode(text);
    // encode returns an empty optional when it refuses a character, so an empty result here would
    // mean some decoded byte cannot be encoded again.
    QVERIFY(back.has_value());
    QCOMPARE(*back, all);
}

// Each row pairs a code-page byte with the Unicode value it must decode to. The rows cover ASCII,
// both ends of the Cyrillic block, Yo, symbols in the 80h–BFh range and one unassigned byte.
void TestTextFile::knownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::addRow("A") << 0x41 << 0x41;
    QTest::addRow("capital A") << 0xC0 << 0x0410;
    QTest::addRow("small ya") << 0xFF << 0x044F;
    QTest::addRow("capital Yo") << 0xA8 << 0x0401;
    QTest::addRow("small yo") << 0xB8 << 0x0451;
    QTest::addRow("numero") << 0xB9 << 0x2116;
    QTest::addRow("capital dze") << 0xBD << 0x0405;
    QTest::addRow("small dze") << 0xBE << 0x0455;
    QTest::addRow("euro") << 0x88 << 0x20AC;
    QTest::addRow("en dash") << 0x96 << 0x2013;
    QTest::addRow("guillemet") << 0xAB << 0x00AB;
    // An unassigned byte decodes to the Unicode control character with the same number, so it
    // still survives the round trip that everyByteRoundTrips checks.
    QTest::addRow("unassigned 98h") << 0x98 << 0x0098;
}

// Checks both directions for each row: decoding the byte, and encoding the lone character back to
// that one byte.
void TestTextFile::knownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(Cp1251::toUnicode(uchar(byte))), unicode);
    // value() throws if encode refused the character, and the throw fails the test.
    QCOMPARE(Cp1251::encode(QString(QChar(unicode))).value(), QByteArray(1, char(byte)));
}

// The second column is the code point of the first character encode must refuse, or 0 when every
// character is encodable. The ¾ row is refused even though its code U+00BE shares a number with a
// byte that is valid in the table.
void TestTextFile::unencodableCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    // Guillemets, numero, en dash and euro all appear in knownCharacters_data, so nothing in this
    // row is refused.
    QTest::addRow("all fine") << u"Сдам «дачу» № 5 – €"_s << 0;
    QTest::addRow("u umlaut") << u"Müller"_s << 0xFC;
    QTest::addRow("three quarters") << u"¾ л"_s << 0xBE;
    QTest::addRow("ukrainian ghe") << u"ґ"_s << 0; // 0xB4 in the code page
    // The first three letters encode, so the first refusal is 家 (5BB6h).
    QTest::addRow("chinese") << u"дом家"_s << 0x5BB6;
    // Expects 1F600h, which does not fit in 16 bits, so firstUnencodable must return the whole
    // code point of a surrogate pair and not half of it.
    QTest::addRow("emoji") << u"ok 😀"_s << 0x1F600;
}

// A missing result counts as 0. encode succeeds exactly when firstUnencodable finds nothing.
void TestTextFile::unencodableCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    const auto found = Cp1251::firstUnencodable(text);
    QCOMPARE(found.has_value() ? int(*found) : 0, first);
    QCOMPARE(Cp1251::encode(text).has_value(), first == 0);
}

// The reading rule as the rows spell it out: CR LF or a bare LF ends a line, a final line end adds
// no extra line, a CR not followed by LF is dropped, and Ctrl+Z (1Ah) at the start of a line ends
// the file while inside a line it is kept. Bytes are split raw and decoded later.
void TestTextFile::readingRule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::addRow("empty file") << QByteArray() << L{};
    QTest::addRow("one line, no end") << QByteArray("a") << L{"a"};
    QTest::addRow("final CR LF adds no line") << QByteArray("a\r\n") << L{"a"};
    QTest::addRow("LF alone ends a line") << QByteArray("a\nb\n") << L{"a", "b"};
    QTest::addRow("mixed ends") << QByteArray("a\r\nb\nc") << L{"a", "b", "c"};
    QTest::addRow("empty line between") << QByteArray("a\r\n\r\nb") << L{"a", "", "b"};
    // Unlike the empty file with no lines, a lone CR LF gives one empty line.
    QTest::addRow("just a line end") << QByteArray("\r\n") << L{""};
    QTest::addRow("two line ends") << QByteArray("\r\n\r\n") << L{"", ""};
    // The lone CR is removed, so "a" and "b" join into one line.
    QTest::addRow("lone CR dropped") << QByteArray("a\rb\r\n") << L{"ab"};
    // The first CR is dropped, and the CR LF that follows then ends the line.
    QTest::addRow("CR before CR LF dropped") << QByteArray("a\r\r\nb") << L{"a", "b"};
    QTest::addRow("CR at end of file") << QByteArray("a\r") << L{"a"};
    // The literal is split so the compiler does not read "b" as part of the hex escape \x1a.
    // Everything after the end mark is ignored, including the whole "b" line.
    QTest::addRow("Ctrl+Z at line start ends file") << QByteArray("a\r\n\x1a"
                                                                  "b\r\n")
                                                    << L{"a"};
    // An end mark as the very first byte leaves no lines at all, the same result as an empty file.
    QTest::addRow("Ctrl+Z first") << QByteArray("\x1a"
                                                "abc")
                                  << L{};
    // Ctrl+Z after text on the same line is ordinary data and stays in the line.
    QTest::addRow("Ctrl+Z inside a line kept") << QByteArray("a\x1a"
                                                             "b\r\nc")
                                               << L{"a\x1a"
                                                    "b",
                                                    "c"};
    // The 98h byte has no character assigned, yet splitLines still passes it through as is.
    QTest::addRow("high bytes untouched")
        << QByteArray("\xc0\xe2\xf2\xee\r\n\x98") << L{"\xc0\xe2\xf2\xee", "\x98"};
}

// First checks the pure byte splitter, then checks that reading the same bytes from a file gives
// the same lines, each decoded from the code page.
void TestTextFile::readingRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(TextFile::splitLines(bytes), lines);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    // write is a TestFiles helper that puts the raw bytes into the file.
    QVERIFY(write(path, bytes));
    const auto read = TextFile::readLines(path);
    QVERIFY(read.ok());
    QCOMPARE(read->size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(read.value()[i], Cp1251::decode(lines[i]));
}

// The end mark still counts as line-initial when the only bytes before it on that line are CRs
// that get dropped.
void TestTextFile::endMarkAfterDroppedCrs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    // Such a line could not be written back: it would begin with the end mark.
    QTest::addRow("lone CR, then Ctrl+Z") << QByteArray("a\r\n\r\x1a|x|\r\nb\r\n") << L{"a"};
    // After the LF, both CRs are dropped, so the Ctrl+Z that follows begins a line and ends the
    // file.
    QTest::addRow("several CRs, then Ctrl+Z") << QByteArray("a\n\r\r\x1a") << L{"a"};
    // The CR after "a" is dropped, but text already precedes the Ctrl+Z on that line, so it is
    // kept and gives the line "a\x1a".
    QTest::addRow("Ctrl+Z after text and a CR kept") << QByteArray("a\r\x1a\r\nb") << L{"a\x1a", "b"};
}

// Only the splitter is checked, since these rows are about where a line starts.
void TestTextFile::endMarkAfterDroppedCrs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(TextFile::splitLines(bytes), lines);
}

// For each input, the rows give the number of dropped lone CRs, the number of bytes ignored after
// the end mark, and whether the file looks like it uses CR-only line ends. In these rows the last
// flag is set only where lone CRs occur and there is no LF.
void TestTextFile::skippedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("loneCrs");
    QTest::addColumn<int>("afterEndMark");
    QTest::addColumn<bool>("crLineEnds");
    QTest::addRow("CR LF lines") << QByteArray("a\r\nb\r\n") << 0 << 0 << false;
    QTest::addRow("LF lines, last unended") << QByteArray("a\nb") << 0 << 0 << false;
    QTest::addRow("empty") << QByteArray() << 0 << 0 << false;
    QTest::addRow("lone CR in a line") << QByteArray("a\rb\r\n") << 1 << 0 << false;
    QTest::addRow("CR before CR LF") << QByteArray("a\r\r\nb") << 1 << 0 << false;
    QTest::addRow("CR as the last byte") << QByteArray("a\r\nb\r") << 1 << 0 << false;
    QTest::addRow("old Mac file") << QByteArray("1|a|\r2|b|\r3|c|\r") << 3 << 0 << true;
    QTest::addRow("one Mac line") << QByteArray("1|a|\r") << 1 << 0 << true;
    // The end mark itself is not counted: "b\r\n" after it gives 3.
    QTest::addRow("Ctrl+Z, then a line") << QByteArray("a\r\n\x1a"
                                                       "b\r\n")
                                         << 0 << 3 << false;
    QTest::addRow("Ctrl+Z as the last byte") << QByteArray("a\r\n\x1a") << 0 << 0 << false;
    // Trailing Ctrl+Z padding counts as nothing skipped.
    QTest::addRow("Ctrl+Z padding") << QByteArray("a\r\n\x1a\x1a\x1a") << 0 << 0 << false;
    // Padding followed by another byte is counted from after the first mark: "\x1ax" gives 2.
    QTest::addRow("Ctrl+Z padding, then a byte") << QByteArray("a\r\n\x1a\x1ax") << 0 << 2 << false;
    QTest::addRow("Ctrl+Z inside a line") << QByteArray("a\x1a"
                                                        "b")
                                          << 0 << 0 << false;
    QTest::addRow("lone CR, then Ctrl+Z")
        << QByteArray("1|a|r|\r\n\r\x1a|x|y|\r\n3|z|z|\r\n") << 1 << 15 << false;
    // The three bytes after the mark are counted only as skipped bytes, never also as lone CRs.
    QTest::addRow("CRs after the end mark are not lone CRs") << QByteArray("\r\x1a\r\r\n") << 1 << 3 << false;
}

void TestTextFile::skippedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, loneCrs);
    QFETCH(int, afterEndMark);
    QFETCH(bool, crLineEnds);
    // forEachLine walks the bytes with a callback per line and returns what it dropped. The
    // callback does nothing here because only the counts matter.
    const TextFile::Skipped skipped = TextFile::forEachLine(bytes, [](QByteArrayView) {});
    QCOMPARE(skipped.loneCrs, loneCrs);
    QCOMPARE(skipped.afterEndMark, afterEndMark);
    QCOMPARE(skipped.crLineEnds, crLineEnds);
    // any() reports dropped bytes only. The CR-line-end flag never sets it on its own.
    QCOMPARE(skipped.any(), loneCrs > 0 || afterEndMark > 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    QVERIFY(write(path, bytes));
    TextFile::Skipped fromFile;
    // readLines fills the optional Skipped it is given, and the counts must match the in-memory
    // walk.
    QVERIFY(TextFile::readLines(path, &fromFile).ok());
    QVERIFY(fromFile == skipped);
}

// Russian plural choice: the first form for numbers ending in 1, the second for numbers ending in
// 2–4, and the third otherwise. Endings 11–14 always take the third form. For example 21 gives
// "байт", 111 gives "байтов" and 1001 gives "байт".
void TestTextFile::countWords_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::addRow("0") << 0 << u"0 байтов"_s;
    QTest::addRow("1") << 1 << u"1 байт"_s;
    QTest::addRow("2") << 2 << u"2 байта"_s;
    QTest::addRow("4") << 4 << u"4 байта"_s;
    QTest::addRow("5") << 5 << u"5 байтов"_s;
    QTest::addRow("11") << 11 << u"11 байтов"_s;
    QTest::addRow("12") << 12 << u"12 байтов"_s;
    QTest::addRow("14") << 14 << u"14 байтов"_s;
    QTest::addRow("21") << 21 << u"21 байт"_s;
    QTest::addRow("22") << 22 << u"22 байта"_s;
    QTest::addRow("111") << 111 << u"111 байтов"_s;
    QTest::addRow("1001") << 1001 << u"1001 байт"_s;
}

// countOf puts the number, a space and the chosen one of the three forms into one string.
void TestTextFile::countWords()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    // A word whose three forms differ shows which one was picked.
    QCOMPARE(TextFile::countOf(n, u"байт", u"байта", u"байтов"), text);
}

// describe turns Skipped into one Russian sentence per kind of dropped byte, and gives an empty
// list when nothing was dropped.
void TestTextFile::skippedDescribed()
{
    QCOMPARE(TextFile::describe({}), QStringList());
    // With {1, 15, false}, the first field is the lone-CR count and the second the bytes after the
    // end mark. The end-mark sentence comes first in the list.
    QCOMPARE(TextFile::describe({1, 15, false}),
             (QStringList{u"15 байт после символа конца файла Ctrl+Z (1Ah)"_s,
                          u"1 символ CR (0Dh) без следующего за ним LF"_s}));
    // A CR-line-ends file still gives one sentence. Only its start is fixed, and the rest may
    // carry further advice.
    const QStringList mac = TextFile::describe({3, 0, true});
    QCOMPARE(mac.size(), 1);
    QVERIFY2(
        mac[0].startsWith(u"3 символа CR (0Dh) без следующего за ним LF: строки файла разделены одним CR"_s),
        qPrintable(mac[0]));
}

// readsBackAsLine is exactly "written with CR LF, read back as itself", over
// every byte value at the start, in the middle and at the end of a line.
void TestTextFile::linesThatReadBack()
{
    // Counts how many of the 1024 probe lines survive a write and a read.
    int readBack = 0;
    for (int b = 0; b < 256; ++b) {
        const QByteArray c(1, char(b));
        // Each byte is tried alone, at the start, in the middle and at the end of a line.
        for (const QByteArray &line : QList<QByteArray>{c, c + "ab", "a" + c + "b", "ab" + c}) {
            // A line reads back when the line plus CR LF splits into exactly that one line.
            const bool back = TextFile::splitLines(QByteArray(line + "\r\n")) == QList<QByteArray>{line};
            QCOMPARE(TextFile::readsBackAsLine(line), back);
            readBack += back;
        }
    }
    // CR fails in all four positions because it is dropped or joined with the line end, and LF
    // fails in all four because it splits the line. Ctrl+Z fails only alone and at the start. That
    // makes 10 failures, so 1024 − 12 + 2 = 1014 lines survive.
    QCOMPARE(readBack, 4 * 256 - 4 * 3 + 2); // CR and LF nowhere, Ctrl+Z not first
    // An empty line written as CR LF reads back as one empty line.
    QVERIFY(TextFile::readsBackAsLine({}));
}

// appendLine encodes the text to the code page and adds CR LF. It returns false when a character
// cannot be encoded.
void TestTextFile::writtenLinesEndInCrLf()
{
    QByteArray out;
    QVERIFY(TextFile::appendLine(out, u"Авто"_s));
    QVERIFY(TextFile::appendLine(out, QString()));
    // The first four bytes are the code-page form of "Авто". The empty string adds only a bare CR
    // LF.
    QCOMPARE(out, QByteArray("\xc0\xe2\xf2\xee\r\n\r\n"));
    QVERIFY(!TextFile::appendLine(out, u"ü"_s));
}

// Numbered file error codes with fixed English messages. A code without its own text, such as 32,
// gets "I/O error" followed by the number.
void TestTextFile::errorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addRow("2") << 2 << u"File not found"_s;
    QTest::addRow("3") << 3 << u"Invalid filename"_s;
    QTest::addRow("4") << 4 << u"Too many open files"_s;
    QTest::addRow("5") << 5 << u"File access denied"_s;
    QTest::addRow("100") << 100 << u"Read beyond end of file"_s;
    QTest::addRow("101") << 101 << u"Disk full"_s;
    QTest::addRow("106") << 106 << u"Invalid numeric input"_s;
    QTest::addRow("32") << 32 << u"I/O error 32"_s;
}

void TestTextFile::errorMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QCOMPARE(FileErrors::messageForCode(code), message);
}

// fromErrno turns some errno values into the numbered file codes in their own error category. Both
// EACCES and EROFS become code 5.
void TestTextFile::errnoToCodeAndMessage_data()
{
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<bool>("fileDomain"); // a classic file code, not an errno
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addRow("ENOENT") << int(ENOENT) << true << 2 << u"File not found"_s;
    QTest::addRow("EACCES") << int(EACCES) << true << 5 << u"File access denied"_s;
    QTest::addRow("EROFS") << int(EROFS) << true << 5 << u"File access denied"_s;
    QTest::addRow("EMFILE") << int(EMFILE) << true << 4 << u"Too many open files"_s;
    QTest::addRow("ENOSPC") << int(ENOSPC) << true << 101 << u"Disk full"_s;
    QTest::addRow("ENAMETOOLONG") << int(ENAMETOOLONG) << true << 3 << u"Invalid filename"_s;
    // errno numbers that coincide with classic codes keep their own domain.
    QTest::addRow("EIO") << int(EIO) << false << int(EIO) << u"I/O error 5"_s;
    QTest::addRow("ENXIO") << int(ENXIO) << false << int(ENXIO) << u"I/O error 6"_s;
    QTest::addRow("EXDEV") << int(EXDEV) << false << int(EXDEV) << u"I/O error 18"_s;
}

// The status code carries both a number and a category, and this test checks both. The path
// argument does not show up in the message.
void TestTextFile::errnoToCodeAndMessage()
{
    QFETCH(int, errnoValue);
    QFETCH(bool, fileDomain);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Status status = FileErrors::fromErrno(errnoValue, QDir::temp().filePath(u"x.txt"_s));
    QVERIFY(!status.ok());
    QCOMPARE(status.message(), message);
    QCOMPARE(status.code().value(), code);
    QCOMPARE(status.code().category() == FileErrors::fileErrorCategory(), fileDomain);
    QCOMPARE(status.code().category() == std::generic_category(), !fileDomain);
    // EIO and File access denied can share the number 5, yet in different categories the codes
    // still compare unequal.
    if (!fileDomain)
        QVERIFY(status.code() != FileErrors::Code(code));
}

// A full stop is added unless the text ends in '.', '!', a blank or '-'. So '?' and '/' still get
// one, and an empty text becomes just ".".
void TestTextFile::displayedMessageGetsFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addRow("plain") << u"File not found"_s << u"File not found."_s;
    QTest::addRow("already a stop") << u"Готово."_s << u"Готово."_s;
    QTest::addRow("ends in blank") << u"Ошибка "_s << u"Ошибка "_s;
    QTest::addRow("ends in bang") << u"Стоп!"_s << u"Стоп!"_s;
    QTest::addRow("ends in dash") << u"a -"_s << u"a -"_s;
    QTest::addRow("ends in slash") << u"a/"_s << u"a/."_s;
    QTest::addRow("ends in question") << u"Как?"_s << u"Как?."_s;
    QTest::addRow("empty") << QString() << u"."_s;
}

void TestTextFile::displayedMessageGetsFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(messageForDisplay(message), shown);
}

// Paths are relative to a temporary folder that holds one subfolder, "sub". A missing folder on
// the way gives a different message than a missing file.
void TestTextFile::openFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message");
    QTest::addRow("missing file") << u"nope.txt"_s << u"File not found"_s;
    QTest::addRow("missing folder") << u"no-folder/x.txt"_s << u"Invalid filename"_s;
    QTest::addRow("a folder") << u"sub"_s << u"File access denied"_s;
    QTest::addRow("empty name") << QString() << u"File not found"_s;
}

void TestTextFile::openFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const QString old = QDir::currentPath();
    // The working directory is restored before any check, so a failing check cannot leave the
    // process in the temporary folder.
    QDir::setCurrent(dir.path());
    const auto read = TextFile::readBytes(relativePath);
    QDir::setCurrent(old);
    QVERIFY(!read.ok());
    QCOMPARE(read.status().message(), message);

    // This part does not depend on the row. It checks the messages fromErrno gives for an empty
    // path.
    const QStringList mapped = {
        FileErrors::fromErrno(EMFILE, {}).message(), FileErrors::fromErrno(ENOSPC, {}).message(),
        FileErrors::fromErrno(EACCES, {}).message(), FileErrors::fromErrno(EIO, {}).message()};
    QCOMPARE(mapped, (QStringList{u"Too many open files"_s, u"Disk full"_s, u"File access denied"_s,
                                  u"I/O error %1"_s.arg(EIO)}));
}

void TestTextFile::onlyPlainFilesRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1: the name read
    // arg with two strings fills %1 and %2 in one pass, so the inserted "%1" stays as a
    // placeholder for the path, which is filled in later.
    const QString notPlain = u"«%1» — %2, а не обычный файл"_s;
    QTest::addRow("named pipe, no writer")
        << u"pipe"_s << notPlain.arg(u"%1"_s, u"именованный канал (FIFO)"_s);
    QTest::addRow("link to a named pipe")
        << u"link to pipe"_s << notPlain.arg(u"%1"_s, u"именованный канал (FIFO)"_s);
    QTest::addRow("link to /dev/zero") << u"/dev/zero"_s << notPlain.arg(u"%1"_s, u"символьное устройство"_s);
    QTest::addRow("/dev/null itself") << u"/dev/null"_s << notPlain.arg(u"%1"_s, u"символьное устройство"_s);
    QTest::addRow("socket") << u"socket"_s << notPlain.arg(u"%1"_s, u"сокет"_s);
    QTest::addRow("folder") << u"folder"_s << u"File access denied"_s;
    // The file is one byte over kMaxReadSize. The expected text quotes that size and a limit of
    // 1024 MB.
    QTest::addRow("larger than the bound")
        << u"large"_s
        << u"Файл «%1» слишком большой (%2 байт): программа читает файлы не больше 1024 МБ"_s.arg(
               u"%1"_s, QString::number(TextFile::kMaxReadSize + 1));
}

// A named pipe, a device or a socket is refused before anything is read (a
// pipe with no writer at once), and so is a file larger than the bound before
// memory is asked for it; nothing in the folder changes.
void TestTextFile::onlyPlainFilesRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // This is replaced by /dev/null in the row that reads that device directly.
    QString path = dir.filePath(u"x.txt"_s);
    const QByteArray native = QFile::encodeName(path);
    // A FIFO with no writer makes a plain blocking open wait forever.
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else if (kind == u"link to pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"pipe"_s)).constData(), 0600), 0);
        // The read follows the link to the FIFO and must still refuse it.
        QVERIFY(QFile::link(dir.filePath(u"pipe"_s), path));
    } else if (kind == u"/dev/zero")
        QVERIFY(QFile::link(kind, path));
    else if (kind == u"/dev/null")
        path = kind;
    else if (kind == u"socket") {
        // Binding a UNIX socket to the path leaves a socket entry in the folder even after the
        // descriptor is closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-filled, so a copy shorter than sun_path leaves the name terminated
        // by zeros.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QCOMPARE(bound, 0);
    } else if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"x.txt"_s));
    else {
        // Sparse: no disk is used for it.
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // The size exceeds the limit by one byte, so the refusal comes at exactly the bound.
        QVERIFY(large.resize(TextFile::kMaxReadSize + 1));
    }
    // Snapshot of the folder, so the test can later show the failed reads created or removed
    // nothing.
    const QMap<QString, QByteArray> before = listing(dir.path());

    // First in a child, so that a read that waits fails the test instead of
    // stopping it.
    ChildProcess::Child child = ChildProcess::start([&](int toParent) {
        // readBytes runs in the child. If it blocks, only the child hangs.
        const Result<QByteArray> read = TextFile::readBytes(path);
        // The child sends "read" on success or the refusal text in UTF-8.
        ChildProcess::tell(toParent, read ? QByteArray("read") : read.status().message().toUtf8());
    });
    // No answer within 60 seconds means the read blocked. The child is then killed, and otherwise
    // it is reaped.
    const std::optional<QByteArray> inChild = ChildProcess::readWithin(child, 60000);
    if (!inChild)
        ChildProcess::kill(child);
    else
        ChildProcess::wait(child);
    QVERIFY2(inChild, "the read waited");
    QCOMPARE(QString::fromUtf8(*inChild), message.arg(path));

    QByteArray data;
    // readInto fills a buffer the caller owns.
    const Status read = TextFile::readInto(path, data);
    QCOMPARE(read.message(), message.arg(path));
    // A capacity under 1 MiB shows that no memory for the large file was reserved before the size
    // was refused.
    QVERIFY2(data.capacity() < (1 << 20), QByteArray::number(data.capacity()));
    // readLines gives the same refusal as readBytes.
    QCOMPARE(TextFile::readLines(path).status().message(), message.arg(path));
    QCOMPARE(listing(dir.path()), before);
}

// appendToExisting fails with File not found on a missing name and does not create it. createEmpty
// makes the file, or cuts an existing one down to nothing, as the final read shows.
void TestTextFile::appendNeverCreates()
{
    QTemporaryDir dir;
    // A Cyrillic file name checks that non-ASCII names survive the calls.
    const QString path = dir.filePath(u"Авто.txt"_s);
    QCOMPARE(TextFile::appendToExisting(path, "x\r\n").message(), u"File not found"_s);
    QVERIFY(!QFile::exists(path));
    QVERIFY(TextFile::createEmpty(path).ok());
    QVERIFY(TextFile::appendToExisting(path, "a\r\n").ok());
    QVERIFY(TextFile::appendToExisting(path, "b\r\n").ok());
    QCOMPARE(read(path), QByteArray("a\r\nb\r\n"));
    QVERIFY(TextFile::createEmpty(path).ok());
    QCOMPARE(read(path), QByteArray());
}

// The new content is shorter than the old, so a leftover tail would show up in the read-back.
void TestTextFile::atomicWriteReplacesAndKeepsMode()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QVERIFY(write(path, "old content that is longer"));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(AtomicFile::write(path, "new").ok());
    QCOMPARE(read(path), QByteArray("new"));
    // 0x7077 keeps Qt's owner, group and other permission flags and leaves out the User flags,
    // which depend on the process that asks.
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Listing hidden files too catches any dot-named temporary file left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});

    // Relative names resolve against the working directory at the moment of the call.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const Status relative = AtomicFile::write(u"y.txt"_s, "y");
    QDir::setCurrent(old);
    QVERIFY(relative.ok());
    QCOMPARE(read(dir.filePath(u"y.txt"_s)), QByteArray("y"));
}

// Three refusals: a read-only file, a name that is a folder, and a name inside a missing folder.
void TestTextFile::atomicWriteRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addRow("write-protected") << u"x.txt"_s << u"File access denied"_s;
    QTest::addRow("a folder") << u"sub"_s << u"File access denied"_s;
    QTest::addRow("missing folder") << u"nowhere/x.txt"_s << u"Invalid filename"_s;
}

void TestTextFile::atomicWriteRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const QString protectedFile = dir.filePath(u"x.txt"_s);
    QVERIFY(write(protectedFile, "keep me"));
    // The file is made read-only, r--r--r--, for everyone.
    QVERIFY(QFile::setPermissions(protectedFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    // Whatever the row, the read-only file must stay as it was and no temporary file may remain.
    const Status s = AtomicFile::write(dir.filePath(name), "new");
    QVERIFY(!s.ok());
    QCOMPARE(s.message(), message);
    QCOMPARE(read(protectedFile), QByteArray("keep me"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});
}

// afterBytes is how many bytes the injected failure lets through before the write fails with the
// given errno.
void TestTextFile::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<qint64>("afterBytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::addRow("disk full at once") << qint64(0) << int(ENOSPC) << u"Disk full"_s;
    QTest::addRow("disk full midway") << qint64(70000) << int(ENOSPC) << u"Disk full"_s;
    QTest::addRow("I/O error midway") << qint64(5) << int(EIO) << u"I/O error %1"_s.arg(EIO);
}

void TestTextFile::failedWriteLeavesOldFileWhole()
{
    QFETCH(qint64, afterBytes);
    QFETCH(int, error);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    const QByteArray old = "1|old ad|Авто|\r\n";
    QVERIFY(write(path, old));

    AtomicFile::injectWriteFailureForTests(afterBytes, error);
    // 200000 bytes is more than every row's afterBytes, so each failure strikes before the data is
    // complete.
    const Status s = AtomicFile::write(path, QByteArray(200000, 'n'));
    QCOMPARE(s.message(), message);
    // The old file is still whole and no partial temporary file is left.
    QCOMPARE(read(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});

    // The injection was for one write only.
    QVERIFY(AtomicFile::write(path, "fresh").ok());
    QCOMPARE(read(path), QByteArray("fresh"));
}

// Mode values are octal. The last row's mode 0666 lets uid 65534 rewrite a file owned by 65533.
// Afterwards the writer owns it, and group 100 stays because the writer is a member of it.
void TestTextFile::atomicWriteKeepsOwnerAndGroup_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("asUser"); // saved by uid 65534, a member of group 100, not by root
    QTest::addColumn<uint>("ownerAfter");
    QTest::addColumn<uint>("groupAfter");
    QTest::addRow("another user's file, saved by root")
        << 65534u << 65534u << 0640u << false << 65534u << 65534u;
    QTest::addRow("root's file of another group") << 0u << 100u << 0664u << false << 0u << 100u;
    // Changing the owner clears these bits unless the mode is set after it.
    QTest::addRow("set-user-ID file") << 65534u << 65534u << 04755u << false << 65534u << 65534u;
    // Another user may not give the file away, but keeps a group it belongs to.
    QTest::addRow("another user saves, in a group of the file")
        << 65533u << 100u << 0666u << true << 65534u << 100u;
}

// A rewrite keeps the old file's owner and group where the process may set
// them, and its permission bits.
void TestTextFile::atomicWriteKeepsOwnerAndGroup()
{
    QFETCH(uint, owner);
    QFETCH(uint, group);
    QFETCH(uint, mode);
    QFETCH(bool, asUser);
    QFETCH(uint, ownerAfter);
    QFETCH(uint, groupAfter);
    // Changing a file's owner and switching to another user both need root, so without root the
    // test is skipped.
    if (::geteuid() != 0)
        QSKIP("Giving a file to another user needs root; the tests run as root on the development machine "
              "and in CI.");
    QTemporaryDir dir;
    // The folder must be writable for uid 65534 as well, since the rewrite creates its new file
    // there.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString path = dir.filePath(u"x.txt"_s);
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(write(path, "old"));
    QVERIFY(::chown(native.constData(), owner, group) == 0);
    // chmod runs after chown because chown can clear the set-ID bits.
    QVERIFY(::chmod(native.constData(), mode) == 0);

    if (asUser) {
        // The child drops its privileges: groups first, then gid, then uid, since after setuid it
        // could no longer change its groups.
        const QByteArray result = ChildProcess::output([&](int toParent) {
            const gid_t member[] = {100};
            const bool dropped = ::setgroups(1, member) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ChildProcess::tell(toParent, !dropped                              ? "not dropped"
                                         : AtomicFile::write(path, "new").ok() ? "ok"
                                                                               : "failed");
        });
        QCOMPARE(result, QByteArray("ok"));
    } else {
        QVERIFY(AtomicFile::write(path, "new").ok());
    }
    QCOMPARE(read(path), QByteArray("new"));
    struct stat st
    {
    };
    QVERIFY(::stat(native.constData(), &st) == 0);
    QCOMPARE(uint(st.st_uid), ownerAfter);
    QCOMPARE(uint(st.st_gid), groupAfter);
    // 07777 covers the permission bits and the set-ID bits, and all of them must match the old
    // mode.
    QCOMPARE(uint(st.st_mode & 07777), mode);
}

// create writes a new file with the given bytes and accepts empty content.
void TestTextFile::createMakesANewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Шаблон.doc"_s);
    QVERIFY(AtomicFile::create(path, "{\\rtf1}").ok());
    QCOMPARE(read(path), QByteArray("{\\rtf1}"));
    QVERIFY(AtomicFile::create(dir.filePath(u"x.txt"_s), {}).ok());
    QCOMPARE(read(dir.filePath(u"x.txt"_s)), QByteArray());
    // Readable and writable for the user; the umask decides for the others.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadUser | QFile::WriteUser);
    // Listing hidden files too shows no temporary file was left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"x.txt"_s, u"Шаблон.doc"_s}));
}

// Kinds of things already at the name: a file, an empty file, a folder, a link and a dangling
// link.
void TestTextFile::createNeverTouchesAnExistingName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("file") << u"file"_s;
    QTest::addRow("empty file") << u"empty"_s;
    QTest::addRow("folder") << u"folder"_s;
    QTest::addRow("link to a file") << u"link"_s;
    QTest::addRow("dangling link") << u"dangling"_s;
}

// create must refuse any name that is already taken, without following a link and without changing
// the entry or its target.
void TestTextFile::createNeverTouchesAnExistingName()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    const QString other = dir.filePath(u"other.txt"_s);
    QVERIFY(write(other, "other"));
    if (kind == u"file")
        QVERIFY(write(path, "1|kept|Auto|\r\n"));
    else if (kind == u"empty")
        QVERIFY(write(path, {}));
    else if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"x.txt"_s));
    else if (kind == u"link")
        QVERIFY(QFile::link(other, path));
    else
        QVERIFY(QFile::link(dir.filePath(u"nowhere.txt"_s), path));
    // QDir::System is included so broken symbolic links are listed too.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const QByteArray content = read(path);

    const Status s = AtomicFile::create(path, "new");
    QVERIFY(!s.ok());
    // The error code is compared with a std::errc value, which matches through the generic
    // category.
    QVERIFY(s.code() == std::errc::file_exists);
    QCOMPARE(read(path), content);
    QCOMPARE(read(other), QByteArray("other"));
    // The link must still be a link, and the dangling link must not have been followed to create
    // nowhere.txt.
    QCOMPARE(QFileInfo(path).isSymLink(), kind == u"link" || kind == u"dangling");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
}

void TestTextFile::failedCreateLeavesTheNameFree()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Шаблон.doc"_s);
    // The write fails with disk full after 3 bytes of the content.
    AtomicFile::injectWriteFailureForTests(3, ENOSPC);
    const Status s = AtomicFile::create(path, "template bytes");
    QCOMPARE(s.message(), u"Disk full"_s);
    // After the failure the folder is empty: neither the name nor any temporary file exists.
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    // A name inside a missing folder is refused with the same message as other file operations
    // give for it.
    QCOMPARE(AtomicFile::create(dir.filePath(u"missing/x.txt"_s), {}).message(), u"Invalid filename"_s);
}

// The class is declared in this .cpp file, so the moc output must be included here. GUILESS_MAIN
// runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
