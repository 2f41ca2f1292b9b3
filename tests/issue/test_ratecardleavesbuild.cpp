// A rate card prices ads; it never changes what a build writes: the issue
// document, the rubric files and the ads file come out byte for byte the same
// with a card in the folder as without one.

#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QString kExamples = QStringLiteral(VERMATA_SOURCE_DIR "/examples/");

// Builds the sample folder's issue in a copy of it, with or without its rate
// card; returns every file the build left there but the archive's records.
QMap<QString, QByteArray> buildSample(bool withRateCard)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QMap<QString, QByteArray> files;
    if (!dir.isValid())
        return files;
    for (const QString &name : QDir(kExamples).entryList(QDir::Files)) {
        if (withRateCard || name != u"Тарифы.txt"_s)
            QFile::copy(kExamples + name, dir.filePath(name));
    }
    QDir::setCurrent(dir.path());
    {
        Workspace workspace;
        if (workspace.lockAds().ok() && workspace.loadAds().ok()) {
            DocumentAssembler engine;
            const Workspace::BuildOutcome outcome = workspace.buildIssue(u"Выпуск.doc"_s, engine, 0);
            if (outcome.document.ok() && outcome.saved.ok())
                files.insert(u"ok"_s, QByteArray());
        }
    }
    for (const QString &name : QDir().entryList(QDir::Files | QDir::Hidden))
        files.insert(name, read(name));
    files.remove(u"Тарифы.txt"_s);
    QDir::setCurrent(previous);
    return files;
}

} // namespace

class TestRateCardLeavesBuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameFilesWithAndWithoutCard();
};

void TestRateCardLeavesBuild::sameFilesWithAndWithoutCard()
{
    const QMap<QString, QByteArray> without = buildSample(false);
    const QMap<QString, QByteArray> with = buildSample(true);
    QVERIFY(without.contains(u"ok"_s));
    QVERIFY(without.contains(u"Выпуск.doc"_s));
    QVERIFY(without.contains(u"Авто.txt"_s));
    QCOMPARE(with.keys(), without.keys());
    for (auto it = without.begin(); it != without.end(); ++it)
        QVERIFY2(with.value(it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(TestRateCardLeavesBuild)
#include "test_ratecardleavesbuild.moc"
