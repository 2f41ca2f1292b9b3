// "Файл > Импорт объявлений…" and "Файл > Экспорт объявлений…": every row of
// a table shown with its verdict, the table read again as the controls change,
// the ads taken appended as one step of the history (and the unknown rubrics
// added when asked), nothing written before the confirmation, failures shown
// as message boxes; the export read back by Python's csv module.

#include "data/AdsCsv.h"
#include "data/AdsFile.h"
#include "data/AdsImport.h"
#include "data/RubricListFile.h"
#include "files/AtomicFile.h"
#include "ui/FileDialog.h"
#include "ui/ImportWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "WindowTestSupport.h"

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

const QStringList kBefore = {u"1|Продам гараж|Авто|"_s, u"2|Куплю шины|Авто|"_s};
const QString kRubrics = u"Авто\r\nРабота"_s;

// A table with a row of each verdict (the line in the table: verdict).
const QByteArray kTable = u"\uFEFFВыходы;Текст;Рубрика\r\n"
                          u"2;Сдам дачу;Авто\r\n"     // 2: taken
                          u"1;Продам а|б;Авто\r\n"    // 3: «|»
                          u"1;Цена 5 😀;Авто\r\n"      // 4: outside Windows-1251
                          u"3;;Работа\r\n"            // 5: no text
                          u"1;Куплю лодку;Лодки\r\n"  // 6: unknown rubric
                          u";Ищу работу;Работа\r\n"_s // 7: taken, default count
                              .toUtf8();
const QStringList kTaken = {u"2|Сдам дачу|Авто|"_s, u"1|Куплю лодку|Лодки|"_s, u"1|Ищу работу|Работа|"_s};

ImportWindow *window()
{
    return ImportWindow1;
}

QPushButton *confirmButton()
{
    return namedChild<QPushButton>(window(), "ConfirmButton");
}

// What the view shows in column of each row.
QStringList shown(int column)
{
    const QAbstractItemModel *model = namedChild<QTableView>(window(), "RowsView")->model();
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells << model->index(row, column).data().toString();
    return cells;
}

enum Column
{
    Line,
    Runs,
    Text,
    Rubric,
    Verdict
};

// Opens the import from the menu, choosing path in the file dialog.
void openFromMenu(const QString &path)
{
    FileDialog::answerForTests([path](const FileDialog &) { return FileDialog::Answer{path, {}}; });
    namedChild<QAction>(Form1, "ImportAdsItem")->trigger();
    FileDialog::answerForTests({});
}

// The windows on kBefore, with table as «Таблица.csv» beside it.
void startWithTable(const QByteArray &table)
{
    WorkingFolder::start(kBefore, kRubrics);
    QVERIFY(write(u"Таблица.csv"_s, table));
}

QStringList adsOnDisk()
{
    AdsFile file;
    const Result<AdList> ads = file.load(u"x.txt"_s);
    return ads ? adLines(ads.value()) : QStringList{u"unreadable: "_s + ads.status().message()};
}

void choose(const char *box, const QString &text)
{
    auto *combo = namedChild<QComboBox>(window(), box);
    const int at = combo->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    combo->setCurrentIndex(at);
}

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRowWithItsVerdict();
    void cancelOrCloseChangesNothing_data();
    void cancelOrCloseChangesNothing();
    void controlsReadAgain();
    void confirmAppendsOneStep();
    void unknownRubricsAdded();
    void failedSaveKeepsEverything();
    void refusedFiles_data();
    void refusedFiles();
    void exportReadBack();
    void failedExport();
};

