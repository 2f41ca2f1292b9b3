// Ads from spreadsheet tables: every verdict a row can get, what is
// recognised (encoding, separator, header), the round trip with the export,
// tables saved by LibreOffice Calc, and files that are no table at all.

#include "data/AdsCsv.h"
#include "data/AdsImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

QStringList fieldsOf(const ComposedAd &ad)
{
    return {ad.runs.value_or(u"<none>"_s), ad.text, ad.rubric};
}

// The rows as ads file lines, "Runs|Text|Rubric|", or what refused them.
QStringList rowLines(const AdsImport::Table &table)
{
    QStringList lines;
    for (const AdsImport::Row &row : table.rows) {
        // An accepted row gives the same "Runs|Text|Rubric|" form that TestFiles::adLines gives
        // for a list, so a whole table compares in one QCOMPARE. A refused row carries its
        // message, so a failing comparison shows which row went wrong and why.
        if (row.accepted())
            lines << row.ad.runs.value_or(QString()) + u'|' + row.ad.text + u'|' + row.ad.rubric + u'|';
        else
            lines << u"refused: "_s + row.refusal;
    }
    return lines;
}

// The rubric list passed to verdicts. A rubric outside it, such as «Дача», is still taken but gets
// a warning, while a row with no rubric is warned about differently.
const QStringList kRubrics = {u"Авто"_s, u"Работа"_s};

} // namespace

// Each *_data slot fills a table, and the slot of the same name runs once for each of its rows;
// the others run once.
class TestAdsImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void recognised_data();
    void recognised();
    void explicitColumnsAndDefaults();
    void noTable_data();
    void noTable();
    void roundTripWithTheExport();
    void savedByLibreOffice_data();
    void savedByLibreOffice();
    void hugeFileRefusedBySize();
    void longRowRefusedOthersRead();
    void pipeRefusedWithoutWaiting();
};

void TestAdsImport::verdicts_data()
{
    // The "refusal" and "warning" cells are matched as substrings of the parser's messages, so
    // only the telling part of each message is pinned.
    QTest::addColumn<QString>("row");     // after the header "Выходы;Текст;Рубрика"
    QTest::addColumn<QStringList>("ad");  // runs, text, rubric when taken
    QTest::addColumn<QString>("refusal"); // a part of the message, empty when taken
    QTest::addColumn<QString>("warning"); // a part of the warning
    QTest::newRow("plain") << u"2;Продам гараж;Авто"_s << QStringList{u"2"_s, u"Продам гараж"_s, u"Авто"_s}
                           << QString() << QString();
    QTest::newRow("quoted separator and quotes")
        << u"3;\"ООО \"\"Ёлка\"\"; недорого\";Работа"_s
        << QStringList{u"3"_s, u"ООО \"Ёлка\"; недорого"_s, u"Работа"_s} << QString() << QString();
    QTest::newRow("line breaks joined")
        << u"1;\"Продам\r\nдом\nи сад\r\n\";Авто"_s << QStringList{u"1"_s, u"Продам дом и сад"_s, u"Авто"_s}
        << QString() << QString();
    // Spaces around the count and a leading zero are dropped: " 04 " gives 4.
    QTest::newRow("runs with spaces, leading zero")
        << u" 04 ;а;Авто"_s << QStringList{u"4"_s, u"а"_s, u"Авто"_s} << QString() << QString();
    // An empty runs cell takes Options' default count, which is 1 unless set.
    QTest::newRow("runs empty takes the default")
        << u";а;Авто"_s << QStringList{u"1"_s, u"а"_s, u"Авто"_s} << QString() << QString();
    QTest::newRow("unknown rubric warned")
        << u"1;а;Дача"_s << QStringList{u"1"_s, u"а"_s, u"Дача"_s} << QString() << u"«Дача» нет в списке"_s;
    QTest::newRow("no rubric warned")
        << u"1;а;"_s << QStringList{u"1"_s, u"а"_s, QString()} << QString() << u"рубрика не указана"_s;
    // Each refusal below quotes the offending runs value in «» so the user can find it in the
    // table.
    QTest::newRow("runs not a number")
        << u"два;а;Авто"_s << QStringList() << u"«два» — не целое"_s << QString();
    QTest::newRow("runs zero") << u"0;а;Авто"_s << QStringList() << u"«0»"_s << QString();
    QTest::newRow("runs negative") << u"-1;а;Авто"_s << QStringList() << u"«-1»"_s << QString();
    QTest::newRow("runs fraction") << u"1,5;а;Авто"_s << QStringList() << u"«1,5»"_s << QString();
    // 99999999999 is larger than any 32-bit integer (2^32 is 4294967296), so it is refused rather
    // than wrapped.
    QTest::newRow("runs beyond 32 bits")
        << u"99999999999;а;Авто"_s << QStringList() << u"«99999999999»"_s << QString();
    // The bar separates fields in the ads file lines, as in rowLines, so a row is refused when the
    // bar is in its text or its rubric.
    QTest::newRow("bar in the text") << u"1;а|б;Авто"_s << QStringList() << u"Символ «|»"_s << QString();
    QTest::newRow("bar in the rubric")
        << u"1;а;Ав|то"_s << QStringList() << u"«|» нельзя использовать в рубрике"_s << QString();
    QTest::newRow("line break in the rubric")
        << u"1;а;\"Ав\nто\""_s << QStringList() << u"Перевод строки нельзя использовать в рубрике"_s
        << QString();
    // The expected message names the character that Windows-1251 cannot hold by its code point,
    // here U+1F600.
    QTest::newRow("outside Windows-1251 named")
        << u"1;Цена 5 €€ 😀;Авто"_s << QStringList() << u"«😀» (U+1F600)"_s << QString();
    // A Ctrl+Z byte (0x1A) in the text refuses the row.
    QTest::newRow("Ctrl+Z first") << u"1;\x1a а;Авто"_s << QStringList() << u"Ctrl+Z"_s << QString();
    QTest::newRow("quote not closed") << u"1;\"а;Авто"_s << QStringList() << u"не закрыта"_s << QString();
}

