// An issue built in alphabetical order: the document's paragraphs as
// python-docx reads them, the plan and the preview's text print the same
// order, and everything else the build writes (the rubric files, the ads file,
// the archive's copies) is byte for byte what a build in list order writes.

#include "issue/IssuePlan.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "word/WordTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QByteArray kRubrics =
    "\xcd\xe5\xe4\xe2\xe8\xe6\xe8\xec\xee\xf1\xf2\xfc\r\n\xc0\xe2\xf2\xee\r\n\xd0\xe0\xe7"
    "\xed\xee\xe5\r\n"; // Недвижимость, Авто, Разное

const QStringList kAds = {
    u"3|Продам «Жигули»|Авто|"_s,
    u"2|10 соток у реки|Недвижимость|"_s,
    u"1|ёлочные игрушки|Разное|"_s,
    u"2|2 комнаты в центре|Недвижимость|"_s,
    u"1|BMW X5|Авто|"_s,
    u"2|— Дом у моря|Недвижимость|"_s,
    u"1|Еда на заказ|Разное|"_s,
    u"3|продам волгу|Авто|"_s,
    u"1|дом у моря|Недвижимость|"_s,
    u"2||Разное|"_s,
    u"1|\"Автошкола\"|Авто|"_s,
    u"1|Ёлка живая|Разное|"_s,
};

// The document of each order, written out by hand.
const QStringList kListOrder = {
    u"Недвижимость"_s,
    u"10 соток у реки"_s,
    u"2 комнаты в центре"_s,
    u"— Дом у моря"_s,
    u"дом у моря"_s,
    u"Авто"_s,
    u"Продам «Жигули»"_s,
    u"BMW X5"_s,
    u"продам волгу"_s,
    u"\"Автошкола\""_s,
    u"Разное"_s,
    u"ёлочные игрушки"_s,
    u"Еда на заказ"_s,
    u""_s,
    u"Ёлка живая"_s,
};
const QStringList kAlphabetical = {
    u"Недвижимость"_s,    u"2 комнаты в центре"_s,
    u"10 соток у реки"_s, u"— Дом у моря"_s,
    u"дом у моря"_s,      u"Авто"_s,
    u"\"Автошкола\""_s,   u"продам волгу"_s,
    u"Продам «Жигули»"_s, u"BMW X5"_s,
    u"Разное"_s,          u""_s,
    u"Еда на заказ"_s,    u"Ёлка живая"_s,
    u"ёлочные игрушки"_s,
};

struct Built
{
    bool ok = false;
    QStringList document;            // as python-docx reads it
    QStringList plan;                // headings and ad texts of IssuePlan's sections
    QStringList preview;             // the ad lines of the preview's text, in print order
    QStringList planTexts;           // the ad texts of the plan alone
    QMap<QString, QByteArray> files; // every other file the build left, archive copies included
    QJsonObject manifest;
};

// Builds the folder's issue with the settings file given (none when empty).
Built buildWith(const QByteArray &settings)
{
    Built built;
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return built;
    auto done = qScopeGuard([&] { QDir::setCurrent(previous); });
    if (!write(u"Рубрики.txt"_s, kRubrics) || !write(u"x.txt"_s, adsFileBytes(kAds)) ||
        !QFile::copy(WordTest::fixture(u"template.docx"_s), u"Шаблон.doc"_s) ||
        (!settings.isEmpty() && !write(u"Вермата.ini"_s, settings)))
        return built;
    QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner);

    Workspace workspace;
    if (!workspace.lockAds().ok() || !workspace.loadAds().ok() || !workspace.loadSettings().ok())
        return built;
    const AdList ads = workspace.ads().ads();
    const IssuePlan::Plan plan =
        IssuePlan::make(ads, workspace.files(), workspace.rateCard(), workspace.adOrder());
    for (const IssuePlan::Section &section : plan.sections) {
        built.plan << section.rubric;
        for (const int ad : section.ads) {
            built.plan << ads.field(ad, AdList::Text);
            built.planTexts << ads.field(ad, AdList::Text);
        }
    }
    static const QRegularExpression adLine(u"^  (\\d+)\\. (.*)$"_s);
    for (const QString &line : IssuePlan::toText(plan, ads).split(u'\n')) {
        if (const QRegularExpressionMatch m = adLine.match(line); m.hasMatch())
            built.preview << m.captured(2).remove(u"  [последний выход]"_s);
    }

    DocumentAssembler engine;
    const Workspace::BuildOutcome outcome = workspace.buildIssue(u"Выпуск.docx"_s, engine, 0);
    if (!outcome.document.ok() || !outcome.saved.ok())
        return built;
    QString error;
    if (!WordTest::readParagraphs(u"docx"_s, u"Выпуск.docx"_s, built.document, error)) {
        qWarning("%s", qPrintable(error));
        return built;
    }
    built.document = built.document.mid(3); // the template's own three paragraphs come first
    for (const QString &name : QDir().entryList(QDir::Files | QDir::Hidden)) {
        // The lock names this run and the time it was taken.
        if (name != u"Выпуск.docx"_s && name != u"Вермата.ini"_s && name != u".x.txt.lock"_s)
            built.files.insert(name, read(name));
    }
    const QDir record(outcome.record);
    for (const QString &name : record.entryList(QDir::Files)) {
        if (name != u"manifest.json"_s)
            built.files.insert(u"Выпуски/"_s + name, read(record.filePath(name)));
    }
    built.manifest = QJsonDocument::fromJson(read(record.filePath(u"manifest.json"_s))).object();
    built.ok = true;
    return built;
}

} // namespace

class TestAdOrderBuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listAndAlphabetical();
};

void TestAdOrderBuild::initTestCase()
{
    QVERIFY(QFile::exists(WordTest::fixture(u"template.docx"_s)));
}

void TestAdOrderBuild::listAndAlphabetical()
{
    const Built list = buildWith({});
    QVERIFY(list.ok);
    const Built alphabetical = buildWith(cp1251(u"; порядок объявлений\r\nпорядок = алфавит\r\n"_s));
    QVERIFY(alphabetical.ok);

    // Without a settings file: list order, as always.
    QCOMPARE(list.document, kListOrder);
    QCOMPARE(list.plan, kListOrder);
    QCOMPARE(list.preview, list.planTexts);
    QVERIFY(!list.manifest.contains(u"order"_s));

    QCOMPARE(alphabetical.document, kAlphabetical);
    QCOMPARE(alphabetical.plan, alphabetical.document);
    QCOMPARE(alphabetical.preview, alphabetical.planTexts);
    QCOMPARE(alphabetical.manifest.value(u"order"_s).toString(), u"alpha"_s);

    // Nothing but the document depends on the order.
    QVERIFY(list.files.contains(u"x.txt"_s));
    QVERIFY(list.files.contains(u"Недвижимость.txt"_s));
    QVERIFY(list.files.contains(u"Выпуски/Объявления.txt"_s));
    QCOMPARE(alphabetical.files.keys(), list.files.keys());
    for (auto it = list.files.cbegin(); it != list.files.cend(); ++it)
        QVERIFY2(alphabetical.files.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(list.files.value(u"Недвижимость.txt"_s),
             cp1251(u"10 соток у реки\r\n2 комнаты в центре\r\n— Дом у моря\r\nдом у моря\r\n"_s));
}

QTEST_GUILESS_MAIN(TestAdOrderBuild)
#include "test_adorderbuild.moc"
