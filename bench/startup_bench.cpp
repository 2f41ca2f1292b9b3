// Start-up and save figures for large ads files.
//
//   cmake --build build --target startup_bench && build/bench/startup_bench [runs]
//
// For 1,000, 100,000 and 1,000,000 ads it starts the editor in a child process
// (offscreen unless QT_QPA_PLATFORM says otherwise) and reports the time from
// process start to the main window shown with its grid painted, and the child's
// peak resident memory. For 100,000 ads it also times SaveAdsFile, flush included.

#include "BenchSupport.h"
#include "ui/ModelessDialog.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer g_sinceStart;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetUpApplication(app);
    // A function-local static, created once and alive until exit, so the windows that
    // CreateWindows builds on it can still use it while DestroyWindows runs at the end of this
    // function.
    static Workspace workspace; // outlives the windows, as main()'s does
    workspace.reset();
    CreateWindows(workspace);
    Form1->show();
    // Waits in 5 ms slices of event processing until the window has a native handle and is
    // exposed, since painting before exposure would not reach the screen and the start-up time
    // would come out too short.
    while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The synchronous repaint makes the grid paint now, and the following processEvents flushes
    // whatever that queued, so the time read next covers a painted window and counts from main's
    // entry.
    Form1->repaint();
    QCoreApplication::processEvents();
    const double startMs = g_sinceStart.nsecsElapsed() / 1e6;

    std::vector<double> saves;
    if (argc > 2 && qstrcmp(argv[2], "save") == 0) {
        // Seven saves give an odd count, so median picks the true middle value, index 3 of the
        // sorted list.
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            const Status s = Form1->SaveAdsFile();
            saves.push_back(t.nsecsElapsed() / 1e6);
            if (!s)
                std::fprintf(stderr, "save failed: %s\n", qPrintable(s.message()));
        }
    }
    // The parent expects exactly these four space-separated fields: ad count, start-up ms, peak
    // RSS in KiB and the median save ms, which is 0 when no saves ran.
    std::printf("%d %.1f %ld %.1f\n", Form1->grid().adCount(), startMs, Bench::peakRssKiB(), median(saves));
    DestroyWindows();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    g_sinceStart.start();
    // The benchmark re-runs its own executable with --child, so each measured start-up and peak
    // RSS belongs to a fresh process.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QCoreApplication app(argc, argv);
    // Set before any child is started, so every child inherits the offscreen platform unless the
    // caller chose another one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::printf("%10s %14s %14s %16s %18s\n", "ads", "file MB", "start-up ms", "peak RSS MB",
                "SaveAdsFile ms");
    for (int count : {1000, 100000, 1000000}) {
        QTemporaryDir dir;
        const QByteArray file = Bench::makeAdsFile(count);
        QFile ads(dir.filePath(u"x.txt"_s));
        ads.open(QIODevice::WriteOnly);
        ads.write(file);
        ads.close();
        QFile rubrics(dir.filePath(u"Рубрики.txt"_s));
        rubrics.open(QIODevice::WriteOnly);
        rubrics.write("\xc0\xe2\xf2\xee");
        rubrics.close();

        std::vector<double> start, rss, save;
        for (int r = 0; r < runs; ++r) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            QStringList args{u"--child"_s};
            if (count == 100000)
                args << u"save"_s;
            p.start(QCoreApplication::applicationFilePath(), args);
            p.waitForFinished(-1);
            const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
            // A count that differs from the one written means the child loaded a different number
            // of ads, so its figures would not belong in this row.
            if (f.size() != 4 || f[0].toInt() != count) {
                std::fprintf(stderr, "child failed: %s\n", p.readAllStandardError().constData());
                return 1;
            }
            start.push_back(f[1].toDouble());
            // The child reports KiB; dividing by 1024 gives the MiB printed under the peak RSS
            // column.
            rss.push_back(f[2].toDouble() / 1024.0);
            save.push_back(f[3].toDouble());
        }
        std::printf("%10d %14.1f %14.1f %16.1f %18s\n", count, file.size() / 1e6, median(start), median(rss),
                    count == 100000 ? qPrintable(QString::number(median(save), 'f', 1)) : "-");
    }
    std::printf("(median of %d runs each)\n", runs);
    return 0;
}
