// The space the ads will take, estimated before the build: what the engine
// reads of a template's layout, lines broken in the installed fonts, the note
// on a font put in place of another and on a page assumed, and the estimate
// against the lines and pages LibreOffice lays the built document out in.

#include "issue/IssueBuild.h"
#include "issue/IssuePlan.h"
#include "issue/PdfExport.h"
#include "issue/SpaceEstimate.h"
#include "issue/TextMeasure.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

QString spaceFixture(const QString &name)
{
    return QStringLiteral(VERMATA_FIXTURES "/space/") + name;
}

QString example(const QString &name)
{
    return QStringLiteral(VERMATA_SOURCE_DIR "/examples/") + name;
}

double cm(double points)
{
    return points * 2.54 / 72;
}

// The sample working folder's ads, then count longer ones made of several of
// them, rubric after rubric: short and long ads in every rubric.
QStringList sampleAds(int count, const QStringList &rubrics)
{
    QStringList texts, lines;
    const QByteArray bytes = read(example(u"x.txt"_s));
    for (const QByteArray &line : bytes.split('\n')) {
        const QStringList fields = Cp1251::decode(line.trimmed()).split(u'|');
        if (fields.size() >= 3) {
            texts << fields[1];
            lines << u"5|%1|%2|"_s.arg(fields[1], fields[2]);
        }
    }
    for (int i = 0; i < count && !texts.isEmpty(); ++i) {
        QStringList parts;
        for (int k = 0; k <= i % 5; ++k)
            parts << texts[(i * 7 + k * 5) % texts.size()];
        lines << u"5|%1|%2|"_s.arg(parts.join(u' '), rubrics[i % rubrics.size()]);
    }
    return lines;
}

} // namespace

class TestSpaceEstimate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void templateLayout_data();
    void templateLayout();
    void pageNotRead_data();
    void pageNotRead();
    void lineBreaking_data();
    void lineBreaking();
    void fontFallbackIsNamed();
    void estimateFollowsThePlan();
    void againstLibreOffice_data();
    void againstLibreOffice();

private:
    // Lays down the rubric list, the ads and the template as "Шаблон.<ext>".
    IssueBuild::Files layDown(const QString &templatePath, const QStringList &ads);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<Workspace> m_workspace;
    TextMeasure::Fonts m_fonts;
};

const QStringList kRubrics = {u"Недвижимость"_s, u"Авто"_s,       u"Работа"_s,
                              u"Услуги"_s,       u"Знакомства"_s, u"Разное"_s};

void TestSpaceEstimate::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_workspace = std::make_unique<Workspace>();
}