void TestAdsImport::verdicts()
{
    QFETCH(QString, row);
    QFETCH(QStringList, ad);
    QFETCH(QString, refusal);
    QFETCH(QString, warning);
    AdsImport::Options options;
    options.rubrics = kRubrics;
    const QString table =
        u"Выходы;Текст;Рубрика\r\n1;первая;Авто\r\n"_s + row + u"\r\n2;последняя;Работа\r\n"_s;
    const Result<AdsImport::Table> read = AdsImport::parse(utf8(table), options);
    QVERIFY2(read.ok(), qPrintable(read.status().message()));
    const QList<AdsImport::Row> &rows = read.value().rows;
    // An unclosed quote takes the rest of the file into its row.
    const bool unclosed = refusal == u"не закрыта"_s;
    // An unclosed quote swallows the last row, so only the first row and the tested row remain.
    QCOMPARE(rows.size(), unclosed ? 2 : 3);
    QVERIFY(rows[0].accepted());
    QCOMPARE(rows[1].line, 3);
    // contains("") is true for any string, so the comparison with isEmpty() is what checks the
    // verdict itself. An empty expected refusal must mean the row was accepted.
    QVERIFY2(rows[1].refusal.contains(refusal) && (refusal.isEmpty() == rows[1].accepted()),
             qPrintable(rows[1].refusal));
    // The same holds for warnings: an empty expected warning demands that there is no warning at
    // all.
    QVERIFY2(rows[1].warning.contains(warning) && (warning.isEmpty() == rows[1].warning.isEmpty()),
             qPrintable(rows[1].warning));
    if (rows[1].accepted())
        QCOMPARE(fieldsOf(rows[1].ad), ad);
    if (!unclosed) {
        QVERIFY(rows[2].accepted());
        QCOMPARE(rows[2].line, 4 + int(row.count(u'\n')));
        QCOMPARE(rows[2].ad.text, u"последняя"_s);
    }
}

