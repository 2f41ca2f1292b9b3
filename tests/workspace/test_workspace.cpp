// Adding a rubric through the workspace: the rubric names the windows show,
// the rubric list and the bucket file, and every name refused before anything
// is touched.

#include "files/FileLock.h"
#include "workspace/Workspace.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "TestFiles.h"

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QByteArray kRubrics = cp1251(u"Авто\r\nРабота"_s);

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void addRubric_data();
    void addRubric();
    void refusedRubrics_data();
    void refusedRubrics();
    void missingRubricList();
    void bucketCannotBeCreated();
    void rubricNames();
    void adsPathTakesTheLockAgain();
    void typesettingFromSettings_data();
    void typesettingFromSettings();

private:
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    std::unique_ptr<Workspace> m_workspace;
};

void TestWorkspace::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    m_workspace = std::make_unique<Workspace>();
    QVERIFY(write(u"Рубрики.txt"_s, kRubrics));
    QVERIFY(write(u"x.txt"_s, "1|a|Авто|\r\n"));
}

void TestWorkspace::cleanup()
{
    m_workspace.reset();
    m_dir.reset();
}

void TestWorkspace::addRubric_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("oldBucket"); // "<missing>" for none
    QTest::addRow("new bucket") << u"Услуги"_s << QByteArray("<missing>");
    QTest::addRow("bucket of an earlier build emptied") << u"Услуги"_s << QByteArray("old\r\n");
    QTest::addRow("a name already listed") << u"Авто"_s << QByteArray("old\r\n");
    // 255 bytes of file name, the most the name check lets through: the file
    // system must take it.
    QTest::addRow("longest name") << QString(125, u'Ж') + u'a' << QByteArray("<missing>");
    QTest::addRow("blanks and a backslash") << u" a\\b "_s << QByteArray("<missing>");
}

void TestWorkspace::addRubric()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, oldBucket);
    const QString bucket = name + u".txt"_s;
    if (oldBucket != "<missing>")
        QVERIFY(write(bucket, oldBucket));
    QVERIFY(m_workspace->checkNewRubric(name).ok());
    const Status added = m_workspace->addRubric(name);
    QVERIFY2(added.ok(), qPrintable(added.message()));
    QCOMPARE(read(u"Рубрики.txt"_s), kRubrics + "\r\n" + cp1251(name));
    QCOMPARE(read(bucket), QByteArray());
}

void TestWorkspace::refusedRubrics_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("adsPath");
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QString>("message"); // the start of it
    const QString x = u"x.txt"_s;
    const QString tpl = u"Шаблон.doc"_s;
    QTest::addRow("empty") << QString() << x << tpl << u"Название рубрики не задано"_s;
    QTest::addRow("|") << u"a|b"_s << x << tpl << u"Символ «|»"_s;
    QTest::addRow("line break") << u"a\r\nb"_s << x << tpl << u"Перевод строки"_s;
    QTest::addRow("outside Windows-1251") << u"Café ü"_s << x << tpl << u"Символ «é»"_s;
    QTest::addRow("/") << u"a/b"_s << x << tpl << u"Символ «/»"_s;
    QTest::addRow("NUL") << u"a"_s + QChar(0) << x << tpl << u"Нулевой символ"_s;
    QTest::addRow("the ads file")
        << u"x"_s << x << tpl
        << u"Рубрику «x» нельзя добавить: её рабочий файл «x.txt» — это файл объявлений"_s;
    QTest::addRow("the ads file by another name")
        << u"x"_s << u"./x.txt"_s << tpl << u"Рубрику «x» нельзя добавить"_s;
    QTest::addRow("the rubric list")
        << u"Рубрики"_s << x << tpl
        << u"Рубрику «Рубрики» нельзя добавить: её рабочий файл «Рубрики.txt» — это список рубрик"_s;
    QTest::addRow("the template")
        << u"tpl"_s << x << u"tpl.txt"_s
        << u"Рубрику «tpl» нельзя добавить: её рабочий файл «tpl.txt» — это шаблон"_s;
    QTest::addRow("the ads file, not yet written")
        << u"new"_s << u"new.txt"_s << tpl << u"Рубрику «new» нельзя добавить"_s;
    QTest::addRow("a folder") << u"Папка"_s << x << tpl
                              << u"Рубрику «Папка» нельзя добавить: «Папка.txt» — не обычный файл"_s;
    QTest::addRow("a pipe") << u"pipe"_s << x << tpl
                            << u"Рубрику «pipe» нельзя добавить: «pipe.txt» — не обычный файл"_s;
}

