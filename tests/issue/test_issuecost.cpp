// What each issue was worth: the archive record keeps the rate card in force
// and the issue's sum, the report lists the issues between two dates, and its
// CSV reads back in a spreadsheet's reader (Python's csv) as the table shown.

#include "files/Cp1251.h"
#include "issue/IssueArchive.h"
#include "issue/IssueCostReport.h"
#include "pricing/AdCount.h"
#include "pricing/RateCardFile.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QString kExamples = QStringLiteral(VERMATA_SOURCE_DIR "/examples/");

// Copies the sample folder into the current one, with or without its card.
void copySample(bool withRateCard)
{
    for (const QString &name : QDir(kExamples).entryList(QDir::Files)) {
        if (withRateCard || name != RateCardFile::fileName())
            QFile::copy(kExamples + name, name);
    }
}

// The issue's sum worked out here, ad by ad, from the card's own price of one
// insertion: each listed rubric's ads in the ads file, a rubric listed twice
// paid twice.
std::optional<Money> sumByHand(const RateCard &card)
{
    const auto lines = [](const QString &path) {
        return Cp1251::decode(read(path)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    };
    const QStringList rubrics = lines(u"Рубрики.txt"_s);
    const QStringList ads = lines(u"x.txt"_s);
    Money sum;
    for (const QString &rubric : rubrics) {
        for (const QString &line : ads) {
            const QStringList fields = line.split(u'|');
            if (fields.size() < 3 || fields[2] != rubric)
                continue;
            const Result<Price> price = card.price(countAd(fields[1]), rubric, 1);
            if (!price)
                return std::nullopt;
            sum += price->perInsertion;
        }
    }
    return sum;
}

IssueArchive::Record record(const QString &builtAt, QMap<QString, int> perRubric,
                            std::optional<qint64> kopecks, bool takenBack = false)
{
    IssueArchive::Record r;
    r.builtAt = QDateTime::fromString(builtAt, Qt::ISODate);
    r.adsPerRubric = perRubric;
    r.rubricOrder = perRubric.keys();
    if (kopecks)
        r.sum = Money::fromKopecks(*kopecks);
    if (takenBack)
        r.takenBackAt = r.builtAt.addDays(1);
    return r;
}

// What Python's csv module reads from the file at path, as JSON rows; an
// empty list when Python fails.
QJsonArray csvRows(const QString &path)
{
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv, json, sys\n"
                                u"with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                u"    print(json.dumps(list(csv.reader(f, delimiter=';', strict=True))))\n"_s,
                                path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

class TestIssueCost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordKeepsCardAndSum();
    void recordWithoutCard();
    void unreadableSumIsNoSum_data();
    void unreadableSumIsNoSum();
    void reportRows();
    void dates_data();
    void dates();
    void csvReadsBack();
    void csvFieldsQuoted();
    void rubricNamedLikeTheCard();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_previous;
};

void TestIssueCost::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
}

void TestIssueCost::cleanup()
{
    QDir::setCurrent(m_previous);
    delete m_dir;
    m_dir = nullptr;
}

// The sample folder built with its card: the record holds the card as it was
// and the sum the card gives the printed ads; a later change to the card
// changes neither.
void TestIssueCost::recordKeepsCardAndSum()
{
    copySample(true);
    const Result<std::optional<RateCard>> card = RateCardFile::read(RateCardFile::fileName());
    QVERIFY(card && card.value());
    const std::optional<Money> expected = sumByHand(*card.value());
    QVERIFY(expected);
    QVERIFY(expected->kopecks() > 0);

    Workspace workspace;
    QVERIFY(workspace.lockAds().ok());
    QVERIFY(workspace.loadAds().ok());
    DocumentAssembler engine;
    const Workspace::BuildOutcome outcome = workspace.buildIssue(u"Выпуск.doc"_s, engine, 0);
    QVERIFY(outcome.document.ok());
    QVERIFY(outcome.saved.ok());

    QVERIFY(write(RateCardFile::fileName(), cp1251(u"единица: слово\r\nцена: 100,00\r\n"_s)));
    const Result<QList<IssueArchive::Record>> records = IssueArchive::list(u"x.txt"_s);
    QVERIFY(records);
    QCOMPARE(records->size(), 1);
    const IssueArchive::Record &built = records->first();
    QVERIFY(built.sum);
    QCOMPARE(built.sum->kopecks(), expected->kopecks());
    const Result<std::optional<RateCard>> kept = IssueArchive::rateCardOf(built);
    QVERIFY(kept && kept.value());
    QVERIFY(*kept.value() == *card.value());

    const IssueCostReport::Report report =
        IssueCostReport::make(records.value(), built.builtAt.date(), built.builtAt.date());
    QCOMPARE(report.rows.size(), size_t(1));
    QCOMPARE(report.sum.kopecks(), expected->kopecks());
    QCOMPARE(report.ads, built.adsPrinted());
    QVERIFY(report.ads > 0);
}

