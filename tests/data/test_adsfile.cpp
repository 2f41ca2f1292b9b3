// The ads file and the in-memory ad list.

#include "data/AdFields.h"
#include "data/AdList.h"
#include "data/AdsFile.h"
#include "files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"
#include "WriteFaults.h"

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

QStringList row(const AdList &list, int i)
{
    return {list.field(i, AdList::Runs), list.field(i, AdList::Text), list.field(i, AdList::Rubric)};
}

// The ads' fields as raw bytes, for comparing lists exactly.
QList<QByteArray> rawFields(const AdList &list)
{
    QList<QByteArray> fields;
    for (int i = 0; i < list.count(); ++i) {
        for (int c = 0; c < AdList::ColumnCount; ++c)
            fields << list.rawField(i, AdList::Column(c)).toByteArray();
    }
    return fields;
}

// Random bytes with the bytes the ads file gives a meaning to drawn besides
// about one time in meaningfulOneIn.
QByteArray randomBytes(QRandomGenerator &random, int maxLength, int meaningfulOneIn)
{
    return TestFiles::randomBytes(random, maxLength, meaningfulOneIn, "|\r\n\x1a");
}

// The ads file as the program writes it when saving: through the streamed
// writer, in pieces.
QByteArray savedBytes(const AdList &list)
{
    QByteArray out;
    for (int next = 0; next < list.count();)
        next = list.appendFileLines(next, out, out.size() + 7);
    return out;
}

} // namespace

class TestAdsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineToAd_data();
    void lineToAd();
    void wellFormedFileSavesToSameBytes();
    void lineEndsNormalisedOnSave();
    void emptyFileAndEmptyList();
    void separatorInFieldSplitsOnReload();
    void editsMatchAPlainModel();
    void missingFileLoadsNothing();
    void everyStorableListReadsBack();
    void everyLoadedListIsStorable();
    void composedAdsAreStorable();
    void endMarkRefusedAtAFieldStart_data();
    void endMarkRefusedAtAFieldStart();
    void damagedFileReportedAndKept_data();
    void damagedFileReportedAndKept();
    void damagedFileNotice();
    void foreignFileKeptAsBackupBeforeFirstReplace();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveFailsAtEveryPoint_data();
    void saveFailsAtEveryPoint();
};

void TestAdsFile::lineToAd_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addRow("worked example") << cp1251(u"3|Сдам комнату|Недвижимость|"_s)
                                    << QStringList{u"3"_s, u"Сдам комнату"_s, u"Недвижимость"_s};
    QTest::addRow("empty runs and text")
        << cp1251(u"||Недвижимость|"_s) << QStringList{QString(), QString(), u"Недвижимость"_s};
    QTest::addRow("rest after third bar ignored")
        << cp1251(u"1|Сдам комнату|Недвижимость|срочно"_s)
        << QStringList{u"1"_s, u"Сдам комнату"_s, u"Недвижимость"_s};
    QTest::addRow("one bar only") << cp1251(u"2|Сдам комнату"_s)
                                  << QStringList{u"2"_s, u"Сдам комнату"_s, QString()};
    QTest::addRow("extra fields") << QByteArray("1|a|b|c|d") << QStringList{u"1"_s, u"a"_s, u"b"_s};
    QTest::addRow("three bars") << QByteArray("|||") << QStringList{QString(), QString(), QString()};
    QTest::addRow("no bar") << QByteArray("abc") << QStringList{u"abc"_s, QString(), QString()};
    QTest::addRow("blanks kept") << QByteArray(" 2 | a  |  b |")
                                 << QStringList{u" 2 "_s, u" a  "_s, u"  b "_s};
    QTest::addRow("lone CR dropped") << QByteArray("1|a\rb|c|") << QStringList{u"1"_s, u"ab"_s, u"c"_s};
}

