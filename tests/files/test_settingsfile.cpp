// The settings file of the working folder: what it reads, how it is rewritten
// (every other line kept), what a bad value says, and that a failed write
// keeps the old file.

#include "files/SettingsFile.h"

#include "files/AtomicFile.h"

#include <QTest>

#include "TestFiles.h"

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace TestFiles;

// Tests SettingsFile, which reads "key = value" lines from the file kFileName in Windows-1251,
// looks keys up regardless of letter case with the last line for a key winning, and on writing
// rewrites only that line or appends one while every other line keeps its bytes. choice() and
// number() turn a value into an index or a bounded integer, falling back to a default and filling
// a warning that names the file, line, key and value. init() makes a fresh temporary folder the
// current directory for each test so the relative kFileName lands there, and cleanup() puts the
// old one back.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void reading_data();
    void reading();
    void rewriting_data();
    void rewriting();
    void choices_data();
    void choices();
    void numbers_data();
    void numbers();
    void unreadableLines();
    void roundTripOnDisk();
    void missingFileHoldsNothing();
    void unreadableFileNamed();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();

private:
    // Recreated in init() for each test function, so every test starts in an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The working directory before init(), restored in cleanup().
    QString m_previousDir;
};

namespace {

const QString kOrder = u"порядок"_s;
// Index 0, список, is the default every choice() call here passes.
const QStringList kOrders = {u"список"_s, u"алфавит"_s};

SettingsFile settingsOf(const QString &text)
{
    // Encodes the text as Windows-1251 bytes, as the file holds them, and parses them from memory.
    return SettingsFile::fromBytes(cp1251(text), SettingsFile::kFileName);
}

} // namespace

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestSettingsFile::cleanup()
{
    // Leaves the folder before deleting it.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestSettingsFile::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<none>" when the key is not set
    // line: the 1-based line that gives the value, 0 when the key is not set.
    QTest::addColumn<int>("line");

    QTest::addRow("plain") << u"порядок = алфавит\r\n"_s << kOrder << u"алфавит"_s << 1;
    QTest::addRow("no blanks") << u"порядок=алфавит"_s << kOrder << u"алфавит"_s << 1;
    QTest::addRow("blanks and tabs around")
        << u"\t порядок \t=\t алфавит \t\r\n"_s << kOrder << u"алфавит"_s << 1;
    QTest::addRow("key in another case") << u"ПОРЯДОК = список\r\n"_s << kOrder << u"список"_s << 1;
    QTest::addRow("asked in another case") << u"порядок = список\r\n"_s << u"Порядок"_s << u"список"_s << 1;
    QTest::addRow("after comments and blank lines")
        << u"; настройки\r\n# ещё\r\n\r\n   ; отступ\r\nпорядок = алфавит\r\n"_s << kOrder << u"алфавит"_s
        << 5;
    QTest::addRow("commented out") << u"; порядок = алфавит\r\n#порядок=список\r\n"_s << kOrder << u"<none>"_s
                                   << 0;
    // With a key set twice, the last line gives both the value and the line number.
    QTest::addRow("the last of two counts")
        << u"порядок = алфавит\r\nпорядок = список\r\n"_s << kOrder << u"список"_s << 2;
    // Only the first = splits key from value.
    QTest::addRow("value holding =") << u"сервер = http://example.ru/?a=b\r\n"_s << u"сервер"_s
                                     << u"http://example.ru/?a=b"_s << 1;
    // A key with nothing after = is set, to an empty value.
    QTest::addRow("empty value") << u"порядок =\r\n"_s << kOrder << u""_s << 1;
    QTest::addRow("LF line ends") << u"a = 1\nпорядок = список\n"_s << kOrder << u"список"_s << 2;
    QTest::addRow("another key") << u"сервер = x\r\n"_s << kOrder << u"<none>"_s << 0;
    // A line without = sets nothing.
    QTest::addRow("line without =") << u"порядок алфавит\r\n"_s << kOrder << u"<none>"_s << 0;
    QTest::addRow("empty file") << u""_s << kOrder << u"<none>"_s << 0;
}

void TestSettingsFile::reading()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, line);
    const SettingsFile settings = settingsOf(text);
    QCOMPARE(settings.value(key).value_or(u"<none>"_s), value);
    QCOMPARE(settings.lineOf(key), line);
}