// Each row of the table in the view, with its own verdict; the button counts
// the ads taken; nothing is written yet.
void TestImportWindow::everyRowWithItsVerdict()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    startWithTable(kTable);
    const QByteArray adsFile = read(u"x.txt"_s);

    openFromMenu(u"Таблица.csv"_s);
    QVERIFY(window()->isVisible());
    QVERIFY(folder.messages.isEmpty());
    QCOMPARE(shown(Line), (QStringList{u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    QCOMPARE(shown(Runs), (QStringList{u"2"_s, u"1"_s, u"1"_s, u"3"_s, u"1"_s, u"1"_s}));
    QCOMPARE(shown(Text).constFirst(), u"Сдам дачу"_s);
    QCOMPARE(shown(Rubric).at(4), u"Лодки"_s);
    const QStringList verdicts = shown(Verdict);
    QCOMPARE(verdicts.at(0), u"добавится"_s);
    QVERIFY2(verdicts.at(1).startsWith(u"не добавится"_s) && verdicts.at(1).contains(u"«|»"_s),
             qPrintable(verdicts.at(1)));
    QVERIFY2(verdicts.at(2).startsWith(u"не добавится"_s) && verdicts.at(2).contains(u"😀"_s),
             qPrintable(verdicts.at(2)));
    QCOMPARE(verdicts.at(3), u"не добавится: нет текста объявления"_s);
    QVERIFY2(verdicts.at(4).startsWith(u"добавится; "_s) &&
                 verdicts.at(4).contains(u"«Лодки» нет в списке"_s),
             qPrintable(verdicts.at(4)));
    QCOMPARE(verdicts.at(5), u"добавится"_s);

    QCOMPARE(confirmButton()->text(), u"Добавить 3 объявления"_s);
    QVERIFY(confirmButton()->isEnabled());
    const QString summary = namedChild<QLabel>(window(), "SummaryLabel")->text();
    QVERIFY2(summary.startsWith(u"Добавится: 3, не добавится: 3, с предупреждением: 1"_s),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"UTF-8"_s), qPrintable(summary));
    QCOMPARE(window()->unknownRubrics(), QStringList{u"Лодки"_s});
    QVERIFY(namedChild<QCheckBox>(window(), "AddRubricsBox")->isEnabled());
    QCOMPARE(read(u"x.txt"_s), adsFile);
    QCOMPARE(gridAds(), kBefore);
}

void TestImportWindow::cancelOrCloseChangesNothing_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Отмена") << true;
    QTest::newRow("window closed") << false;
}

// "Отмена" or the close box: the list and every file as they were.
void TestImportWindow::cancelOrCloseChangesNothing()
{
    QFETCH(bool, cancel);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    startWithTable(kTable);
    const QMap<QString, QByteArray> files = snapshot(u"."_s);

    openFromMenu(u"Таблица.csv"_s);
    QVERIFY(window()->isVisible());
    namedChild<QCheckBox>(window(), "AddRubricsBox")->setChecked(true);
    if (cancel)
        QTest::mouseClick(namedChild<QPushButton>(window(), "CancelButton"), Qt::LeftButton);
    else
        window()->close();
    QVERIFY(!window()->isVisible());
    QCOMPARE(snapshot(u"."_s), files);
    QCOMPARE(gridAds(), kBefore);
    QVERIFY(!mainWindow().UndoItem->isEnabled());
    QVERIFY(folder.messages.isEmpty());
    // The table is let go: nothing is left to add.
    QCOMPARE(window()->table().rows.size(), 0);
}

// Encoding, columns and the default count of insertions: each change reads
// the table again and judges every row anew.
void TestImportWindow::controlsReadAgain()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WorkingFolder::start(kBefore, kRubrics);
    // Windows-1251, no header: insertions, text, rubric as an export orders them.
    QVERIFY(write(u"Старая.csv"_s, cp1251(u"2;Сдам комнату;Авто\r\n;Продам диван;Работа\r\n"_s)));

    openFromMenu(u"Старая.csv"_s);
    QVERIFY(window()->isVisible());
    QCOMPARE(shown(Text), (QStringList{u"Сдам комнату"_s, u"Продам диван"_s}));
    QCOMPARE(shown(Verdict), (QStringList{u"добавится"_s, u"добавится"_s}));
    QCOMPARE(namedChild<QComboBox>(window(), "TextColumnBox")->currentText(), u"Столбец 2"_s);
    QVERIFY(namedChild<QLabel>(window(), "SummaryLabel")->text().contains(u"Windows-1251"_s));

    // Read as UTF-8 the Cyrillic bytes are no text: every row refused.
    choose("EncodingBox", u"UTF-8"_s);
    for (const QString &verdict : shown(Verdict))
        QVERIFY2(verdict.startsWith(u"не добавится"_s), qPrintable(verdict));
    QCOMPARE(confirmButton()->text(), u"Добавить 0 объявлений"_s);
    QVERIFY(!confirmButton()->isEnabled());
    choose("EncodingBox", u"Windows-1251"_s);
    QCOMPARE(shown(Text), (QStringList{u"Сдам комнату"_s, u"Продам диван"_s}));
    QCOMPARE(confirmButton()->text(), u"Добавить 2 объявления"_s);

    // No column of insertions: every row takes the default count.
    QCOMPARE(shown(Runs), (QStringList{u"2"_s, u"1"_s}));
    choose("RunsColumnBox", u"нет"_s);
    namedChild<QSpinBox>(window(), "DefaultRunsBox")->setValue(4);
    QCOMPARE(shown(Runs), (QStringList{u"4"_s, u"4"_s}));

    // The rubric read as the text: the rows now say the rubric names.
    choose("TextColumnBox", u"Столбец 3"_s);
    QCOMPARE(shown(Text), (QStringList{u"Авто"_s, u"Работа"_s}));
    // The insertions read as the rubric: not in the list, a warning each.
    choose("RubricColumnBox", u"Столбец 1"_s);
    QCOMPARE(shown(Rubric), (QStringList{u"2"_s, QString()}));
    QVERIFY(shown(Verdict).at(0).contains(u"«2» нет в списке"_s));
    QVERIFY(shown(Verdict).at(1).contains(u"рубрика не указана"_s));

    // A header names the columns in the lists.
    QVERIFY(write(u"Заголовок.csv"_s, u"Рубрика\tТекст\tВыходы\r\nАвто\tПродам руль\t5\r\n"_s.toUtf8()));
    openFromMenu(u"Заголовок.csv"_s);
    auto *text = namedChild<QComboBox>(window(), "TextColumnBox");
    QCOMPARE(text->count(), 3);
    QCOMPARE(text->itemText(0), u"1: Рубрика"_s);
    QCOMPARE(text->currentText(), u"2: Текст"_s);
    QCOMPARE(namedChild<QComboBox>(window(), "RunsColumnBox")->currentText(), u"3: Выходы"_s);
    QCOMPARE(namedChild<QComboBox>(window(), "EncodingBox")->currentText(), u"Определить"_s);
    QCOMPARE(namedChild<QSpinBox>(window(), "DefaultRunsBox")->value(), 1);
    QCOMPARE(shown(Runs), QStringList{u"5"_s});
    QCOMPARE(shown(Verdict), QStringList{u"добавится"_s});
    QCOMPARE(confirmButton()->text(), u"Добавить 1 объявление"_s);
    // «нет» holds against the header's column of insertions.
    choose("RunsColumnBox", u"нет"_s);
    QCOMPARE(shown(Runs), QStringList{u"1"_s});
    QCOMPARE(namedChild<QComboBox>(window(), "RunsColumnBox")->currentText(), u"нет"_s);
}