void TestAdsImport::recognised_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Encodings are kept as int in the table and cast back to AdsImport::Encoding in recognised.
    QTest::addColumn<int>("encoding"); // as given
    QTest::addColumn<int>("readAs");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("header");
    using E = AdsImport::Encoding;
    // The same single row appears in every case, so each case expects the same three fields and
    // differs only in how the table is written.
    const QString rows = u"2;Продам ёлку, дёшево;Авто\r\n"_s;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF"_ba + utf8(u"Выходы;Текст;Рубрика\r\n"_s + rows)
                                    << int(E::Detect) << int(E::Utf8) << u";"_s << true;
    QTest::newRow("UTF-8 without BOM, no header")
        << utf8(rows) << int(E::Detect) << int(E::Utf8) << u";"_s << false;
    // With Detect and no BOM, these bytes are expected to be read as Windows-1251 and to have a
    // header.
    QTest::newRow("Windows-1251")
        << "\xC2\xFB\xF5\xEE\xE4\xFB;\xD2\xE5\xEA\xF1\xF2;\xD0\xF3\xE1\xF0\xE8\xEA\xE0\r\n"
           "2;\xCF\xF0\xEE\xE4\xE0\xEC \xB8\xEB\xEA\xF3, \xE4\xB8\xF8\xE5\xE2\xEE;"
           "\xC0\xE2\xF2\xEE\r\n"_ba
        << int(E::Detect) << int(E::Windows1251) << u";"_s << true;
    QTest::newRow("Windows-1251 given")
        << "2;\xCF\xF0\xEE\xE4\xE0\xEC \xB8\xEB\xEA\xF3, \xE4\xB8\xF8\xE5\xE2\xEE;"
           "\xC0\xE2\xF2\xEE\r\n"_ba
        << int(E::Windows1251) << int(E::Windows1251) << u";"_s << false;
    // Header names are matched as synonyms and regardless of case: «К/В», «ОБЪЯВЛЕНИЕ» and
    // «Раздел» stand for runs, text and rubric. Bare '\n' line ends are accepted.
    QTest::newRow("tabs, synonyms in capitals")
        << utf8(u"К/В\tОБЪЯВЛЕНИЕ\tРаздел\n2\tПродам ёлку, дёшево\tАвто\n"_s) << int(E::Detect)
        << int(E::Utf8) << u"\t"_s << true;
    // Columns are found by their header names, not their position. The quoted comma stays inside
    // the text even though comma is the separator.
    QTest::newRow("commas, columns in another order")
        << utf8(u"Рубрика,Текст,Выходы\r\nАвто,\"Продам ёлку, дёшево\",2\r\n"_s) << int(E::Detect)
        << int(E::Utf8) << u","_s << true;
    QTest::newRow("lone CR rows") << utf8(u"Выходы;Текст;Рубрика\r2;Продам ёлку, дёшево;Авто\r"_s)
                                  << int(E::Detect) << int(E::Utf8) << u";"_s << true;
}

void TestAdsImport::recognised()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(int, readAs);
    QFETCH(QString, separator);
    QFETCH(bool, header);
    AdsImport::Options options;
    options.encoding = AdsImport::Encoding(encoding);
    const Result<AdsImport::Table> table = AdsImport::parse(bytes, options);
    QVERIFY2(table.ok(), qPrintable(table.status().message()));
    // Besides the fields, the Table reports what was detected: the encoding, the separator and
    // whether the first line was a header.
    QCOMPARE(int(table.value().encoding), readAs);
    QCOMPARE(QString(table.value().separator), separator);
    QCOMPARE(table.value().header, header);
    QCOMPARE(table.value().rows.size(), 1);
    QVERIFY2(table.value().rows[0].accepted(), qPrintable(table.value().rows[0].refusal));
    QCOMPARE(fieldsOf(table.value().rows[0].ad), (QStringList{u"2"_s, u"Продам ёлку, дёшево"_s, u"Авто"_s}));
}

void TestAdsImport::explicitColumnsAndDefaults()
{
    AdsImport::Options options;
    options.defaultRuns = 7;
    // Texts only: the default count.
    Result<AdsImport::Table> table = AdsImport::parse(utf8(u"Текст\nа\nб\n\n;\n"_s), options);
    QVERIFY(table.ok());
    QCOMPARE(table.value().rows.size(), 2); // empty rows are left out
    QCOMPARE(fieldsOf(table.value().rows[1].ad), (QStringList{u"7"_s, u"б"_s, QString()}));
    // Columns by number, whatever the header says.
    options.textColumn = 2;
    options.rubricColumn = 0;
    options.runsColumn = -1;
    table = AdsImport::parse(utf8(u"Авто;x;Продам\nРабота;y;Куплю;лишнее\n"_s), options);
    QVERIFY(table.ok());
    QCOMPARE(table.value().rows.size(), 2);
    QCOMPARE(fieldsOf(table.value().rows[0].ad), (QStringList{u"7"_s, u"Продам"_s, u"Авто"_s}));
    QCOMPARE(fieldsOf(table.value().rows[1].ad), (QStringList{u"7"_s, u"Куплю"_s, u"Работа"_s}));
    // A UTF-8 table read as Windows-1251 when asked.
    options = {};
    table = AdsImport::parse(utf8(u"1;ё;Авто"_s), [] {
        AdsImport::Options o;
        o.encoding = AdsImport::Encoding::Windows1251;
        return o;
    }());
    QVERIFY(table.ok());
    // ё is D1 91 in UTF-8, and Windows-1251 reads D1 as С and 91 as ‘, so the text comes out as
    // «С‘».
    QCOMPARE(table.value().rows[0].ad.text, u"С‘"_s);
}