// Refused before the rubric list or any bucket is touched.
void TestWorkspace::refusedRubrics()
{
    QFETCH(QString, name);
    QFETCH(QString, adsPath);
    QFETCH(QString, templatePath);
    QFETCH(QString, message);
    (void)m_workspace->setAdsPath(adsPath);
    m_workspace->setTemplatePath(templatePath);
    QVERIFY(write(u"tpl.txt"_s, "template"));
    QVERIFY(QDir().mkdir(u"Папка.txt"_s));
    QCOMPARE(::mkfifo("pipe.txt", 0600), 0);
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());

    const Status checked = m_workspace->checkNewRubric(name);
    const Status added = m_workspace->addRubric(name);
    QVERIFY(!checked.ok());
    QVERIFY2(checked.message().startsWith(message), qPrintable(checked.message()));
    QCOMPARE(added.message(), checked.message());
    QCOMPARE(snapshot(m_dir->path()), before);
}

// The list cannot take the name: no bucket either.
void TestWorkspace::missingRubricList()
{
    m_workspace->setRubricsPath(u"Нет такого.txt"_s);
    const Status added = m_workspace->addRubric(u"Услуги"_s);
    QCOMPARE(added.message(), u"File not found"_s);
    QVERIFY(!QFile::exists(u"Услуги.txt"_s));
    QVERIFY(!QFile::exists(u"Нет такого.txt"_s));
}

// The rubric is listed; that its bucket could not be made is said, not
// passed over. Here the bucket's name is a link into a missing folder.
void TestWorkspace::bucketCannotBeCreated()
{
    QVERIFY(QFile::link(m_dir->filePath(u"нет такой папки/Услуги.txt"_s), u"Услуги.txt"_s));
    const Status added = m_workspace->addRubric(u"Услуги"_s);
    QVERIFY2(added.message().startsWith(u"Рубрика «Услуги» добавлена в список рубрик, но её рабочий файл "
                                        u"«Услуги.txt» создать не удалось: "_s),
             qPrintable(added.message()));
    QCOMPARE(read(u"Рубрики.txt"_s), kRubrics + "\r\n" + cp1251(u"Услуги"_s));
    QVERIFY(!QFile::exists(m_dir->filePath(u"нет такой папки"_s)));
}

// The names the windows show: what loading read, then each addition at the
// end; never re-read from the file, and kept when a load fails.
void TestWorkspace::rubricNames()
{
    const RubricListModel &names = m_workspace->rubrics();
    QAbstractItemModelTester tester(const_cast<RubricListModel *>(&names),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\n\r\nРабота\r\nАвто"_s)));
    QVERIFY(m_workspace->loadRubricList().ok());
    const QStringList read = {u"Авто"_s, QString(), u"Работа"_s, u"Авто"_s};
    QCOMPARE(names.names(), read);
    QCOMPARE(names.index(2, 0).data().toString(), u"Работа"_s);
    QCOMPARE(names.index(2, 0).data(Qt::EditRole).toString(), u"Работа"_s);

    QSignalSpy inserted(&names, &QAbstractItemModel::rowsInserted);
    QVERIFY(m_workspace->addRubric(u"Услуги"_s).ok());
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 4);
    QCOMPARE(names.names(), read + QStringList{u"Услуги"_s});

    // Refused: nothing changes.
    QVERIFY(!m_workspace->addRubric(u"a|b"_s).ok());
    QCOMPARE(inserted.size(), 1);

    // The file is changed behind the program's back, then cannot be read:
    // neither reaches the names until a load succeeds.
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Другое"_s)));
    QCOMPARE(names.names(), read + QStringList{u"Услуги"_s});
    m_workspace->setRubricsPath(u"Нет такого.txt"_s);
    QCOMPARE(m_workspace->loadRubricList().message(), u"File not found"_s);
    QCOMPARE(names.names(), read + QStringList{u"Услуги"_s});

    // A file that cannot take the name: the operator saw it added, and it stays.
    QCOMPARE(m_workspace->addRubric(u"Транспорт"_s).message(), u"File not found"_s);
    QCOMPARE(names.names().last(), u"Транспорт"_s);

    m_workspace->reset();
    QCOMPARE(names.rowCount(), 0);
}