void TestSpaceEstimate::cleanup()
{
    m_workspace.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

IssueBuild::Files TestSpaceEstimate::layDown(const QString &templatePath, const QStringList &ads)
{
    const QString target = u"Шаблон."_s + QFileInfo(templatePath).suffix();
    [&] {
        QVERIFY(writeCp1251(u"Рубрики.txt"_s, kRubrics.join(u"\r\n"_s) + u"\r\n"_s));
        QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
        QVERIFY(QFile::copy(templatePath, target));
        m_workspace->setTemplatePath(target);
        QVERIFY(m_workspace->loadAds().ok());
    }();
    IssueBuild::Files files = m_workspace->files();
    return files;
}

// What the engine reads of each template: the page, the columns of the
// section the ads go into, and the look of an appended heading and ad, from
// the build's styles where the template has them, else from its last paragraph.
void TestSpaceEstimate::templateLayout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("pageWidthCm");
    QTest::addColumn<double>("columnWidthCm");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("headingFont");
    QTest::addColumn<double>("headingSize");
    QTest::addColumn<bool>("headingBold");
    QTest::addColumn<QString>("adFont");
    QTest::addColumn<double>("adSize");
    QTest::addColumn<double>("adFirstLineCm");
    QTest::addColumn<double>("adLineValue"); // proportion, or points for an exact line
    QTest::addColumn<int>("bodyParagraphs");
    QTest::addColumn<bool>(
        "adKerning"); // LibreOffice kerns RTF, not docx without w:kern nor odt without letter-kerning

    // Styles "Рубрика" (Arial 12 bold) and "Объявление" (10, indent 284 twips); 11906 twips wide.
    QTest::addRow("docx, one column, styles")
        << spaceFixture(u"one-column-styles.docx"_s) << 21.0 << 16.0 << 1 << u"Arial"_s << 12.0 << true
        << u"Arial"_s << 10.0 << 0.501 << 1.0 << 2 << false;
    // Letter; three columns 360 twips apart; the last paragraph: Times New Roman 8 at 276/240.
    QTest::addRow("docx, three columns, last paragraph")
        << spaceFixture(u"three-columns.docx"_s) << 21.59 << 5.503 << 3 << u"Times New Roman"_s << 8.0
        << false << u"Times New Roman"_s << 8.0 << 0.0 << 1.15 << 3 << false;
    QTest::addRow("odt, columns of the page")
        << spaceFixture(u"page-columns.odt"_s) << 21.0 << 5.733 << 3 << u"DejaVu Sans"_s << 10.0 << true
        << u"DejaVu Sans"_s << 8.0 << 0.25 << 1.15 << 1 << false;
    // The section's two columns; an exact line of 0.5 cm; 2.5 cm left margin, 1.5 right.
    QTest::addRow("odt, section of two columns")
        << spaceFixture(u"section-columns.odt"_s) << 21.0 << 8.1 << 2 << u"Georgia"_s << 11.0 << false
        << u"Georgia"_s << 11.0 << 0.5 << 14.173 << 2 << false;
    // \cols2\colsx567; "Рубрика" in the style sheet: Arial 11 bold; the ads: Courier New 9, \sl-220.
    QTest::addRow("rtf, two columns, heading style")
        << spaceFixture(u"two-columns.rtf"_s) << 21.0 << 8.0 << 2 << u"Arial"_s << 11.0 << true
        << u"Courier New"_s << 9.0 << 0.3 << 11.0 << 2 << true;
    QTest::addRow("rtf, landscape letter")
        << spaceFixture(u"landscape-one-column.rtf"_s) << 27.94 << 22.86 << 1 << u"Arial"_s << 12.0 << false
        << u"Arial"_s << 12.0 << 0.0 << 1.5 << 2 << true;
    // The theme's major font on the last paragraph's mark, kerned (w:kern); the body in its minor one.
    QTest::addRow("docx, theme fonts")
        << spaceFixture(u"theme-fonts.docx"_s) << 21.0 << 17.0 << 1 << u"Cambria"_s << 12.0 << false
        << u"Cambria"_s << 12.0 << 0.0 << 1.0 << 2 << true;
    QTest::addRow("sample RTF") << example(u"Шаблон.doc"_s) << 21.0 << 17.0 << 1 << u"Times New Roman"_s
                                << 11.0 << false << u"Times New Roman"_s << 11.0 << 0.0 << 1.0 << 5 << true;
    QTest::addRow("sample odt with styles")
        << example(u"Шаблон со стилями.odt"_s) << 21.0 << 8.7 << 2 << u"Liberation Serif"_s << 11.0 << true
        << u"Liberation Serif"_s << 9.0 << 0.3 << 1.0 << 3 << false;
}

