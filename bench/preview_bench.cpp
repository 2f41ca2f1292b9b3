// Opening the issue preview with 100,000 ads.
//
//   cmake --build build --target preview_bench && build/bench/preview_bench [runs]
//
// Lays down a working folder (100,000 ads of about 60 Cyrillic characters in
// 50 rubrics, the .docx template of the engine's tests), starts the editor's
// windows on it (offscreen unless QT_QPA_PLATFORM says otherwise) and times
// "Выпуск" > "Предпросмотр…" from the click until the window is shown with
// every rubric and ad in it and the events that showing it posted are handled.
// Each run opens it twice, without a rate card and with «Тарифы.txt» in the
// folder (every ad priced, an own rule for some rubrics, a length limit), and
// the figures of both are printed with their ratio.

#include "BenchSupport.h"
#include "files/Cp1251.h"
#include "pricing/RateCardFile.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAds = 100000;
constexpr int kRubrics = 50;

const QString kCard = u"единица: слово\n"
                      u"цена: 0,25\n"
                      u"минимум: 6,75 за 25\n"
                      u"рубрика Рубрика 1: бесплатно\n"
                      u"рубрика Рубрика 2: цена 0,50\n"
                      u"рубрика Рубрика 3: единица знак, цена 0,05, минимум 5,00 за 100\n"
                      u"предел: 300 знаков\n"_s;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpApplication(app);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    QTemporaryDir dir;
    if (!dir.isValid() || !Bench::layDownIssueFolder(dir.path(), kAds, kRubrics) ||
        !QDir::setCurrent(dir.path())) {
        std::fprintf(stderr, "cannot prepare the working folder\n");
        return 1;
    }

    QStringList messages;
    MessageBox::captureForTests(&messages);
    if (!Bench::startWindows(kAds))
        return 1;

    const QString card = RateCardFile::fileName();
    const QString cardAside = card + u".aside"_s;
    QFile cardFile(cardAside);
    const std::optional<QByteArray> cardBytes = Cp1251::encode(kCard);
    if (!cardBytes || !cardFile.open(QIODevice::WriteOnly) ||
        cardFile.write(*cardBytes) != cardBytes->size()) {
        std::fprintf(stderr, "cannot write the rate card\n");
        return 1;
    }
    cardFile.close();

    // One opening of the preview, with the card in the folder or set aside.
    auto open = [&](bool priced) -> double {
        if (priced && !QFile::rename(cardAside, card)) {
            std::fprintf(stderr, "cannot move the rate card\n");
            return -1;
        }
        QElapsedTimer timer;
        timer.start();
        Form1->PreviewIssueClick();
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        IssuePreviewWindow *preview = Form1->findChild<IssuePreviewWindow *>();
        const int shown = preview->Sections->model()->rowCount() - kRubrics;
        if (shown != kAds || !messages.isEmpty() || preview->plan().priced != priced) {
            std::fprintf(stderr, "the preview shows %d ads, %s\n", shown, priced ? "priced" : "not priced");
            return -1;
        }
        preview->hide();
        QCoreApplication::processEvents();
        if (priced && !QFile::rename(card, cardAside))
            return -1;
        return ms;
    };

    std::vector<double> times;
    std::vector<double> pricedTimes;
    for (int i = 0; i < runs; ++i) {
        const double without = open(false);
        const double with = open(true);
        if (without < 0 || with < 0)
            return 1;
        times.push_back(without);
        pricedTimes.push_back(with);
    }
    const Bench::Figures f = Bench::summarise(times);
    const Bench::Figures p = Bench::summarise(pricedTimes);
    std::printf("%d ads, %d runs; ms from the menu command until the preview is shown\n", kAds, runs);
    std::printf("without a rate card: median %.0f  min %.0f  max %.0f\n", f.median, f.min, f.max);
    std::printf("with a rate card:    median %.0f  min %.0f  max %.0f\n", p.median, p.min, p.max);
    std::printf("ratio of the medians: %.2f\n", p.median / f.median);
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    return 0;
}
