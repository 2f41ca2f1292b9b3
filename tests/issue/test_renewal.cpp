/*
 * Tests Renewal's helpers inside one temporary folder that initTestCase makes current for the
 * whole run, so the relative names ads.txt and продление.csv resolve there. writeRecord turns ad
 * lines into an IssueArchive record and writes it for ads.txt; ranOut, lastStanding and
 * markTakenBack then work on those records. telephoneInText is table-driven, and lastInsertion is
 * checked against Expiry::runningOut. contactsAndTable feeds findContacts a lookup callback and
 * reads the written CSV back with python3.
 */
#include "TestFiles.h"
#include "issue/Expiry.h"
#include "issue/IssueArchive.h"
#include "issue/Renewal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using TestFiles::adsFileBytes;
using TestFiles::cp1251;

// The renewal list: telephones found in ad texts, the ads on their last
// insertion, the ads the last issue used up, contacts from the order book
// first, and the table for spreadsheets.
class TestRenewal : public QObject
{
    Q_OBJECT

private:
    // This folder lives as long as the test object, so files written by one test stay there for
    // the next; ranOut expects that no archive record exists yet.
    QTemporaryDir m_dir;

    // Writes a record of an issue built from ads at builtAt, whose expiry
    // removed the given 1-based rows.
    void writeRecord(const QStringList &ads, const QList<int> &removedRows, const QString &builtAt)
    {
        const AdList list = AdList::fromFileBytes(adsFileBytes(ads));
        IssueArchive::Record record;
        record.builtAt = QDateTime::fromString(builtAt, Qt::ISODate);
        record.target = QDir::current().absoluteFilePath(u"выпуск.docx"_s);
        record.format = u"docx"_s;
        // adsBefore is the number of ads in the list the issue was built from.
        record.adsBefore = list.count();
        record.removedRows = removedRows;
        const Result<QString> folder =
            IssueArchive::write(u"ads.txt"_s, record, {list, cp1251(u"Авто"_s), nullptr});
        // Result tests true on success; QVERIFY in this helper returns only from the helper, and
        // the calling test goes on.
        QVERIFY2(folder, qPrintable(folder.status().message()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every relative file name used below resolves inside this folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void telephoneInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("telephone");
        QTest::newRow("hyphens") << u"Продам гараж. 8-912-345-67-89, Иван"_s << u"8-912-345-67-89"_s;
        QTest::newRow("plus and brackets") << u"Звоните: +7 (912) 345 67 89!"_s << u"+7 (912) 345 67 89"_s;
        QTest::newRow("code in brackets")
            << u"Сдам комнату (3412) 22-33-44 вечером"_s << u"(3412) 22-33-44"_s;
        QTest::newRow("local, hyphens") << u"Куплю дрова 22-33-44"_s << u"22-33-44"_s;
        QTest::newRow("local, labelled") << u"Щенки, тел. 22 33 44"_s << u"22 33 44"_s;
        QTest::newRow("label т.") << u"Щенки, т.223344"_s << u"223344"_s;
        QTest::newRow("label, any case") << u"ТЕЛЕФОН: 5-55-55"_s << u"5-55-55"_s;
        // Unbroken runs of eleven or ten digits count as a telephone.
        QTest::newRow("in one piece") << u"Продам ВАЗ 89123456789"_s << u"89123456789"_s;
        QTest::newRow("ten digits") << u"дом 9123456789"_s << u"9123456789"_s;
        QTest::newRow("spaced, full") << u"дача 8 912 345 67 89 торг"_s << u"8 912 345 67 89"_s;
        // Only the first number in a text is returned.
        QTest::newRow("first of two") << u"22-33-44 или 8-912-000-00-00"_s << u"22-33-44"_s;
        // From here to "inside a word", the digits are prices, years, sizes, too short or glued to
        // letters, and none of them counts as a telephone.
        QTest::newRow("price grouped") << u"Квартира 2 500 000 руб."_s << QString();
        QTest::newRow("price with kopecks") << u"цена 1500,50 руб."_s << QString();
        QTest::newRow("years") << u"Машина 1990-2000 г.в."_s << QString();
        QTest::newRow("size") << u"2-комн. кв. 45 м2, 5/9 эт."_s << QString();
        QTest::newRow("short labelled") << u"тел. 2-15"_s << QString();
        QTest::newRow("inside a word") << u"номер А123456789В"_s << QString();
        QTest::newRow("none") << u"Отдам котят в добрые руки"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        // A trailing hyphen is not part of the number.
        QTest::newRow("trailing hyphen") << u"Звоните 22-33-44- вечером"_s << u"22-33-44"_s;
    }
    void telephoneInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, telephone);
        // An empty string means that no telephone was found.
        QCOMPARE(Renewal::telephoneInText(text), telephone);
    }