void TestSpaceEstimate::templateLayout()
{
    QFETCH(QString, path);
    QFETCH(double, pageWidthCm);
    QFETCH(double, columnWidthCm);
    QFETCH(int, columns);
    QFETCH(QString, headingFont);
    QFETCH(double, headingSize);
    QFETCH(bool, headingBold);
    QFETCH(QString, adFont);
    QFETCH(double, adSize);
    QFETCH(double, adFirstLineCm);
    QFETCH(double, adLineValue);
    QFETCH(int, bodyParagraphs);
    QFETCH(bool, adKerning);

    const Result<TemplateLayout> read =
        readTemplateLayout(path, IssueBuild::headingStyle(), IssueBuild::adStyle());
    QVERIFY2(read.ok(), qPrintable(read.status().message()));
    const TemplateLayout &layout = read.value();
    QVERIFY(!layout.defaultGeometry);
    QCOMPARE(std::round(cm(layout.pageWidthPt) * 100) / 100, pageWidthCm);
    QVERIFY2(std::abs(cm(layout.columnWidthPt()) - columnWidthCm) < 0.01,
             qPrintable(QString::number(cm(layout.columnWidthPt()))));
    QCOMPARE(layout.columns, columns);
    QCOMPARE(layout.heading.font, headingFont);
    QCOMPARE(layout.heading.sizePt, headingSize);
    QCOMPARE(layout.heading.bold, headingBold);
    QCOMPARE(layout.ad.font, adFont);
    QCOMPARE(layout.ad.sizePt, adSize);
    QVERIFY2(std::abs(cm(layout.ad.firstLinePt) - adFirstLineCm) < 0.001,
             qPrintable(QString::number(cm(layout.ad.firstLinePt))));
    QVERIFY2(std::abs(layout.ad.spacingValue - adLineValue) < 0.001,
             qPrintable(QString::number(layout.ad.spacingValue)));
    QCOMPARE(int(layout.body.size()), bodyParagraphs);
    QCOMPARE(layout.ad.kerning, adKerning);
    for (const TemplateParagraph &paragraph : layout.body)
        QVERIFY2(!paragraph.format.font.startsWith(u'\x01'), qPrintable(paragraph.format.font));
}

// A template that says nothing of its page, or says it in units no word
// processor writes, still gives an estimate, on A4 with margins of 2 cm, and
// says so.
void TestSpaceEstimate::pageNotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("docx without section properties") << u"no-geometry.docx"_s;
    QTest::addRow("odt in furlongs") << u"unknown-units.odt"_s;
}

void TestSpaceEstimate::pageNotRead()
{
    QFETCH(QString, name);
    const IssueBuild::Files files = layDown(spaceFixture(name), sampleAds(0, kRubrics));
    const IssuePlan::Plan plan = IssuePlan::make(m_workspace->ads().ads(), files);
    const SpaceEstimate::Estimate estimate =
        SpaceEstimate::estimate(plan, m_workspace->ads().ads(), files.templateFile, m_fonts);
    QVERIFY(estimate.available);
    QVERIFY(estimate.defaultGeometry);
    QVERIFY(std::abs(cm(estimate.columnWidthPt) - 17.0) < 0.01);
    QVERIFY(estimate.notes.contains(
        u"Размеры страницы в шаблоне не найдены, расчёт по листу A4 с полями 2 см"_s));
    QVERIFY(estimate.total.lines > 34);

    // A template that cannot be read: no estimate, and why.
    QVERIFY(write(files.templateFile, "not a document"));
    const SpaceEstimate::Estimate none =
        SpaceEstimate::estimate(plan, m_workspace->ads().ads(), files.templateFile, m_fonts);
    QVERIFY(!none.available);
    QVERIFY(SpaceEstimate::describeTotal(none).startsWith(u"Место в выпуске не рассчитано: "_s));
}

// Lines break at blanks, which hang at the end of a line; after a hyphen,
// between digits too; at line breaks; a word longer than the line between
// characters. Widths are those of the text itself, so the cases sit on the edge.
void TestSpaceEstimate::lineBreaking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits");  // the line is as wide as this text
    QTest::addColumn<double>("slack");  // plus this much, in points
    QTest::addColumn<double>("indent"); // of the first line
    QTest::addColumn<int>("lines");

    QTest::addRow("empty") << QString() << u"abc"_s << 0.0 << 0.0 << 1;
    QTest::addRow("exactly one line") << u"Сдам гараж"_s << u"Сдам гараж"_s << 0.0 << 0.0 << 1;
    QTest::addRow("a little too long") << u"Сдам гараж"_s << u"Сдам гараж"_s << -0.5 << 0.0 << 2;
    QTest::addRow("blanks hang") << u"Сдам гараж    "_s << u"Сдам гараж"_s << 0.0 << 0.0 << 1;
    QTest::addRow("the first line indented") << u"Сдам гараж"_s << u"Сдам гараж"_s << 0.0 << 5.0 << 2;
    QTest::addRow("after a hyphen, between digits too")
        << u"Тел. 8-912-345-67-89"_s << u"Тел. 8-912-"_s << 0.5 << 0.0 << 2;
    QTest::addRow("the hyphen stays with its word")
        << u"Тел. 8-912-345"_s << u"Тел. 8-912"_s << 0.5 << 0.0 << 2;
    QTest::addRow("line break") << u"Сдам\nгараж"_s << u"Сдам гараж"_s << 0.0 << 0.0 << 2;
    QTest::addRow("long word by characters") << u"аааааааааааа"_s << u"аааа"_s << 0.1 << 0.0 << 3;
    QTest::addRow("words fill lines") << u"аа аа аа аа аа"_s << u"аа аа"_s << 0.5 << 0.0 << 3;
}

