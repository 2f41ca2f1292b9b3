#pragma once

#include "data/AdList.h"
#include "files/Status.h"
#include "issue/AdOrder.h"
#include "issue/IssueArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// An archived issue for a website: a self-contained HTML page and a JSON file
// of exactly what the issue printed, in the printed order.
//
// The issue is made from the record alone (IssueArchive): each line of the
// record's rubric list, in order, with the ads of the record's ads file whose
// rubric field is that line, in list order or, for a record whose manifest
// says "order": "alpha", in AdOrder's alphabetical order. A rubric listed
// twice is there twice. No bucket file and nothing else of the working folder
// is looked at, so the output is the same wherever and whenever it is made.
//
// The files go into a folder as "Выпуск ГГГГ-ММ-ДД.html" and
// "Выпуск ГГГГ-ММ-ДД.json" (the day the issue was built, local time); a later
// save of an issue of the same day replaces them atomically.
//
// The page (UTF-8, HTML5) needs nothing outside itself: inline style, a
// rubric index with anchors, every ad in the HTML, telephone numbers as tel:
// links, and a search field that a small inline script shows and that hides
// the ads not matching as one types. Without script the page reads whole.
//
// The JSON (UTF-8):
//   {"date": "2026-12-13", "builtAt": "2026-12-13T14:05:00.000",
//    "order": "list"|"alpha", "ads": N,
//    "rubrics": [{"rubric": "…", "anchor": "r1", "ads": [
//        {"text": "…", "row": 7, "phones": ["+74951234567"]}]}]}
// where row is the ad's line in the ads file as it was before the issue
// (1-based) and phones are the telephone numbers of its text as the page
// links them.
namespace WebIssue {

struct Rubric
{
    QString name;
    std::vector<int> ads; // indices into Issue::ads, in print order
};

struct Issue
{
    QDateTime builtAt;
    AdOrder::Order order = AdOrder::Order::List;
    AdList ads;
    std::vector<Rubric> rubrics; // one per line of the rubric list
};

// The issue of a record, from its own files.
Result<Issue> fromRecord(const IssueArchive::Record &record);

// The issue from an ads file's bytes and the rubric names, as above.
Issue make(const QDateTime &builtAt, AdOrder::Order order, AdList ads, const QStringList &rubricLines);

// The record beside adsPath named by which: empty for the last issue not taken
// back; a number N for the N-th issue not taken back, oldest first (1 is the
// oldest); a date ("2026-12-13" or "13.12.2026") for the last issue not taken
// back built that day.
Result<IssueArchive::Record> findRecord(const QString &adsPath, const QString &which);

QByteArray toHtml(const Issue &issue);
QByteArray toJson(const Issue &issue);

// "Выпуск 2026-12-13": the files' name without ".html" or ".json".
QString baseName(const Issue &issue);

// Writes both files into folder (which must exist), each atomically. Returns
// the page's path.
Result<QString> write(const Issue &issue, const QString &folder);

// findRecord, fromRecord and write in one: the issue beside adsPath named by
// which saved into folder. Returns the page's path.
Result<QString> saveFromArchive(const QString &adsPath, const QString &which, const QString &folder);

// A telephone number within text: at least five digits with "+", "(", ")",
// "-" and blanks between them.
struct Phone
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString href; // "+" and digits, as tel: wants them
};
std::vector<Phone> phonesIn(QStringView text);

// text with &, <, >, " and ' written as character references, and control
// characters HTML does not allow as blanks.
void appendEscaped(QStringView text, QString &out);

} // namespace WebIssue
