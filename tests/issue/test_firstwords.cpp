// The first words of an ad, and whole builds with a template that sets them
// off: each ad's first words in «Начало объявления» as python-docx, odfpy and
// LibreOffice read it, headings untouched, and without that style the same
// document as without the rule.

#include "issue/FirstWords.h"
#include "issue/IssueBuild.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "word/WordTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Name of the character style that the set-off words carry as the reader reports them.
// adsStartWithTheirFirstWords expects it as the style of the first run of every ad whose set-off
// part is not empty.
const QString kLeadStyle = u"Начало объявления"_s;

// An ad, with its first word and its first two words.
struct Ad
{
    // The ad as it is written into the ads file; the built paragraph must read back as exactly
    // this text.
    QString text;
    // The expected prefix when one word is set off. firstWords checks it as
    // text.left(FirstWords::length(text, 1)), and the build test checks it as the styled run.
    QString oneWord;
    QString twoWords;
};

// Each ad here is used twice: as a firstWords case with one and with two words, and as a line of
// the ads file in typeset, so it becomes one paragraph of the built issue. The empty entry gives
// an empty set-off and, in the build, a paragraph with no runs at all.
const QList<Ad> kAds = {
    {u"ПРОДАЮ дом, срочно"_s, u"ПРОДАЮ"_s, u"ПРОДАЮ дом"_s},
    {u"СДАМ, срочно"_s, u"СДАМ"_s, u"СДАМ, срочно"_s},
    {u"«Дом» продам"_s, u"«Дом»"_s, u"«Дом» продам"_s},
    {u"— дача у реки"_s, u"— дача"_s, u"— дача у"_s},
    {u"Ростов-на-Дону, квартира"_s, u"Ростов-на-Дону"_s, u"Ростов-на-Дону, квартира"_s},
    {u"Продаю"_s, u"Продаю"_s, u"Продаю"_s},
    {QString(), QString(), QString()},
    {u"2-комнатную квартиру сдам"_s, u"2-комнатную"_s, u"2-комнатную квартиру"_s},
    {u"{Дом} & <сад> \\ баня"_s, u"{Дом}"_s, u"{Дом} & <сад"_s},
};

// The only rubric. Every ad is filed under it, so the issue has a single heading, which is read
// back as paragraph 3.
const QString kRubric = u"Недвижимость"_s;

} // namespace

// QTest calls init before and cleanup after each test function, and each data row of a function
// counts as a separate run, so every build starts in a fresh, empty folder.
class TestFirstWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstWords_data();
    void firstWords();
    void adsStartWithTheirFirstWords_data();
    void adsStartWithTheirFirstWords();
    void withoutTheStyleTheIssueIsAsBefore_data();
    void withoutTheStyleTheIssueIsAsBefore();