void TestSpaceEstimate::lineBreaking()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(double, slack);
    QFETCH(double, indent);
    QFETCH(int, lines);
    const TextMeasure::Face &face = m_fonts.face(u"Liberation Serif"_s, false, false);
    QVERIFY(face.found());
    const double width = TextMeasure::width(fits, face, 10) + slack;
    QCOMPARE(TextMeasure::countLines(text, {&face, 10, false, false, width - indent, width}), lines);
}

// A font the template names that is not installed is measured in fontconfig's
// match for it, as LibreOffice does, and the estimate names both.
void TestSpaceEstimate::fontFallbackIsNamed()
{
    const TextMeasure::Face &face = m_fonts.face(u"Times New Roman"_s, false, false);
    if (!face.substituted())
        QSKIP("Times New Roman is installed here: nothing stands in for it");
    const IssueBuild::Files files = layDown(example(u"Шаблон.doc"_s), sampleAds(0, kRubrics));
    const IssuePlan::Plan plan = IssuePlan::make(m_workspace->ads().ads(), files);
    const SpaceEstimate::Estimate estimate =
        SpaceEstimate::estimate(plan, m_workspace->ads().ads(), files.templateFile, m_fonts);
    const QString note = u"Шрифт «Times New Roman» не установлен, расчёт по «%1»"_s.arg(face.family());
    QVERIFY2(estimate.notes.contains(note), qPrintable(estimate.notes.join(u'\n')));
    QVERIFY(SpaceEstimate::describeTotal(estimate).contains(note));
    QVERIFY(!estimate.defaultGeometry);
}

// Each rubric's figures are its heading's and its ads' lines; the totals add
// them up; a longer ad takes more lines and more of the column.
void TestSpaceEstimate::estimateFollowsThePlan()
{
    const IssueBuild::Files files = layDown(example(u"Шаблон.doc"_s), sampleAds(12, kRubrics));
    const IssuePlan::Plan plan = IssuePlan::make(m_workspace->ads().ads(), files);
    const SpaceEstimate::Estimate estimate =
        SpaceEstimate::estimate(plan, m_workspace->ads().ads(), files.templateFile, m_fonts);
    QVERIFY(estimate.available);
    QCOMPARE(estimate.sections.size(), plan.sections.size());
    int lines = 0;
    double height = 0;
    for (size_t i = 0; i < plan.sections.size(); ++i) {
        QVERIFY(estimate.sections[i].lines >= 1 + int(plan.sections[i].ads.size()));
        QVERIFY(estimate.sections[i].firstPage >= 1);
        QVERIFY(estimate.sections[i].lastPage >= estimate.sections[i].firstPage);
        lines += estimate.sections[i].lines;
        height += estimate.sections[i].heightPt;
    }
    QCOMPARE(estimate.total.lines, lines);
    QVERIFY(std::abs(estimate.total.heightPt - height) < 1e-6);
    QCOMPARE(estimate.pages, estimate.sections.back().lastPage);
    const QString text = SpaceEstimate::toText(estimate, plan);
    QVERIFY(text.startsWith(u"== Недвижимость ==  (строк "_s));
    QVERIFY(text.contains(u"Место: строк %1, колонка "_s.arg(lines)));
}

