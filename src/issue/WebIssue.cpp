/*
 * Builds a self-contained web page and a JSON file for one issue of ads, either from the ads at
 * hand or from an issue in the archive. make groups the ads by their raw rubric bytes, orders the
 * groups, then matches each line of the rubric list by its encoded bytes. findRecord and
 * fromRecord pick and load an archived issue. toHtml and toJson each make one pass over the
 * rubrics, decoding each ad's text, escaping it and finding telephone numbers with phonesIn. write
 * saves both files side by side, and saveFromArchive chains find, load and write, stopping at the
 * first failure.
 */
#include "issue/WebIssue.h"

#include "data/RubricListFile.h"
#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "files/TextFile.h"
#include "issue/IssueCostReport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace WebIssue {

namespace {

const QString kRubricList = u"Рубрики.txt"_s; // as IssueArchive names it in a record

// A telephone number may run through digits, a plus, brackets, hyphens and spaces.
bool isPhoneChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'(' || c == u')' || c == u'-' || c == u' ';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The character reference the page writes for c, or nothing.
QStringView referenceFor(char16_t c)
{
    // The quotes are escaped as well as the markup characters, so the text also works inside a
    // quoted attribute value.
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    case u'\'':
        return u"&#39;";
    default:
        return {};
    }
}

// text as a JSON string, quoted.
void appendJsonString(QStringView text, QString &out)
{
    out += u'"';
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out += text.sliced(run, i - run);
        if (c == u'"' || c == u'\\')
            out += QChar(u'\\') + QChar(c);
        else
            out += u"\\u00"_s + QChar(u"0123456789abcdef"[c >> 4]) + QChar(u"0123456789abcdef"[c & 15]);
        run = i + 1;
    }
    out += text.sliced(run);
    out += u'"';
}

// Anchors are 1-based, so the first rubric is "r1". The page and the JSON use the same anchors.
QString anchorOf(size_t line)
{
    return u"r"_s + QString::number(line + 1);
}

// The ad text for the page: escaped, its telephone numbers linked.
void appendAdText(QStringView text, QString &out)
{
    // phonesIn returns the numbers in order and without overlap, so at only moves forward. The
    // text between numbers and the numbers themselves are escaped separately.
    qsizetype at = 0;
    for (const Phone &phone : phonesIn(text)) {
        appendEscaped(text.sliced(at, phone.start - at), out);
        out += u"<a href=\"tel:"_s + phone.href + u"\">"_s;
        appendEscaped(text.sliced(phone.start, phone.length), out);
        out += u"</a>"_s;
        at = phone.start + phone.length;
    }
    appendEscaped(text.sliced(at), out);
}

const char16_t *const kHead = uR"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
body{font-family:sans-serif;line-height:1.4;margin:0 auto;max-width:48em;padding:0 1em 2em;color:#111;background:#fff}
h1{font-size:1.5em}h2{font-size:1.2em;margin:1.2em 0 .4em;border-bottom:1px solid #ccc}
nav ul{padding-left:1.2em}nav li{margin:.2em 0}
.ad{margin:.5em 0;overflow-wrap:anywhere}
#search input{width:100%;box-sizing:border-box;font-size:1.1em;padding:.4em}
a{color:#05c}
</style>
</head>
<body>
<h1>%1</h1>
)";

// The script shows the search box, which starts hidden, and filters on each input. An ad shows
// when every lower-cased word occurs in its text, and a rubric hides when a search leaves it no
// ads. The "nothing found" note shows only when there are ads and none match. Without scripts the
// page shows every ad and no box.
const char16_t *const kScript = uR"(<script>
(function () {
  var box = document.getElementById('search');
  var field = document.getElementById('q');
  var none = document.getElementById('none');
  var sections = document.querySelectorAll('section.rubric');
  var ads = [];
  for (var s = 0; s < sections.length; s++) {
    var list = sections[s].querySelectorAll('.ad');
    for (var i = 0; i < list.length; i++)
      ads.push({ el: list[i], section: s, text: list[i].textContent.toLowerCase() });
  }
  box.hidden = false;
  field.addEventListener('input', function () {
    var words = field.value.toLowerCase().split(/\s+/).filter(function (w) { return w; });
    var shown = new Array(sections.length).fill(0);
    var total = 0;
    for (var i = 0; i < ads.length; i++) {
      var ad = ads[i], match = true;
      for (var w = 0; w < words.length && match; w++)
        match = ad.text.indexOf(words[w]) >= 0;
      ad.el.hidden = !match;
      if (match) { shown[ad.section]++; total++; }
    }
    for (var s = 0; s < sections.length; s++)
      sections[s].hidden = words.length > 0 && shown[s] === 0;
    none.hidden = total > 0 || ads.length === 0;
  });
})();
</script>
)";

} // namespace