// "Добавить N объявлений": the ads taken follow the list, in the file too;
// one "Отменить" takes the whole import back.
void TestImportWindow::confirmAppendsOneStep()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    startWithTable(kTable);
    const QByteArray rubricList = read(u"Рубрики.txt"_s);

    openFromMenu(u"Таблица.csv"_s);
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    QVERIFY(folder.messages.isEmpty());
    QVERIFY(!window()->isVisible());
    QCOMPARE(gridAds(), kBefore + kTaken);
    QCOMPARE(adsOnDisk(), kBefore + kTaken);
    // Not asked to: the rubric list is left alone.
    QCOMPARE(read(u"Рубрики.txt"_s), rubricList);

    QVERIFY(mainWindow().UndoItem->isEnabled());
    mainWindow().UndoItem->trigger();
    QVERIFY(folder.messages.isEmpty());
    QCOMPARE(gridAds(), kBefore);
    QCOMPARE(adsOnDisk(), kBefore);
    QVERIFY(!mainWindow().UndoItem->isEnabled());
}

// «Добавить рубрики в список»: the rubrics the list lacked are added as
// "Рубрики > Добавить" adds them; the rubric selector offers them.
void TestImportWindow::unknownRubricsAdded()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    startWithTable(kTable + u"1;Сдам гараж;Гаражи\r\n2;Сдам бокс;Лодки\r\n"_s.toUtf8());

    openFromMenu(u"Таблица.csv"_s);
    QCOMPARE(window()->unknownRubrics(), (QStringList{u"Лодки"_s, u"Гаражи"_s}));
    namedChild<QCheckBox>(window(), "AddRubricsBox")->setChecked(true);
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));
    const Result<QStringList> rubrics = RubricListFile::read(u"Рубрики.txt"_s);
    QVERIFY(rubrics.ok());
    QCOMPARE(rubrics.value(), (QStringList{u"Авто"_s, u"Работа"_s, u"Лодки"_s, u"Гаражи"_s}));
    QVERIFY(QFileInfo(RubricListFile::bucketPath(u"Гаражи"_s)).isFile());
    QVERIFY(mainWindow().ComboBox1->findText(u"Лодки"_s) >= 0);
    QCOMPARE(adsOnDisk().size(), kBefore.size() + 5);
}

// A save that fails: the message box, and the list, the history and the
// files as they were; the window stays open to try again.
void TestImportWindow::failedSaveKeepsEverything()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    startWithTable(kTable);
    const QMap<QString, QByteArray> files = snapshot(u"."_s);

    openFromMenu(u"Таблица.csv"_s);
    namedChild<QCheckBox>(window(), "AddRubricsBox")->setChecked(true);
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    QCOMPARE(folder.messages, QStringList{u"Объявления не добавлены: Disk full."_s});
    QVERIFY(window()->isVisible());
    QCOMPARE(gridAds(), kBefore);
    QCOMPARE(snapshot(u"."_s), files);
    QVERIFY(!mainWindow().UndoItem->isEnabled());
    QVERIFY(mainWindow().ComboBox1->findText(u"Лодки"_s) < 0);

    // Trying again, the disk no longer full, adds them.
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    QCOMPARE(adsOnDisk(), kBefore + kTaken);
}