void TestAdsImport::noTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The _ba literal takes its length from the literal itself, so the embedded NUL bytes stay in
    // the array.
    QTest::newRow("NUL bytes") << "1;a;b\r\n\0\0\0\x01\x02"_ba << u"двоичные данные"_s;
    // 4000 letters with a \x03 at every 50th byte make 80 control bytes. These alone, without any
    // NUL, are expected to mark the file as binary.
    QByteArray controls(4000, 'a');
    for (int i = 0; i < controls.size(); i += 50)
        controls[i] = '\x03';
    QTest::newRow("control bytes") << controls << u"двоичные данные"_s;
    // Unlike the verdicts, where a bad row is refused on its own, these cases fail the whole parse
    // with a message. A header lacking a text column names «Текст».
    QTest::newRow("header without a text column") << utf8(u"Рубрика;Выходы\nАвто;1\n"_s) << u"«Текст»"_s;
}

void TestAdsImport::noTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const Result<AdsImport::Table> table = AdsImport::parse(bytes, {});
    QVERIFY(!table.ok());
    QVERIFY2(table.status().message().contains(message), qPrintable(table.status().message()));
}

void TestAdsImport::roundTripWithTheExport()
{
    // Everything an ad can hold that a table treats specially, and some it
    // does not: the export, read back, gives every ad as it was.
    const QString alphabet = u";,\t\"' ёЁйЯabcXYZ09№«»—…\u00A0"_s;
    // The fixed seed makes every run try the same 20 lists, so a failure repeats exactly.
    QRandomGenerator random(1213);
    for (int round = 0; round < 20; ++round) {
        AdList list;
        // bounded(1, 200) excludes the upper bound, giving 1 to 199 ads per list.
        const int count = int(random.bounded(1, 200));
        for (int i = 0; i < count; ++i) {
            list.appendEmpty();
            list.setField(i, AdList::Runs, QString::number(random.bounded(1, 100000)));
            for (const AdList::Column column : {AdList::Text, AdList::Rubric}) {
                QString field;
                // A text has 1 to 39 characters and a rubric 0 to 39, so empty rubrics are
                // exercised too.
                const int length = int(random.bounded(column == AdList::Text ? 1 : 0, 40));
                for (int c = 0; c < length; ++c)
                    field += alphabet[random.bounded(alphabet.size())];
                list.setField(i, column, field);
            }
        }
        // The export is read back with default options, so the header, the ';' separator and the
        // encoding must all be detected.
        const Result<AdsImport::Table> table = AdsImport::parse(AdsCsv::toCsv(list), {});
        QVERIFY2(table.ok(), qPrintable(table.status().message()));
        QVERIFY(table.value().header);
        QCOMPARE(table.value().separator, u';');
        QCOMPARE(rowLines(table.value()), TestFiles::adLines(list));
    }
}

void TestAdsImport::savedByLibreOffice_data()
{
    QTest::addColumn<QString>("filterOptions");
    QTest::addColumn<int>("readAs");
    QTest::addColumn<QString>("separator");
    // Separator, quote, character set, first line. Character sets by
    // LibreOffice's numbers: 76 UTF-8, 34 Windows-1251 (22 is ISO-8859-15).
    QTest::newRow("UTF-8, semicolons") << u"59,34,76,1"_s << int(AdsImport::Encoding::Utf8) << u";"_s;
    QTest::newRow("UTF-8, commas") << u"44,34,76,1"_s << int(AdsImport::Encoding::Utf8) << u","_s;
    QTest::newRow("UTF-8, tabs") << u"9,34,76,1"_s << int(AdsImport::Encoding::Utf8) << u"\t"_s;
    QTest::newRow("Windows-1251, semicolons")
        << u"59,34,34,1"_s << int(AdsImport::Encoding::Windows1251) << u";"_s;
}

