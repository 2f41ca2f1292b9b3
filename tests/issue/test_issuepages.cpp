// The pages of the next issue before it is built: typeset into a temporary
// document and turned into PDF by LibreOffice, holding what the build prints,
// while the working folder stays as it was and no temporary file is left,
// whether it succeeds, fails or is stopped.

#include "issue/IssuePages.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "word/WordTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// What pdftotext (Poppler's own reader) reads from a PDF, or "<unread>".
QString pdfText(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"p.pdf"_s);
    if (!write(path, pdf))
        return u"<unread>"_s;
    QProcess reader;
    reader.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return u"<unread>"_s;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// The words of a text, so that line breaks and page breaks do not matter.
QStringList words(const QString &text)
{
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// The number of pages pdfinfo reads in a PDF, or 0.
int pdfPages(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"p.pdf"_s);
    QProcess info;
    if (write(path, pdf))
        info.start(u"pdfinfo"_s, {path});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return 0;
    const QRegularExpressionMatch pages =
        QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(info.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// An executable script standing in for LibreOffice.
QString fakeOffice(const QString &folder, const QString &body)
{
    const QString path = QDir(folder).filePath(u"soffice"_s);
    write(path, QByteArray("#!/bin/sh\n" + body.toUtf8() + "\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestIssuePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void samePagesAsTheBuild();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();

private:
    void layDown(const QStringList &ads, const QString &rubrics);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_temporaries; // TMPDIR while a test runs
    std::unique_ptr<QTemporaryDir> m_tools;
    QString m_previous;
    QByteArray m_previousTmpdir;
};

void TestIssuePages::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_temporaries = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid() && m_temporaries->isValid() && m_tools->isValid());
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder->path()));
    m_previousTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temporaries->path()));
}

void TestIssuePages::cleanup()
{
    qputenv("TMPDIR", m_previousTmpdir);
    QDir::setCurrent(m_previous);
    m_folder.reset();
    m_temporaries.reset();
    m_tools.reset();
}

void TestIssuePages::layDown(const QStringList &ads, const QString &rubrics)
{
    QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(rubrics)));
    QVERIFY(QFile::copy(WordTest::fixture(u"styled.odt"_s), u"Шаблон.doc"_s));
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));
}

// Enough ads for several pages: the pages hold the words of the PDF of the
// issue the build then makes, in the same order, and until then the folder
// is as it was and no temporary file is left.
void TestIssuePages::samePagesAsTheBuild()
{
    const PdfExport::Options options;
    if (options.office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to see the pages");
    QStringList ads;
    for (int i = 0; i < 120; ++i)
        ads << u"%1|Объявление номер %2: продаю дом у реки, телефон 2-33-%3|%4|"_s.arg(1 + i % 3)
                   .arg(i)
                   .arg(10 + i % 90)
                   .arg(i % 2 ? u"Авто"_s : u"Недвижимость"_s);
    layDown(ads, u"Недвижимость\r\nАвто"_s);
    const auto before = snapshot(QDir::currentPath());

    Workspace workspace;
    QVERIFY(workspace.loadAds().ok());
    DocumentAssembler engine;
    const Result<QByteArray> pages = IssuePages::typesetPdf(workspace.ads().ads(), workspace.files(), engine);
    QVERIFY2(pages, qPrintable(pages.status().message()));
    QVERIFY(pages->startsWith("%PDF"));
    QCOMPARE(snapshot(QDir::currentPath()), before);
    QCOMPARE(QDir(m_temporaries->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    const QStringList shown = words(pdfText(pages.value()));
    QVERIFY(shown.size() > 120 * 8);
    QVERIFY(pdfPages(pages.value()) >= 2);

    QVERIFY(workspace.lockAds().ok());
    const Workspace::BuildOutcome built = workspace.buildIssue(u"Выпуск.odt"_s, engine, 0);
    QVERIFY(built.document.ok());
    const Result<QString> printed = PdfExport::convert(u"Выпуск.odt"_s);
    QVERIFY2(printed, qPrintable(printed.status().message()));
    QCOMPARE(shown, words(pdfText(read(printed.value()))));
}

void TestIssuePages::failuresLeaveNothing_data()
{
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<QString>("office"); // a script standing in for LibreOffice; "-": none installed
    QTest::addColumn<bool>("stop");      // the operator stops it
    QTest::addColumn<QString>("message");
    const QStringList ads = {u"1|Продам гараж|Авто|"_s};
    QTest::addRow("no LibreOffice") << ads << u"-"_s << false << u"Для сохранения в PDF нужен LibreOffice"_s;
    QTest::addRow("the build would stop")
        << QStringList{u"1|Продам гараж|Авто|"_s, u"1|Куплю кота|Кошки|"_s} << u"exit 0"_s << false
        << u"Страницы выпуска не показать: Рубрики «Кошки» нет в списке рубрик и нет её файла"_s;
    QTest::addRow("LibreOffice fails")
        << ads << u"echo 'Error: cannot load' >&2; exit 1"_s << false << u"LibreOffice не смог сохранить «"_s;
    QTest::addRow("stopped") << ads << u"exec sleep 30"_s << true << u"Сохранение в PDF прервано"_s;
}

void TestIssuePages::failuresLeaveNothing()
{
    QFETCH(QStringList, ads);
    QFETCH(QString, office);
    QFETCH(bool, stop);
    QFETCH(QString, message);
    layDown(ads, u"Авто"_s);
    const auto before = snapshot(QDir::currentPath());
    Workspace workspace;
    QVERIFY(workspace.loadAds().ok());
    PdfExport::Options options;
    options.office = office == u"-"_s ? QString() : fakeOffice(m_tools->path(), office);
    int asked = 0;
    options.whileWaiting = [&] { return !(stop && ++asked > 2); };
    DocumentAssembler engine;
    const Result<QByteArray> pages =
        IssuePages::typesetPdf(workspace.ads().ads(), workspace.files(), engine, options);
    QVERIFY(!pages);
    QVERIFY2(pages.status().message().startsWith(message), qPrintable(pages.status().message()));
    QCOMPARE(snapshot(QDir::currentPath()), before);
    QCOMPARE(QDir(m_temporaries->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestIssuePages)
#include "test_issuepages.moc"
