// What a table read tells about its columns (the header's names, how many
// there are, which were read for what), "no column" asked for, and a row
// without text.

#include "data/AdsImport.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks, through data-driven QtTest rows, what AdsImport::parse reports about a table's columns:
// the header cells it recognised, the column count, which column it took for runs, text and
// rubric, and the first row's composed ad. The second pair of slots puts one data row under a
// fixed three-name header and checks whether that row is refused for having no ad text. Each
// *_data slot declares columns that its matching slot fetches by name, so names and types in
// QTest::addColumn and QFETCH must agree.
class TestAdsImportColumns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsRead_data();
    void columnsRead();
    void emptyTextRefused_data();
    void emptyTextRefused();
};

void TestAdsImportColumns::columnsRead_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("runsAsked"); // -1: as recognised
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("read");  // runs, text, rubric
    QTest::addColumn<QString>("firstRow"); // runs|text|rubric

    QTest::newRow("header in its own order")
        << u"Рубрика;Текст;К/В;Заметка\r\nАвто;Продам руль;3;x\r\n"_s << -1
        << QStringList{u"Рубрика"_s, u"Текст"_s, u"К/В"_s, u"Заметка"_s} << 4 << QList<int>{2, 1, 0}
        << u"3|Продам руль|Авто"_s;
    // AdsImport::kNoColumn asks for no runs column, so runsColumn reads back as -1 and the runs
    // come out as 1 rather than the cell's 3, while that cell still counts in columnCount.
    QTest::newRow("header, no column of insertions asked")
        << u"Рубрика;Текст;К/В\r\nАвто;Продам руль;3\r\n"_s << AdsImport::kNoColumn
        << QStringList{u"Рубрика"_s, u"Текст"_s, u"К/В"_s} << 3 << QList<int>{-1, 1, 0}
        << u"1|Продам руль|Авто"_s;
    // Without a header, cells are taken in the export's order, runs, text and rubric at 0, 1 and
    // 2; the shorter second row does not lower columnCount below 3.
    QTest::newRow("no header: an export's order")
        << u"2;Сдам дом;Недвижимость\r\n1;Куплю\r\n"_s << -1 << QStringList() << 3 << QList<int>{0, 1, 2}
        << u"2|Сдам дом|Недвижимость"_s;
    QTest::newRow("no header, no column of insertions asked")
        << u"2;Сдам дом;Недвижимость\r\n"_s << AdsImport::kNoColumn << QStringList() << 3
        << QList<int>{-1, 1, 2} << u"1|Сдам дом|Недвижимость"_s;
    // The first row has two cells, so runs is not read (-1) and text and rubric take columns 0 and
    // 1; columnCount follows the widest row, 4, though its extra cells are read for nothing.
    QTest::newRow("no header, a longer row later")
        << u"Сдам дом;Недвижимость\r\nКуплю дом;Недвижимость;лишнее;ещё\r\n"_s << -1 << QStringList() << 4
        << QList<int>{-1, 0, 1} << u"1|Сдам дом|Недвижимость"_s;
    // A runs column beyond every cell is kept as 5 rather than refused, and the runs default to 1;
    // with one header cell there is no rubric column, so the rubric is empty.
    QTest::newRow("column asked beyond the cells") << u"Текст\r\nПродам\r\n"_s << 5 << QStringList{u"Текст"_s}
                                                   << 1 << QList<int>{5, 0, -1} << u"1|Продам|"_s;
}

void TestAdsImportColumns::columnsRead()
{
    QFETCH(QString, table);
    QFETCH(int, runsAsked);
    QFETCH(QStringList, header);
    QFETCH(int, count);
    QFETCH(QList<int>, read);
    QFETCH(QString, firstRow);
    AdsImport::Options options;
    options.runsColumn = runsAsked;
    const Result<AdsImport::Table> parsed = AdsImport::parse(table.toUtf8(), options);
    QVERIFY2(parsed.ok(), qPrintable(parsed.status().message()));
    const AdsImport::Table &t = parsed.value();
    QCOMPARE(t.headerCells, header);
    // header is true exactly when header cells were recognised, so a table without a header has
    // empty headerCells.
    QCOMPARE(t.header, !header.isEmpty());
    QCOMPARE(t.columnCount, count);
    QCOMPARE((QList<int>{t.runsColumn, t.textColumn, t.rubricColumn}), read);
    QVERIFY(!t.rows.isEmpty());
    const ComposedAd &ad = t.rows.constFirst().ad;
    // An unset runs value would print as "-"; every expected string shows 1 or a cell's value, so
    // runs are filled in even when no column is read.
    QCOMPARE(u"%1|%2|%3"_s.arg(ad.runs.value_or(u"-"_s), ad.text, ad.rubric), firstRow);
}

void TestAdsImportColumns::emptyTextRefused_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty cell") << u"2;;Авто"_s << true;
    QTest::newRow("quoted empty cell") << u"2;\"\";Авто"_s << true;
    // A row of one cell has no text cell at all, yet it is refused as a row rather than failing
    // the whole parse.
    QTest::newRow("no cell at all") << u"2"_s << true;
    // One blank counts as text, so the text is not trimmed before the emptiness check.
    QTest::newRow("a blank is text") << u"2; ;Авто"_s << false;
    // A quoted cell holding only a line break is refused just as an empty one is.
    QTest::newRow("a line break alone is joined to nothing") << u"2;\"\r\n\";Авто"_s << true;
}

void TestAdsImportColumns::emptyTextRefused()
{
    QFETCH(QString, row);
    QFETCH(bool, refused);
    const Result<AdsImport::Table> parsed =
        AdsImport::parse((u"Выходы;Текст;Рубрика\r\n"_s + row + u"\r\n"_s).toUtf8(), {});
    QVERIFY2(parsed.ok(), qPrintable(parsed.status().message()));
    // A refused row stays in rows, so parsing still succeeds with exactly one row and refusal is
    // read per row.
    QCOMPARE(parsed.value().rows.size(), 1);
    const AdsImport::Row &r = parsed.value().rows.constFirst();
    QCOMPARE(r.accepted(), !refused);
    if (refused)
        QCOMPARE(r.refusal, u"нет текста объявления"_s);
}

QTEST_MAIN(TestAdsImportColumns)
#include "test_adsimportcolumns.moc"
