// The issue for a website of a large issue: an archive record of 100,000 ads
// of about 70 characters, each with a telephone number, under 40 rubrics, read
// back and saved as the page and the JSON, as "Сохранить для сайта…" and
// `vermata --web` do.
//
//   cmake --build build --target web_bench && build/bench/web_bench [runs] [ads]
//
// Prints for list and alphabetical order the whole save (record read, page and
// JSON made and written atomically) and, apart, making the page and making the
// JSON: median, minimum and maximum over the runs, in milliseconds.

#include "files/Cp1251.h"
#include "issue/IssueArchive.h"
#include "issue/WebIssue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray cp1251(const QString &text)
{
    return Cp1251::encode(text).value_or(QByteArray());
}

void report(const char *what, int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-32s median %8.1f ms  min %8.1f  max %8.1f\n", what, ms[ms.size() / 2], ms.front(),
                ms.back());
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int count = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    constexpr int kRubrics = 40;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    QDir().mkdir(u"сайт"_s);

    QByteArray list;
    QStringList rubrics;
    for (int r = 0; r < kRubrics; ++r) {
        rubrics << u"Рубрика %1"_s.arg(r + 1);
        list += cp1251(rubrics.last()) + "\r\n";
    }
    const QString words[] = {u"Сдам"_s, u"Продам"_s, u"Куплю"_s, u"Меняю"_s, u"Отдам"_s};
    QByteArray file;
    for (int i = 0; i < count; ++i) {
        file += QByteArray::number(1 + i % 5) + '|' +
                cp1251(u"%1 1-комн. квартиру в центре, мебель & техника, \"торг\". Тел. +7 (912) 3%2-%3"_s
                           .arg(words[(i * 7) % 5])
                           .arg(i % 100, 2, 10, QChar(u'0'))
                           .arg(i % 1000, 3, 10, QChar(u'0'))) +
                '|' + cp1251(rubrics[(i * 7919) % kRubrics]) + "|\r\n";
    }
    const AdList ads = AdList::fromFileBytes(file);

    for (const AdOrder::Order order : {AdOrder::Order::List, AdOrder::Order::Alphabetical}) {
        IssueArchive::Record record;
        record.builtAt = QDateTime(QDate(2026, 12, 13), QTime(14, 5));
        record.rubricOrder = rubrics;
        record.order = order;
        record.target = dir.filePath(u"Выпуск.docx"_s);
        record.format = u"docx"_s;
        record.adsBefore = ads.count();
        const Result<QString> folder = IssueArchive::write(u"x.txt"_s, record, {ads, list, nullptr});
        if (!folder) {
            std::fprintf(stderr, "%s\n", qPrintable(folder.status().message()));
            return 1;
        }
        record.folder = folder.value();
        const WebIssue::Issue issue = WebIssue::fromRecord(record).value();
        const char *name = order == AdOrder::Order::List ? "list" : "alpha";
        std::printf("%d ads, %s order, page %lld bytes, JSON %lld bytes\n", count, name,
                    qlonglong(WebIssue::toHtml(issue).size()), qlonglong(WebIssue::toJson(issue).size()));
        report("save (record to both files)", runs, [&] {
            const WebIssue::Issue read = WebIssue::fromRecord(record).value();
            if (!WebIssue::write(read, u"сайт"_s))
                std::abort();
        });
        report("page only", runs, [&] { (void)WebIssue::toHtml(issue); });
        report("JSON only", runs, [&] { (void)WebIssue::toJson(issue); });
    }
    return 0;
}