void TestSpaceEstimate::againstLibreOffice_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("longAds");
    QTest::addRow("sample RTF") << example(u"Шаблон.doc"_s) << 120;
    QTest::addRow("sample odt with styles") << example(u"Шаблон со стилями.odt"_s) << 120;
    for (const char *name : {"one-column-styles.docx", "three-columns.docx", "page-columns.odt",
                             "section-columns.odt", "two-columns.rtf", "landscape-one-column.rtf"})
        QTest::addRow("%s", name) << spaceFixture(QString::fromLatin1(name)) << 120;
    QTest::addRow("short ads, one page") << spaceFixture(u"one-column-styles.docx"_s) << 0;
}

// The estimate against LibreOffice's layout of the document the build makes:
// its lines within 3 %, its pages the same. The lines are counted in the PDF
// of the document less those of the template's own PDF.
void TestSpaceEstimate::againstLibreOffice()
{
    QFETCH(QString, path);
    QFETCH(int, longAds);
    const QString office = PdfExport::findOffice();
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the estimate is not checked against its layout; "
              "install libreoffice-writer-nogui");
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is not installed: LibreOffice's lines cannot be counted; install poppler-utils");

    IssueBuild::Files files = layDown(path, sampleAds(longAds, kRubrics));
    const IssuePlan::Plan plan = IssuePlan::make(m_workspace->ads().ads(), files);
    const Result<TemplateLayout> layout =
        readTemplateLayout(files.templateFile, IssueBuild::headingStyle(), IssueBuild::adStyle());
    QVERIFY(layout.ok());
    const SpaceEstimate::Estimate estimate =
        SpaceEstimate::estimate(plan, m_workspace->ads().ads(), layout.value(), m_fonts);

    const QString suffix = QFileInfo(path).suffix() == u"doc"_s ? u"rtf"_s : QFileInfo(path).suffix();
    files.target = u"Выпуск."_s + suffix;
    DocumentAssembler engine;
    QVERIFY(IssueBuild::typeset(m_workspace->ads().ads(), files, engine).ok());
    QVERIFY(QFile::copy(files.templateFile, u"Пустой."_s + suffix));

    // "LINES PAGES PITCH" of a PDF, its words in the columns of the ads' section.
    auto count = [&](const QString &document) -> QList<int> {
        const Result<QString> pdf = PdfExport::convert(document);
        if (!pdf.ok())
            return {};
        QProcess counter;
        const TemplateLayout &l = layout.value();
        counter.start(u"python3"_s,
                      {QStringLiteral(VERMATA_SOURCE_DIR "/tests/issue/count_pdf_lines.py"), pdf.value(),
                       QString::number(l.marginLeftPt), QString::number(l.columnWidthPt()),
                       QString::number(l.columnGapPt), QString::number(l.columns)});
        if (!counter.waitForFinished(60000) || counter.exitCode() != 0)
            return {};
        QList<int> figures;
        for (const QByteArray &figure : counter.readAllStandardOutput().trimmed().split(' '))
            figures << figure.toInt();
        return figures;
    };
    const QList<int> issue = count(files.target);
    const QList<int> empty = count(u"Пустой."_s + suffix);
    QCOMPARE(issue.size(), 3);
    QCOMPARE(empty.size(), 3);
    const int lines = issue[0] - empty[0];
    const double off = 100.0 * (estimate.total.lines - lines) / lines;
    qInfo("%s: LibreOffice %d lines on %d pages; estimate %d lines (%+.1f %%) on %d pages, %.1f cm of column",
          QTest::currentDataTag(), lines, issue[1], estimate.total.lines, off, estimate.pages,
          estimate.total.centimetres());
    QVERIFY2(std::abs(off) <= 3.0,
             qPrintable(u"%1 lines estimated, LibreOffice %2"_s.arg(estimate.total.lines).arg(lines)));
    QCOMPARE(estimate.pages, issue[1]);
    // Most lines of the long ads are lines inside a paragraph: the least
    // distance between lines that many have is the height of an ad's line.
    if (longAds > 0)
        QVERIFY2(std::abs(estimate.adLineHeightPt - issue[2] / 100.0) <= 0.15,
                 qPrintable(u"a line of an ad %1 pt high, in LibreOffice %2 pt"_s.arg(estimate.adLineHeightPt)
                                .arg(issue[2] / 100.0)));
}

QTEST_GUILESS_MAIN(TestSpaceEstimate)
#include "test_spaceestimate.moc"
