#pragma once

// One run of the command line in the test's process: its exit status and
// what it printed on standard output and standard error.

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace CommandRun {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

inline Run run(const QStringList &arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = CommandLine::run(arguments, out, err);
    return result;
}

} // namespace CommandRun