void TestAdsFile::lineToAd()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);
    // The line between two others, so that neighbours show up any spill-over.
    const AdList list = AdList::fromFileBytes("1|first|A|\r\n" + line + "\r\n9|last|Z|\r\n");
    QCOMPARE(list.count(), 3);
    QCOMPARE(row(list, 0), (QStringList{u"1"_s, u"first"_s, u"A"_s}));
    QCOMPARE(row(list, 1), fields);
    QCOMPARE(row(list, 2), (QStringList{u"9"_s, u"last"_s, u"Z"_s}));
}

void TestAdsFile::wellFormedFileSavesToSameBytes()
{
    QByteArray file;
    for (int i = 0; i < 50; ++i)
        file += cp1251(u"%1|Объявление номер %1|Рубрика %2|\r\n"_s.arg(i).arg(i % 7));
    file += "||\xc0|\r\n|||\r\n";
    const AdList list = AdList::fromFileBytes(file);
    QCOMPARE(list.count(), 52);
    QCOMPARE(list.toFileBytes(), file);
}

void TestAdsFile::lineEndsNormalisedOnSave()
{
    const AdList list = AdList::fromFileBytes("1|a|b|\n2|c|d|\r\n3|e|f|");
    QCOMPARE(list.toFileBytes(), QByteArray("1|a|b|\r\n2|c|d|\r\n3|e|f|\r\n"));
    // An empty line is an ad of three empty fields; a short line gains its bars.
    QCOMPARE(AdList::fromFileBytes("\r\n2|x\r\n").toFileBytes(), QByteArray("|||\r\n2|x||\r\n"));
}

void TestAdsFile::emptyFileAndEmptyList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QVERIFY(write(path, {}));
    AdsFile file;
    auto loaded = file.load(path);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded->count(), 0);
    QVERIFY(file.save(path, AdList()).ok());
    QCOMPARE(read(path), QByteArray());
}

void TestAdsFile::separatorInFieldSplitsOnReload()
{
    // The file has no escape for "|": such a field comes back split.
    AdList list;
    list.appendEmpty();
    QVERIFY(list.setField(0, AdList::Runs, u"2"_s));
    QVERIFY(list.setField(0, AdList::Text, u"a|b"_s));
    QVERIFY(list.setField(0, AdList::Rubric, u"Недвижимость"_s));
    QCOMPARE(list.toFileBytes(), cp1251(u"2|a|b|Недвижимость|\r\n"_s));
    const AdList back = AdList::fromFileBytes(list.toFileBytes());
    QCOMPARE(row(back, 0), (QStringList{u"2"_s, u"a"_s, u"b"_s}));
}

void TestAdsFile::editsMatchAPlainModel()
{
    // Many edits, copies and removals, checked against a plain list of strings;
    // enough of them that the byte pool is compacted along the way.
    QByteArray file;
    QList<QStringList> expected;
    for (int i = 0; i < 300; ++i) {
        file += cp1251(u"%1|текст %1|рубрика|\r\n"_s.arg(i));
        expected.append({QString::number(i), u"текст %1"_s.arg(i), u"рубрика"_s});
    }
    AdList list = AdList::fromFileBytes(file);
    QRandomGenerator random(20261211);
    const QString longText(5000, u'ж');
    for (int step = 0; step < 3000; ++step) {
        const int n = list.count();
        const int op = random.bounded(5);
        if (op == 0 || n == 0) {
            list.appendEmpty();
            expected.append({QString(), QString(), QString()});
        } else if (op == 1) {
            const int i = random.bounded(n);
            const int c = random.bounded(3);
            const QString value = longText.left(random.bounded(longText.size())) + QString::number(step);
            QVERIFY(list.setField(i, AdList::Column(c), value));
            expected[i][c] = value;
        } else if (op == 2) {
            const int from = random.bounded(n), to = random.bounded(n);
            list.copyAd(from, to);
            expected[to] = expected[from];
        } else if (op == 3) {
            const int i = random.bounded(n);
            list.removeAt(i);
            expected.removeAt(i);
        } else {
            list.removeLast();
            expected.removeLast();
        }
    }
    QCOMPARE(list.count(), expected.size());
    for (int i = 0; i < list.count(); ++i)
        QCOMPARE(row(list, i), expected[i]);
    QVERIFY(!list.setField(0, AdList::Text, u"ü"_s));
    QCOMPARE(row(list, 0), expected[0]);
}

