// The PDF of an issue document, through LibreOffice: made beside the document
// from each format, and the messages when LibreOffice is missing, fails or
// takes too long, none of which touches an earlier PDF.

#include "issue/PdfExport.h"
#include "word/DocumentAssembler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "word/WordTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

// Each test gets a fresh temporary folder from init, and buildIssue assembles a small issue
// document there from a fixture template for PdfExport to convert. convertsTheIssue needs a real
// soffice found by PdfExport::findOffice and is skipped without one. failures puts a shell script
// in LibreOffice's place through Options::office, or leaves that path empty to mean none is
// installed. It then checks the start of the error message and that an earlier Выпуск.pdf keeps
// its bytes. noIssueBuiltYet asks for the last issue's document in a folder where nothing was
// built.
class TestPdfExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void convertsTheIssue_data();
    void convertsTheIssue();
    void failures_data();
    void failures();
    void noIssueBuiltYet();

private:
    // Builds an issue from the fixture into "Выпуск.doc" in m_dir.
    QString buildIssue(const QString &templateName);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPdfExport::init()
{
    // Assigning a new QTemporaryDir deletes the previous test's folder, so every row starts with
    // an empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPdfExport::buildIssue(const QString &templateName)
{
    DocumentAssembler engine;
    const QString target = m_dir->filePath(u"Выпуск.doc"_s);
    // Each step runs only if every step before it succeeded; the first failing Status is kept.
    Status status = engine.OpenTemplate(WordTest::fixture(templateName));
    for (const QString &text : {u"Недвижимость"_s, u"Сдаю гараж у реки"_s}) {
        if (status.ok())
            status = engine.AppendParagraph(text, u"Рубрика"_s);
    }
    if (status.ok())
        status = engine.SaveDocumentAs(target);
    // An empty path signals failure, which every caller checks before converting.
    return status.ok() ? target : QString();
}

void TestPdfExport::convertsTheIssue_data()
{
    QTest::addColumn<QString>("templateName");
    // One row per format of the same styled fixture, so one issue is converted from docx, odt and
    // rtf; the row is named after the fixture.
    for (const char *name : {"styled.docx", "styled.odt", "styled.rtf"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
}

void TestPdfExport::convertsTheIssue()
{
    QFETCH(QString, templateName);
    const QString office = PdfExport::findOffice();
    // An empty result means no soffice was found; the test is skipped rather than failed.
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to make PDFs");
    QVERIFY(PdfExport::unavailableReason(office).isEmpty());
    const QString document = buildIssue(templateName);
    QVERIFY(!document.isEmpty());
    const Result<QString> pdf = PdfExport::convert(document);
    QVERIFY2(pdf.ok(), qPrintable(pdf.status().message()));
    // The PDF lands beside the document, with the same base name and a .pdf suffix.
    QCOMPARE(pdf.value(), m_dir->filePath(u"Выпуск.pdf"_s));
    const QByteArray bytes = read(pdf.value());
    // A light check of a real PDF: the header at the start and the end-of-file marker somewhere in
    // it.
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.contains("%%EOF"));
    // Only the PDF is added to the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u"Выпуск.doc"_s, u"Выпуск.pdf"_s}));
}

void TestPdfExport::failures_data()
{
    QTest::addColumn<QString>("script"); // stands in for LibreOffice; empty: none installed
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<QString>("message");
    QTest::addRow("LibreOffice not installed")
        << QString() << 10000 << u"Для сохранения в PDF нужен LibreOffice"_s;
    QTest::addRow("conversion fails") << u"echo 'Error: source file could not be loaded' >&2; exit 1"_s
                                      << 10000 << u"LibreOffice не смог сохранить «"_s;
    // A clean exit that writes no PDF must still be reported as a failure.
    QTest::addRow("succeeds without a PDF") << u"exit 0"_s << 10000 << u"LibreOffice не смог сохранить «"_s;
    // The loop leaves the script's last argument in o, and the script writes non-PDF bytes into an
    // out folder beside that path; a file that is not a PDF must not count as success.
    QTest::addRow("half a PDF") << u"for a; do o=$a; done; mkdir -p \"$(dirname \"$o\")/out\"; "
                                   u"printf 'garbage' > \"$(dirname \"$o\")/out/issue.pdf\""_s
                                << 10000 << u"LibreOffice не смог сохранить «"_s;
    // exec makes sleep itself the process being waited on, so the 1000 ms limit is what ends the
    // run.
    QTest::addRow("takes too long") << u"exec sleep 30"_s << 1000
                                    << u"LibreOffice не закончил сохранение «"_s;
}

void TestPdfExport::failures()
{
    QFETCH(QString, script);
    QFETCH(int, timeLimitMs);
    QFETCH(QString, message);
    const QString document = buildIssue(u"template.odt"_s);
    QVERIFY(!document.isEmpty());
    // An earlier PDF sits at the target path; every failure must leave these bytes untouched, as
    // checked at the end.
    const QString earlier = m_dir->filePath(u"Выпуск.pdf"_s);
    QVERIFY(write(earlier, "%PDF-1.4 earlier issue"));

    PdfExport::Options options;
    options.timeLimitMs = timeLimitMs;
    // With the path cleared, the not-installed row has no office at all, and the other rows point
    // it at their script.
    options.office.clear();
    if (!script.isEmpty()) {
        options.office = m_dir->filePath(u"fake-soffice"_s);
        QVERIFY(write(options.office, "#!/bin/sh\n" + script.toUtf8() + '\n'));
        // The script must be executable by its owner for convert to start it.
        QVERIFY(QFile::setPermissions(options.office, QFile::ReadOwner | QFile::ExeOwner));
    }
    const Result<QString> pdf = PdfExport::convert(document, options);
    QVERIFY(!pdf.ok());
    // Only the message's start is compared; the full message is printed when it differs.
    QVERIFY2(pdf.status().message().startsWith(message), qPrintable(pdf.status().message()));
    QCOMPARE(read(earlier), QByteArray("%PDF-1.4 earlier issue"));
}

void TestPdfExport::noIssueBuiltYet()
{
    // The named ads file is in the fresh, empty folder, where no issue was ever built.
    const Result<QString> document = PdfExport::lastIssueDocument(m_dir->filePath(u"x.txt"_s));
    QVERIFY(!document.ok());
    QVERIFY(document.status().message().startsWith(u"В этой папке ещё не собран ни один выпуск"_s));
}

QTEST_GUILESS_MAIN(TestPdfExport)
#include "test_pdfexport.moc"