void TestSettingsFile::rewriting_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::addRow("empty file") << QByteArray() << kOrder << u"алфавит"_s
                                << cp1251(u"порядок = алфавит\r\n"_s);
    // Only the key's line is rewritten, with " = " between key and value; the other lines keep
    // their spacing.
    QTest::addRow("unknown keys and comments kept")
        << cp1251(u"; мои настройки\r\nсервер  =  http://x\r\n# прочее\r\nпорядок = список\r\nслов=3\r\n"_s)
        << kOrder << u"алфавит"_s
        << cp1251(u"; мои настройки\r\nсервер  =  http://x\r\n# прочее\r\nпорядок = алфавит\r\nслов=3\r\n"_s);
    QTest::addRow("appended after the others") << cp1251(u"сервер = http://x\r\n"_s) << kOrder << u"список"_s
                                               << cp1251(u"сервер = http://x\r\nпорядок = список\r\n"_s);
    // The key keeps its spelling from the file.
    QTest::addRow("key keeps its case")
        << cp1251(u"ПОРЯДОК=список\r\n"_s) << kOrder << u"алфавит"_s << cp1251(u"ПОРЯДОК = алфавит\r\n"_s);
    // Only the last of the two lines, the one value() reads, is rewritten.
    QTest::addRow("the line that counts is rewritten")
        << cp1251(u"порядок = алфавит\r\nпорядок = список\r\n"_s) << kOrder << u"алфавит"_s
        << cp1251(u"порядок = алфавит\r\nпорядок = алфавит\r\n"_s);
    // Lines that are not settings stay, and a key not yet set is appended at the end.
    QTest::addRow("unreadable lines kept") << cp1251(u"это не настройка\r\n=\r\n"_s) << kOrder << u"список"_s
                                           << cp1251(u"это не настройка\r\n=\r\nпорядок = список\r\n"_s);
    // The whole file comes back with CR LF ends and a final line end.
    QTest::addRow("LF and no final line end come back CR LF")
        << cp1251(u"; x\nпорядок = список"_s) << kOrder << u"алфавит"_s
        << cp1251(u"; x\r\nпорядок = алфавит\r\n"_s);
    // Bytes of other lines are copied byte for byte, whatever they are.
    QTest::addRow("bytes of other lines kept exactly")
        << QByteArray("; \x98\xff\xc0 odd bytes\r\n\r\n") << kOrder << u"список"_s
        << QByteArray("; \x98\xff\xc0 odd bytes\r\n\r\n") + cp1251(u"порядок = список\r\n"_s);
}

void TestSettingsFile::rewriting()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    SettingsFile settings = SettingsFile::fromBytes(before, SettingsFile::kFileName);
    settings.setValue(key, value);
    QCOMPARE(settings.value(key), value);
    const Result<QByteArray> bytes = settings.toBytes();
    QVERIFY(bytes.ok());
    QCOMPARE(bytes.value(), after);
    // Parsing the written bytes again must give the value just set.
    QCOMPARE(SettingsFile::fromBytes(bytes.value(), SettingsFile::kFileName).value(key), value);
}

void TestSettingsFile::choices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("warning");

    // An unset key gives the default index with no warning.
    QTest::addRow("not set") << u"; пусто\r\n"_s << 0 << u""_s;
    QTest::addRow("first") << u"порядок = список\r\n"_s << 0 << u""_s;
    QTest::addRow("second") << u"порядок = алфавит\r\n"_s << 1 << u""_s;
    // Values match the choices regardless of letter case.
    QTest::addRow("any letter case") << u"порядок = АЛФАВИТ\r\n"_s << 1 << u""_s;
    QTest::addRow("bad value")
        << u"; настройки\r\nпорядок = по алфавиту\r\n"_s << 0
        << u"Файл настроек «Вермата.ini», строка 2: у ключа «порядок» значение «по алфавиту», "
           u"а должно быть «список» или «алфавит». Пока используется «список»"_s;
    // The warning spells the key as the file does, Порядок, not as it was asked.
    QTest::addRow("empty value") << u"Порядок =\r\n"_s << 0
                                 << u"Файл настроек «Вермата.ini», строка 1: у ключа «Порядок» значение «», "
                                    u"а должно быть «список» или «алфавит». Пока используется «список»"_s;
    // An earlier valid line does not save a bad last one.
    QTest::addRow("the last line counts")
        << u"порядок = алфавит\r\nпорядок = alpha\r\n"_s << 0
        << u"Файл настроек «Вермата.ini», строка 2: у ключа «порядок» значение "
           u"«alpha», а должно быть «список» или «алфавит». Пока используется "
           u"«список»"_s;
}

void TestSettingsFile::choices()
{
    QFETCH(QString, text);
    QFETCH(int, chosen);
    QFETCH(QString, warning);
    QString said;
    QCOMPARE(settingsOf(text).choice(kOrder, kOrders, 0, &said), chosen);
    QCOMPARE(said, warning);
    // Without a place for the warning the same index still comes back.
    QCOMPARE(settingsOf(text).choice(kOrder, kOrders, 0), chosen); // no warning asked for
}

