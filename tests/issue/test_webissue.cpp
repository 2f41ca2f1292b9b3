// The issue for a website: made from the archive record alone, in the order
// the build printed it; the page passes a strict HTML5 parser and shows the
// same ads as the JSON, which a reader of its own (Python) checks against the
// record's files; texts are escaped and telephone numbers linked.

#include "files/Cp1251.h"
#include "issue/IssueArchive.h"
#include "issue/IssuePlan.h"
#include "issue/WebIssue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// The Python reader that check() runs on a page, its JSON and a record folder; it prints "ok" when
// the three agree, which is what pageAndJsonAgainstRecord compares against.
const QString kChecker = QStringLiteral(VERMATA_SOURCE_DIR "/tests/issue/check_web_issue.py");

// Ads with the characters HTML must not take as they are, a telephone number,
// a rubric listed twice, an ad of a rubric not listed, and an empty rubric.
const QStringList kAds = {
    u"1|Продам дом у моря, тел. +7 (495) 123-45-67|Недвижимость|"_s,
    u"2|<script>alert(\"x\")</script> & 'кавычки'|Разное|"_s,
    u"3|Автомобиль, 2 комнаты 10 соток, 8-912-345-67-89 вечером|Авто & <мото>|"_s,
    u"0|Не в списке: 12345678|Нет такой|"_s,
    u"4|авто в кредит|Авто & <мото>|"_s,
    u"1|Ёлки, дёшево, т. 22-33-44|Разное|"_s,
    u"2|\"Баня\" под ключ|Недвижимость|"_s,
    u"1|Диск C:\\Игры\tи \\\"пути\"|Разное|"_s,
};
// "Недвижимость" is listed twice, so the plan has four sections: 0 Авто, 1 Недвижимость, 2 Разное,
// 3 Недвижимость again. The ad of rubric "Нет такой" is in none of them.
const QStringList kRubrics = {u"Авто & <мото>"_s, u"Недвижимость"_s, u"Разное"_s, u"Недвижимость"_s};

// Writes a record of the ads and the rubric list beside the ads file.
IssueArchive::Record writeRecord(const QString &builtAt, AdOrder::Order order, const QStringList &ads = kAds,
                                 const QStringList &rubrics = kRubrics)
{
    // The same bytes init() wrote to x.txt, so the record holds the very ads of the working
    // folder.
    const AdList list = AdList::fromFileBytes(adsFileBytes(ads));
    IssueArchive::Record record;
    // pageAndJsonAgainstRecord expects the page named after this date: "2026-12-13T14:05:00" gives
    // "Выпуск 2026-12-13.html".
    record.builtAt = QDateTime::fromString(builtAt, Qt::ISODate);
    // Only a path for the record; no document is written there.
    record.target = QDir::current().absoluteFilePath(u"выпуск.docx"_s);
    record.format = u"docx"_s;
    record.adsBefore = list.count();
    record.rubricOrder = rubrics;
    record.order = order;
    // The rubric list goes in as the CP1251 bytes with CRLF that init() writes to Рубрики.txt; the
    // third member is left null.
    const IssueArchive::Content content{list, cp1251(rubrics.join(u"\r\n"_s)), nullptr};
    // The path of the ads file is relative, so the record is written beside x.txt in the temporary
    // current folder.
    const Result<QString> folder = IssueArchive::write(u"x.txt"_s, record, content);
    // On failure the folder stays empty, which callers catch with
    // QVERIFY(!record.folder.isEmpty()) or a failing fromRecord.
    if (!folder)
        qWarning() << folder.status().message();
    record.folder = folder ? folder.value() : QString();
    return record;
}

// The ad texts of each section, as the issue holds them.
QList<QStringList> sectionTexts(const WebIssue::Issue &issue)
{
    QList<QStringList> sections;
    for (const WebIssue::Rubric &rubric : issue.rubrics) {
        QStringList texts;
        // Each rubric holds indices into issue.ads, so a rubric listed twice yields the same texts
        // twice.
        for (const int ad : rubric.ads)
            texts << issue.ads.field(ad, AdList::Text);
        sections << texts;
    }
    return sections;
}

