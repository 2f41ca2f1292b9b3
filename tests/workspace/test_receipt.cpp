// The receipt of a counter's order: the receipt template of the working
// folder with its placeholders filled, saved under the order's number in
// "Квитанции", and read back by python-docx.

#include "workspace/Workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Runs a Python script with Debian's interpreter (which has python-docx);
// its standard output, or why it failed.
QString python(const QString &script, const QStringList &arguments)
{
    // Waits up to 60 s. A timeout or a non-zero exit returns a "<python failed: ...>" text
    // carrying the standard error, so a comparison with the expected output fails and shows why.
    QProcess process;
    process.start(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return u"<python failed: %1>"_s.arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A receipt template as a word processor saves one: the number's placeholder
// split over runs of different formatting, the sum in words in a table.
const QString kMakeTemplate = uR"(
import sys, docx
d = docx.Document()
p = d.add_paragraph('Квитанция № ')
p.add_run('{но').bold = True
p.add_run('мер}').italic = True
p.add_run(' от {дата}')
t = d.add_table(rows=2, cols=2)
t.cell(0, 0).text = '{рекламодатель}, {телефон}'
t.cell(0, 1).text = '{текст} / {рубрика} / {выходы}'
t.cell(1, 0).text = '{цена}; {оплачено}'
t.cell(1, 1).text = '{сумма прописью}'
d.sections[0].footer.paragraphs[0].text = 'Кассир: {кассир} {неизвестно}'
d.save(sys.argv[1])
)"_s;

// Prints one JSON array of texts: body paragraphs, then every table cell row by row, then footer
// paragraphs. The test checks only which texts are present, not their order.
const QString kReadDocument = uR"(
import sys, docx, json
d = docx.Document(sys.argv[1])
texts = [p.text for p in d.paragraphs]
for t in d.tables:
    for row in t.rows:
        texts += [c.text for c in row.cells]
texts += [p.text for p in d.sections[0].footer.paragraphs]
print(json.dumps(texts, ensure_ascii=False))
)"_s;

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filledFromTheTemplate();
    void withoutTemplate();
};

void TestReceipt::filledFromTheTemplate()
{
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(u"x.txt"_s, QByteArray()));
    // The template script prints nothing on success, so any output here is a failure message.
    QCOMPARE(python(kMakeTemplate, {u"Квитанция.docx"_s}), QString());
    Workspace workspace;
    QVERIFY(workspace.lockAds().ok());
    QVERIFY(workspace.loadAds().ok());
    OrderInput input;
    input.telephone = u"8 912 345 67 89"_s;
    input.advertiserName = u"ООО «Рога & копыта» <офис>"_s;
    input.clerk = u"Анна"_s;
    input.text = u"Продам гараж; \"кирпичный\""_s;
    input.rubric = u"Авто"_s;
    input.runs = 2;
    input.price = Money::fromKopecks(12150);
    input.paid = Money::fromKopecks(12150);
    input.at = QDateTime(QDate(2026, 12, 13), QTime(10, 15));
    // The first order in the fresh folder is numbered 2026-000001, and that number names the
    // receipt file.
    const Result<Order> order = workspace.acceptOrder(input);
    QVERIFY2(order, qPrintable(order.status().message()));

    const Result<Workspace::Receipt> receipt = workspace.makeReceipt(order.value(), [] { return false; });
    QVERIFY2(receipt, qPrintable(receipt.status().message()));
    QCOMPARE(receipt->document, QDir::current().absoluteFilePath(u"Квитанции/2026-000001.docx"_s));
    const QJsonArray texts =
        QJsonDocument::fromJson(python(kReadDocument, {receipt->document}).toUtf8()).array();
    QStringList read;
    for (const QJsonValue &text : texts)
        read << text.toString();
    // The number placeholder, split across a bold run and an italic run, is still replaced; the
    // date 13 December 2026 reads 13.12.2026.
    QVERIFY2(read.contains(u"Квитанция № 2026-000001 от 13.12.2026"_s), qPrintable(read.join(u'\n')));
    // The telephone "8 912 345 67 89" comes out as "+7 912 345-67-89", while the name's quotes,
    // ampersand and angle brackets pass through unchanged.
    QVERIFY(read.contains(u"ООО «Рога & копыта» <офис>, +7 912 345-67-89"_s));
    QVERIFY(read.contains(u"Продам гараж; \"кирпичный\" / Авто / 2"_s));
    // 12150 kopecks reads 121,50 with a no-break space before руб., for the price and the paid sum
    // alike.
    QVERIFY(read.contains(u"121,50\u00A0руб.; 121,50\u00A0руб."_s));
    QVERIFY(read.contains(u"сто двадцать один рубль 50 копеек"_s));
    // Known placeholders in the footer are filled; an unknown one such as {неизвестно} is left as
    // written.
    QVERIFY(read.contains(u"Кассир: Анна {неизвестно}"_s));
}

void TestReceipt::withoutTemplate()
{
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    Workspace workspace;
    Order order;
    order.number = u"2026-000001"_s;
    // No template exists in this folder and no ads are loaded; the order carries only its number.
    const Result<Workspace::Receipt> receipt = workspace.makeReceipt(order);
    QVERIFY(!receipt);
    // The failure names all three template names looked for, and the Квитанции folder is not
    // created.
    QVERIFY(receipt.status().message().contains(u"«Квитанция.docx», «Квитанция.odt» или «Квитанция.rtf»"_s));
    QVERIFY(!QFileInfo::exists(u"Квитанции"_s));
}

QTEST_GUILESS_MAIN(TestReceipt)
#include "test_receipt.moc"
