// The issue template's «{дата}» and «{номер выпуска}», filled at each build:
// the day of the build and the number the archive gives the issue (the one
// `--web --issue N` takes), in the three formats, read back by python-docx,
// odfpy and LibreOffice; and a template without placeholders built exactly as
// before.

#include "issue/IssueArchive.h"
#include "issue/IssueBuild.h"
#include "word/DocumentAssembler.h"
#include "word/ZipArchive.h"
#include "workspace/Workspace.h"

#include <QDate>
#include <QJsonArray>
#include <QTest>

#include "TestFiles.h"
#include "word/WordTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QByteArray kRubrics = "\xc0\xe2\xf2\xee\r\n"; // Авто
const QStringList kAds = {u"3|Продам {дата} «Жигули»|Авто|"_s, u"2|BMW X5|Авто|"_s};

// The paragraphs of file as read_filled.py's reader reads them.
QStringList readBack(const QString &reader, const QString &file)
{
    QJsonArray json;
    QString error;
    if (!WordTest::runReader("read_filled.py", reader, file, json, error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QStringList texts;
    for (const QJsonValue &paragraph : json) {
        if (!paragraph[0].toString().isEmpty())
            texts << paragraph[0].toString();
    }
    return texts;
}

// What the issue template's build shows: body, ads, header, footer.
QStringList expectedIssue(int number)
{
    const QString today = QDate::currentDate().toString(u"dd.MM.yyyy"_s);
    return {u"Вестник Заречья № %1"_s.arg(number),
            u"{неизвестно}"_s,
            u"Объявления от "_s + today,
            u"Авто"_s,
            u"Продам {дата} «Жигули»"_s, // an ad's text is never filled
            u"BMW X5"_s,
            u"Выпуск от "_s + today,
            u"Стр."_s};
}

// The entries of a package, or the bytes of an RTF file, to compare two
// documents apart from the times a package stamps on its entries.
QMap<QByteArray, QByteArray> contentOf(const QByteArray &document)
{
    if (!document.startsWith("PK"))
        return {{QByteArray(), document}};
    QMap<QByteArray, QByteArray> entries;
    const Result<QList<ZipArchive::Entry>> read = ZipArchive::read(document, {});
    if (read.ok()) {
        for (const ZipArchive::Entry &entry : read.value())
            entries.insert(entry.name, entry.data);
    }
    return entries;
}

} // namespace

class TestIssuePlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void filledAtEachBuild_data();
    void filledAtEachBuild();
    void templatesWithoutThemBuildAsBefore_data();
    void templatesWithoutThemBuildAsBefore();
};

void TestIssuePlaceholders::values_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expectedDate");
    QTest::addColumn<QString>("expectedNumber");
    QTest::newRow("first issue") << QDate(2026, 1, 5) << 1 << u"05.01.2026"_s << u"1"_s;
    QTest::newRow("late in the year") << QDate(2026, 12, 31) << 152 << u"31.12.2026"_s << u"152"_s;
    QTest::newRow("number unknown") << QDate(2027, 3, 9) << 0 << u"09.03.2027"_s << QString();
}

void TestIssuePlaceholders::values()
{
    QFETCH(QDate, date);
    QFETCH(int, number);
    QFETCH(QString, expectedDate);
    QFETCH(QString, expectedNumber);
    const QHash<QString, QString> values =
        IssueBuild::issuePlaceholders(date, number > 0 ? std::optional<int>(number) : std::nullopt);
    QCOMPARE(values.value(u"дата"_s), expectedDate);
    QCOMPARE(values.contains(u"номер выпуска"_s), number > 0);
    QCOMPARE(values.value(u"номер выпуска"_s), expectedNumber);
    QCOMPARE(values.size(), number > 0 ? 2 : 1);
}

void TestIssuePlaceholders::filledAtEachBuild_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("reader");
    QTest::newRow("docx") << u"docx"_s << u"docx"_s;
    QTest::newRow("odt") << u"odt"_s << u"odt"_s;
    QTest::newRow("rtf") << u"rtf"_s << u"libreoffice"_s;
}

// Two builds are issues 1 and 2; once the second is taken back, the next
// build is number 2 again, as `--issue 2` would then find it.
void TestIssuePlaceholders::filledAtEachBuild()
{
    QFETCH(QString, format);
    QFETCH(QString, reader);
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(u"Рубрики.txt"_s, kRubrics));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(QFile::copy(WordTest::fixture(u"issue-placeholders."_s + format), u"Шаблон.doc"_s));
    QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner);

    Workspace workspace;
    QVERIFY(workspace.lockAds().ok());
    QVERIFY(workspace.loadAds().ok());
    DocumentAssembler engine;
    const QString target = u"Выпуск."_s + format;
    const QList<int> numbers = {1, 2, 2};
    for (qsizetype build = 0; build < numbers.size(); ++build) {
        if (build == 2) {
            const Result<std::optional<Workspace::TakeBack>> last = workspace.lastIssue();
            QVERIFY(last.ok() && last.value());
            QVERIFY(workspace.takeBack(last.value()->record).ok());
        }
        QCOMPARE(IssueArchive::nextNumber(u"x.txt"_s).value(), numbers[build]);
        // All ads run long enough to stay for the three builds.
        QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
        QVERIFY(workspace.loadAds().ok());
        const Workspace::BuildOutcome outcome = workspace.buildIssue(target, engine, 0);
        QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
        QCOMPARE(readBack(reader, target), expectedIssue(numbers[build]));
    }
}

void TestIssuePlaceholders::templatesWithoutThemBuildAsBefore_data()
{
    QTest::addColumn<QString>("fixtureName");
    for (const char *name :
         {"template.docx", "template.odt", "template.rtf", "styled.docx", "lead.odt", "columns.rtf"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// With the issue's values given or not, a template that holds neither
// placeholder gives the same document.
void TestIssuePlaceholders::templatesWithoutThemBuildAsBefore()
{
    QFETCH(QString, fixtureName);
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(u"Рубрики.txt"_s, kRubrics));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(QFile::copy(WordTest::fixture(fixtureName), u"Шаблон.doc"_s));
    const AdList ads = AdList::fromFileBytes(read(u"x.txt"_s));
    DocumentAssembler engine;
    QList<QByteArray> built;
    for (const bool withValues : {false, true}) {
        IssueBuild::Typesetting typesetting;
        if (withValues)
            typesetting.placeholders = IssueBuild::issuePlaceholders(QDate(2026, 12, 13), 4);
        const QString target = withValues ? u"С номером.doc"_s : u"Без номера.doc"_s;
        const Status status = IssueBuild::typeset(
            ads, {u"x.txt"_s, u"Рубрики.txt"_s, u"Шаблон.doc"_s, target}, engine, nullptr, typesetting);
        QVERIFY2(status.ok(), qPrintable(status.message()));
        built << read(target);
    }
    QVERIFY(!contentOf(built[0]).isEmpty());
    QCOMPARE(contentOf(built[1]), contentOf(built[0]));
}

QTEST_GUILESS_MAIN(TestIssuePlaceholders)
#include "test_issueplaceholders.moc"