void TestAdsFile::missingFileLoadsNothing()
{
    QTemporaryDir dir;
    AdsFile file;
    const auto loaded = file.load(dir.filePath(u"x.txt"_s));
    QCOMPARE(loaded.status().message(), u"File not found"_s);
    // Nothing was there, so nothing needs keeping when a new file is written.
    QVERIFY(file.save(dir.filePath(u"x.txt"_s), AdList()).ok());
    QVERIFY(!QFile::exists(dir.filePath(u"x.txt.bak"_s)));
}

// A list saves to bytes that load back as the same list, with nothing left out,
// exactly when each field passes AdFields' rule: the rule lets through all that
// reads back and nothing that does not.
void TestAdsFile::everyStorableListReadsBack()
{
    QRandomGenerator random(13);
    int storableLists = 0;
    int lists = 0;
    auto check = [&](const AdList &list) {
        bool storable = true;
        for (int i = 0; i < list.count(); ++i) {
            for (int c = 0; c < AdList::ColumnCount; ++c)
                storable =
                    storable && AdFields::readsBack(list.rawField(i, AdList::Column(c)), AdList::Column(c));
        }
        const QByteArray saved = savedBytes(list);
        QCOMPARE(saved, list.toFileBytes());
        AdList::Ignored ignored;
        const AdList back = AdList::fromFileBytes(saved, &ignored);
        const bool readBack = rawFields(back) == rawFields(list) && !ignored.any();
        if (readBack != storable)
            QFAIL(qPrintable(u"List %1 (%2), storable %3"_s.arg(lists)
                                 .arg(QString::fromLatin1(saved.toHex(' ')))
                                 .arg(int(storable))));
        storableLists += storable;
        ++lists;
    };

    // Each byte value alone, at the start, in the middle and at the end of each field.
    for (int b = 0; b < 256; ++b) {
        for (int c = 0; c < AdList::ColumnCount; ++c) {
            const QByteArray v(1, char(b));
            for (const QByteArray &value : QList<QByteArray>{v, v + "x", "x" + v + "y", "x" + v}) {
                AdList list;
                list.appendEmpty();
                list.appendEmpty();
                list.setRawField(0, AdList::Column(c), value);
                list.setRawField(1, AdList::Column(c), "z");
                check(list);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
    // Random lists.
    for (int n = 0; n < 4000; ++n) {
        AdList list;
        const int ads = random.bounded(6);
        for (int i = 0; i < ads; ++i) {
            list.appendEmpty();
            for (int c = 0; c < AdList::ColumnCount; ++c)
                list.setRawField(i, AdList::Column(c), randomBytes(random, 6, 32));
        }
        check(list);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(storableLists > lists / 5, qPrintable(u"%1 of %2"_s.arg(storableLists).arg(lists)));
    QVERIFY(storableLists < lists);
}

// Whatever bytes the file holds, the list loaded from them passes the rule, so
// that its first save reads back as it.
void TestAdsFile::everyLoadedListIsStorable()
{
    QRandomGenerator random(1311);
    for (int n = 0; n < 4000; ++n) {
        const QByteArray file = randomBytes(random, 60, 8);
        const AdList list = AdList::fromFileBytes(file);
        for (int i = 0; i < list.count(); ++i) {
            for (int c = 0; c < AdList::ColumnCount; ++c)
                QVERIFY2(AdFields::readsBack(list.rawField(i, AdList::Column(c)), AdList::Column(c)),
                         file.toHex(' ').constData());
        }
    }
}

// What the editor lets the operator store passes the rule on the bytes too.
void TestAdsFile::composedAdsAreStorable()
{
    QRandomGenerator random(2026);
    int accepted = 0;
    for (int n = 0; n < 4000; ++n) {
        ComposedAd ad{Cp1251::decode(randomBytes(random, 5, 16)), Cp1251::decode(randomBytes(random, 5, 16)),
                      Cp1251::decode(randomBytes(random, 5, 16))};
        if (random.bounded(8) == 0)
            ad.text.insert(random.bounded(ad.text.size() + 1), u'ü'); // outside the code page
        if (!AdFields::checkStorable(ad).ok())
            continue;
        ++accepted;
        QVERIFY(AdFields::readsBack(*Cp1251::encode(*ad.runs), AdList::Runs));
        QVERIFY(AdFields::readsBack(*Cp1251::encode(ad.text), AdList::Text));
        QVERIFY(AdFields::readsBack(*Cp1251::encode(ad.rubric), AdList::Rubric));
    }
    QVERIFY(accepted > 1000 && accepted < 4000);
}

void TestAdsFile::endMarkRefusedAtAFieldStart_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("where");
    QTest::addRow("runs") << int(AdList::Runs) << u"в поле «Другое:»"_s;
    QTest::addRow("text") << int(AdList::Text) << u"в тексте объявления"_s;
    QTest::addRow("rubric") << int(AdList::Rubric) << u"в рубрике"_s;
}

void TestAdsFile::endMarkRefusedAtAFieldStart()
{
    QFETCH(int, column);
    QFETCH(QString, where);
    const QString endMark(QChar(u'\x1a'));
    ComposedAd ad{u"1"_s, u"text"_s, u"rubric"_s};
    QString &field = column == AdList::Runs ? *ad.runs : column == AdList::Text ? ad.text : ad.rubric;
    field = u"a"_s + endMark;
    QVERIFY(AdFields::checkStorable(ad).ok());
    field = endMark + u"a"_s;
    QCOMPARE(
        AdFields::checkStorable(ad).message(),
        u"Символ Ctrl+Z (1Ah) не может стоять первым %1: в начале строки файла он означает конец файла"_s.arg(
            where));
}

void TestAdsFile::damagedFileReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<QStringList>("ignored"); // what the notice lists, none for a file loaded whole
    QTest::addRow("well formed") << QByteArray("1|a|r|\r\n2|b|s|\n") << QStringList{u"1|a|r|"_s, u"2|b|s|"_s}
                                 << QStringList();
    QTest::addRow("short lines and an empty one")
        << QByteArray("2|x\r\n\r\n") << QStringList{u"2|x||"_s, u"|||"_s} << QStringList();
    QTest::addRow("Ctrl+Z as the last byte")
        << QByteArray("1|a|r|\r\n\x1a") << QStringList{u"1|a|r|"_s} << QStringList();
    QTest::addRow("Ctrl+Z inside a field")
        << QByteArray("\x31\x1a|\x1a|\x1a|\r\n") << QStringList{u"1\x1a|\x1a|\x1a|"_s} << QStringList();
    QTest::addRow("lone CR, then Ctrl+Z")
        << QByteArray("1|a|r|\r\n\r\x1a|x|y|\r\n3|z|z|\r\n") << QStringList{u"1|a|r|"_s}
        << QStringList{u"15 байт после символа конца файла Ctrl+Z (1Ah)"_s,
                       u"1 символ CR (0Dh) без следующего за ним LF"_s};
    QTest::addRow("ads after Ctrl+Z")
        << QByteArray("1|a|r|\r\n\x1a\r\n2|b|s|\r\n") << QStringList{u"1|a|r|"_s}
        << QStringList{u"10 байт после символа конца файла Ctrl+Z (1Ah)"_s};
    QTest::addRow("lone CR in a field") << QByteArray("1|a\rb|r|\r\n") << QStringList{u"1|ab|r|"_s}
                                        << QStringList{u"1 символ CR (0Dh) без следующего за ним LF"_s};
    QTest::addRow("old Mac file")
        << QByteArray("1|a|r|\r2|b|s|\r3|c|t|\r") << QStringList{u"1|a|r|"_s}
        << QStringList{u"3 символа CR (0Dh) без следующего за ним LF: строки файла разделены одним CR, как в "
                       u"файлах старых Macintosh, и прочитаны как одна строка"_s,
                       u"12 байт после третьего «|» в 1 строке"_s};
    QTest::addRow("text after the third bar") << QByteArray("1|a|b|c|d\r\n2|x|y|z\r\n3|o|k|\r\n")
                                              << QStringList{u"1|a|b|"_s, u"2|x|y|"_s, u"3|o|k|"_s}
                                              << QStringList{u"4 байта после третьего «|» в 2 строках"_s};
}

// A file loaded whole is replaced by the first save; one that was not is
// reported, and kept as <name>.bak before the first save replaces it. Either
// way the saved file loads whole, as the list that was saved.
void TestAdsFile::damagedFileReportedAndKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, ads);
    QFETCH(QStringList, ignored);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QVERIFY(write(path, file));

    AdsFile adsFile;
    QString notice = u"left over"_s;
    auto list = adsFile.load(path, &notice);
    QVERIFY(list.ok());
    QCOMPARE(adLines(list.value()), ads);
    QCOMPARE(notice.isEmpty(), ignored.isEmpty());
    if (!ignored.isEmpty()) {
        QVERIFY2(notice.startsWith(u"Файл объявлений «%1» прочитан не целиком. "_s.arg(path)),
                 qPrintable(notice));
        QVERIFY2(
            notice.contains(
                u"Не прочитано: %1. Загружено объявлений: %2."_s.arg(ignored.join(u"; "_s)).arg(ads.size())),
            qPrintable(notice));
    }

    QVERIFY(adsFile.save(path, list.value()).ok());
    QCOMPARE(read(path + u".bak"_s), ignored.isEmpty() ? QByteArray("<missing>") : file);
    AdsFile again;
    auto back = again.load(path, &notice);
    QCOMPARE(notice, QString());
    QCOMPARE(adLines(back.value()), ads);

    // Kept once: the second save finds the file it wrote.
    QVERIFY(QFile::remove(path + u".bak"_s) || ignored.isEmpty());
    QVERIFY(adsFile.save(path, list.value()).ok());
    QVERIFY(!QFile::exists(path + u".bak"_s));
}

