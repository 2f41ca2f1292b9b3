// The editor at a hundred times a newspaper's volume: many ads, many rubrics,
// long texts; and the memory of 10,000 consecutive edits.
//
//   cmake --build build --target scale_bench && build/bench/scale_bench [runs] [--huge|--edits]
//
// Each row is a working folder laid down afresh for every run (not timed):
// ads counting down from 1 to 5 (a fifth run out), spread over the rubric
// list's rubrics, the .docx template of the engine's tests. A fresh process
// (offscreen unless QT_QPA_PLATFORM says otherwise) then measures, in order:
// start-up (from main() to the main window painted), a change of the middle ad
// (the "OK" of "Изменение записи", median of three, the ads file rewritten),
// the issue preview (menu command until shown), and the build ("&Создать"
// until its handler returns), and reports its peak resident memory. The
// figures are also given per megabyte of the ads file: a step that grew
// faster than the file would show there. --huge adds 100,000 ads of 10,000
// characters (a 1 GB ads file; several GB of disk for the build); --edits
// measures only the edits below.
//
// Then a workspace without windows on 100,000 ads makes 10,000 consecutive
// changes of random ads, each with a text of its own, and reports the heap
// (the edit history's share apart) and the resident memory every 1,000 edits;
// and the same for 30,000 changes among 1,000 ads, where the list's pool
// drops its superseded texts several times.

#include "BenchSupport.h"
#include "ui/AdGridView.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/MessageBox.h"
#include "ui/ModelessDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"
#include "ui/Windows.h"
#include "workspace/Workspace.h"

#include "MainWindowControls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer g_sinceStart;

struct Shape
{
    int ads;
    int rubrics;
    int textChars;
};

// An ad text of about `chars` characters ending in a phone number prefix.
QByteArray adText(int chars)
{
    const QByteArray phrase = Bench::cp1251(u"Сдам квартиру в центре, мебель, техника, балкон. "_s);
    const QByteArray phone = Bench::cp1251(u"Тел. 2-14-"_s);
    QByteArray text;
    while (text.size() + phrase.size() + phone.size() <= chars)
        text += phrase;
    return text + phone;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Runs in the child, in the laid-down folder. Prints
// "start-up change preview build peak-KiB", or fails with a note.
int measureInChild(int argc, char **argv, int ads)
{
    QApplication app(argc, argv);
    SetUpApplication(app);
    QStringList messages;
    MessageBox::captureForTests(&messages);
    if (!Bench::startWindows(ads))
        return 1;
    Form1->repaint();
    QCoreApplication::processEvents();
    const double startMs = elapsedMs(g_sinceStart);

    mainWindow().Memo1->setPlainText(u"Продам гараж у парка,\nсухой погреб, свет.\nТел. 2-33-71"_s);
    mainWindow().RadioButton2->setChecked(true);
    mainWindow().ComboBox1->setCurrentIndex(0);
    const Bench::Figures change = Bench::timeIt(
        3,
        [ads] {
            mainWindow().StringGrid1->setCurrentIndex(Form1->grid().index(ads / 2, AdList::Text));
            showModeless(Form5);
        },
        [] { Form5->Button1->click(); }, messages);

    QElapsedTimer timer;
    timer.start();
    mainWindow().PreviewIssueAction->trigger();
    QCoreApplication::processEvents();
    const double previewMs = elapsedMs(timer);
    IssuePreviewWindow *preview = Form1->findChild<IssuePreviewWindow *>();
    if (!preview || preview->Sections->model()->rowCount() < ads) {
        std::fprintf(stderr, "the preview does not show every ad\n");
        return 1;
    }
    preview->hide();

    showModeless(AboutBox2);
    AboutBox2->Edit1->setText(u"Выпуск.docx"_s);
    QCoreApplication::processEvents();
    timer.start();
    AboutBox2->OKButton->click();
    const double buildMs = elapsedMs(timer);
    // The changed middle ad may have left or joined the fifth that runs out.
    if (!messages.isEmpty() || std::abs(Form1->grid().adCount() - (ads - ads / 5)) > 1) {
        std::fprintf(stderr, "the build failed: %s\n", qPrintable(messages.join(u'\n')));
        return 1;
    }
    std::printf("%.1f %.1f %.1f %.1f %ld\n", startMs, change.median, previewMs, buildMs, Bench::peakRssKiB());
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    return 0;
}

struct Measured
{
    double startMs = 0, changeMs = 0, previewMs = 0, buildMs = 0, peakMiB = 0;
};

bool runShape(const Shape &shape, int runs, Measured &out, double &fileMB)
{
    std::vector<double> start, change, preview, build, peak;
    for (int r = 0; r < runs; ++r) {
        QTemporaryDir dir;
        if (!dir.isValid() || !Bench::layDownIssueFolder(dir.path(), shape.ads, shape.rubrics,
                                                         u"template.docx"_s, adText(shape.textChars)))
            return false;
        fileMB = QFileInfo(dir.filePath(u"x.txt"_s)).size() / 1e6;
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, QString::number(shape.ads)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return false;
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 5)
            return false;
        start.push_back(f[0].toDouble());
        change.push_back(f[1].toDouble());
        preview.push_back(f[2].toDouble());
        build.push_back(f[3].toDouble());
        peak.push_back(f[4].toDouble() / 1024);
    }
    out = {Bench::summarise(start).median, Bench::summarise(change).median, Bench::summarise(preview).median,
           Bench::summarise(build).median, Bench::summarise(peak).median};
    return true;
}

