// A paragraph's leading part set off in a character style of the template:
// read back by python-docx, odfpy and LibreOffice with the style's name and
// the part's text; a template without that character style gives the same
// document as before, byte for byte.

#include "WordTestSupport.h"
#include "word/DocumentAssembler.h"
#include "word/EditableDocument.h"
#include "word/ParagraphText.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace WordTest;

namespace {

const QString kLeadStyle = u"Начало объявления"_s;

struct Paragraph
{
    QString text;
    qsizetype lead; // how many leading characters are set off
    QString style;  // the paragraph style, or none
};

// What the word processors must keep in the set-off run: escapes of each
// format, a character outside the BMP, a tab and a line break, a character
// documents cannot hold (left out), the whole paragraph, none of it.
const QList<Paragraph> kParagraphs = {
    {u"ПРОДАЮ дом"_s, 6, u"Объявление"_s},
    {u"ПРОДАЮ дом"_s, 6, QString()},
    {u"Дом&<>\"{}\\\U0001F600 рядом"_s, 12, u"Объявление"_s},
    {u"Дом&<>\"{}\\\U0001F600 рядом"_s, 12, QString()},
    {u"Сдаю\tкомнату, тел. 5"_s, 12, u"Объявление"_s},
    {u"Две\r\nстроки"_s, 5, QString()},
    {u"Вы\x01ход"_s, 3, u"Объявление"_s},
    {u"\U0001D400\U0001D401 буквы"_s, 4, u"Объявление"_s},
    {u"Одно"_s, 4, u"Объявление"_s},
    {u"Дальше конца"_s, 100, u"Объявление"_s},
    {QString(), 3, u"Объявление"_s},
    {u"Без выделения"_s, 0, u"Объявление"_s},
};

Status build(const QString &templatePath, const QString &target, const QList<Paragraph> &paragraphs,
             const QString &leadStyle)
{
    DocumentAssembler assembler;
    Status status = assembler.OpenTemplate(templatePath);
    for (const Paragraph &p : paragraphs) {
        if (!status.ok())
            break;
        status = leadStyle.isNull() ? assembler.AppendParagraph(p.text, p.style)
                                    : assembler.AppendParagraph(p.text, p.style, p.lead, leadStyle);
    }
    if (status.ok())
        status = assembler.SaveDocumentAs(target);
    return status;
}

QString clean(const QString &text)
{
    QString storage;
    return ParagraphText::cleaned(text, storage).toString();
}

bool haveLibreOffice()
{
    return !QStandardPaths::findExecutable(u"soffice"_s).isEmpty();
}

} // namespace

class TestWordLeadStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leadTakesTheCharacterStyle_data();
    void leadTakesTheCharacterStyle();
    void findsCharacterStylesByName_data();
    void findsCharacterStylesByName();
    void withoutTheCharacterStyleNothingChanges_data();
    void withoutTheCharacterStyleNothingChanges();
    void leadRunKeepsTheParagraphsRunProperties();
    void rtfStyleSheetBinaryDataIsNotRepeated();

private:
    QTemporaryDir m_dir;
};

void TestWordLeadStyle::leadTakesTheCharacterStyle_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("reader");
    QTest::addRow("docx, python-docx") << u"lead.docx"_s << u"docx"_s;
    QTest::addRow("docx, LibreOffice") << u"lead.docx"_s << u"libreoffice"_s;
    QTest::addRow("odt, odfpy") << u"lead.odt"_s << u"odt"_s;
    QTest::addRow("odt, LibreOffice") << u"lead.odt"_s << u"libreoffice"_s;
    QTest::addRow("rtf, LibreOffice") << u"lead.rtf"_s << u"libreoffice"_s;
    QTest::addRow("docx made by LibreOffice, python-docx") << u"libreoffice-lead.docx"_s << u"docx"_s;
    QTest::addRow("docx made by LibreOffice, LibreOffice") << u"libreoffice-lead.docx"_s << u"libreoffice"_s;
    QTest::addRow("rtf made by LibreOffice, LibreOffice") << u"libreoffice-lead.rtf"_s << u"libreoffice"_s;
}

