// The rubric list file: reading and appending a rubric.

#include "data/RubricListFile.h"
#include "files/Cp1251.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "WriteFaults.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Tests RubricListFile against real files in a temporary folder: read() splits a list into names
// line by line, while AppendRubric() checks a new name, rewrites the list in CR LF form with that
// name last, and leaves the file untouched when it refuses or fails. A list read only in part
// yields a notice and is kept as a .bak before the rewrite. The byte-level pieces checkNewName and
// appendedBytes are also driven with random input and compared with TextFile's own line splitting,
// and WriteFaults makes each step of the rewrite fail in turn.
const QByteArray kAvtoRabota = QByteArray::fromHex("C0E2F2EE0D0AD0E0E1EEF2E0"); // Авто CR LF Работа
const QByteArray kUslugi = QByteArray::fromHex("D3F1EBF3E3E8");                 // Услуги

} // namespace

class TestRubricList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsNamesWhole();
    void append_data();
    void append();
    void appendHasNoLineLimit();
    void appendFailures_data();
    void appendFailures();
    void appendedListReadsBack();
    void endMarkRefusedAtTheStart();
    void damagedListReportedAndKept_data();
    void damagedListReportedAndKept();
    void appendFailsAtEveryPoint_data();
    void appendFailsAtEveryPoint();
};

void TestRubricList::readsNamesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    // Two line ends in a row, a name padded with blanks and a repeated name test that read() keeps
    // empty lines, blanks and duplicates; the final CR LF adds no empty name.
    QVERIFY(write(path, kAvtoRabota + "\r\n\r\n \xc0 \r\n\xc0\xe2\xf2\xee\r\n"));
    const auto names = RubricListFile::read(path);
    QVERIFY(names.ok());
    QCOMPARE(names.value(), (QStringList{u"Авто"_s, u"Работа"_s, QString(), u" А "_s, u"Авто"_s}));
}

void TestRubricList::append_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("after");
    // 20 bytes: the 12 of kAvtoRabota, a CR LF and the 6 of kUslugi.
    const QByteArray twenty = QByteArray::fromHex("C0E2F2EE0D0AD0E0E1EEF2E00D0AD3F1EBF3E3E8");
    QTest::addRow("12 bytes to 20") << kAvtoRabota << u"Услуги"_s << twenty;
    // One trailing CR LF is reused rather than doubled, so appending after a final line end leaves
    // no empty line.
    QTest::addRow("trailing CR LF dropped") << kAvtoRabota + "\r\n" << u"Услуги"_s << twenty;
    // Bare LF ends are rewritten as CR LF, so the whole list comes back with one kind of line end.
    QTest::addRow("bare LF becomes CR LF")
        << QByteArray(kAvtoRabota).replace("\r\n", "\n") << u"Услуги"_s << twenty;
    // An empty file gets the name alone, with no CR LF before or after it.
    QTest::addRow("empty file") << QByteArray() << u"Услуги"_s << kUslugi;
    QTest::addRow("empty line kept") << QByteArray("a\r\n\r\nb") << u"c"_s << QByteArray("a\r\n\r\nb\r\nc");
    QTest::addRow("after a final line end")
        << QByteArray("a\r\nb\r\n") << u"c"_s << QByteArray("a\r\nb\r\nc");
    // Duplicates and surrounding blanks are not refused; the name is written as given.
    QTest::addRow("duplicate name") << QByteArray("a") << u"a"_s << QByteArray("a\r\na");
    QTest::addRow("blanks kept") << QByteArray("a") << u"  b "_s << QByteArray("a\r\n  b ");
    // Its bucket file's name is 255 bytes as the file system counts them (two
    // per Cyrillic letter): the longest there may be.
    const QString longest = QString(125, u'Ж') + u'a';
    // One character more, as in appendFailures_data's "bucket name too long" row, is refused.
    QTest::addRow("longest name") << QByteArray("a") << longest << "a\r\n" + cp1251(longest);
}

void TestRubricList::append()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    QVERIFY(write(path, before));
    const Status s = RubricListFile::AppendRubric(path, name);
    QVERIFY2(s.ok(), qPrintable(s.message()));
    // This read() is the test helper returning the file's raw bytes.
    QCOMPARE(read(path), after);
}

void TestRubricList::appendHasNoLineLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    QByteArray before;
    for (int i = 0; i < 1500; ++i)
        before += "r" + QByteArray::number(i) + "\r\n";
    // 1500 names r0 to r1499 joined by CR LF; chop(2) drops the last line end so the file ends on
    // a name.
    before.chop(2);
    QVERIFY(write(path, before));
    QVERIFY(RubricListFile::AppendRubric(path, u"new"_s).ok());
    const auto names = RubricListFile::read(path);
    // 1501 names show the append neither truncates a long list nor stops at some line count.
    QCOMPARE(names->size(), 1501);
    QCOMPARE(names->first(), u"r0"_s);
    QCOMPARE(names->last(), u"new"_s);
}