// What the Python checker says of the page and JSON against the record.
QString check(const QString &page, const QString &record)
{
    QProcess python;
    QString json = page;
    // The JSON path is the page path with ".html" swapped: "сайт/Выпуск 2026-12-13.html" becomes
    // "сайт/Выпуск 2026-12-13.json".
    json.replace(u".html"_s, u".json"_s);
    // Debian's own Python, which has Debian's html5lib, before any other.
    const QString program = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    python.start(program, {kChecker, page, json, record});
    // After 60 s the result is a message other than "ok", so the QCOMPARE fails with it.
    if (!python.waitForFinished(60000))
        return u"python did not finish"_s;
    // Both streams are joined and trimmed, so a traceback or the checker's complaint shows in the
    // failed comparison.
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each of its data rows, so
// every case starts in a fresh temporary folder.
class TestWebIssue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void printedOrder_data();
    void printedOrder();
    void bucketsOnDiskDoNotMatter();
    void pageAndJsonAgainstRecord_data();
    void pageAndJsonAgainstRecord();
    void escaped();
    void phones_data();
    void phones();
    void choosingRecord_data();
    void choosingRecord();
    void missingFolderFails();
    void searchInBrowser();

private:
    // Owned here; it is created in init() and deleted in cleanup(), and deleting it removes the
    // folder with everything the test wrote.
    QTemporaryDir *m_dir = nullptr;
    QString m_previous;
};

void TestWebIssue::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    // From here on, every relative path the tests use, such as "x.txt" and "сайт", resolves into
    // the temporary folder.
    QDir::setCurrent(m_dir->path());
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(kRubrics.join(u"\r\n"_s))));
}

void TestWebIssue::cleanup()
{
    // The old folder is restored before the temporary one is deleted, so the process is not left
    // in a removed directory.
    QDir::setCurrent(m_previous);
    delete m_dir;
    m_dir = nullptr;
}

void TestWebIssue::printedOrder_data()
{
    QTest::addColumn<AdOrder::Order>("order");
    QTest::newRow("list") << AdOrder::Order::List;
    QTest::newRow("alpha") << AdOrder::Order::Alphabetical;
}

// Each rubric line with its ads in the order the build's own plan gives
// (with no bucket files about, the plan's buckets are the rubric names).
void TestWebIssue::printedOrder()
{
    QFETCH(AdOrder::Order, order);
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, order);
    QVERIFY(!record.folder.isEmpty());
    const Result<WebIssue::Issue> issue = WebIssue::fromRecord(record);
    QVERIFY2(issue, qPrintable(issue.status().message()));

    const AdList ads = AdList::fromFileBytes(adsFileBytes(kAds));
    // The plan the build would make from the working folder: the ads file, the rubric list, a
    // template name that is never created, and no bucket files.
    const IssuePlan::Plan plan =
        IssuePlan::make(ads, {u"x.txt"_s, u"Рубрики.txt"_s, u"Шаблон.doc"_s, {}}, nullptr, order);
    QCOMPARE(issue->rubrics.size(), plan.sections.size());
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        QCOMPARE(issue->rubrics[i].name, plan.sections[i].rubric);
        QCOMPARE(issue->rubrics[i].ads, plan.sections[i].ads);
    }
    // In alphabetical order "авто в кредит" comes first, since the blank after "авто" sorts before
    // the "м" of "Автомобиль". kAds lists them the other way round.
    const QStringList alphaAuto = {u"авто в кредит"_s,
                                   u"Автомобиль, 2 комнаты 10 соток, 8-912-345-67-89 вечером"_s};
    const QStringList listAuto = {alphaAuto[1], alphaAuto[0]};
    QCOMPARE(sectionTexts(issue.value())[0], order == AdOrder::Order::Alphabetical ? alphaAuto : listAuto);
    // Sections 1 and 3 are both "Недвижимость" and must show the same ads.
    QCOMPARE(sectionTexts(issue.value())[1], sectionTexts(issue.value())[3]);
}

