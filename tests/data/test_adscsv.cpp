// The ad list as a CSV table: the exact bytes, and that a strict outside
// reader (Python's csv module) gives back every field of random lists.

#include "data/AdsCsv.h"
#include "files/Csv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each inner list must hold AdList::ColumnCount strings, since ad[column] is indexed without a
// bounds check.
AdList listOf(const QList<QStringList> &ads)
{
    AdList list;
    for (const QStringList &ad : ads) {
        list.appendEmpty();
        for (int column = 0; column < AdList::ColumnCount; ++column)
            list.setField(list.count() - 1, AdList::Column(column), ad[column]);
    }
    return list;
}

// The rows of file as read_csv.py reads them; false with its complaint.
bool readRows(const QString &file, QList<QStringList> &rows, QString &error)
{
    // read_csv.py prints the rows as a JSON array of arrays of strings; when it fails, its stderr
    // becomes the error.
    QProcess process;
    process.start(u"/usr/bin/python3"_s,
                  {QStringLiteral(VERMATA_SOURCE_DIR "/tests/data/read_csv.py"), file});
    // A timeout, a crash or a nonzero exit all count as failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    rows.clear();
    // Output that does not parse as a JSON array gives no rows, so the caller's row count
    // comparison fails.
    for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return true;
}

} // namespace

class TestAdsCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldsQuoted_data();
    void fieldsQuoted();
    void exactBytes();
    void strictReaderReadsRandomLists();
    void writtenAtomically();
};

void TestAdsCsv::fieldsQuoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << u"Продам гараж"_s << u"Продам гараж"_s;
    QTest::newRow("empty") << QString() << QString();
    // Only the ';' separator, double quotes, CR and LF make a field quoted; a comma stays bare.
    QTest::newRow("separator") << u"а;б"_s << u"\"а;б\""_s;
    QTest::newRow("comma stays bare") << u"а,б"_s << u"а,б"_s;
    QTest::newRow("quotes doubled") << u"ООО \"Ромашка\""_s << u"\"ООО \"\"Ромашка\"\"\""_s;
    // A lone quote is doubled and the result wrapped in quotes, which gives four quote characters.
    QTest::newRow("lone quote") << u"\""_s << u"\"\"\"\""_s;
    QTest::newRow("LF") << u"а\nб"_s << u"\"а\nб\""_s;
    QTest::newRow("CR") << u"а\rб"_s << u"\"а\rб\""_s;
}

void TestAdsCsv::fieldsQuoted()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(Csv::field(text), written);
    // appendField adds to what the string already holds, here after "x".
    QString appended = u"x"_s;
    Csv::appendField(appended, text);
    QCOMPARE(appended, u"x"_s + written);
}

void TestAdsCsv::exactBytes()
{
    const AdList list = listOf({{u"3"_s, u"Продам гараж; недорого"_s, u"Авто"_s},
                                {u"1"_s, u"Куплю \"Жигули\""_s, u"Авто"_s},
                                {QString(), QString(), QString()}});
    // The file starts with the UTF-8 BOM and ends every row, header included, with CRLF; an ad
    // with three empty fields becomes ";;".
    const QByteArray expected = "\xEF\xBB\xBF"_ba + u"Выходы;Текст;Рубрика\r\n"
                                                    u"3;\"Продам гараж; недорого\";Авто\r\n"
                                                    u"1;\"Куплю \"\"Жигули\"\"\";Авто\r\n"
                                                    u";;\r\n"_s.toUtf8();
    QCOMPARE(AdsCsv::toCsv(list), expected);
    // An empty list still gives the BOM and the header.
    QCOMPARE(AdsCsv::toCsv(AdList()), "\xEF\xBB\xBF"_ba + u"Выходы;Текст;Рубрика\r\n"_s.toUtf8());
}

void TestAdsCsv::strictReaderReadsRandomLists()
{
    // Every character an ad can hold that a table treats specially, and some
    // it does not; a list large enough to cross the export's pieces.
    const QString alphabet = u";\"',\t ёЁйЯabcXYZ0123456789№«»—…\u00A0"_s;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QRandomGenerator random(20261213);
    for (int round = 0; round < 4; ++round) {
        QList<QStringList> ads;
        // Rounds 0 to 2 have between 1 and 39 ads; round 3 has 5000, enough that the export is
        // written in more than one piece.
        const int count = round == 3 ? 5000 : int(random.bounded(1, 40));
        for (int i = 0; i < count; ++i) {
            QStringList ad;
            for (int column = 0; column < AdList::ColumnCount; ++column) {
                QString field;
                // Lengths run from 0 to 29, so empty fields occur as well.
                const int length = int(random.bounded(0, 30));
                for (int c = 0; c < length; ++c)
                    field += alphabet[random.bounded(alphabet.size())];
                ad << field;
            }
            ads << ad;
        }
        const QString path = dir.filePath(u"ads%1.csv"_s.arg(round));
        QVERIFY(AdsCsv::write(path, listOf(ads)));
        QList<QStringList> rows;
        QString error;
        QVERIFY2(readRows(path, rows, error), qPrintable(error));
        // One row more than the ads, for the header.
        QCOMPARE(rows.size(), ads.size() + 1);
        QCOMPARE(rows.first(), (QStringList{u"Выходы"_s, u"Текст"_s, u"Рубрика"_s}));
        for (int i = 0; i < ads.size(); ++i)
            QCOMPARE(rows[i + 1], ads[i]);
    }
}

void TestAdsCsv::writtenAtomically()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"ads.csv"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // A folder that cannot hold the temporary: the old file stays.
    QVERIFY(!AdsCsv::write(dir.filePath(u"missing/ads.csv"_s), AdList()));
    QVERIFY(AdsCsv::write(path, listOf({{u"1"_s, u"а"_s, u"б"_s}})));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), "\xEF\xBB\xBF"_ba + u"Выходы;Текст;Рубрика\r\n1;а;б\r\n"_s.toUtf8());
    // Only ads.csv is left in the folder: no temporary file remains from either write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(TestAdsCsv)
#include "test_adscsv.moc"