// Each appended paragraph reads back with its full text, the set-off part in
// a run of the character style and the rest in a run of none.
void TestWordLeadStyle::leadTakesTheCharacterStyle()
{
    QFETCH(QString, templateName);
    QFETCH(QString, reader);
    if (reader == u"libreoffice"_s && !haveLibreOffice())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to read the "
              "documents through it");
    QVERIFY(m_dir.isValid());
    const QString issue = m_dir.filePath(reader + u'-' + templateName);
    // The style's name in another letter case still finds it.
    const Status status = build(fixture(templateName), issue, kParagraphs, kLeadStyle.toUpper());
    QVERIFY2(status.ok(), qPrintable(status.message()));

    QList<RunsParagraph> read;
    QString error;
    QVERIFY2(readRuns(reader, issue, read, error), qPrintable(error));
    QVERIFY(read.size() >= kParagraphs.size());
    read = read.mid(read.size() - kParagraphs.size());
    for (qsizetype i = 0; i < kParagraphs.size(); ++i) {
        const Paragraph &p = kParagraphs[i];
        const QString lead = clean(p.text.left(p.lead));
        const QString rest = clean(p.text).mid(lead.size());
        QList<QStringList> expected;
        if (!lead.isEmpty())
            expected.append({kLeadStyle, lead});
        if (!rest.isEmpty())
            expected.append({QString(), rest});
        QCOMPARE(read[i].text, clean(p.text));
        QCOMPARE(read[i].runs, expected);
    }
}

void TestWordLeadStyle::findsCharacterStylesByName_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    for (const char *name :
         {"lead.docx", "lead.odt", "lead.rtf", "libreoffice-lead.docx", "libreoffice-lead.rtf"}) {
        QTest::addRow("%s: the style", name) << QString::fromLatin1(name) << kLeadStyle << true;
        QTest::addRow("%s: in capitals", name) << QString::fromLatin1(name) << kLeadStyle.toUpper() << true;
        QTest::addRow("%s: a paragraph style", name) << QString::fromLatin1(name) << u"Объявление"_s << false;
        QTest::addRow("%s: an empty name", name) << QString::fromLatin1(name) << QString() << false;
    }
    QTest::addRow("rtf: a style of the sheet but the last")
        << u"lead.rtf"_s << u"Default Paragraph Font"_s << true;
    for (const char *name : {"wronglead.docx", "wronglead.odt", "wronglead.rtf", "template.docx",
                             "template.odt", "template.rtf", "styled.odt"})
        QTest::addRow("%s", name) << QString::fromLatin1(name) << kLeadStyle << false;
    for (const char *name : {"wrongkind.docx", "wrongkind.odt", "wrongkind.rtf"})
        QTest::addRow("%s: its character style", name) << QString::fromLatin1(name) << u"рубрика"_s << true;
}

// A paragraph style, a table style or (in .odt) an automatic style of that
// name is not a character style.
void TestWordLeadStyle::findsCharacterStylesByName()
{
    QFETCH(QString, templateName);
    QFETCH(QString, name);
    QFETCH(bool, found);
    DocumentAssembler assembler;
    QVERIFY(!assembler.hasCharacterStyle(name));
    const Status status = assembler.OpenTemplate(fixture(templateName));
    QVERIFY2(status.ok(), qPrintable(status.message()));
    QCOMPARE(assembler.hasCharacterStyle(name), found);
}