void TestRubricList::appendFailures_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("writeProtected");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // File-level failures give an exact message; refused names give messages that only need to
    // contain the cause.
    QTest::addRow("missing file") << false << false << u"Авто"_s << u"File not found"_s;
    QTest::addRow("write-protected") << true << true << u"Авто"_s << u"File access denied"_s;
    // Refused names: the message names the cause; the file is not touched.
    QTest::addRow("name outside the code page") << true << false << u"Straße ü"_s << u"Windows-1251"_s;
    QTest::addRow("line break in the name") << true << false << u"Авто\nРабота"_s << u"Перевод строки"_s;
    QTest::addRow("CR in the name") << true << false << u"Авто\r"_s << u"Перевод строки"_s;
    // With both a line break and a |, the message must still name «|».
    QTest::addRow("CR LF and |") << true << false << u"C\r\nD|E"_s << u"«|»"_s;
    QTest::addRow("empty name") << true << false << QString() << u"не задано"_s;
    QTest::addRow("| in the name") << true << false << u"Авто|Мото"_s << u"разделяет поля"_s;
    QTest::addRow("/ in the name") << true << false << u"Авто/Мото"_s << u"«/»"_s;
    QTest::addRow("NUL in the name") << true << false << u"Авто"_s + QChar(0) << u"U+0000"_s;
    // One character longer than the longest name append_data accepts.
    QTest::addRow("bucket name too long")
        << true << false << QString(125, u'Ж') + u"ab"_s << u"слишком длинное"_s;
    // A refused name is reported even for a missing file, so the name is checked before the file
    // is opened.
    QTest::addRow("refused on a missing file") << false << false << u"a|b"_s << u"«|»"_s;
}

void TestRubricList::appendFailures()
{
    QFETCH(bool, exists);
    QFETCH(bool, writeProtected);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    if (exists)
        QVERIFY(write(path, kAvtoRabota));
    if (writeProtected)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));

    const Status s = RubricListFile::AppendRubric(path, name);
    QVERIFY(!s.ok());
    // Messages starting with "File" are compared whole; the others are searched for the cause.
    if (s.message().startsWith(u"File"_s))
        QCOMPARE(s.message(), message);
    else
        QVERIFY2(s.message().contains(message), qPrintable(s.message()));
    // The helper yields "<missing>" for a file that does not exist, so a refusal or failure must
    // neither change the list nor create one.
    QCOMPARE(read(path), exists ? kAvtoRabota : QByteArray("<missing>"));
}

// Whatever the file held, the names read from it and a new name the list
// accepts are written to bytes that read back as those names and that one,
// with nothing left out.
void TestRubricList::appendedListReadsBack()
{
    // A fixed seed makes the 4000 rounds the same on every run.
    QRandomGenerator random(1302);
    int appended = 0;
    for (int n = 0; n < 4000; ++n) {
        const QByteArray file = randomBytes(random, 40, 8, "\r\n\x1a");
        const QByteArray name = randomBytes(random, 6, 8, "\r\n\x1a");
        // Names that checkNewName refuses are skipped, so only names the list accepts are written.
        if (!RubricListFile::checkNewName(Cp1251::decode(name)).ok())
            continue;
        ++appended;
        const QByteArray written = RubricListFile::appendedBytes(file, name);
        // forEachLine reports what it had to skip; nothing may be skipped, so the written bytes
        // read whole whatever stray bytes the old ones held.
        const TextFile::Skipped skipped = TextFile::forEachLine(written, [](QByteArrayView) {});
        QVERIFY2(!skipped.any(), file.toHex(' ').constData());
        // The written bytes split into exactly the old file's lines plus the new name, so nothing
        // is lost or added.
        QCOMPARE(TextFile::splitLines(written), TextFile::splitLines(file) << name);
    }
    // At least 1000 rounds must reach the checks, so the test cannot pass by skipping nearly every
    // name.
    QVERIFY(appended > 1000);
}

void TestRubricList::endMarkRefusedAtTheStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    QVERIFY(write(path, kAvtoRabota));
    // Ctrl+Z leading a name is refused since it would open a line; the same character at the end
    // is accepted below.
    const Status refused = RubricListFile::AppendRubric(path, u"\x1aАвто"_s);
    QCOMPARE(refused.message(),
             u"Символ Ctrl+Z (1Ah) не может стоять первым в названии рубрики: в начале строки "
             u"файла он означает конец файла"_s);
    QCOMPARE(read(path), kAvtoRabota);
    QVERIFY(RubricListFile::AppendRubric(path, u"Авто\x1a"_s).ok());
    QCOMPARE(RubricListFile::read(path)->last(), u"Авто\x1a"_s);
}