void TestIssueCost::recordWithoutCard()
{
    copySample(false);
    Workspace workspace;
    QVERIFY(workspace.lockAds().ok());
    QVERIFY(workspace.loadAds().ok());
    DocumentAssembler engine;
    QVERIFY(workspace.buildIssue(u"Выпуск.doc"_s, engine, 0).document.ok());
    const Result<QList<IssueArchive::Record>> records = IssueArchive::list(u"x.txt"_s);
    QVERIFY(records && records->size() == 1);
    QVERIFY(!records->first().sum);
    const Result<std::optional<RateCard>> kept = IssueArchive::rateCardOf(records->first());
    QVERIFY(kept && !kept.value());
    QVERIFY(!read(QDir(records->first().folder).filePath(u"manifest.json"_s)).contains("sum"));
}

// A manifest edited by hand or damaged: a sum that is no whole number of
// kopecks within range is read as no sum, and the record is still listed.
void TestIssueCost::unreadableSumIsNoSum_data()
{
    QTest::addColumn<QByteArray>("sum");
    QTest::addColumn<qint64>("kopecks"); // -1: no sum
    QTest::newRow("whole") << QByteArray("12345") << qint64(12345);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("largest") << QByteArray("99999999999999") << Money::kMaxKopecks;
    QTest::newRow("too large") << QByteArray("100000000000000") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("fraction") << QByteArray("10.5") << qint64(-1);
    QTest::newRow("text") << QByteArray("\"12345\"") << qint64(-1);
    QTest::newRow("null") << QByteArray("null") << qint64(-1);
}

void TestIssueCost::unreadableSumIsNoSum()
{
    QFETCH(QByteArray, sum);
    QFETCH(qint64, kopecks);
    QVERIFY(QDir().mkpath(u"Выпуски/2026-12-01 10-00-00"_s));
    QVERIFY(
        write(u"Выпуски/2026-12-01 10-00-00/manifest.json"_s,
              "{\"builtAt\": \"2026-12-01T10:00:00.000\", \"rubrics\": [{\"rubric\": \"А\", \"ads\": 3}], "
              "\"sumKopecks\": " +
                  sum + "}"));
    const Result<QList<IssueArchive::Record>> records = IssueArchive::list(u"x.txt"_s);
    QVERIFY(records && records->size() == 1);
    QCOMPARE(records->first().adsPrinted(), 3);
    if (kopecks < 0)
        QVERIFY(!records->first().sum);
    else
        QCOMPARE(records->first().sum.value_or(Money::fromKopecks(-1)).kopecks(), kopecks);
}

// Both dates included, issues taken back left out, issues without a sum
// counted apart, several issues of one day each a row.
void TestIssueCost::reportRows()
{
    const QList<IssueArchive::Record> records = {
        record(u"2026-11-30T23:59:59"_s, {{u"А"_s, 5}}, 1000),
        record(u"2026-12-01T00:00:00"_s, {{u"А"_s, 2}, {u"Б"_s, 3}}, 10),
        record(u"2026-12-05T09:00:00"_s, {{u"А"_s, 4}}, 20, true),
        record(u"2026-12-05T10:00:00"_s, {{u"Б"_s, 1}}, std::nullopt),
        record(u"2026-12-05T11:00:00"_s, {{u"Б"_s, 7}}, 30),
        record(u"2026-12-10T23:59:59"_s, {{u"А"_s, 1}}, 40),
        record(u"2026-12-11T00:00:00"_s, {{u"А"_s, 9}}, 5000),
    };
    const IssueCostReport::Report report =
        IssueCostReport::make(records, QDate(2026, 12, 1), QDate(2026, 12, 10));
    QList<QDateTime> listed;
    for (const IssueCostReport::Row &row : report.rows)
        listed << row.builtAt;
    QCOMPARE(listed, (QList<QDateTime>{records[1].builtAt, records[3].builtAt, records[4].builtAt,
                                       records[5].builtAt}));
    QCOMPARE(report.ads, 5 + 1 + 7 + 1);
    QCOMPARE(report.sum.kopecks(), 10 + 30 + 40);
    QCOMPARE(report.withoutSum, 1);
    QCOMPARE(IssueCostReport::toText(report),
             u"Стоимость выпусков с 01.12.2026 по 10.12.2026\n"
             u"01.12.2026 00:00  объявлений: 5  сумма: 0,10\u00A0руб.\n"
             u"05.12.2026 10:00  объявлений: 1  сумма: нет тарифов\n"
             u"05.12.2026 11:00  объявлений: 7  сумма: 0,30\u00A0руб.\n"
             u"10.12.2026 23:59  объявлений: 1  сумма: 0,40\u00A0руб.\n"
             u"Итого: выпусков 4, объявлений 14, сумма 0,80\u00A0руб. (без суммы выпусков: 1)\n"_s);

    const IssueCostReport::Report none =
        IssueCostReport::make(records, QDate(2026, 12, 12), QDate(2026, 12, 31));
    QVERIFY(none.rows.empty());
    QCOMPARE(none.sum.kopecks(), 0);
}