void TestAdsFile::damagedFileNotice()
{
    AdList::Ignored ignored;
    ignored.text = {1, 15, false};
    QCOMPARE(
        AdsFile::ignoredNotice(u"x.txt"_s, ignored, 1),
        u"Файл объявлений «x.txt» прочитан не целиком. Не прочитано: 15 байт после символа конца файла "
        u"Ctrl+Z (1Ah); 1 символ CR (0Dh) без следующего за ним LF. Загружено объявлений: 1. Перед первой "
        u"записью в этот файл его прежнее содержимое будет сохранено в «x.txt.bak»."_s);
}

void TestAdsFile::foreignFileKeptAsBackupBeforeFirstReplace()
{
    QTemporaryDir dir;
    const QString loaded = dir.filePath(u"x.txt"_s);
    const QString other = dir.filePath(u"other.txt"_s);
    QVERIFY(write(loaded, "1|mine|A|\r\n"));
    QVERIFY(write(other, "7|stored elsewhere|B|\r\n"));

    AdsFile file;
    auto ads = file.load(loaded);
    QVERIFY(ads.ok());

    // The file it loaded is simply replaced.
    QVERIFY(file.save(loaded, ads.value()).ok());
    QVERIFY(!QFile::exists(loaded + u".bak"_s));

    // A file it never read is kept aside once, before the first replace...
    QVERIFY(file.save(other, ads.value()).ok());
    QCOMPARE(read(other + u".bak"_s), QByteArray("7|stored elsewhere|B|\r\n"));
    QCOMPARE(read(other), QByteArray("1|mine|A|\r\n"));

    // ...and not again, so the backup keeps the stored ads.
    ads->setField(0, AdList::Text, u"changed"_s);
    QVERIFY(file.save(other, ads.value()).ok());
    QCOMPARE(read(other + u".bak"_s), QByteArray("7|stored elsewhere|B|\r\n"));
}

void TestAdsFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<int>("ads");
    QTest::addColumn<qint64>("failAfter");
    QTest::addRow("small list") << 1 << qint64(3);
    // A list saved in several pieces, failing in the second one and at the
    // boundary after the first.
    QTest::addRow("in the second piece") << 80000 << qint64(1500000);
    QTest::addRow("after the first piece") << 80000 << qint64(1 << 20);
}

// A save that fails leaves the old file whole; the next one writes the list,
// whatever the number of pieces it is written in.
void TestAdsFile::failedSaveKeepsOldFile()
{
    QFETCH(int, ads);
    QFETCH(qint64, failAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    QVERIFY(write(path, "1|a|b|\r\n"));
    AdsFile file;
    auto list = file.load(path);
    QVERIFY(list.ok());
    for (int i = 0; i < ads; ++i) {
        list->appendEmpty();
        QVERIFY(list->setField(list->count() - 1, AdList::Text,
                               QString(u"Объявление номер "_s + QString::number(i))));
    }
    AtomicFile::injectWriteFailureForTests(failAfter, ENOSPC);
    QCOMPARE(file.save(path, list.value()).message(), u"Disk full"_s);
    QCOMPARE(read(path), QByteArray("1|a|b|\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});
    QVERIFY(file.save(path, list.value()).ok());
    QCOMPARE(read(path), list->toFileBytes());
}

void TestAdsFile::saveFailsAtEveryPoint_data()
{
    QTest::addColumn<bool>("loaded"); // else the file is kept as .bak first
    QTest::addColumn<int>("errnoValue");
    QTest::addColumn<QString>("message");
    for (const WriteFaults::Error &error : WriteFaults::kErrors) {
        QTest::addRow("loaded file, %s", error.name)
            << true << error.errnoValue << QString::fromUtf16(error.message);
        QTest::addRow("file never loaded, %s", error.name)
            << false << error.errnoValue << QString::fromUtf16(error.message);
    }
}

// A save that fails at any call of its writes, or with a full disk at any byte,
// shows the file message and leaves the old file (and a .bak, when one was
// finished) whole and no temporary file; the next save writes the whole list.
void TestAdsFile::saveFailsAtEveryPoint()
{
    QFETCH(bool, loaded);
    QFETCH(int, errnoValue);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.txt"_s);
    const QByteArray old = adsFileBytes({u"1|Гараж|Авто|"_s});
    QVERIFY(write(path, old));
    auto list = AdsFile().load(path);
    QVERIFY(list.ok());
    QVERIFY(list->setField(0, AdList::Text, u"Гараж, дёшево"_s));
    list->appendEmpty();
    QVERIFY(list->setField(1, AdList::Text, u"Новое"_s));

    AdsFile file;
    WriteFaults::failEveryPoint({dir.path(), u"x.txt"_s, old, !loaded,
                                 [&] {
                                     file = AdsFile();
                                     return !loaded || file.load(path).ok();
                                 },
                                 [&] { return file.save(path, list.value()); },
                                 [&] {
                                     const auto back = AdsFile().load(path);
                                     return back.ok() && rawFields(back.value()) == rawFields(list.value());
                                 }},
                                errnoValue, message);
}

QTEST_GUILESS_MAIN(TestAdsFile)
#include "test_adsfile.moc"