void TestWordLeadStyle::withoutTheCharacterStyleNothingChanges_data()
{
    QTest::addColumn<QString>("templateName");
    for (const char *name : {"template.docx",
                             "template.odt",
                             "template.rtf",
                             "template.dotx",
                             "template.ott",
                             "macros.docm",
                             "columns.docx",
                             "columns.odt",
                             "columns.rtf",
                             "libreoffice-columns.docx",
                             "libreoffice-columns.rtf",
                             "unterminated.rtf",
                             "binary.rtf",
                             "styled.docx",
                             "styled.odt",
                             "styled.rtf",
                             "libreoffice-styled.docx",
                             "libreoffice-styled.rtf",
                             "wrongkind.docx",
                             "wrongkind.odt",
                             "wrongkind.rtf",
                             "wronglead.docx",
                             "wronglead.odt",
                             "wronglead.rtf"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
}

void TestWordLeadStyle::withoutTheCharacterStyleNothingChanges()
{
    QFETCH(QString, templateName);
    QVERIFY(m_dir.isValid());
    const QString plain = m_dir.filePath(u"plain-"_s + templateName);
    const QString lead = m_dir.filePath(u"lead-"_s + templateName);
    Status status = build(fixture(templateName), plain, kParagraphs, QString());
    QVERIFY2(status.ok(), qPrintable(status.message()));
    status = build(fixture(templateName), lead, kParagraphs, kLeadStyle);
    QVERIFY2(status.ok(), qPrintable(status.message()));
    // The same bytes but the entries' times, which are the clock's.
    const QByteArray plainBytes = withoutZipTimes(fileBytes(plain));
    QVERIFY(!plainBytes.isEmpty());
    QCOMPARE(withoutZipTimes(fileBytes(lead)), plainBytes);
}

// In a paragraph like the template's last, the set-off run has that
// paragraph's run properties besides the style, and the paragraph and the
// rest are written as without a set-off part.
void TestWordLeadStyle::leadRunKeepsTheParagraphsRunProperties()
{
    QVERIFY(m_dir.isValid());
    const QList<Paragraph> paragraph = {{u"ПРОДАЮ дом"_s, 6, QString()}};
    const QString plain = m_dir.filePath(u"plain-one.docx"_s);
    const QString lead = m_dir.filePath(u"lead-one.docx"_s);
    Status status = build(fixture(u"lead.docx"_s), plain, paragraph, QString());
    QVERIFY2(status.ok(), qPrintable(status.message()));
    status = build(fixture(u"lead.docx"_s), lead, paragraph, kLeadStyle);
    QVERIFY2(status.ok(), qPrintable(status.message()));
    const QByteArray plainXml = entryData(fileBytes(plain), "word/document.xml");
    const QByteArray leadXml = entryData(fileBytes(lead), "word/document.xml");
    const QByteArray properties =
        R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:sz w:val="20"/>)";
    const QByteArray plainRun = "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">";
    const QByteArray plainParagraphEnd = plainRun + "ПРОДАЮ дом</w:t></w:r></w:p>";
    QVERIFY2(plainXml.contains(plainParagraphEnd), plainXml.constData());
    const QByteArray leadRuns = "<w:r><w:rPr><w:rStyle w:val=\"AdLead\"/>" + properties +
                                "</w:rPr><w:t xml:space=\"preserve\">ПРОДАЮ</w:t></w:r>" + plainRun +
                                " дом</w:t></w:r></w:p>";
    QVERIFY2(leadXml.contains(leadRuns), leadXml.constData());
    QCOMPARE(QByteArray(leadXml).replace(leadRuns, plainParagraphEnd), plainXml);
}

// Binary data in a style sheet entry would swallow the set-off text if the
// run repeated it with the style's formatting.
void TestWordLeadStyle::rtfStyleSheetBinaryDataIsNotRepeated()
{
    QVERIFY(m_dir.isValid());
    QByteArray bytes = fileBytes(fixture(u"lead.rtf"_s));
    QVERIFY(bytes.contains("\\caps\\sbasedon10 "));
    bytes.replace("\\caps\\sbasedon10 ", "\\caps\\bin1  ");
    const QString templatePath = m_dir.filePath(u"binary-style.rtf"_s);
    QVERIFY(writeFile(templatePath, bytes));
    const QString issue = m_dir.filePath(u"binary-style-issue.rtf"_s);
    const Status status = build(templatePath, issue, {{u"ПРОДАЮ дом"_s, 6, QString()}}, kLeadStyle);
    QVERIFY2(status.ok(), qPrintable(status.message()));
    Result<DocumentPtr> again = loadTemplate(issue);
    QVERIFY2(again.ok(), qPrintable(again.status().message()));
    QVERIFY(again.value()->hasCharacterStyle(kLeadStyle));
    QCOMPARE(again.value()->lastParagraphText(), u"ПРОДАЮ дом"_s);
    QVERIFY(fileBytes(issue).contains("{\\cs11\\b\\caps \\u1055?"));
}

QTEST_GUILESS_MAIN(TestWordLeadStyle)
#include "test_word_leadstyle.moc"
