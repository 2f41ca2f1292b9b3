// The ad list to and from spreadsheets: exporting 100,000 ads of about 60
// Cyrillic characters (some with ";" and quotes, which are quoted) as a CSV
// table written to disk through AtomicFile; importing that table: the file
// read, its encoding, separator and header recognised, every row parsed and
// judged (fields checked as the editor checks them, rubrics looked up in a
// list of four).
//
//   cmake --build build --target csv_bench && build/bench/csv_bench [runs]
//
// Printed are the median, the minimum and the maximum over the runs (3 by
// default), in milliseconds.

#include "data/AdsCsv.h"
#include "data/AdsImport.h"

#include "BenchTiming.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAds = 100000;

AdList makeList()
{
    const QString rubrics[] = {u"Недвижимость"_s, u"Авто"_s, u"Работа"_s, u"Услуги"_s};
    const QString texts[] = {u"Сдам 1-комн. квартиру в центре, мебель, техника. Тел. 2-14-"_s,
                             u"Продам «Ниву»; 2008 г.в., \"один хозяин\", торг. Тел. 2-71-"_s};
    AdList list;
    for (int i = 0; i < kAds; ++i) {
        list.appendEmpty();
        list.setField(i, AdList::Runs, QString::number(1 + i % 5));
        list.setField(i, AdList::Text, QString(texts[i % 2] + QString::number(i % 100)));
        list.setField(i, AdList::Rubric, rubrics[i % 4]);
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const AdList list = makeList();
    const QString path = dir.filePath(u"ads.csv"_s);
    Bench::report("export 100000 ads (written, fsync)", runs, [&] { return AdsCsv::write(path, list).ok(); });
    AdsImport::Options options;
    options.rubrics = {u"Недвижимость"_s, u"Авто"_s, u"Работа"_s, u"Услуги"_s};
    Bench::report("import 100000 rows (read, verdicts)", runs, [&] {
        const Result<AdsImport::Table> table = AdsImport::read(path, options);
        return table.ok() && table.value().acceptedCount() == kAds;
    });
    return 0;
}