void TestSettingsFile::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("warning");

    QTest::addRow("not set") << u""_s << 1 << u""_s;
    QTest::addRow("in range") << u"слов = 3\r\n"_s << 3 << u""_s;
    QTest::addRow("bounds") << u"слов = 5\r\n"_s << 5 << u""_s;
    QTest::addRow("below")
        << u"слов = 0\r\n"_s << 1
        << u"Файл настроек «Вермата.ini», строка 1: у ключа «слов» значение «0», а должно быть "
           u"целое число от 1 до 5. Пока используется «1»"_s;
    QTest::addRow("no number")
        << u"\r\nслов = три\r\n"_s << 1
        << u"Файл настроек «Вермата.ini», строка 2: у ключа «слов» значение «три», а должно "
           u"быть целое число от 1 до 5. Пока используется «1»"_s;
}

void TestSettingsFile::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, warning);
    QString said;
    // Bounds 1 to 5 are inclusive; a value below them or not a number gives 1 with a warning.
    QCOMPARE(settingsOf(text).number(u"слов"_s, 1, 5, 1, &said), number);
    QCOMPARE(said, warning);
}

void TestSettingsFile::unreadableLines()
{
    const SettingsFile settings = settingsOf(u"; хорошо\r\nпорядок алфавит\r\n\r\n= список\r\nа = б\r\n"_s);
    QCOMPARE(settings.unreadableLines(),
             (QStringList{u"Файл настроек «Вермата.ini», строка 2: «порядок алфавит» — не настройка вида "
                          u"«ключ = значение»; строка пропущена"_s,
                          u"Файл настроек «Вермата.ini», строка 4: «= список» — не настройка вида "
                          u"«ключ = значение»; строка пропущена"_s}));
    QVERIFY(settingsOf(u"; x\r\nа = б\r\n"_s).unreadableLines().isEmpty());
}

void TestSettingsFile::roundTripOnDisk()
{
    const QByteArray before = cp1251(u"# сервер позже\r\nсервер = http://x\r\nпорядок = список\r\n"_s);
    // kFileName is relative, so this lands in the folder init() made current.
    QVERIFY(write(SettingsFile::kFileName, before));
    Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    QVERIFY(settings.ok());
    QCOMPARE(settings->choice(kOrder, kOrders, 0), 0);
    settings->setValue(kOrder, u"алфавит"_s);
    QVERIFY(settings->write().ok());
    // The comment and the сервер line are kept; only the порядок line changes.
    QCOMPARE(read(SettingsFile::kFileName),
             cp1251(u"# сервер позже\r\nсервер = http://x\r\nпорядок = алфавит\r\n"_s));
    const Result<SettingsFile> again = SettingsFile::read(SettingsFile::kFileName);
    QVERIFY(again.ok());
    QCOMPARE(again->choice(kOrder, kOrders, 0), 1);
    QCOMPARE(again->value(u"сервер"_s), u"http://x"_s);
}

void TestSettingsFile::missingFileHoldsNothing()
{
    // A missing file reads as ok, with no keys set.
    Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    QVERIFY(settings.ok());
    QVERIFY(!settings->value(kOrder));
    QVERIFY(!QFile::exists(SettingsFile::kFileName)); // reading made none
    settings->setValue(kOrder, u"алфавит"_s);
    QVERIFY(settings->write().ok());
    QCOMPARE(read(SettingsFile::kFileName), cp1251(u"порядок = алфавит\r\n"_s));
}

void TestSettingsFile::unreadableFileNamed()
{
    // A folder under the settings file's name cannot be read as a file, so read() fails with a
    // message naming it.
    QVERIFY(QDir().mkdir(SettingsFile::kFileName));
    const Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    QVERIFY(!settings.ok());
    QVERIFY2(settings.status().message().startsWith(u"Файл настроек «Вермата.ini» не читается: "_s),
             qPrintable(settings.status().message()));
}

void TestSettingsFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("injected");
    QTest::addColumn<QString>("message"); // its start

    // An empty expected start matches any message.
    QTest::addRow("disk full") << u"алфавит"_s << true << u""_s;
    // A value with characters outside Windows-1251 fails before anything is written, and the
    // message quotes its line.
    QTest::addRow("no Windows-1251 byte") << u"http://пример.рф/✓"_s << false
                                          << u"Файл настроек «Вермата.ini» не записан: в строке «сервер = "_s;
}

void TestSettingsFile::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, value);
    QFETCH(bool, injected);
    QFETCH(QString, message);
    const QByteArray before = cp1251(u"; старый\r\nпорядок = список\r\n"_s);
    QVERIFY(write(SettingsFile::kFileName, before));
    Result<SettingsFile> settings = SettingsFile::read(SettingsFile::kFileName);
    QVERIFY(settings.ok());
    settings->setValue(injected ? kOrder : u"сервер"_s, value);
    if (injected)
        AtomicFile::injectWriteFailureForTests(4, ENOSPC);
    const Status written = settings->write();
    QVERIFY(!written.ok());
    QVERIFY2(written.message().startsWith(message), qPrintable(written.message()));
    // The old bytes are intact whichever way the write failed.
    QCOMPARE(read(SettingsFile::kFileName), before);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{SettingsFile::kFileName}); // no temporary left
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