// Two rubrics whose bucket files are one file print apart in an archived
// issue: the record's rubric names decide, not the working folder.
void TestWebIssue::bucketsOnDiskDoNotMatter()
{
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, AdOrder::Order::List);
    QVERIFY(write(u"Разное.txt"_s, ""));
    // The link makes Недвижимость.txt the same file as Разное.txt. The issue must still keep the
    // two Недвижимость ads in section 1 and the three Разное ads in section 2.
    QVERIFY(QFile::link(u"Разное.txt"_s, u"Недвижимость.txt"_s));
    const Result<WebIssue::Issue> issue = WebIssue::fromRecord(record);
    QVERIFY(issue);
    QCOMPARE(sectionTexts(issue.value())[1],
             (QStringList{u"Продам дом у моря, тел. +7 (495) 123-45-67"_s, u"\"Баня\" под ключ"_s}));
    QCOMPARE(sectionTexts(issue.value())[2].size(), 3);
}

void TestWebIssue::pageAndJsonAgainstRecord_data()
{
    QTest::addColumn<AdOrder::Order>("order");
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<QStringList>("rubrics");
    QTest::newRow("list") << AdOrder::Order::List << kAds << kRubrics;
    QTest::newRow("alpha") << AdOrder::Order::Alphabetical << kAds << kRubrics;
    // Edge cases: a record with no ads, and one with no rubric list. The checker must still say
    // "ok" for both.
    QTest::newRow("no ads") << AdOrder::Order::List << QStringList() << QStringList{u"Пусто"_s};
    QTest::newRow("no rubrics") << AdOrder::Order::List << kAds << QStringList();
}

void TestWebIssue::pageAndJsonAgainstRecord()
{
    QFETCH(AdOrder::Order, order);
    QFETCH(QStringList, ads);
    QFETCH(QStringList, rubrics);
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, order, ads, rubrics);
    const Result<WebIssue::Issue> issue = WebIssue::fromRecord(record);
    QVERIFY(issue);
    // The output folder must already exist; missingFolderFails shows that write refuses a missing
    // one.
    QVERIFY(QDir().mkdir(u"сайт"_s));
    const Result<QString> page = WebIssue::write(issue.value(), u"сайт"_s);
    QVERIFY2(page, qPrintable(page.status().message()));
    QCOMPARE(QFileInfo(page.value()).fileName(), u"Выпуск 2026-12-13.html"_s);
    QVERIFY(QFile::exists(u"сайт/Выпуск 2026-12-13.json"_s));
    QCOMPARE(check(page.value(), record.folder), u"ok"_s);
}

// No text of an ad or a rubric reaches the page as markup.
void TestWebIssue::escaped()
{
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, AdOrder::Order::List);
    const QString page = QString::fromUtf8(WebIssue::toHtml(WebIssue::fromRecord(record).value()));
    QVERIFY(!page.contains(u"<script>alert"_s));
    // All five characters are replaced: < > " & ' become &lt; &gt; &quot; &amp; &#39;.
    QVERIFY(page.contains(u"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;кавычки&#39;"_s));
    QVERIFY(page.contains(u"<h2>Авто &amp; &lt;мото&gt;</h2>"_s));
    QVERIFY(!page.contains(u"<мото>"_s));
    // Exactly one literal "<script>" remains, since the ad's copy is escaped.
    QCOMPARE(page.count(u"<script>"_s), 1);

    QString out;
    // Control characters, here U+0001 and the C1 control U+0098, become blanks, while the tab is
    // kept.
    WebIssue::appendEscaped(u"a\u0001b\u0098c\td"_s, out);
    QCOMPARE(out, u"a b c\td"_s);
}

