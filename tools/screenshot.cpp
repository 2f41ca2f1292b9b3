// Draws the README's pictures: the main window on the sample folder, with an
// ad selected, beside "Создание файла" with an issue name typed in; and, when
// a second name is given, the issue preview of the same folder; with a third,
// the pages of its next issue (LibreOffice needed); with a fourth, "Стоимость
// выпусков" after that issue is built; with a fifth, "Импорт объявлений" with
// the sample table «Объявления с сайта.csv»; with a sixth, "Приём объявления"
// with an earlier order of the advertiser found by telephone; with a seventh,
// the first page of that order's receipt (LibreOffice needed).
//
//   cmake --build build --target screenshot &&
//   build/tools/screenshot docs/screenshot.png docs/preview.png docs/pages.png docs/cost.png
//       docs/import.png docs/intake.png docs/receipt.png   (on one line)
//
// Renders offscreen (no display needed) in a scratch copy of examples/.

#include "ui/AdGridView.h"
#include "ui/FileDialog.h"
#include "ui/ImportWindow.h"
#include "ui/IntakeWindow.h"
#include "ui/IssueCostWindow.h"
#include "ui/IssuePagesWindow.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/ModelessDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/Windows.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <poppler-qt6.h>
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
    if (argc < 2 || argc > 8) {
        std::fprintf(stderr, "usage: screenshot OUTPUT.png [PREVIEW.png [PAGES.png [COST.png [IMPORT.png "
                             "[INTAKE.png [RECEIPT.png]]]]]]\n");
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
        argc >= 6 ? QFileInfo(QFile::decodeName(argv[5])).absoluteFilePath() : QString();
    const QString intakeTarget =
        argc >= 7 ? QFileInfo(QFile::decodeName(argv[6])).absoluteFilePath() : QString();
    const QString receiptTarget =
        argc >= 8 ? QFileInfo(QFile::decodeName(argv[7])).absoluteFilePath() : QString();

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
    if (argc >= 6) {
        // The sample table chosen in "Файл > Импорт объявлений…".
        const QString table = QDir(dir.path()).filePath(QStringLiteral("Объявления с сайта.csv"));
        FileDialog::answerForTests([table](const FileDialog &) { return FileDialog::Answer{table, {}}; });
        Form1->findChild<QAction *>(QStringLiteral("ImportAdsItem"))->trigger();
        FileDialog::answerForTests({});
        QCoreApplication::processEvents();
        saved = saved && ImportWindow1->isVisible() && ImportWindow1->grab().save(importTarget, "PNG");
        ImportWindow1->hide();
    }
    if (argc >= 7) {
        // An order taken at the counter, then the same advertiser again with
        // a new ad typed in: the earlier order listed, the price by the card.
        Form1->findChild<QAction *>(QStringLiteral("IntakeItem"))->trigger();
        QCoreApplication::processEvents();
        auto *intake = Form1->findChild<IntakeWindow *>();
        auto fill = [intake](const QString &text, int runs, bool frame) {
            auto *telephone = intake->findChild<QLineEdit *>(QStringLiteral("TelephoneEdit"));
            telephone->setText(QStringLiteral("+7 912 345-67-89"));
            Q_EMIT telephone->textEdited(telephone->text());
            intake->findChild<QLineEdit *>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Иван Петров"));
            intake->findChild<QPlainTextEdit *>(QStringLiteral("TextEdit"))->setPlainText(text);
            intake->findChild<QComboBox *>(QStringLiteral("RubricBox"))->setCurrentText(QStringLiteral("Авто"));
            intake->findChild<QSpinBox *>(QStringLiteral("RunsSpin"))->setValue(runs);
            intake->findChild<QCheckBox *>(QStringLiteral("FrameCheck"))->setChecked(frame);
            intake->findChild<QLineEdit *>(QStringLiteral("ClerkEdit"))->setText(QStringLiteral("Анна"));
        };
        fill(QStringLiteral("Продам ВАЗ-2107, 2005 г.в., на ходу, недорого. 8-912-345-67-89"), 2, false);
        intake->acceptClick();
        const std::optional<Order> first = intake->lastOrder();
        fill(QStringLiteral("Продам гараж в кооперативе «Северный», 6×4 м, свет, погреб."), 3, true);
        QCoreApplication::processEvents();
        saved = saved && first && intake->isVisible() && intake->grab().save(intakeTarget, "PNG");
        if (argc >= 8 && saved) {
            const Result<Workspace::Receipt> receipt = workspace.makeReceipt(*first);
            std::unique_ptr<Poppler::Document> pdf(
                receipt && !receipt->pdf.isEmpty() ? Poppler::Document::load(receipt->pdf).release() : nullptr);
            std::unique_ptr<Poppler::Page> page(pdf ? pdf->page(0).release() : nullptr);
            saved = page && page->renderToImage(110, 110).save(receiptTarget, "PNG");
            if (!receipt)
                std::fprintf(stderr, "%s\n", qPrintable(receipt.status().message()));
        }
    }
    DestroyWindows();
    workspace.reset(); // the order book closed while Qt's database registry is there
    return saved ? 0 : 1;
}