qsizetype heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qsizetype(info.uordblks + info.hblkhd);
}

long residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int consecutiveEdits(int kAds, int kEdits)
{
    const QString shm = u"/dev/shm"_s;
    QTemporaryDir dir(QDir(shm).exists() ? shm + u"/scale_bench-XXXXXX"_s : QString());
    if (!dir.isValid() || !Bench::writeFile(dir.filePath(u"x.txt"_s), Bench::makeAdsFile(kAds)))
        return 1;
    auto workspace = std::make_unique<Workspace>();
    (void)workspace->setAdsPath(dir.filePath(u"x.txt"_s));
    if (!workspace->loadAds().ok())
        return 1;

    malloc_trim(0);
    const qsizetype heapBefore = heapInUse();
    const long rssBefore = residentKiB();
    std::printf("\n%d consecutive changes of random ads among %d (each a text of its own)\n", kEdits, kAds);
    std::printf("%8s %16s %18s %16s %14s\n", "edits", "heap growth KiB", "of which history", "the rest",
                "RSS growth KiB");
    QRandomGenerator rows(1); // the same rows in every run
    for (int i = 1; i <= kEdits; ++i) {
        workspace->setCurrentRow(1 + int(rows.bounded(quint32(kAds))));
        const ComposedAd ad{QString::number(1 + i % 5),
                            u"Продам гараж у парка, сухой погреб, свет. Тел. 2-33-"_s + QString::number(i),
                            u"Недвижимость"_s};
        if (!workspace->changeCurrentAd(ad).ok())
            return 1;
        if (i % (kEdits / 10) == 0) {
            malloc_trim(0);
            const qsizetype growth = heapInUse() - heapBefore;
            const qsizetype history = workspace->history().heapBytes();
            std::printf("%8d %16.0f %18.0f %16.0f %14ld\n", i, growth / 1024.0, history / 1024.0,
                        (growth - history) / 1024.0, residentKiB() - rssBefore);
            std::fflush(stdout);
        }
    }
    workspace->forgetHistory();
    malloc_trim(0);
    const qsizetype growth = heapInUse() - heapBefore;
    std::printf("%8s %16.0f %18s %16.0f %14ld\n", "forgot", growth / 1024.0, "0", growth / 1024.0,
                residentKiB() - rssBefore);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    g_sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return measureInChild(argc, argv, atoi(argv[2]));

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool huge = args.contains(u"--huge"_s);
    const int runs = args.isEmpty() || args.first().startsWith(u'-') ? 3 : std::max(1, args.first().toInt());

    std::vector<Shape> shapes = {{100000, 50, 60},     {100000, 1000, 60}, {100000, 10000, 60},
                                 {1000000, 10000, 60}, {10000, 50, 10000}, {100000, 50, 1000}};
    if (huge)
        shapes.push_back({100000, 50, 10000});

    if (args.contains(u"--edits"_s))
        shapes.clear();
    std::printf("median of %d runs; times in ms, and in ms per MB of the ads file\n", runs);
    std::printf("%9s %7s %6s %8s | %8s %8s %8s %8s | %6s %6s %6s %6s | %8s\n", "ads", "rubrics", "chars",
                "file MB", "start", "change", "preview", "build", "/MB", "/MB", "/MB", "/MB", "peak MB");
    for (const Shape &shape : shapes) {
        Measured m;
        double fileMB = 0;
        if (!runShape(shape, runs, m, fileMB)) {
            std::fprintf(stderr, "%d ads, %d rubrics, %d characters: failed\n", shape.ads, shape.rubrics,
                         shape.textChars);
            return 1;
        }
        std::printf("%9d %7d %6d %8.1f | %8.0f %8.1f %8.0f %8.0f | %6.1f %6.2f %6.1f %6.1f | %8.0f\n",
                    shape.ads, shape.rubrics, shape.textChars, fileMB, m.startMs, m.changeMs, m.previewMs,
                    m.buildMs, m.startMs / fileMB, m.changeMs / fileMB, m.previewMs / fileMB,
                    m.buildMs / fileMB, m.peakMiB);
        std::fflush(stdout);
    }
    for (const auto &[ads, edits] : {std::pair{1000, 30000}, std::pair{100000, 10000}}) {
        if (const int failed = consecutiveEdits(ads, edits))
            return failed;
    }
    return 0;
}