private:
    Status typeset(const QString &templateFixture, const QString &target, int leadWords);

    // Held by pointer so that init can make a new temporary folder for each run and cleanup can
    // delete it with reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void TestFirstWords::init()
{
    // The current folder is remembered because typeset writes fixed relative names (Рубрики.txt,
    // x.txt, Шаблон.doc) and builds from there, so the temporary folder is made current.
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestFirstWords::cleanup()
{
    // The old current folder is restored before the temporary one is deleted, so the process is
    // never left inside a removed folder.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestFirstWords::firstWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("setOff");
    for (const Ad &ad : kAds) {
        QTest::addRow("%s, 1", qPrintable(ad.text)) << ad.text << 1 << ad.oneWord;
        QTest::addRow("%s, 2", qPrintable(ad.text)) << ad.text << 2 << ad.twoWords;
    }
    // Extra cases beyond kAds. A count of 0 or -1 sets off nothing. Leading spaces and tabs stay
    // in the prefix. A line of dashes alone has no word. An emoji is not a word, so "\U0001F3E0
    // Продаю" with one word reaches through Продаю. A combining accent and a surrogate pair stay
    // with their letters. A trailing hyphen ("Авто-") and a line break both end the word.
    const struct
    {
        const char16_t *text;
        int words;
        const char16_t *setOff;
    } more[] = {
        {u"ПРОДАЮ, дом", 1, u"ПРОДАЮ"},
        {u"Продаю.", 2, u"Продаю"},
        {u"Продаю дом", 0, u""},
        {u"Продаю дом", -1, u""},
        {u"Продаю дом у реки", 3, u"Продаю дом у"},
        {u"  ПРОДАЮ дом", 1, u"  ПРОДАЮ"},
        {u"\tПРОДАЮ\tдом", 2, u"\tПРОДАЮ\tдом"},
        {u"!!! СРОЧНО продаю", 1, u"!!! СРОЧНО"},
        {u"— — —", 1, u""},
        {u"„Дом“ продам", 1, u"„Дом“"},
        {u"\"Дом\" продам", 1, u"\"Дом\""},
        {u"(Дом) продам", 1, u"(Дом)"},
        {u"«Дом», продам", 1, u"«Дом»"},
        {u"3,5 сотки", 1, u"3,5"},
        {u"100 руб.", 1, u"100"},
        {u"1.5 млн, торг", 1, u"1.5"},
        {u"8-900-123-45-67 звоните", 1, u"8-900-123-45-67"},
        {u"Д'Артаньян продаёт шпагу", 1, u"Д'Артаньян"},
        {u"Авто- и мототехника", 1, u"Авто"},
        {u"ПРОДАЮ - дом", 1, u"ПРОДАЮ"},
        {u"ПРОДАЮ—дом", 1, u"ПРОДАЮ"},
        {u"Ёлки, ели", 1, u"Ёлки"},
        {u"Е\u0301лки продаю", 1, u"Е\u0301лки"},
        {u"\U0001D400\U0001D401 буквы", 1, u"\U0001D400\U0001D401"},
        {u"\U0001F3E0 Продаю дом", 1, u"\U0001F3E0 Продаю"},
        {u"ПРОДАЮ\nдом", 1, u"ПРОДАЮ"},
    };
    for (const auto &row : more) {
        const QString text = QString::fromUtf16(row.text);
        // Newlines and tabs are escaped in the row name so that every data tag stays on one line
        // of the test output.
        const QString name = QString(text).replace(u'\n', u"\\n"_s).replace(u'\t', u"\\t"_s);
        // The tag joins the text and the count, so "Продаю дом, 0" and "Продаю дом, -1" remain
        // separate rows.
        QTest::addRow("%s, %d", qPrintable(name), row.words)
            << text << row.words << QString::fromUtf16(row.setOff);
    }
}

// The set-off part is a leading part of the text, ending after its first
// words and the quotes and closing brackets that follow them.
void TestFirstWords::firstWords()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    QFETCH(QString, setOff);
    // FirstWords::length returns a count of UTF-16 units, and left() with that count must
    // reproduce setOff exactly. For example, "3,5 сотки" with one word gives 3, which yields
    // "3,5".
    QCOMPARE(text.left(FirstWords::length(text, words)), setOff);
}

// Lays down the rubric list, the ads and the template (a fixture of the
// engine's, or the file at an absolute path), and typesets the issue.
Status TestFirstWords::typeset(const QString &templateFixture, const QString &target, int leadWords)
{
    // Each ad becomes the line "1|text|rubric|", with a count of 1. The rubric list holds only
    // kRubric, encoded with cp1251.
    QStringList lines;
    for (const Ad &ad : kAds)
        lines.append(u"1|"_s + ad.text + u'|' + kRubric + u'|');
    // Failures come back as a Status, not through QVERIFY, because QVERIFY can only return from a
    // function that returns void.
    if (!write(u"Рубрики.txt"_s, cp1251(kRubric)) || !write(u"x.txt"_s, adsFileBytes(lines)))
        return Status::failure(u"the working folder cannot be laid down"_s);
    // withoutTheStyleTheIssueIsAsBefore calls typeset twice in one folder. QFile::copy fails when
    // the destination already exists, so the old template has to go first.
    QFile::remove(u"Шаблон.doc"_s);
    // An absolute path is used as it is (the sample template from the source tree); any other name
    // is looked up among the engine's fixtures.
    const QString source =
        QDir::isAbsolutePath(templateFixture) ? templateFixture : WordTest::fixture(templateFixture);
    if (!QFile::copy(source, u"Шаблон.doc"_s))
        return Status::failure(u"the template cannot be copied"_s);
    // The workspace is loaded only after all three files are laid down, so it reads these files
    // and not an earlier state.
    Workspace workspace;
    if (Status loaded = workspace.loadAds(); !loaded)
        return loaded;
    DocumentAssembler engine;
    IssueBuild::Typesetting typesetting;
    // 0 builds the issue without setting off any words; 1 or 2 sets off that many first words in
    // each ad.
    typesetting.leadWords = leadWords;
    return IssueBuild::typeset(workspace.ads().ads(), workspace.files(target), engine, nullptr, typesetting);
}

