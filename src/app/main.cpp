/*
 * Starts the program in one of three modes: the command line, the counter's intake window alone,
 * or the editor's windows. CommandLine::wanted looks at the raw arguments first. If it takes them,
 * only a core application is made, and CommandLine::run gets the arguments without the program
 * name and returns the exit status. Otherwise a GuardedApplication is set up, and any --orders
 * address is checked and handed to the Workspace before a window exists. That one Workspace is
 * then shared by whichever window opens.
 */
#include "app/CommandLine.h"
#include "ui/DesktopStart.h"
#include "ui/GuardedApplication.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Decided before any application object is made, so a command-line run creates no window
    // application at all.
    if (CommandLine::wanted(arguments)) {
        // No window and no display: a core application only.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        // mid(1) drops the program name, as run expects its arguments.
        return CommandLine::run(app.arguments().mid(1), out, err);
    }

    GuardedApplication app(argc, argv);
    SetUpApplication(app);
    if (app.arguments().contains(kDesktopStartOption))
        EnterDesktopFolder();
    Workspace workspace;
    // "--orders ADDRESS": the desk's server for this run.
    if (const qsizetype at = app.arguments().indexOf(CommandLine::kOrdersOption); at >= 0) {
        // value(at + 1) yields an empty string when --orders is the last argument; the check below
        // then decides whether it is accepted.
        const QString location = app.arguments().value(at + 1);
        if (!OrderBook::isServerLocation(location)) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("Ключ --orders принимает адрес сервера книги заказов вида "
                                                   "postgresql://сервер/база, а не «%1».")
                                        .arg(location)));
            // Same exit status as a command-line usage error; no window has been created yet.
            return CommandLine::UsageError;
        }
        workspace.setOrderBookLocation(location);
    }
    if (app.arguments().contains(CommandLine::kIntakeOption)) {
        // At a counter: the intake window alone, the program ending with it.
        std::unique_ptr<QWidget> intake = CreateIntakeWindowAlone(workspace);
        // intake holds the window until app.exec() returns, so it lives for the whole event loop;
        // DestroyWindows is not called on this path.
        return app.exec();
    }
    CreateWindows(workspace)->show();
    const int code = app.exec();
    DestroyWindows();
    return code;
}