// Another ads file is guarded at once once the workspace locks; before that,
// setting a path takes no lock.
void TestWorkspace::adsPathTakesTheLockAgain()
{
    QVERIFY(m_workspace->setAdsPath(u"y.txt"_s).ok());
    QCOMPARE(m_workspace->adsLock().state(), FileLock::State::None);
    QVERIFY(m_workspace->lockAds().ok());
    QCOMPARE(m_workspace->adsLock().state(), FileLock::State::Taken);
    Workspace other;
    QVERIFY(other.lockAds().ok()); // x.txt, free
    QVERIFY(!m_workspace->setAdsPath(u"x.txt"_s).ok());
    QVERIFY(!m_workspace->writable().ok());
    QVERIFY(m_workspace->setAdsPath(u"x.txt"_s).ok()); // the same path: nothing again
    QVERIFY(m_workspace->setAdsPath(u"y.txt"_s).ok());
    QVERIFY(m_workspace->writable().ok());
}

void TestWorkspace::typesettingFromSettings_data()
{
    QTest::addColumn<QString>("settings"); // empty: no settings file
    QTest::addColumn<int>("leadWords");
    QTest::addColumn<bool>("alphabetical");
    QTest::addColumn<QString>("warning"); // the start of the one warning, or empty for none
    QTest::newRow("no file") << QString() << 1 << false << QString();
    QTest::newRow("two words, alphabetical")
        << u"первые слова = 2\r\nпорядок = алфавит\r\n"_s << 2 << true << QString();
    QTest::newRow("none set off") << u"Первые Слова=0\r\n"_s << 0 << false << QString();
    QTest::newRow("the most") << u"первые слова = 10\r\n"_s << 10 << false << QString();
    QTest::newRow("too many") << u"первые слова = 11\r\n"_s << 1 << false
                              << u"Файл настроек «Вермата.ini», строка 1"_s;
    QTest::newRow("not a number") << u"порядок = алфавит\r\nпервые слова = два\r\n"_s << 1 << true
                                  << u"Файл настроек «Вермата.ini», строка 2"_s;
}

// How the issue is typeset comes from the settings file of the working
// folder: the order and the first words set off, each bad value reported and
// its default kept.
void TestWorkspace::typesettingFromSettings()
{
    QFETCH(QString, settings);
    QFETCH(int, leadWords);
    QFETCH(bool, alphabetical);
    QFETCH(QString, warning);
    if (!settings.isEmpty())
        QVERIFY(write(u"Вермата.ini"_s, cp1251(settings)));
    QStringList warnings;
    QVERIFY(m_workspace->loadSettings(&warnings).ok());
    const IssueBuild::Typesetting typesetting = m_workspace->typesetting();
    QCOMPARE(typesetting.leadWords, leadWords);
    QCOMPARE(typesetting.order == AdOrder::Order::Alphabetical, alphabetical);
    if (warning.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(warning), qPrintable(warnings[0]));
    }
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "test_workspace.moc"
