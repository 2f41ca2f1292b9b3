// A folder that may not be written and a folder that does not exist give the
// classic messages, "File access denied" and "Invalid filename", and change
// nothing. The tests run as root here, and root may write anywhere, so each
// operation runs in a child that has become "nobody".

#include "data/RubricListFile.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "ChildProcess.h"
#include "TestFiles.h"

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QByteArray kAds = "2|Продам гараж|Авто|\r\n";
const QFileDevice::Permissions kReadable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

QMap<QString, QByteArray> everything(const QString &folder)
{
    QMap<QString, QByteArray> all = snapshot(folder);
    for (const QString &sub : {u"ro"_s, u"Выпуски"_s}) {
        const auto inner = snapshot(QDir(folder).filePath(sub));
        for (auto it = inner.begin(); it != inner.end(); ++it)
            all.insert(sub + u'/' + it.key(), it.value());
    }
    return all;
}

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void refusedWrites_data();
    void refusedWrites();

private:
    std::unique_ptr<ScratchWorkingFolder> m_dir;
};

void TestPermissions::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    // The working folder is open to everyone; "ro" may only be read.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    QVERIFY(QDir().mkdir(u"ro"_s));
    for (const QString &folder : {QString(), u"ro/"_s}) {
        QVERIFY(write(folder + u"x.txt"_s, cp1251(QString::fromUtf8(kAds))));
        QVERIFY(write(folder + u"Рубрики.txt"_s, cp1251(u"Авто\r\n"_s)));
        QVERIFY(QFile::setPermissions(folder + u"x.txt"_s, kReadable));
        QVERIFY(QFile::setPermissions(folder + u"Рубрики.txt"_s, kReadable));
    }
    QVERIFY(QFile::copy(QStringLiteral(VERMATA_FIXTURES "/word/template.docx"), u"Шаблон.doc"_s));
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, kReadable));
    QVERIFY(write(u"Авто.txt"_s, ""));
    QVERIFY(QFile::setPermissions(u"Авто.txt"_s, QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(u"ro"_s, QFileDevice::Permissions(0x5555)));
}

void TestPermissions::cleanup()
{
    QFile::setPermissions(m_dir->filePath(u"ro"_s), QFileDevice::Permissions(0x7777));
    m_dir.reset();
}

void TestPermissions::refusedWrites_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    for (const char *operation : {"save ads file", "AppendRubric"}) {
        QTest::addRow("%s, read-only folder", operation)
            << QString::fromLatin1(operation) << u"ro/"_s << u"File access denied"_s;
        QTest::addRow("%s, missing folder", operation)
            << QString::fromLatin1(operation) << u"missing/"_s << u"Invalid filename"_s;
    }
    // The issue document is the document engine's to save; it names the
    // document and words the failure as a word processor would.
    QTest::addRow("build, read-only folder")
        << u"build"_s << u"ro/"_s
        << u"»: нет доступа к файлу (файл защищён от записи или открыт другой программой)"_s;
    QTest::addRow("build, missing folder")
        << u"build"_s << u"missing/"_s << u"»: папка не существует или имя файла недопустимо"_s;
}

void TestPermissions::refusedWrites()
{
    QFETCH(QString, operation);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    auto before = everything(m_dir->path());

    const QByteArray answer = ChildProcess::output([&](int toParent) {
        if (!ChildProcess::dropRootPrivileges()) {
            ChildProcess::tell(toParent, "cannot become nobody");
            return;
        }
        Workspace workspace;
        Status done;
        if (operation == u"save ads file") {
            (void)workspace.setAdsPath(folder + u"x.txt"_s);
            (void)workspace.loadAds();
            done = workspace.saveAds();
        } else if (operation == u"AppendRubric") {
            done = RubricListFile::AppendRubric(folder + u"Рубрики.txt"_s, u"Новая"_s);
        } else {
            DocumentAssembler engine;
            if (Status loaded = workspace.loadAds(); !loaded)
                done = loaded;
            else
                done = workspace.buildIssue(folder + u"Выпуск.docx"_s, engine, 1).document;
        }
        ChildProcess::tell(toParent, done ? "done" : done.message().toUtf8());
    });
    if (answer == "cannot become nobody")
        QSKIP("running as root, and the child could not become nobody (65534)");
    const QString shown = QString::fromUtf8(answer);
    if (operation == u"build")
        QVERIFY2(shown.startsWith(u"Не удалось сохранить документ «"_s) && shown.contains(message),
                 qPrintable(shown));
    else
        QCOMPARE(shown, message);
    auto after = everything(m_dir->path());
    // The build refills the rubric files before it saves the issue, and what
    // it did before the failure stays done.
    if (operation == u"build")
        QVERIFY(after.remove(u"Авто.txt"_s) == 1 && before.remove(u"Авто.txt"_s) == 1);
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestPermissions)
#include "test_permissions.moc"
