// Draws the README's pictures: the main window on the sample folder, with an
// ad selected, beside "Создание файла" with an issue name typed in; and, when
// a second name is given, the issue preview of the same folder; with a third,
// the pages of its next issue (LibreOffice needed); with a fourth, "Стоимость
// выпусков" after that issue is built; with a fifth, "Импорт объявлений" with
// the sample table «Объявления с сайта.csv».
//
//   cmake --build build --target screenshot &&
//   build/tools/screenshot docs/screenshot.png docs/preview.png docs/pages.png docs/cost.png \
//       docs/import.png
//
// Renders offscreen (no display needed) in a scratch copy of examples/.

#include "ui/AdGridView.h"
#include "ui/FileDialog.h"
#include "ui/ImportWindow.h"
#include "ui/IssueCostWindow.h"
#include "ui/IssuePagesWindow.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/ModelessDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/Windows.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 6) {
        std::fprintf(stderr,
                     "usage: screenshot OUTPUT.png [PREVIEW.png [PAGES.png [COST.png [IMPORT.png]]]]\n");
        return 2;
    }
    const QString output = QFile::decodeName(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication(app);
    const QString target = QFileInfo(output).absoluteFilePath();
    const QString previewTarget =
        argc >= 3 ? QFileInfo(QFile::decodeName(argv[2])).absoluteFilePath() : QString();
    const QString pagesTarget =
        argc >= 4 ? QFileInfo(QFile::decodeName(argv[3])).absoluteFilePath() : QString();
    const QString costTarget =
        argc >= 5 ? QFileInfo(QFile::decodeName(argv[4])).absoluteFilePath() : QString();
    const QString importTarget =
        argc == 6 ? QFileInfo(QFile::decodeName(argv[5])).absoluteFilePath() : QString();

    QTemporaryDir dir;
    const QDir examples(QStringLiteral(VERMATA_SOURCE_DIR "/examples"));
    for (const QString &name : examples.entryList(QDir::Files))
        QFile::copy(examples.filePath(name), QDir(dir.path()).filePath(name));
    QDir::setCurrent(dir.path());

    static Workspace workspace; // outlives the windows, as main()'s does
    workspace.reset();
    CreateWindows(workspace);
    Form1->show();
    Form1->selectCell(7, AdList::Text);
    // Three insertions: the counter line shows the price of one and of all.
    Form1->findChild<QRadioButton *>(QStringLiteral("RadioButton3"))->setChecked(true);
    showModeless(AboutBox2);
    AboutBox2->Edit1->setText(QStringLiteral("Выпуск 12.doc"));
    QCoreApplication::processEvents();

    const QPixmap main = Form1->grab();
    const QPixmap dialog = AboutBox2->grab();
    const int gap = 16;
    QPixmap picture(main.width() + gap + dialog.width(), main.height());
    picture.fill(QColor(200, 200, 200));
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width() + gap, 0, dialog);
    painter.end();
    bool saved = picture.save(target, "PNG");
    if (argc >= 3) {
        Form1->PreviewIssueClick();
        QCoreApplication::processEvents();
        auto *preview = Form1->findChild<IssuePreviewWindow *>();
        saved = saved && preview && preview->grab().save(previewTarget, "PNG");
        preview->hide();
    }
    if (argc >= 4) {
        Form1->findChild<QAction *>(QStringLiteral("IssuePagesAction"))->trigger();
        QCoreApplication::processEvents();
        auto *pages = Form1->findChild<IssuePagesWindow *>();
        saved = saved && pages && pages->isVisible() && pages->grab().save(pagesTarget, "PNG");
    }
    if (argc >= 5) {
        // Two issues of the sample folder built, as "Создать" builds them.
        for (const QString &name : {QStringLiteral("Выпуск 12.doc"), QStringLiteral("Выпуск 13.doc")}) {
            AboutBox2->Edit1->setText(name);
            AboutBox2->OKButtonClick();
            QCoreApplication::processEvents();
        }
        Form1->findChild<QAction *>(QStringLiteral("IssueCostItem"))->trigger();
        QCoreApplication::processEvents();
        saved = saved && IssueCostWindow1->isVisible() && IssueCostWindow1->grab().save(costTarget, "PNG");
        IssueCostWindow1->hide();
    }
    if (argc == 6) {
        // The sample table chosen in "Файл > Импорт объявлений…".
        const QString table = QDir(dir.path()).filePath(QStringLiteral("Объявления с сайта.csv"));
        FileDialog::answerForTests([table](const FileDialog &) { return FileDialog::Answer{table, {}}; });
        Form1->findChild<QAction *>(QStringLiteral("ImportAdsItem"))->trigger();
        FileDialog::answerForTests({});
        QCoreApplication::processEvents();
        saved = saved && ImportWindow1->isVisible() && ImportWindow1->grab().save(importTarget, "PNG");
    }
    DestroyWindows();
    return saved ? 0 : 1;
}
