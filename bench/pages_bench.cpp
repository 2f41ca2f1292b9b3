// Showing the pages of the sample folder's next issue.
//
//   cmake --build build --target pages_bench && build/bench/pages_bench [runs]
//
// Starts the editor's windows (offscreen unless QT_QPA_PLATFORM says
// otherwise) on a copy of examples/ and times "Выпуск" > "Страницы выпуска…"
// from the menu command until the first page is drawn in the window:
// typesetting into a temporary document, LibreOffice's start and conversion
// to PDF (with its own fresh profile each time, as the program runs it), and
// Poppler drawing the page.

#include "BenchSupport.h"
#include "issue/PdfExport.h"
#include "ui/IssuePagesWindow.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "MainWindowControls.h"

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication(app);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (PdfExport::findOffice().isEmpty()) {
        std::fprintf(stderr, "LibreOffice (soffice) is not installed\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString examples = QStringLiteral(VERMATA_SOURCE_DIR "/examples/");
    bool copied = dir.isValid();
    for (const QString &name : QDir(examples).entryList(QDir::Files))
        copied = copied && QFile::copy(examples + name, dir.filePath(name));
    if (!copied || !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "cannot prepare the working folder\n");
        return 1;
    }
    QStringList messages;
    MessageBox::captureForTests(&messages);
    static Workspace workspace;
    CreateWindows(workspace);
    Form1->show();
    QCoreApplication::processEvents();

    std::vector<double> times;
    int pages = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        mainWindow().IssuePagesAction->trigger();
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
        const IssuePagesWindow *window = Form1->findChild<IssuePagesWindow *>();
        if (!messages.isEmpty() || !window || !window->isVisible() || window->pageCount() < 1) {
            std::fprintf(stderr, "no pages shown: %s\n", qPrintable(messages.join(u'\n')));
            return 1;
        }
        pages = window->pageCount();
    }
    const Bench::Figures f = Bench::summarise(times);
    std::printf(
        "sample folder, %d page(s), %d runs; ms from the menu command until the first page is drawn\n", pages,
        runs);
    std::printf("median %.0f  min %.0f  max %.0f\n", f.median, f.min, f.max);
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    return 0;
}
