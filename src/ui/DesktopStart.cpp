/*
 * Prepares the working folder in the user's Documents location, seeding it from the sample
 * installed with the program, and then enters that folder. It reports a notice first, if setup
 * produced one, and then shows each failure in its own error box.
 */
#include "ui/DesktopStart.h"

#include "ui/MessageBox.h"
#include "workspace/DesktopFolder.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

void EnterDesktopFolder()
{
    // The sample is installed beside the program: VERMATA_DATA_FROM_BINDIR
    // leads from the executable's folder to the program's data folder.
    const QString sample =
        QDir::cleanPath(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/" VERMATA_DATA_FROM_BINDIR "/") + Workspace::kDefaultTemplatePath);
    const DesktopFolder::Setup setup =
        DesktopFolder::prepare(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), sample);
    QList<Status> failures = setup.failures;
    // An empty folder path means preparation yielded no folder, so entering is skipped.
    if (!setup.folder.isEmpty()) {
        if (Status entered = DesktopFolder::enter(setup.folder); !entered)
            failures.append(entered);
    }
    // Messages are shown only after the attempt to enter, so that a failure to enter is reported
    // together with the failures of preparation.
    if (const QString notice = DesktopFolder::notice(setup); !notice.isEmpty())
        MessageBox::showInformation(nullptr, notice);
    for (const Status &failure : failures)
        MessageBox::showError(nullptr, failure.message());
}
