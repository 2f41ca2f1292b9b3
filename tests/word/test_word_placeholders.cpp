// Placeholders filled in receipt templates of the three formats, where word
// processors split them into pieces of different formatting, in tables,
// headers and footers; the results read back by python-docx, odfpy and
// LibreOffice.

#include "WordTestSupport.h"

#include "word/EditableDocument.h"
#include "word/Placeholders.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace WordTest;

namespace {

// The value mixes XML specials, RTF specials, a literal "&amp;" and a braced name that is also a
// key. The expected receipt shows it unchanged, which proves each special is escaped for its
// format and that {кассир} inside a value is not filled.
const QString kAdvertiser = u"ООО \"Рога & Копыта\" <опт> 'Ёж' {кассир} \\ {x} &amp;"_s;

// The текст value carries CR LF, which the readers must show as one line break. The кассир value
// keeps a double space that must survive.
PlaceholderValues receiptValues()
{
    return {
        {u"номер"_s, u"17"_s},
        {u"дата"_s, u"13.12.2026"_s},
        {u"сумма прописью"_s, u"сто двадцать один рубль 50 копеек"_s},
        {u"текст"_s, u"Продаю дом.\r\nТорг уместен."_s},
        {u"телефон"_s, u"+7 (900) 123-45-67"_s},
        {u"рекламодатель"_s, kAdvertiser},
        {u"рубрика"_s, u"Недвижимость"_s},
        {u"выходы"_s, u"3"_s},
        {u"цена"_s, u"121,50 руб."_s},
        {u"оплачено"_s, u"121,50 руб."_s},
        {u"кассир"_s, u"Иванова  И. И."_s},
    };
}

// [text, bold text] of every paragraph: body, header, footer.
QList<QStringList> expectedReceipt()
{
    // In the phone paragraph, "{17}" comes from "{{номер}}", as valuesAreNotSearched shows: the
    // outer braces stay while the inner placeholder is filled. The unknown name and the unclosed
    // one are left as typed. An empty second entry means the paragraph has no bold text.
    return {
        {u"Квитанция № 17"_s, u"Квитанция № 17"_s},
        {u"Дата: 13.12.2026"_s, {}},
        {u"Сумма прописью: сто двадцать один рубль 50 копеек."_s, u"сто двадцать один рубль 50 копеек"_s},
        {u"Текст: Продаю дом.\nТорг уместен."_s, {}},
        {u"Телефон: +7 (900) 123-45-67, {17}, {неизвестно}, {телефон"_s, {}},
        {u"Рекламодатель"_s, {}},
        {kAdvertiser, {}},
        {u"Рубрика"_s, {}},
        {u"Недвижимость"_s, {}},
        {u"Цена: 121,50 руб., оплачено: 121,50 руб., выходы: 3"_s, {}},
        {u"Выдано 13.12.2026"_s, {}},
        {u"Кассир: Иванова  И. И."_s, u"Иванова  И. И."_s},
    };
}

// Runs read_filled.py with the given reader and keeps the first two strings of each JSON element
// as the text and the bold text. When the runner fails, it returns false with error set and leaves
// paragraphs as they were.
bool readFilled(const QString &reader, const QString &file, QList<QStringList> &paragraphs, QString &error)
{
    QJsonArray json;
    if (!runReader("read_filled.py", reader, file, json, error))
        return false;
    paragraphs.clear();
    for (const QJsonValue &paragraph : json)
        paragraphs.append({paragraph[0].toString(), paragraph[1].toString()});
    return true;
}

} // namespace

class TestPlaceholders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void filledAsReadersShowIt_data();
    void filledAsReadersShowIt();
    void packagesStayWellFormed_data();
    void packagesStayWellFormed();
    void nothingToFillLeavesTheBytes_data();
    void nothingToFillLeavesTheBytes();
    void valuesAreNotSearched_data();
    void valuesAreNotSearched();
    void otherFilesAreRefused();
    void sampleReceipt_data();
    void sampleReceipt();

private:
    // init makes this afresh before each test, so every test writes into its own empty directory,
    // which is removed when the pointer is replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlaceholders::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPlaceholders::filledAsReadersShowIt_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("reader");
    // Each fixture is read by the format's own library where the table uses one, and also by
    // LibreOffice, so both views of the same file must match the same expected receipt.
    QTest::newRow("docx by python-docx") << u"placeholders.docx"_s << u"docx"_s;
    QTest::newRow("docx by LibreOffice") << u"placeholders.docx"_s << u"libreoffice"_s;
    QTest::newRow("odt by odfpy") << u"placeholders.odt"_s << u"odt"_s;
    QTest::newRow("odt by LibreOffice") << u"placeholders.odt"_s << u"libreoffice"_s;
    QTest::newRow("rtf by LibreOffice") << u"placeholders.rtf"_s << u"libreoffice"_s;
    QTest::newRow("LibreOffice's docx by python-docx") << u"libreoffice-placeholders.docx"_s << u"docx"_s;
    QTest::newRow("LibreOffice's rtf by LibreOffice")
        << u"libreoffice-placeholders.rtf"_s << u"libreoffice"_s;
}

