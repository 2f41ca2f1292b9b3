// Estimating the space of an issue of 10,000 and of 100,000 ads.
//
//   cmake --build build --target space_bench && build/bench/space_bench [runs]
//
// Lays down a working folder per size (ads of about 60 and of about 190
// Cyrillic characters in turn, in 50 rubrics; the sample template with styles
// and two columns, examples/Шаблон со стилями.odt), makes the issue plan as
// the preview does (not timed) and times SpaceEstimate::estimate: reading the
// template's layout, opening the fonts, breaking every heading and ad into
// lines and filling the pages. Prints the median, least and most of the runs
// for each size; the bounds are 0.2 s for 10,000 ads and 2 s for 100,000.

#include "BenchSupport.h"
#include "issue/IssuePlan.h"
#include "issue/SpaceEstimate.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString odt = u"../../../examples/Шаблон со стилями.odt"_s;
    const QByteArray longText =
        Bench::cp1251(u"Продаю дом в пос. Заречный, 80 кв. м, газ, баня, участок 12 соток, хороший подъезд "
                      u"круглый год, рядом остановка автобуса, школа и магазин. Тел. 8-912-345-67-"_s);
    for (const int ads : {10000, 100000}) {
        QTemporaryDir dir;
        // Every other ad is the long one: two folders' lists joined.
        if (!dir.isValid() || !Bench::layDownIssueFolder(dir.path(), ads, 50, odt) ||
            !QDir::setCurrent(dir.path())) {
            std::fprintf(stderr, "cannot prepare the working folder\n");
            return 1;
        }
        QTemporaryDir longDir;
        if (!longDir.isValid() || !Bench::layDownIssueFolder(longDir.path(), ads / 2, 50, odt, longText)) {
            std::fprintf(stderr, "cannot prepare the working folder\n");
            return 1;
        }
        QFile shortAds(u"x.txt"_s), longAds(QDir(longDir.path()).filePath(u"x.txt"_s));
        if (!shortAds.open(QIODevice::ReadOnly) || !longAds.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the ads\n");
            return 1;
        }
        const QList<QByteArray> shortLines = shortAds.readAll().split('\n');
        const QList<QByteArray> longLines = longAds.readAll().split('\n');
        shortAds.close();
        QByteArray mixed;
        for (int i = 0; i < ads; ++i) {
            const QByteArray &line = i % 2 && i / 2 < longLines.size() - 1 ? longLines[i / 2] : shortLines[i];
            mixed += line + '\n';
        }
        if (!Bench::writeFile(u"x.txt"_s, mixed)) {
            std::fprintf(stderr, "cannot write the ads\n");
            return 1;
        }

        Workspace workspace;
        if (!workspace.loadAds().ok() || workspace.ads().adCount() != ads) {
            std::fprintf(stderr, "the ads did not load\n");
            return 1;
        }
        const IssuePlan::Plan plan = IssuePlan::make(workspace.ads().ads(), workspace.files());
        std::vector<double> ms;
        int lines = 0, pages = 0;
        for (int run = 0; run < runs; ++run) {
            TextMeasure::Fonts fonts;
            QElapsedTimer timer;
            timer.start();
            const SpaceEstimate::Estimate estimate =
                SpaceEstimate::estimate(plan, workspace.ads().ads(), workspace.files().templateFile, fonts);
            ms.push_back(timer.nsecsElapsed() / 1e6);
            if (!estimate.available) {
                std::fprintf(stderr, "no estimate: %s\n", qPrintable(estimate.problem));
                return 1;
            }
            lines = estimate.total.lines;
            pages = estimate.pages;
        }
        const Bench::Figures figures = Bench::summarise(ms);
        std::printf("%d ads: %d lines, %d pages; estimate %.1f ms median (%.1f–%.1f) of %d runs\n", ads,
                    lines, pages, figures.median, figures.min, figures.max, runs);
        QDir::setCurrent(QDir::tempPath());
    }
    return 0;
}