void TestWebIssue::phones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers"); // as the text writes them
    QTest::addColumn<QStringList>("hrefs");
    // The href keeps only the digits and a leading plus: "+7 (495) 123-45-67" gives
    // "+74951234567".
    QTest::newRow("international") << u"тел. +7 (495) 123-45-67, звоните"_s
                                   << QStringList{u"+7 (495) 123-45-67"_s} << QStringList{u"+74951234567"_s};
    QTest::newRow("two") << u"22-33-44 или 8 912 345 67 89."_s
                         << QStringList{u"22-33-44"_s, u"8 912 345 67 89"_s}
                         << QStringList{u"223344"_s, u"89123456789"_s};
    // Four digits, as in a house number, are not taken for a telephone number.
    QTest::newRow("four digits") << u"дом 12-34, кв 5"_s << QStringList() << QStringList();
    QTest::newRow("in a word") << u"модель X12345 и 12345Z"_s << QStringList() << QStringList();
    // The dash that follows the digits stays outside the match, so the number found is "123-456".
    QTest::newRow("trailing dash") << u"звоните 123-456- днём"_s << QStringList{u"123-456"_s}
                                   << QStringList{u"123456"_s};
    // A number that ends the text is still found, and its opening parenthesis is part of the
    // match.
    QTest::newRow("text ends") << u"(8112) 55555"_s << QStringList{u"(8112) 55555"_s}
                               << QStringList{u"811255555"_s};
}

void TestWebIssue::phones()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, hrefs);
    QStringList foundNumbers, foundHrefs;
    // start and length are offsets into the text, so mid() gives the number exactly as written.
    for (const WebIssue::Phone &phone : WebIssue::phonesIn(text)) {
        foundNumbers << text.mid(phone.start, phone.length);
        foundHrefs << phone.href;
    }
    QCOMPARE(foundNumbers, numbers);
    QCOMPARE(foundHrefs, hrefs);
}

void TestWebIssue::choosingRecord_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("builtAt"); // empty: refused
    QTest::newRow("last") << QString() << u"2026-12-13T09:00:00"_s;
    QTest::newRow("first") << u"1"_s << u"2026-12-01T10:00:00"_s;
    // The records are 12-01, 12-05 (taken back), 12-06 and 12-13. Number 2 skips the taken-back
    // one and lands on 12-06, and only three numbers are valid, so "4" is refused.
    QTest::newRow("second skips the taken back") << u"2"_s << u"2026-12-06T10:00:00"_s;
    QTest::newRow("number too large") << u"4"_s << QString();
    QTest::newRow("zero") << u"0"_s << QString();
    QTest::newRow("date, last of the day") << u"2026-12-06"_s << u"2026-12-06T10:00:00"_s;
    QTest::newRow("russian date") << u"13.12.2026"_s << u"2026-12-13T09:00:00"_s;
    QTest::newRow("day taken back") << u"2026-12-05"_s << QString();
    QTest::newRow("no such day") << u"2026-12-02"_s << QString();
    QTest::newRow("nonsense") << u"вчера"_s << QString();
}

void TestWebIssue::choosingRecord()
{
    QFETCH(QString, which);
    QFETCH(QString, builtAt);
    writeRecord(u"2026-12-01T10:00:00"_s, AdOrder::Order::List);
    const IssueArchive::Record back = writeRecord(u"2026-12-05T10:00:00"_s, AdOrder::Order::List);
    // Taken back an hour after its build, which makes the day 2026-12-05 refused by date as well.
    QVERIFY(IssueArchive::markTakenBack(back, QDateTime::fromString(u"2026-12-05T11:00:00"_s, Qt::ISODate)));
    writeRecord(u"2026-12-06T10:00:00"_s, AdOrder::Order::List);
    writeRecord(u"2026-12-13T09:00:00"_s, AdOrder::Order::List);
    const Result<IssueArchive::Record> found = WebIssue::findRecord(u"x.txt"_s, which);
    QCOMPARE(bool(found), !builtAt.isEmpty());
    if (found)
        QCOMPARE(found->builtAt, QDateTime::fromString(builtAt, Qt::ISODate));
    else
        QVERIFY(!found.status().message().isEmpty());
}

