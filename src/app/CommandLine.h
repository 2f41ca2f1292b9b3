#pragma once

#include <QStringList>

class QTextStream;

// Building an issue without a window, for scripts and scheduled jobs:
//   vermata --build TARGET [--ads PATH] [--rubrics PATH] [--template PATH] [--order list|alpha]
//   vermata --preview [--ads PATH] [--rubrics PATH] [--template PATH] [--order list|alpha]
//   vermata --pdf [--ads PATH], or --pdf beside --build: a PDF of the issue
//   document last built (through LibreOffice)
//   vermata --help, vermata --version
// It works in the current folder with the editor's default paths, applies the
// same checks, writes the same archive record and shows the same messages
// (on standard error) as "&Создать".
namespace CommandLine {

enum ExitStatus
{
    Success = 0,
    Failed = 1, // nothing was charged to the ads
    UsageError = 2,
    AdsFileNotSaved = 3, // the issue was built and recorded, the ads file not rewritten
    PdfNotSaved = 4,     // --build --pdf: the issue was built and charged, its PDF not made
    WebNotSaved = 5,     // --build --web: the issue was built and charged, its web page not made
};

// The window option that opens the counter's intake window alone
// ("Приём объявления") in the current folder instead of the editor.
inline const QString kIntakeOption = QStringLiteral("--intake");
// The option, followed by a server's address, that puts the order book on a
// PostgreSQL server for this run (also for the window).
inline const QString kOrdersOption = QStringLiteral("--orders");

// True when arguments (without the program name) ask for the command line
// rather than the window: when one starts with "-" and is not an option of the
// window (the menu entry's --desktop, --intake, or one Qt's application object reads,
// such as -platform NAME or -style NAME). An option the command line does not
// know is then refused with exit status 2, so that a misspelt option never
// opens the window.
bool wanted(const QStringList &arguments);

int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace CommandLine