void appendEscaped(QStringView text, QString &out)
{
    // Runs of characters that need nothing are appended whole.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Characters from 0xa0 upward pass through unchanged, and the page is encoded as UTF-8.
        const QStringView reference = c < 0xa0 ? referenceFor(c) : QStringView();
        // Control characters other than the tab, from 0 to 0x1f and from 0x7f to 0x9f, each become
        // a space, newlines included.
        const bool control = (c < 0x20 && c != u'\t') || (c >= 0x7f && c < 0xa0);
        if (reference.isEmpty() && !control)
            continue;
        out += text.sliced(run, i - run);
        if (control)
            out += u' ';
        else
            out += reference;
        run = i + 1;
    }
    out += text.sliced(run);
}

std::vector<Phone> phonesIn(QStringView text)
{
    std::vector<Phone> phones;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A number starts only at a digit, a plus or an opening bracket that does not follow a
        // letter or digit, so no number starts in the middle of a word or of a longer number.
        if (!(isDigit(c) || c == u'+' || c == u'(') || (i > 0 && text[i - 1].isLetterOrNumber())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        // end runs over every phone character, so trailing spaces, hyphens and brackets are
        // included at first.
        while (end < text.size() && isPhoneChar(text[end]))
            ++end;
        // A number ends at its last digit, and not inside a word.
        qsizetype last = end;
        // The run is trimmed back to its last digit. In "8-912-345 и" the run ends with a space,
        // which is dropped.
        while (last > i && !isDigit(text[last - 1]))
            --last;
        QString href;
        // href keeps the digits and only a leading plus, so "+7 (912) 345-67-89" gives
        // "+79123456789".
        for (qsizetype k = i; k < last; ++k) {
            if (isDigit(text[k]) || (text[k] == u'+' && href.isEmpty()))
                href += text[k];
        }
        // A run that ends on its digit with a letter right after it, as in "12345кг", is treated
        // as part of a word.
        const bool inWord = last == end && end < text.size() && text[end].isLetter();
        // A number needs at least five digits, not counting the plus: "12-34" is skipped and
        // "123-45" is linked.
        if (href.size() - (href.startsWith(u'+') ? 1 : 0) >= 5 && !inWord)
            phones.push_back({i, last - i, href});
        // Scanning resumes after the whole run, so a rejected run is not tried again from inside.
        i = end > i ? end : i + 1;
    }
    return phones;
}

Issue make(const QDateTime &builtAt, AdOrder::Order order, AdList ads, const QStringList &rubricLines)
{
    Issue issue;
    issue.builtAt = builtAt;
    issue.order = order;
    // The ads of each rubric name, in list order, in one pass.
    QHash<QByteArray, int> groupOfRaw;
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < ads.count(); ++i) {
        const QByteArrayView field = ads.rawField(i, AdList::Rubric);
        // fromRawData wraps the field for the lookup without copying it. Only a new key is copied,
        // by toByteArray, because the hash must own its keys.
        const QByteArray raw = QByteArray::fromRawData(field.data(), field.size());
        auto found = groupOfRaw.constFind(raw);
        if (found == groupOfRaw.cend()) {
            found = groupOfRaw.insert(field.toByteArray(), int(groups.size()));
            groups.emplace_back();
        }
        groups[size_t(found.value())].push_back(i);
    }
    // The groups are passed to AdOrder::orderGroups together with the ads and the order before any
    // rubric copies from them, so each rubric gets its group as that call leaves it.
    AdOrder::orderGroups(ads, order, groups);
    for (const QString &line : rubricLines) {
        Rubric rubric{line, {}};
        // A rubric line is matched by the bytes Cp1251::encode gives for it. A line that cannot be
        // encoded, or that names no group, still appears with no ads. A group that no line names
        // appears nowhere.
        if (const std::optional<QByteArray> raw = Cp1251::encode(line)) {
            const auto found = groupOfRaw.constFind(*raw);
            if (found != groupOfRaw.cend())
                rubric.ads = groups[size_t(found.value())];
        }
        issue.rubrics.push_back(std::move(rubric));
    }
    // The ads are moved in last, after every lookup into them.
    issue.ads = std::move(ads);
    return issue;
}