void TestWebIssue::missingFolderFails()
{
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, AdOrder::Order::List);
    // Writing into a folder that does not exist fails, and so does finding a record for an ads
    // file in such a folder.
    QVERIFY(!WebIssue::write(WebIssue::fromRecord(record).value(), u"нет такой"_s));
    QVERIFY(!WebIssue::findRecord(u"нет/x.txt"_s, {}));
}

// Chromium opens the page from its file with no error on its console, shows
// the search field, and typing hides the ads (and rubrics) not matching every
// word typed; markup typed matches the ad that shows it as text.
void TestWebIssue::searchInBrowser()
{
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    if (chromium.isEmpty())
        QSKIP("Chromium is not installed (Debian: chromium); the page is not tried in a browser");
    const IssueArchive::Record record = writeRecord(u"2026-12-13T14:05:00"_s, AdOrder::Order::List);
    const Result<QString> page = WebIssue::write(WebIssue::fromRecord(record).value(), u"."_s);
    QVERIFY(page);
    QProcess python;
    const QString program = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    python.start(program,
                 {QStringLiteral(VERMATA_SOURCE_DIR "/tests/issue/browse_web_issue.py"), chromium,
                  page.value(), u"-"_s, u"авто"_s, u"<script>"_s, u"ДОМ 495"_s, u"дом ключ"_s, u"zzz"_s});
    QVERIFY(python.waitForFinished(120000));
    const QByteArray output = python.readAllStandardOutput();
    // A failing script's stderr becomes the failure message.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject seen = QJsonDocument::fromJson(output).object();
    // No errors may appear on the browser console while the page loads and while searching.
    QCOMPARE(seen[u"errors"_s].toArray(), QJsonArray());
    QVERIFY(seen[u"searchShown"_s].toBool());

    const WebIssue::Issue issue = WebIssue::fromRecord(record).value();
    QStringList all;
    for (const QStringList &texts : sectionTexts(issue))
        all << texts;
    // Before anything is typed, every ad shows, in section order, duplicates of a repeated rubric
    // included.
    QCOMPARE(seen[u"before"_s].toVariant().toStringList(), all);

    struct Expected
    {
        QString query;
        QStringList ads;
        QStringList rubrics;
    };
    const QString house = u"Продам дом у моря, тел. +7 (495) 123-45-67"_s;
    // Headings are r1 to r4 by section position. "ДОМ 495" matches regardless of case and shows
    // the house ad under both Недвижимость headings, r2 and r4.
    const QList<Expected> expected = {
        {u"авто"_s, sectionTexts(issue)[0], {u"r1"_s}},
        {u"<script>"_s, {u"<script>alert(\"x\")</script> & 'кавычки'"_s}, {u"r3"_s}},
        {u"ДОМ 495"_s, {house, house}, {u"r2"_s, u"r4"_s}},
        {u"дом ключ"_s, {}, {}}, // each word in one of two ads, both in none
        {u"zzz"_s, {}, {}},
    };
    const QJsonObject after = seen[u"after"_s].toObject();
    for (const Expected &e : expected) {
        const QJsonObject shown = after[e.query].toObject();
        QCOMPARE(shown[u"ads"_s].toVariant().toStringList(), e.ads);
        QCOMPARE(shown[u"headings"_s].toVariant().toStringList(), e.rubrics);
        // The page's nothing-found state must show exactly when no ad is left.
        QCOMPARE(shown[u"nothingFound"_s].toBool(), e.ads.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestWebIssue)
#include "test_webissue.moc"