void TestAdsImport::savedByLibreOffice()
{
    QFETCH(QString, filterOptions);
    QFETCH(int, readAs);
    QFETCH(QString, separator);
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: tables saved by Calc are not checked");
    // Calc's own library beside the program: without it nothing opens a table.
    if (!QFileInfo::exists(QFileInfo(QFileInfo(soffice).canonicalFilePath()).dir().filePath(u"libsclo.so"_s)))
        QSKIP("LibreOffice Calc (libreoffice-calc-nogui) is not installed: tables saved by Calc are not "
              "checked");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The table Calc opens: the export of a list with awkward characters.
    AdList list;
    const QStringList texts = {u"Продам дом; дёшево, с садом"_s, u"Фирма \"Ёлка\" ищет продавца"_s,
                               u"Latin text, mixed с кириллицей"_s, u"Звонить\tвечером"_s};
    for (int i = 0; i < texts.size(); ++i) {
        list.appendEmpty();
        list.setField(i, AdList::Runs, QString::number(i + 1));
        list.setField(i, AdList::Text, texts[i]);
        // Even rows get «Недвижимость» and odd rows «Работа».
        list.setField(i, AdList::Rubric, i % 2 ? u"Работа"_s : u"Недвижимость"_s);
    }
    QVERIFY(AdsCsv::write(dir.filePath(u"in.csv"_s), list));
    // Calc names its output after its input, in.csv, so it writes into out/ and the table it read
    // is not overwritten.
    QDir(dir.path()).mkdir(u"out"_s);
    QProcess calc;
    calc.setWorkingDirectory(dir.path());
    calc.start(soffice, {u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                         u"--infilter=Text - txt - csv (StarCalc):59,34,76,1"_s, u"--convert-to"_s,
                         u"csv:Text - txt - csv (StarCalc):"_s + filterOptions, u"--outdir"_s,
                         dir.filePath(u"out"_s), dir.filePath(u"in.csv"_s)});
    // 180000 ms is three minutes. The process is killed and waited for before QFAIL returns, so no
    // Calc is left running.
    if (!calc.waitForFinished(180000)) {
        calc.kill();
        calc.waitForFinished();
        QFAIL("LibreOffice did not finish within 3 minutes");
    }
    QFile saved(dir.filePath(u"out/in.csv"_s));
    // If Calc wrote no file, its standard error becomes the failure message.
    QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(calc.readAllStandardError())));
    const QByteArray bytes = saved.readAll();
    const Result<AdsImport::Table> table = AdsImport::parse(bytes, {});
    QVERIFY2(table.ok(), qPrintable(table.status().message()));
    QCOMPARE(int(table.value().encoding), readAs);
    QCOMPARE(QString(table.value().separator), separator);
    QVERIFY(table.value().header);
    QCOMPARE(rowLines(table.value()), TestFiles::adLines(list));
}

void TestAdsImport::hugeFileRefusedBySize()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A sparse file: its size is over the bound, its blocks are not there.
    const QString path = dir.filePath(u"huge.csv"_s);
    QFile huge(path);
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // resize writes no data, so the file's size exceeds the bound by one byte while taking almost
    // no disk space.
    QVERIFY(huge.resize(AdsImport::kMaxFileSize + 1));
    huge.close();
    const Result<AdsImport::Table> table = AdsImport::read(path, {});
    QVERIFY(!table.ok());
    // The message must name the bound, 64 МБ, as well as the refusal.
    QVERIFY2(table.status().message().contains(u"слишком велик"_s) &&
                 table.status().message().contains(u"64 МБ"_s),
             qPrintable(table.status().message()));
    // Refused by its size, not by what reading found in it (zeros).
    QVERIFY(!table.status().message().contains(u"двоичные"_s));
}

void TestAdsImport::longRowRefusedOthersRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"long.csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The middle row holds a text of kMaxRowLength + 10 characters. It alone is refused, and
    // reading resumes at the next line, so «после» is still read.
    file.write(utf8(u"1;до;Авто\n1;"_s));
    file.write(QByteArray(AdsImport::kMaxRowLength + 10, 'x'));
    file.write(utf8(u";Авто\n1;после;Авто\n"_s));
    file.close();
    const Result<AdsImport::Table> table = AdsImport::read(path, {});
    QVERIFY(table.ok());
    const QList<AdsImport::Row> &rows = table.value().rows;
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[0].accepted() && rows[2].accepted());
    QCOMPARE(rows[2].ad.text, u"после"_s);
    QVERIFY2(rows[1].refusal.contains(u"длиннее 65536 знаков"_s), qPrintable(rows[1].refusal));
}

void TestAdsImport::pipeRefusedWithoutWaiting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"pipe.csv"_s);
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Reading runs on another thread, so a read that blocks on the pipe cannot hang the test
    // itself.
    auto reading = std::async(std::launch::async, [path] { return AdsImport::read(path, {}); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let a reader that waits for a writer go: open and close one end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // The reading thread is waited for before failing, so the future does not outlive the
        // test.
        reading.wait();
        QFAIL("reading a named pipe waited for a writer");
    }
    const Result<AdsImport::Table> table = reading.get();
    QVERIFY(!table.ok());
    // The refusal names the file, so the user can tell which path was rejected.
    QVERIFY2(table.status().message().contains(u"pipe.csv"_s), qPrintable(table.status().message()));
}

// Runs the tests with a QCoreApplication. The moc output is included because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestAdsImport)
#include "test_adsimport.moc"