Result<Issue> fromRecord(const IssueArchive::Record &record)
{
    // Each step stops at the first failure and passes its status on.
    const Result<QByteArray> adsBytes = IssueArchive::adsBeforeExpiry(record);
    if (!adsBytes)
        return adsBytes.status();
    const Result<QStringList> lines = RubricListFile::read(QDir(record.folder).filePath(kRubricList));
    if (!lines)
        return lines.status();
    return make(record.builtAt, record.order, AdList::fromFileBytes(adsBytes.value()), lines.value());
}

Result<IssueArchive::Record> findRecord(const QString &adsPath, const QString &which)
{
    const Result<QList<IssueArchive::Record>> records = IssueArchive::list(adsPath);
    if (!records)
        return records.status();
    // Only records that were not taken back count. A number refers to a record's position among
    // these, starting at 1 for the first in the list's order.
    QList<IssueArchive::Record> standing;
    for (const IssueArchive::Record &record : records.value()) {
        if (!record.takenBackAt)
            standing << record;
    }
    if (standing.isEmpty())
        return Status::failure(u"В архиве выпусков нет ни одного выпуска."_s);
    // An empty which picks the last standing record.
    if (which.isEmpty())
        return standing.last();
    bool isNumber = false;
    // A number is tried first, so "2026" is read as an issue number and rejected when out of
    // range. Any other text is read as a date.
    const int number = which.toInt(&isNumber);
    if (isNumber) {
        if (number < 1 || number > standing.size())
            return Status::failure(
                u"Выпуска номер %1 в архиве нет: выпусков %2."_s.arg(which).arg(standing.size()));
        return standing[number - 1];
    }
    const Result<QDate> day = IssueCostReport::parseDate(which);
    if (!day)
        return Status::failure(
            u"Выпуск «%1» не понят: нужен номер выпуска или дата, например 2026-12-13."_s.arg(which));
    // The search runs from the end, so when several issues were built on one day, the last one
    // listed is returned.
    for (auto it = standing.crbegin(); it != standing.crend(); ++it) {
        if (it->builtAt.date() == day.value())
            return *it;
    }
    return Status::failure(u"Выпуска от %1 в архиве нет."_s.arg(day.value().toString(u"dd.MM.yyyy"_s)));
}

QString baseName(const Issue &issue)
{
    return u"Выпуск "_s + issue.builtAt.date().toString(Qt::ISODate);
}

QByteArray toHtml(const Issue &issue)
{
    QString out;
    // The reserve is an estimate. It allows 4096 for the fixed text, twice each rubric name (once
    // for the contents, once for the heading) plus markup, and each ad's raw text plus markup,
    // counting only ads within the list.
    qsizetype size = 4096;
    for (const Rubric &rubric : issue.rubrics) {
        size += 2 * rubric.name.size() + 96;
        for (const int ad : rubric.ads)
            size += ad < issue.ads.count() ? issue.ads.rawField(ad, AdList::Text).size() + 40 : 0;
    }
    out.reserve(size);
    const QString title = u"Объявления, выпуск от "_s + issue.builtAt.date().toString(u"dd.MM.yyyy"_s);
    out += QString::fromUtf16(kHead).arg(title);

    out += u"<nav>\n<h2>Рубрики</h2>\n<ul>\n"_s;
    for (size_t r = 0; r < issue.rubrics.size(); ++r) {
        out += u"<li><a href=\"#"_s + anchorOf(r) + u"\">"_s;
        appendEscaped(issue.rubrics[r].name, out);
        out += u"</a> ("_s + QString::number(issue.rubrics[r].ads.size()) + u")</li>\n"_s;
    }
    out += u"</ul>\n</nav>\n"_s;
    // The search box and the "nothing found" note start hidden, and the script reveals them.
    out += u"<p id=\"search\" hidden><label for=\"q\">Поиск по объявлениям</label><br>"
           u"<input type=\"search\" id=\"q\" autocomplete=\"off\"></p>\n"
           u"<p id=\"none\" hidden>Ничего не найдено.</p>\n"_s;
    QString text;
    for (size_t r = 0; r < issue.rubrics.size(); ++r) {
        const Rubric &rubric = issue.rubrics[r];
        out += u"<section class=\"rubric\" id=\""_s + anchorOf(r) + u"\">\n<h2>"_s;
        appendEscaped(rubric.name, out);
        out += u"</h2>\n"_s;
        for (const int ad : rubric.ads) {
            text.clear();
            // text is cleared and reused for each ad, then filled by decoding the raw field.
            Cp1251::decodeInto(issue.ads.rawField(ad, AdList::Text), text);
            out += u"<p class=\"ad\">"_s;
            appendAdText(text, out);
            out += u"</p>\n"_s;
        }
        out += u"</section>\n"_s;
    }
    out += QString::fromUtf16(kScript);
    out += u"</body>\n</html>\n"_s;
    return out.toUtf8();
}