void TestFirstWords::adsStartWithTheirFirstWords_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("words");
    // Each format is read back by its own reader: python-docx for DOCX, odfpy for ODT, and
    // LibreOffice for RTF.
    for (int words : {1, 2}) {
        QTest::addRow("docx, python-docx, %d", words) << u"lead.docx"_s << u"docx"_s << words;
        QTest::addRow("odt, odfpy, %d", words) << u"lead.odt"_s << u"odt"_s << words;
        QTest::addRow("rtf, LibreOffice, %d", words) << u"lead.rtf"_s << u"libreoffice"_s << words;
    }
    // The path is absolute, so typeset copies the sample template directly instead of looking it
    // up as a fixture.
    QTest::addRow("the sample template, odfpy, 1")
        << QStringLiteral(VERMATA_SOURCE_DIR "/examples/Шаблон со стилями.odt") << u"odt"_s << 1;
}

void TestFirstWords::adsStartWithTheirFirstWords()
{
    QFETCH(QString, templateName);
    QFETCH(QString, reader);
    QFETCH(int, words);
    // RTF styles can only be read through soffice, so these rows are skipped, not failed, when it
    // is not installed.
    if (reader == u"libreoffice"_s && QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to read RTF styles");
    // The target keeps the template's extension: "lead.docx" gives "Выпуск.docx", and the sample
    // template gives "Выпуск.odt".
    const QString target = u"Выпуск."_s + templateName.section(u'.', -1);
    const Status built = typeset(templateName, target, words);
    QVERIFY2(built.ok(), qPrintable(built.message()));

    QList<WordTest::RunsParagraph> read;
    QString error;
    QVERIFY2(WordTest::readRuns(reader, target, read, error), qPrintable(error));
    // With 9 ads this is 3 + 1 + 9 = 13 paragraphs.
    QCOMPARE(read.size(), 3 + 1 + kAds.size()); // the template's paragraphs, the heading, the ads
    QCOMPARE(read[3].text, kRubric);
    // The heading is a single unstyled run, which shows that setting off first words leaves
    // headings alone.
    QCOMPARE(read[3].runs, (QList<QStringList>{{QString(), kRubric}}));
    for (qsizetype i = 0; i < kAds.size(); ++i) {
        const Ad &ad = kAds[i];
        // The expected runs are the styled set-off followed by the unstyled rest. "ПРОДАЮ дом,
        // срочно" with one word gives {Начало объявления, ПРОДАЮ} and then {"", " дом, срочно"}.
        // "Продаю" gives only the styled run, and the empty ad gives no runs.
        const QString setOff = words == 1 ? ad.oneWord : ad.twoWords;
        QList<QStringList> expected;
        if (!setOff.isEmpty())
            expected.append({kLeadStyle, setOff});
        if (ad.text.size() > setOff.size())
            expected.append({QString(), ad.text.mid(setOff.size())});
        // Index 4 skips the template's three paragraphs and the heading.
        const WordTest::RunsParagraph &paragraph = read[4 + i];
        QCOMPARE(paragraph.text, ad.text);
        QCOMPARE(paragraph.runs, expected);
    }
}

void TestFirstWords::withoutTheStyleTheIssueIsAsBefore_data()
{
    QTest::addColumn<QString>("templateName");
    // None of these templates defines the lead style, so a build with a word count of 1 must come
    // out the same as a build with a count of 0.
    for (const char *name : {"template.docx", "template.odt", "template.rtf", "styled.docx", "styled.odt",
                             "styled.rtf", "wronglead.docx", "wronglead.odt", "wronglead.rtf"})
        QTest::addRow("%s", name) << QString::fromLatin1(name);
}

// Setting off no words is how the issue was built before the rule.
void TestFirstWords::withoutTheStyleTheIssueIsAsBefore()
{
    QFETCH(QString, templateName);
    // typeset rewrites the ads file on every call. The second build therefore starts from the same
    // ads, even though the first build charged them.
    Status built = typeset(templateName, u"before.doc"_s, 0);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    built = typeset(templateName, u"after.doc"_s, 1);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    // The same bytes but the zip entries' times, which are the clock's.
    const QByteArray before = WordTest::withoutZipTimes(read(u"before.doc"_s));
    // Guards against a comparison that would pass only because both results are empty.
    QVERIFY(!before.isEmpty());
    QCOMPARE(WordTest::withoutZipTimes(read(u"after.doc"_s)), before);
}

QTEST_GUILESS_MAIN(TestFirstWords)
#include "test_firstwords.moc"