    // The ads with one insertion left, including those whose count is
    // written oddly, as the issue's expiry reads them.
    void lastInsertion()
    {
        // Counts of 1 and 01 both leave one insertion, 2 leaves more, and 0 is as Expiry reads it.
        const AdList ads = AdList::fromFileBytes(adsFileBytes({
            u"1|Продам гараж 22-33-44|Авто|"_s,
            u"2|Куплю дом|Недвижимость|"_s,
            u"01|Отдам котят|Разное|"_s,
            u"0|Без выходов|Разное|"_s,
            u"1|Сдам квартиру|Недвижимость|"_s,
        }));
        const QList<Renewal::Entry> entries = Renewal::lastInsertion(ads);
        QStringList texts;
        for (const Renewal::Entry &entry : entries)
            texts << entry.text + u'/' + entry.rubric;
        QStringList expected;
        // The expected list comes from Expiry::runningOut, so both functions must agree on which
        // ads are listed and in what order.
        for (const int index : Expiry::runningOut(ads))
            expected << ads.field(index, AdList::Text) + u'/' + ads.field(index, AdList::Rubric);
        QCOMPARE(texts, expected);
        QVERIFY(texts.contains(u"Продам гараж 22-33-44/Авто"_s));
        QVERIFY(!texts.contains(u"Куплю дом/Недвижимость"_s));
    }

    // The ads used up by the last issue still standing: taken-back issues and
    // older ones do not count.
    void ranOut()
    {
        // With no record in the archive, ranOut succeeds with an empty list rather than an error.
        const Result<QList<Renewal::Entry>> none = Renewal::ranOut(u"ads.txt"_s);
        QVERIFY(none);
        QVERIFY(none.value().isEmpty());

        writeRecord({u"1|Старое|Авто|"_s, u"2|Ещё|Авто|"_s}, {1}, u"2026-12-01T10:00:00"_s);
        // The newer issue removed rows 2 and 3; only its rows count, so the older issue's row 1 is
        // left out.
        writeRecord({u"3|Остаётся|Авто|"_s, u"1|Кончилось одно|Авто|"_s, u"1|Кончилось два|Дом|"_s}, {2, 3},
                    u"2026-12-08T10:00:00"_s);
        Result<QList<Renewal::Entry>> used = Renewal::ranOut(u"ads.txt"_s);
        QVERIFY2(used, qPrintable(used.status().message()));
        QCOMPARE(used.value().size(), 2);
        QCOMPARE(used.value()[0].text, u"Кончилось одно"_s);
        QCOMPARE(used.value()[1].rubric, u"Дом"_s);

        const Result<std::optional<IssueArchive::Record>> last = IssueArchive::lastStanding(u"ads.txt"_s);
        QVERIFY(last && last.value());
        // Once the newest issue is marked taken back, the older one is the last standing, and its
        // removed row 1, «Старое», is the result.
        QVERIFY(IssueArchive::markTakenBack(*last.value(), QDateTime::currentDateTime()));
        used = Renewal::ranOut(u"ads.txt"_s);
        QVERIFY(used);
        QCOMPARE(used.value().size(), 1);
        QCOMPARE(used.value()[0].text, u"Старое"_s);
    }

    // The order book's advertiser comes first, then a number in the text;
    // the table holds every field verbatim, as Python's csv module reads it.
    void contactsAndTable()
    {
        QList<Renewal::Entry> entries(3);
        entries[0].text = u"Гараж 22-33-44"_s;
        // A semicolon, double quotes and a line break test the CSV quoting.
        entries[1].text = u"Дом; \"кирпич\"\nтел. 5-55-55"_s;
        entries[2].text = u"Котята"_s;
        // A telephone set in advance, with no contact found, must end up cleared and with contact
        // None.
        entries[2].telephone = u"стоит заранее"_s;
        int asked = 0;
        // The callback is asked once, for all entries together, and returns one optional per
        // entry; only the first gets an advertiser.
        Renewal::findContacts(entries, [&](const QList<Renewal::Entry> &ads) {
            ++asked;
            QList<std::optional<Renewal::Advertiser>> found(ads.size());
            found[0] = Renewal::Advertiser{u"79123456789"_s, u"Иван \"Ваня\""_s};
            return found;
        });
        QCOMPARE(asked, 1);
        // The order book's number wins over the 22-33-44 in the ad's text.
        QCOMPARE(entries[0].telephone, u"79123456789"_s);
        QCOMPARE(entries[0].contact, Renewal::Contact::OrderBook);
        QCOMPARE(entries[1].telephone, u"5-55-55"_s);
        QCOMPARE(entries[1].contact, Renewal::Contact::AdText);
        QCOMPARE(entries[2].contact, Renewal::Contact::None);
        QVERIFY(entries[2].telephone.isEmpty());

        QVERIFY(Renewal::writeCsv(u"продление.csv"_s, entries));
        QProcess python;
        // The CSV is read as UTF-8 with an optional BOM, ';' as the delimiter and strict quoting,
        // so a badly quoted field makes python exit non-zero.
        python.start(u"python3"_s, {u"-c"_s,
                                    u"import csv,sys,json\n"
                                    u"rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                                    u"delimiter=';',strict=True))\n"
                                    u"print(json.dumps(rows))"_s,
                                    u"продление.csv"_s});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // A header row plus one row per entry.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].toArray()[0].toString(), u"Телефон"_s);
        QCOMPARE(rows[1].toArray()[1].toString(), u"Иван \"Ваня\""_s);
        // Column 4 names the contact's source; it is empty for an entry with no contact.
        QCOMPARE(rows[1].toArray()[4].toString(), u"книга заказов"_s);
        QCOMPARE(rows[2].toArray()[2].toString(), entries[1].text);
        QCOMPARE(rows[3].toArray()[4].toString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestRenewal)
#include "test_renewal.moc"