// Every placeholder the map names is filled wherever it stands and however it
// was split; the value takes the formatting of the piece where the
// placeholder began (bold there, so the bold text is the value); unknown and
// unclosed placeholders stay; the value's special characters come out as
// typed and its line end as a line break.
void TestPlaceholders::filledAsReadersShowIt()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, reader);
    // A Cyrillic file name checks that filling and reading handle non-ASCII paths.
    const QString output = m_dir->filePath(u"Квитанция "_s + fixtureName);
    const Status filled = fillTemplateFile(fixture(fixtureName), output, receiptValues());
    QVERIFY2(filled.ok(), qPrintable(filled.message()));
    QList<QStringList> paragraphs;
    QString error;
    QVERIFY2(readFilled(reader, output, paragraphs, error), qPrintable(error));
    // Paragraphs with empty text are dropped, so the expected list holds only paragraphs with
    // text, and blank paragraphs from the fixture or a reader do not count.
    paragraphs.removeIf([](const QStringList &p) { return p[0].isEmpty(); });
    QCOMPARE(paragraphs, expectedReceipt());
}

void TestPlaceholders::packagesStayWellFormed_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("docx") << u"placeholders.docx"_s;
    QTest::newRow("odt") << u"placeholders.odt"_s;
}

// Every part of a filled package passes expat, and the package opens as a
// template of the engine.
void TestPlaceholders::packagesStayWellFormed()
{
    QFETCH(QString, fixtureName);
    const Result<QByteArray> filled = fillPlaceholders(fileBytes(fixture(fixtureName)), receiptValues());
    QVERIFY2(filled.ok(), qPrintable(filled.status().message()));
    // Differing bytes show that something was filled, so the XML check runs on rewritten parts
    // rather than on the fixture itself.
    QVERIFY(filled.value() != fileBytes(fixture(fixtureName)));
    const QString output = m_dir->filePath(fixtureName);
    QVERIFY(writeFile(output, filled.value()));
    QJsonArray problems;
    QString error;
    QVERIFY2(runReader("check_xml.py", {}, output, problems, error), qPrintable(error));
    // The script reports problems as a JSON array, and only an empty array passes.
    QCOMPARE(problems, QJsonArray());
    // The filled bytes, together with the output path, must still open through readTemplate.
    QVERIFY(readTemplate(filled.value(), output).ok());
}

void TestPlaceholders::nothingToFillLeavesTheBytes_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<bool>("withValues");
    // The placeholders fixtures contain {номер} and {дата}, yet "номер выпуска" and "Дата" change
    // nothing. So a key must match the whole name, with the same case.
    for (const QString &name : {u"placeholders.docx"_s, u"placeholders.odt"_s, u"placeholders.rtf"_s,
                                u"template.docx"_s, u"template.odt"_s, u"template.rtf"_s}) {
        QTest::addRow("%s, no values", qPrintable(name)) << name << false;
        QTest::addRow("%s, other names", qPrintable(name)) << name << true;
    }
}

// Without a placeholder the map names, the document comes back byte for byte.
void TestPlaceholders::nothingToFillLeavesTheBytes()
{
    QFETCH(QString, fixtureName);
    QFETCH(bool, withValues);
    const QByteArray bytes = fileBytes(fixture(fixtureName));
    // An empty read would make the byte comparison pass trivially.
    QVERIFY(!bytes.isEmpty());
    const PlaceholderValues values =
        withValues ? PlaceholderValues{{u"номер выпуска"_s, u"5"_s}, {u"Дата"_s, u"x"_s}}
                   : PlaceholderValues{};
    const Result<QByteArray> filled = fillPlaceholders(bytes, values);
    QVERIFY2(filled.ok(), qPrintable(filled.status().message()));
    QCOMPARE(filled.value(), bytes);
}

void TestPlaceholders::valuesAreNotSearched_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("reader");
    QTest::newRow("docx") << u"placeholders.docx"_s << u"docx"_s;
    QTest::newRow("odt") << u"placeholders.odt"_s << u"odt"_s;
    QTest::newRow("rtf") << u"placeholders.rtf"_s << u"libreoffice"_s;
}

