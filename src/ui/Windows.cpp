/*
 * Sets up the application, makes the main form and its dialogs at start-up, keeps them in global
 * pointers and connects the form's request signals to them. Some windows (preview, issue pages,
 * intake, order reports, renewals) are made instead on first request under the form, and findChild
 * finds them again later. CreateIntakeWindowAlone is a separate entry that runs only the intake
 * window, loading the default files itself.
 */
#include "ui/Windows.h"

#include "data/AdsCsv.h"
#include "issue/WebIssue.h"
#include "ui/FileDialog.h"
#include "ui/FindWindow.h"
#include "ui/ImportWindow.h"
#include "ui/IntakeWindow.h"
#include "ui/IssueCostWindow.h"
#include "ui/IssuePagesWindow.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/MessageBox.h"
#include "ui/ModelessDialog.h"
#include "ui/OrderReportsWindow.h"
#include "ui/Pictures.h"
#include "ui/RateCardDialog.h"
#include "ui/RenewalWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"
#include "ui/Unit7.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStyleFactory>

// Each global is null before CreateWindows and after DestroyWindows. The dialogs are made without
// a parent, so these pointers are what DestroyWindows deletes them through.
TForm1 *Form1 = nullptr;
TAboutBox *AboutBox = nullptr;
TAboutBox1 *AboutBox1 = nullptr;
TOKBottomDlg *OKBottomDlg = nullptr;
TForm5 *Form5 = nullptr;
TAboutBox2 *AboutBox2 = nullptr;
TAboutBox3 *AboutBox3 = nullptr;
FindWindow *FindWindow1 = nullptr;
RateCardDialog *RateCardDialog1 = nullptr;
IssueCostWindow *IssueCostWindow1 = nullptr;
ImportWindow *ImportWindow1 = nullptr;

void SetUpApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Вермата"));
    app.setApplicationVersion(QStringLiteral("3.0"));
    app.setWindowIcon(Pictures::programIconSet());
    // QStyleFactory::create returns null for a style it lacks, leaving the platform's default
    // style in place.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        app.setStyle(style);
    // Stand-ins for the fonts the forms were designed with, where they are missing.
    QFont::insertSubstitutions(QStringLiteral("Courier New Cyr"),
                               {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")});
    // The last window closing does not end the event loop; quitting must be requested explicitly,
    // as the intake-only path does through its hidden signal.
    app.setQuitOnLastWindowClosed(false);
}

namespace {

// Opening a window is showing it: each exists from start-up on.
template <typename Window> void opens(void (TForm1::*command)(), Window *window)
{
    // Every request shows the same window object again, so its fields keep what they held when
    // last hidden. Because window is the connection's context, the connection ends when the window
    // is deleted.
    QObject::connect(Form1, command, window, [window] { showModeless(window); });
}

// "Сохранить для сайта…": the last issue of the archive as its web page and
// JSON, into a folder the operator chooses (first the ads file's folder, then
// the one chosen last).
void saveForWebsite(Workspace &workspace, TForm1 *form)
{
    // The static folder outlives each call and starts empty; the empty value selects the ads
    // file's folder the first time.
    static QString lastFolder;
    const std::optional<QString> folder = FileDialog::chooseFolder(
        form, QStringLiteral("Папка для выпуска на сайт"),
        lastFolder.isEmpty() ? QFileInfo(workspace.adsPath()).absolutePath() : lastFolder);
    if (!folder)
        return;
    lastFolder = *folder;
    const Result<QString> page = WebIssue::saveFromArchive(workspace.adsPath(), {}, *folder);
    if (!page)
        MessageBox::showError(form,
                              QStringLiteral("Выпуск для сайта не сохранён: ") + page.status().message());
    else
        MessageBox::showInformation(form,
                                    QStringLiteral("Выпуск для сайта сохранён: «%1».").arg(page.value()));
}

// "Экспорт объявлений…": the ad list as a CSV table, into a file the operator
// chooses (first «Объявления.csv» beside the ads file, then the one chosen last).
void exportAds(Workspace &workspace, TForm1 *form)
{
    // The dialog is static and built at the first export, so a later change of the ads path does
    // not move its starting file.
    static FileDialog dialog(
        FileDialog::Save, {QStringLiteral("CSV (*.csv)"), QStringLiteral("Все файлы (*)")},
        QStringLiteral("csv"),
        QFileInfo(workspace.adsPath()).absoluteDir().filePath(QStringLiteral("Объявления.csv")));
    const std::optional<QString> path = dialog.run(form);
    if (!path)
        return;
    if (const Status written = AdsCsv::write(*path, workspace.ads().ads()); !written)
        MessageBox::showError(form, QStringLiteral("Объявления не сохранены: ") + written.message());
    else
        MessageBox::showInformation(form, QStringLiteral("Объявления сохранены: «%1».").arg(*path));
}

void showPreview(Workspace &workspace, TForm1 *form)
{
    // Finding the existing preview keeps one per form and makes the adChosen connection only once;
    // a second connect would call selectAdAsClick twice for each choice.
    auto *preview = form->findChild<IssuePreviewWindow *>();
    if (!preview) {
        preview = new IssuePreviewWindow(workspace, form);
        QObject::connect(preview, &IssuePreviewWindow::adChosen, form, &TForm1::selectAdAsClick);
    }
    // refresh runs on every request, also for an existing window, so the preview matches the
    // workspace as it is now.
    preview->refresh();
    showModeless(preview);
}

// The window of its kind under the main window, made the first time it is asked for.
template <typename Window> Window *windowOf(Workspace &workspace, TForm1 *form)
{
    auto *window = form->findChild<Window *>();
    // This depends on the constructor making form the parent. Otherwise findChild never finds the
    // window, and every request makes another one.
    return window ? window : new Window(workspace, form);
}

} // namespace

TForm1 *CreateWindows(Workspace &workspace)
{
    Form1 = new TForm1(workspace);
    TForm1 *form = Form1;
    // The lambda copies the form pointer and asks it for the row only when called, so each
    // receiver gets the row at the moment it acts.
    const auto currentCellRow = [form] { return form->currentCellRow(); };
    AboutBox = new TAboutBox(workspace);
    AboutBox1 = new TAboutBox1(workspace);
    OKBottomDlg = new TOKBottomDlg(workspace);
    Form5 = new TForm5(workspace, [form] { return form->ComposeAd(); });
    AboutBox2 = new TAboutBox2(workspace, currentCellRow);
    AboutBox3 = new TAboutBox3;
    FindWindow1 = new FindWindow(workspace, currentCellRow);
    RateCardDialog1 = new RateCardDialog(workspace);
    IssueCostWindow1 = new IssueCostWindow(workspace);
    ImportWindow1 = new ImportWindow(workspace);

    opens(&TForm1::rubricsRequested, AboutBox);
    opens(&TForm1::locationsRequested, AboutBox1);
    opens(&TForm1::deleteRequested, OKBottomDlg);
    opens(&TForm1::changeRequested, Form5);
    opens(&TForm1::buildRequested, AboutBox2);
    opens(&TForm1::aboutRequested, AboutBox3);
    // These windows have entry slots of their own, so they are connected directly instead of
    // through opens.
    QObject::connect(form, &TForm1::findRequested, FindWindow1, &FindWindow::open);
    QObject::connect(form, &TForm1::findNextRequested, FindWindow1, &FindWindow::findNext);
    QObject::connect(form, &TForm1::findPreviousRequested, FindWindow1, &FindWindow::findPrevious);
    QObject::connect(form, &TForm1::rateCardRequested, RateCardDialog1, &RateCardDialog::showCard);
    QObject::connect(form, &TForm1::issueCostRequested, IssueCostWindow1, &IssueCostWindow::showReport);
    // The lambdas capture the workspace by reference, so the Workspace must outlive the form and
    // these connections.
    QObject::connect(form, &TForm1::previewRequested, form,
                     [&workspace, form] { showPreview(workspace, form); });
    QObject::connect(form, &TForm1::issuePagesRequested, form, [&workspace, form] {
        auto *pages = form->findChild<IssuePagesWindow *>();
        if (!pages)
            pages = new IssuePagesWindow(workspace, form);
        pages->showPages();
    });

    QObject::connect(form, &TForm1::importRequested, ImportWindow1, &ImportWindow::chooseTable);
    QObject::connect(form, &TForm1::exportRequested, form,
                     [&workspace, form] { exportAds(workspace, form); });
    QObject::connect(form, &TForm1::intakeRequested, form,
                     [&workspace, form] { windowOf<IntakeWindow>(workspace, form)->showIntake(); });
    QObject::connect(form, &TForm1::orderReportsRequested, form,
                     [&workspace, form] { windowOf<OrderReportsWindow>(workspace, form)->showReports(); });
    QObject::connect(form, &TForm1::renewalRequested, form,
                     [&workspace, form] { windowOf<RenewalWindow>(workspace, form)->showRenewals(); });
    QObject::connect(form, &TForm1::saveForWebsiteRequested, form,
                     [&workspace, form] { saveForWebsite(workspace, form); });

    // Results flow back to the form: a found ad selects its cell, and a built issue is handed over
    // to be shown.
    QObject::connect(FindWindow1, &FindWindow::adFound, form, &TForm1::selectCell);
    QObject::connect(AboutBox2, &TAboutBox2::issueBuilt, form, &TForm1::showBuiltIssue);
    return form;
}

// Sets the three default paths, then locks the ads file and loads rubrics, ads and settings,
// collecting each failure and notice instead of stopping at the first. The window is shown before
// the messages so it can be their parent. The caller owns the returned window.
std::unique_ptr<QWidget> CreateIntakeWindowAlone(Workspace &workspace)
{
    (void)workspace.setAdsPath(Workspace::kDefaultAdsPath); // the lock is taken next
    workspace.setRubricsPath(Workspace::kDefaultRubricsPath);
    workspace.setTemplatePath(Workspace::kDefaultTemplatePath);
    QStringList problems;
    // A failed lock is recorded and loading goes on, so the window still opens with whatever could
    // be read.
    if (Status locked = workspace.lockAds(); !locked)
        problems << locked.message();
    QString notice;
    if (Status rubrics = workspace.loadRubricList(&notice); !rubrics)
        problems << rubrics.message();
    // The same notice string is passed to both loads. Empty notices are collected too and removed
    // before anything is shown.
    problems << notice;
    if (Status ads = workspace.loadAds(&notice); !ads)
        problems << ads.message();
    problems << notice;
    QStringList settingsNotices;
    if (Status settings = workspace.loadSettings(&settingsNotices); !settings)
        problems << settings.message();
    problems << settingsNotices;

    auto intake = std::make_unique<IntakeWindow>(workspace);
    intake->setAttribute(Qt::WA_QuitOnClose);
    // Because the hidden signal is connected to quit, hiding the window ends the event loop even
    // when quitting on the last window close is turned off.
    QObject::connect(intake.get(), &IntakeWindow::hidden, qApp, &QCoreApplication::quit);
    intake->showIntake();
    problems.removeAll(QString());
    for (const QString &problem : problems)
        MessageBox::showError(intake.get(), problem);
    return intake;
}

// Deletes the windows in reverse order of creation, with the main form last, and nulls each
// global. Windows that findChild finds under the form are its children and are deleted with it.
void DestroyWindows()
{
    delete ImportWindow1;
    ImportWindow1 = nullptr;
    delete IssueCostWindow1;
    IssueCostWindow1 = nullptr;
    delete RateCardDialog1;
    RateCardDialog1 = nullptr;
    delete FindWindow1;
    FindWindow1 = nullptr;
    delete AboutBox3;
    AboutBox3 = nullptr;
    delete AboutBox2;
    AboutBox2 = nullptr;
    delete Form5;
    Form5 = nullptr;
    delete OKBottomDlg;
    OKBottomDlg = nullptr;
    delete AboutBox1;
    AboutBox1 = nullptr;
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    Form1 = nullptr;
}