void TestImportWindow::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("part"); // of the message
    QTest::newRow("binary") << u"binary"_s << u"двоичные данные"_s;
    QTest::newRow("too large") << u"large"_s << u"слишком велик"_s;
    QTest::newRow("pipe") << u"pipe"_s << QString();
    QTest::newRow("missing") << u"missing"_s << QString();
    QTest::newRow("no text column") << u"header"_s << u"нет столбца «Текст»"_s;
}

// A file that is no table of ads: the core's message in a box, nothing shown.
void TestImportWindow::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, part);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WorkingFolder::start(kBefore, kRubrics);
    const QString path = QDir::current().filePath(u"Таблица.csv"_s);
    if (kind == u"binary"_s) {
        QVERIFY(write(path, QByteArray("1;\0\x01\x02;Авто\r\n", 14)));
    } else if (kind == u"large"_s) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(AdsImport::kMaxFileSize + 1)); // sparse: nothing is written
    } else if (kind == u"pipe"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"header"_s) {
        QVERIFY(write(path, u"Рубрика;Выходы\r\nАвто;1\r\n"_s.toUtf8()));
    }
    const Result<AdsImport::Table> core = AdsImport::read(path, {});
    QVERIFY(!core.ok());
    QVERIFY2(core.status().message().contains(part), qPrintable(core.status().message()));
    const QByteArray adsFile = read(u"x.txt"_s);

    openFromMenu(path);
    QCOMPARE(folder.messages, QStringList{messageForDisplay(core.status().message())});
    QVERIFY(!window()->isVisible());
    QCOMPARE(read(u"x.txt"_s), adsFile);
    QCOMPARE(gridAds(), kBefore);
}

// "Экспорт объявлений…": «Объявления.csv» beside the ads file offered; the
// file Python's strict csv reader reads, and that imports back to the list.
void TestImportWindow::exportReadBack()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QStringList ads = {u"1|Продам гараж; дёшево|Авто|"_s, u"12|Фирма \"Ёлка\" ищет продавца|Работа|"_s,
                             u"3|Звонить вечером||"_s};
    WorkingFolder::start(ads, kRubrics);
    QStringList information;
    MessageBox::captureInformationForTests(&information);
    QString offered;
    FileDialog::answerForTests([&offered](const FileDialog &dialog) {
        offered = dialog.offeredFile();
        return FileDialog::Answer{QDir::current().filePath(u"Выгрузка.csv"_s), {}};
    });
    namedChild<QAction>(Form1, "ExportAdsItem")->trigger();
    FileDialog::answerForTests({});
    MessageBox::captureInformationForTests(nullptr);
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));
    QCOMPARE(QFileInfo(offered).fileName(), u"Объявления.csv"_s);
    QCOMPARE(information.size(), 1);
    QVERIFY(information.constFirst().contains(u"Выгрузка.csv"_s));

    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {QStringLiteral(VERMATA_SOURCE_DIR "/tests/data/read_csv.py"), u"Выгрузка.csv"_s});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAllStandardError().constData());
    QStringList rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields.join(u'|') + u'|';
    }
    QCOMPARE(rows, QStringList{u"Выходы|Текст|Рубрика|"_s} + ads);

    const Result<AdsImport::Table> back = AdsImport::read(u"Выгрузка.csv"_s, {});
    QVERIFY(back.ok());
    QStringList lines;
    for (const ComposedAd &ad : back.value().acceptedAds())
        lines << u"%1|%2|%3|"_s.arg(ad.runs.value_or(QString()), ad.text, ad.rubric);
    QCOMPARE(lines, ads);
}

// An export that cannot be written: the message box, nothing left behind.
void TestImportWindow::failedExport()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WorkingFolder::start(kBefore, kRubrics);
    const QMap<QString, QByteArray> files = snapshot(u"."_s);
    FileDialog::answerForTests([](const FileDialog &) {
        return FileDialog::Answer{QDir::current().filePath(u"Объявления.csv"_s), {}};
    });
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    namedChild<QAction>(Form1, "ExportAdsItem")->trigger();
    FileDialog::answerForTests({});
    QCOMPARE(folder.messages, QStringList{u"Объявления не сохранены: Disk full."_s});
    QCOMPARE(snapshot(u"."_s), files);
}

QTEST_MAIN(TestImportWindow)
#include "test_importwindow.moc"