void TestRubricList::damagedListReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("ignored"); // what the notice lists, empty for a list read whole
    // The bare LF after b is a line end too, so this list reads whole and gives no notice.
    QTest::addRow("read whole") << QByteArray("a\r\nb\n\r\n") << QStringList{u"a"_s, u"b"_s, QString()}
                                << QString();
    // A Ctrl+Z with nothing after it ends the file quietly, with no notice.
    QTest::addRow("Ctrl+Z as the last byte") << QByteArray("a\r\n\x1a") << QStringList{u"a"_s} << QString();
    // Everything after the Ctrl+Z counts as unread: here the 3 bytes CR, LF and b.
    QTest::addRow("names after Ctrl+Z") << QByteArray("a\r\n\x1a\r\nb") << QStringList{u"a"_s}
                                        << u"3 байта после символа конца файла Ctrl+Z (1Ah)"_s;
    // The lone CR before the Ctrl+Z is reported as well, and the 4 unread bytes after it are b,
    // CR, LF and c.
    QTest::addRow("lone CR, then Ctrl+Z")
        << QByteArray("a\r\n\r\x1a"
                      "b\r\nc")
        << QStringList{u"a"_s}
        << u"4 байта после символа конца файла Ctrl+Z (1Ah); 1 символ CR (0Dh) без следующего за ним LF"_s;
    // A lone CR is no line end, so the file is one name with its CRs dropped: abc.
    QTest::addRow("old Mac file")
        << QByteArray("a\rb\rc") << QStringList{u"abc"_s}
        << u"2 символа CR (0Dh) без следующего за ним LF: строки файла разделены "
           u"одним CR, как в файлах старых Macintosh, и прочитаны как одна строка"_s;
}

// A list not read whole is reported, and kept as <name>.bak before an added
// rubric rewrites it; the rewritten list reads whole.
void TestRubricList::damagedListReportedAndKept()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, names);
    QFETCH(QString, ignored);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    QVERIFY(write(path, before));

    // notice starts non-empty so the check sees read() clear it when the list reads whole.
    QString notice = u"left over"_s;
    QCOMPARE(RubricListFile::read(path, &notice).value(), names);
    QCOMPARE(notice.isEmpty(), ignored.isEmpty());
    if (!ignored.isEmpty())
        QCOMPARE(notice, u"Список рубрик «%1» прочитан не целиком. Не прочитано: %2. Прочитано рубрик: %3. "
                         u"Перед добавлением рубрики его прежнее содержимое будет сохранено в «%1.bak»."_s
                             .arg(path, ignored)
                             .arg(names.size()));

    QVERIFY(RubricListFile::AppendRubric(path, u"new"_s).ok());
    // A .bak is made only for a list read in part; otherwise none exists.
    QCOMPARE(read(path + u".bak"_s), ignored.isEmpty() ? QByteArray("<missing>") : before);
    // names << appends in place, so the expected list is the old names plus "new", and the
    // rewritten list gives no notice.
    QCOMPARE(RubricListFile::read(path, &notice).value(), names << u"new"_s);
    QCOMPARE(notice, QString());
}

void TestRubricList::appendFailsAtEveryPoint_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<QString>("message");
    for (const WriteFaults::Error &error : WriteFaults::kErrors) {
        const QString message = QString::fromUtf16(error.message);
        // Each injected error gets two rows: a list read whole, and one read in part whose rewrite
        // must first keep a .bak.
        QTest::addRow("list read whole, %s", error.name) << kAvtoRabota << error.errnoValue << message;
        // Kept as .bak before the rewrite.
        QTest::addRow("list read in part, %s", error.name)
            << kAvtoRabota + "\r\n\x1a\r\nold" << error.errnoValue << message;
    }
}

// An added rubric whose rewrite fails at any call, or with a full disk at any
// byte, shows the file message and leaves the list (and a .bak, when one was
// finished) whole and no temporary file; the next one writes the list with the
// new name.
void TestRubricList::appendFailsAtEveryPoint()
{
    QFETCH(QByteArray, before);
    QFETCH(int, errnoValue);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Рубрики.txt"_s);
    WriteFaults::failEveryPoint(
        {dir.path(), u"Рубрики.txt"_s, before, before.contains('\x1a'), [] { return true; },
         [&] { return RubricListFile::AppendRubric(path, u"Услуги"_s); },
         [&] {
             // The rewritten list must hold the two old names plus Услуги; the part-read rows'
             // names after the Ctrl+Z are not among them.
             return RubricListFile::read(path).value() == QStringList{u"Авто"_s, u"Работа"_s, u"Услуги"_s};
         }},
        errnoValue, message);
}

QTEST_GUILESS_MAIN(TestRubricList)
#include "test_rubriclist.moc"
