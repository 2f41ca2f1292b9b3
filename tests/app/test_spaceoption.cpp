// vermata --preview --space: the plan as --preview prints it, then the space
// the ads will take, rubric by rubric and in all; --space with anything but
// --preview is a usage error, and --preview alone prints no space.

#include "app/CommandLine.h"
#include "issue/IssuePlan.h"
#include "issue/SpaceEstimate.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "CommandRun.h"
#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

using CommandRun::Run;

Run runCommand(const QStringList &arguments)
{
    return CommandRun::run(arguments);
}

} // namespace

class TestSpaceOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void previewWithSpace();
    void misplaced_data();
    void misplaced();

private:
    // Each test runs in a fresh temporary folder holding copies of the example files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder that was current before init, made current again in cleanup.
    QString m_previousDir;
};

void TestSpaceOption::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // The commands work in the current folder, so it is switched to the temporary one before the
    // example files are copied in.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QDir examples(QStringLiteral(VERMATA_SOURCE_DIR "/examples"));
    for (const QString &name : {u"Рубрики.txt"_s, u"Шаблон.doc"_s, u"x.txt"_s})
        QVERIFY(QFile::copy(examples.filePath(name), name));
}

void TestSpaceOption::cleanup()
{
    // The old folder is made current again before the temporary one is deleted, so the process is
    // not left inside a removed folder.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestSpaceOption::previewWithSpace()
{
    const QByteArray before = read(u"x.txt"_s);
    const Run plain = runCommand({u"--preview"_s});
    QCOMPARE(plain.status, int(CommandLine::Success));
    QVERIFY(!plain.out.contains(u"Место"_s));

    const Run run = runCommand({u"--preview"_s, u"--space"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QCOMPARE(run.err, QString());
    // With --space, the output is the plain preview unchanged, followed by the space section.
    QVERIFY(run.out.startsWith(plain.out + u"\nМесто в выпуске:\n"_s));

    // The same figures as the estimate over the same plan.
    Workspace workspace;
    QVERIFY(workspace.loadAds().ok());
    const IssuePlan::Plan plan =
        IssuePlan::make(workspace.ads().ads(), workspace.files(), workspace.rateCard());
    TextMeasure::Fonts fonts;
    const SpaceEstimate::Estimate estimate =
        SpaceEstimate::estimate(plan, workspace.ads().ads(), workspace.files().templateFile, fonts);
    QVERIFY(estimate.available);
    QCOMPARE(run.out.mid(plain.out.size()),
             u"\nМесто в выпуске:\n"_s + SpaceEstimate::toText(estimate, plan));
    QVERIFY(run.out.contains(u"\n== Недвижимость ==  (строк "_s));
    QVERIFY(run.out.contains(u"\nМесто: строк %1, колонка "_s.arg(estimate.total.lines)));
    // A preview, with or without --space, must leave the ads file unchanged.
    QCOMPARE(read(u"x.txt"_s), before);
}

void TestSpaceOption::misplaced_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("alone") << QStringList{u"--space"_s};
    QTest::addRow("with --build") << QStringList{u"--build"_s, u"Выпуск.doc"_s, u"--space"_s};
    QTest::addRow("with --version") << QStringList{u"--space"_s, u"--version"_s};
}

void TestSpaceOption::misplaced()
{
    QFETCH(QStringList, arguments);
    const QByteArray before = read(u"x.txt"_s);
    const Run run = runCommand(arguments);
    QCOMPARE(run.status, int(CommandLine::UsageError));
    // The refusal comes before any work: only the message on stderr, nothing on stdout, no
    // document written and the ads file unchanged.
    QCOMPARE(run.err, u"Ключ --space даётся вместе с --preview.\n"_s);
    QCOMPARE(run.out, QString());
    QVERIFY(!QFile::exists(u"Выпуск.doc"_s));
    QCOMPARE(read(u"x.txt"_s), before);
}

QTEST_GUILESS_MAIN(TestSpaceOption)
#include "test_spaceoption.moc"