QByteArray toJson(const Issue &issue)
{
    // Written by hand, one ad a line: a large issue is written in one pass.
    QString out;
    // The buffer is reserved in the same way as for toHtml. total counts every ad listed under a
    // rubric and is written as the "ads" field.
    qsizetype size = 1024;
    int total = 0;
    for (const Rubric &rubric : issue.rubrics) {
        size += 2 * rubric.name.size() + 64;
        total += int(rubric.ads.size());
        for (const int ad : rubric.ads)
            size += issue.ads.rawField(ad, AdList::Text).size() + 64;
    }
    out.reserve(size);
    out += u"{\n\"date\": \""_s + issue.builtAt.date().toString(Qt::ISODate) + u"\",\n\"builtAt\": \""_s +
           issue.builtAt.toString(Qt::ISODateWithMs) + u"\",\n\"order\": \""_s +
           AdOrder::optionName(issue.order) + u"\",\n\"ads\": "_s + QString::number(total) +
           u",\n\"rubrics\": ["_s;
    QString text;
    for (size_t r = 0; r < issue.rubrics.size(); ++r) {
        const Rubric &rubric = issue.rubrics[r];
        // A comma comes before every rubric except the first, so the array stays valid JSON.
        out += r ? u",\n{\"rubric\": "_s : u"\n{\"rubric\": "_s;
        appendJsonString(rubric.name, out);
        out += u", \"anchor\": \""_s + anchorOf(r) + u"\", \"ads\": ["_s;
        for (size_t a = 0; a < rubric.ads.size(); ++a) {
            const int ad = rubric.ads[a];
            text.clear();
            Cp1251::decodeInto(issue.ads.rawField(ad, AdList::Text), text);
            out += a ? u",\n  {\"text\": "_s : u"\n  {\"text\": "_s;
            appendJsonString(text, out);
            // row is the ad's 1-based position in the list.
            out += u", \"row\": "_s + QString::number(ad + 1) + u", \"phones\": ["_s;
            bool first = true;
            for (const Phone &phone : phonesIn(text)) {
                out += first ? u"\""_s : u", \""_s;
                // href holds only digits and a leading plus, so it needs no JSON escaping.
                out += phone.href + u'"';
                first = false;
            }
            out += u"]}"_s;
        }
        out += u"]}"_s;
    }
    out += u"\n]\n}\n"_s;
    return out.toUtf8();
}

Result<QString> write(const Issue &issue, const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return Status::failure(u"Папки %1 нет."_s.arg(u"«"_s + folder + u"»"_s));
    // Both files take their base name from the build date, so issues built on the same day get the
    // same file names.
    const QString html = dir.filePath(baseName(issue) + u".html"_s);
    const QString json = dir.filePath(baseName(issue) + u".json"_s);
    // The page is written first, so if the JSON write then fails, the page stays written and the
    // JSON file's failure is returned.
    if (Status s = AtomicFile::write(html, toHtml(issue)); !s)
        return s;
    if (Status s = AtomicFile::write(json, toJson(issue)); !s)
        return s;
    // On success the result is the page's absolute path.
    return QFileInfo(html).absoluteFilePath();
}

Result<QString> saveFromArchive(const QString &adsPath, const QString &which, const QString &folder)
{
    const Result<IssueArchive::Record> record = findRecord(adsPath, which);
    if (!record)
        return record.status();
    const Result<Issue> issue = fromRecord(record.value());
    if (!issue)
        return issue.status();
    return write(issue.value(), folder);
}

} // namespace WebIssue