// A value that is itself a placeholder, or names its own, stays as given, and
// a value may be empty.
void TestPlaceholders::valuesAreNotSearched()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, reader);
    // With these values, the checks below expect "{{номер}}" to stay "{{номер}}". The outer braces
    // stay, and the inner placeholder takes the value "{номер}", which is not searched again.
    const PlaceholderValues values = {
        {u"дата"_s, u"{дата}{номер}"_s}, {u"номер"_s, u"{номер}"_s}, {u"кассир"_s, QString()}};
    const QString output = m_dir->filePath(fixtureName);
    const Status filled = fillTemplateFile(fixture(fixtureName), output, values);
    QVERIFY2(filled.ok(), qPrintable(filled.message()));
    QList<QStringList> paragraphs;
    QString error;
    QVERIFY2(readFilled(reader, output, paragraphs, error), qPrintable(error));
    QStringList texts;
    for (const QStringList &paragraph : std::as_const(paragraphs))
        texts << paragraph[0];
    QVERIFY2(texts.contains(u"Квитанция № {номер}"_s), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(u"Дата: {дата}{номер}"_s), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(u"Телефон: {телефон}, {{номер}}, {неизвестно}, {телефон"_s),
             qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(u"Выдано {дата}{номер}"_s), qPrintable(texts.join(u'|')));
    // With an empty кассир value the paragraph ends in a space, which a reader may keep or trim,
    // so both forms pass.
    QVERIFY2(texts.contains(u"Кассир: "_s) || texts.contains(u"Кассир:"_s), qPrintable(texts.join(u'|')));
}

// Plain text, a broken RTF group, a zip signature followed by junk, and a missing source file are
// each refused. The missing file also leaves no output file behind.
void TestPlaceholders::otherFilesAreRefused()
{
    const PlaceholderValues values = receiptValues();
    QVERIFY(!fillPlaceholders("just text {номер}", values).ok());
    // \{ and \} are escaped literal braces, so only the opening group brace counts.
    QVERIFY(!fillPlaceholders("{\\rtf1 \\{номер\\}", values).ok()); // a group never closed
    QVERIFY(!fillPlaceholders("PK\x03\x04 damaged", values).ok());
    QVERIFY(!fillTemplateFile(m_dir->filePath(u"нет такого.docx"_s), m_dir->filePath(u"out.docx"_s), values)
                 .ok());
    QVERIFY(!QFile::exists(m_dir->filePath(u"out.docx"_s)));
}

void TestPlaceholders::sampleReceipt_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("python-docx") << u"docx"_s;
    QTest::newRow("LibreOffice") << u"libreoffice"_s;
}

// The sample working folder's receipt template, made by
// tools/make_receipt_template.py, holds every placeholder once.
void TestPlaceholders::sampleReceipt()
{
    QFETCH(QString, reader);
    const QString output = m_dir->filePath(u"Квитанция.docx"_s);
    // The sample comes from the source tree through VERMATA_SOURCE_DIR, not from the test
    // fixtures.
    const Status filled = fillTemplateFile(QStringLiteral(VERMATA_SOURCE_DIR "/examples/Квитанция.docx"),
                                           output, receiptValues());
    QVERIFY2(filled.ok(), qPrintable(filled.message()));
    QList<QStringList> paragraphs;
    QString error;
    QVERIFY2(readFilled(reader, output, paragraphs, error), qPrintable(error));
    QStringList texts;
    // Empty paragraphs are skipped as in filledAsReadersShowIt, and the bold column is not checked
    // here.
    for (const QStringList &paragraph : std::as_const(paragraphs)) {
        if (!paragraph[0].isEmpty())
            texts << paragraph[0];
    }
    const QStringList expected = {
        u"Квитанция № 17"_s,
        u"от 13.12.2026"_s,
        u"Рекламодатель: "_s + kAdvertiser,
        u"Телефон: +7 (900) 123-45-67"_s,
        u"Текст объявления"_s,
        u"Продаю дом.\nТорг уместен."_s,
        u"Рубрика"_s,
        u"Недвижимость"_s,
        u"Выходы"_s,
        u"3"_s,
        u"Цена"_s,
        u"121,50 руб."_s,
        u"Оплачено"_s,
        u"121,50 руб."_s,
        u"Сумма прописью: сто двадцать один рубль 50 копеек"_s,
        u"Кассир ____________________ Иванова  И. И."_s,
        u"(подпись)"_s,
        u"Редакция газеты — приём частных объявлений"_s,
        u"Сохраните квитанцию до выхода последнего номера с объявлением."_s,
    };
    // The list is compared whole and in order, so each placeholder of the sample must be filled
    // where it stands and no other text may change.
    QCOMPARE(texts, expected);
}

QTEST_GUILESS_MAIN(TestPlaceholders)
#include "test_word_placeholders.moc"