void TestIssueCost::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("russian") << u"13.12.2026"_s << QDate(2026, 12, 13);
    QTest::newRow("russian short") << u"1.2.2026"_s << QDate(2026, 2, 1);
    QTest::newRow("iso") << u"2026-12-13"_s << QDate(2026, 12, 13);
    QTest::newRow("blanks") << u" 2026-01-05 "_s << QDate(2026, 1, 5);
    QTest::newRow("leap day") << u"29.02.2028"_s << QDate(2028, 2, 29);
    QTest::newRow("no leap day") << u"29.02.2027"_s << QDate();
    QTest::newRow("month 13") << u"2026-13-01"_s << QDate();
    QTest::newRow("two-digit year") << u"13.12.26"_s << QDate();
    QTest::newRow("slashes") << u"13/12/2026"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("words") << u"вчера"_s << QDate();
}

void TestIssueCost::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const Result<QDate> parsed = IssueCostReport::parseDate(text);
    QCOMPARE(parsed.ok(), date.isValid());
    if (parsed)
        QCOMPARE(parsed.value(), date);
    else
        QVERIFY(parsed.status().message().contains(u"«"_s + text + u"»"_s));
}

// The CSV as a spreadsheet reads it: a byte order mark, the header, a row per
// issue with the sum as a number with a decimal comma, CR LF line ends.
void TestIssueCost::csvReadsBack()
{
    const QList<IssueArchive::Record> records = {
        record(u"2026-12-01T08:05:00"_s, {{u"А"_s, 2}}, 123450),
        record(u"2026-12-02T17:30:00"_s, {{u"А"_s, 1}}, std::nullopt),
        record(u"2026-12-03T12:00:00"_s, {{u"А"_s, 1000}}, 123456789012),
    };
    const QByteArray csv =
        IssueCostReport::toCsv(IssueCostReport::make(records, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(csv.count("\r\n"), 4);
    QCOMPARE(csv.count('\n'), 4);
    QVERIFY(write(u"report.csv"_s, csv));
    const QJsonArray rows = csvRows(u"report.csv"_s);
    const QJsonArray expected =
        QJsonDocument::fromJson(u"[[\"Дата\", \"Время\", \"Объявлений\", \"Сумма\"],"
                                u" [\"01.12.2026\", \"08:05\", \"2\", \"1234,50\"],"
                                u" [\"02.12.2026\", \"17:30\", \"1\", \"\"],"
                                u" [\"03.12.2026\", \"12:00\", \"1000\", \"1234567890,12\"]]"_s.toUtf8())
            .array();
    QCOMPARE(rows, expected);
}

// Fields with the separator, quotes and line breaks read back whole.
void TestIssueCost::csvFieldsQuoted()
{
    const QStringList fields = {u"просто"_s,   u"a;b"_s, u"\"в кавычках\""_s, u"две\r\nстроки"_s,
                                u"lf\nonly"_s, u""_s,    u" пробелы "_s,      u"ё;\";\r"_s};
    QStringList quoted;
    for (const QString &field : fields)
        quoted << IssueCostReport::csvField(field);
    QCOMPARE(quoted[0], fields[0]);
    QVERIFY(write(u"fields.csv"_s, (quoted.join(u';') + u"\r\n"_s).toUtf8()));
    const QJsonArray rows = csvRows(u"fields.csv"_s);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toArray().toVariantList(), QVariant(fields).toList());
}

// A rubric whose work file would be the rate card cannot be printed or added
// while the folder has a card: the build would empty the card. Without a card
// the name is a rubric like any other.
void TestIssueCost::rubricNamedLikeTheCard()
{
    IssueBuild::Files files{u"x.txt"_s, u"Рубрики.txt"_s, u"Шаблон.doc"_s, u"Выпуск.doc"_s};
    QVERIFY(IssueBuild::checkBucketName(u"Тарифы"_s, files).ok());
    QVERIFY(write(RateCardFile::fileName(), cp1251(u"единица: слово\r\nцена: 1,00\r\n"_s)));
    const Status printing = IssueBuild::checkBucketName(u"Тарифы"_s, files);
    QVERIFY(!printing);
    QCOMPARE(printing.message(),
             u"Рубрику «Тарифы» нельзя напечатать: её рабочий файл «Тарифы.txt» — это файл "
             u"тарифов программы. Переименуйте рубрику."_s);
    QVERIFY(!IssueBuild::checkBucketName(u"Тарифы"_s, files, IssueBuild::BucketUse::Adding));
    QVERIFY(IssueBuild::checkBucketName(u"Тарифы 2"_s, files).ok());
}

QTEST_GUILESS_MAIN(TestIssueCost)
#include "test_issuecost.moc"
