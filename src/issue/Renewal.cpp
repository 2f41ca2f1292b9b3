/*
 * Builds renewal call lists from entries for two kinds of ads. The first kind is ads at their last
 * insertion in the next issue, as Expiry reports them. The second is ads removed by the last
 * standing issue, read from the archive's copy of the list before the count-down. findContacts
 * fills each entry's telephone from the caller's lookup or, failing that, from the first
 * telephone-like number that telephoneInText scans out of the ad's text. That scanner reads
 * candidates with readNumber, looks at the words before them with labelledTelephone, and accepts
 * them by isTelephone's digit and grouping rules. toCsv and writeCsv then turn the entries into a
 * table.
 */
#include "issue/Renewal.h"

#include "files/AtomicFile.h"
#include "files/Csv.h"
#include "issue/Expiry.h"
#include "issue/IssueArchive.h"

using namespace Qt::Literals::StringLiterals;

namespace Renewal {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    // Ordinary space, no-break space and narrow no-break space all count as blanks.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Whether the words just before position (blanks, ":" and "." skipped) are a
// telephone's label: "тел", "тел.", "телефон", "т.".
bool labelledTelephone(QStringView text, qsizetype position)
{
    // Example: in "тел.: 22-33-44" with position at the first "2", end steps back over " ", ":"
    // and "." to just after "л", and the letters before it form "тел". "тлф" is accepted too. A
    // lone "т" counts only when a dot directly follows it, so "т 12345" has no label.
    qsizetype end = position;
    while (end > 0 && (isBlank(text[end - 1]) || text[end - 1] == u':' || text[end - 1] == u'.'))
        --end;
    qsizetype begin = end;
    while (begin > 0 && text[begin - 1].isLetter())
        --begin;
    const QStringView word = text.sliced(begin, end - begin);
    return word.compare(u"тел", Qt::CaseInsensitive) == 0 ||
           word.compare(u"телефон", Qt::CaseInsensitive) == 0 ||
           word.compare(u"тлф", Qt::CaseInsensitive) == 0 ||
           (word.compare(u"т", Qt::CaseInsensitive) == 0 && end < position && text[end] == u'.');
}

// Collects what isTelephone needs about one scanned number: its span, its digit and group counts,
// the kinds of separators met, and its first digit.
struct Candidate
{
    qsizetype begin = 0;
    qsizetype end = 0; // past its last digit
    int digits = 0;
    int groups = 0; // runs of digits
    bool plus = false;
    bool hyphenOrBracket = false;
    bool blank = false;
    QChar firstDigit;
};

// The number that begins at begin (a digit, "+" or "(" before a digit): digits
// with single blanks, hyphens and brackets between them.
Candidate readNumber(QStringView text, qsizetype begin)
{
    Candidate number;
    number.begin = begin;
    qsizetype i = begin;
    if (text[i] == u'+') {
        number.plus = true;
        ++i;
    }
    bool inDigits = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (isDigit(c)) {
            if (!inDigits)
                ++number.groups;
            if (number.digits == 0)
                number.firstDigit = c;
            inDigits = true;
            ++number.digits;
            // end moves only on digits, so trailing separators never enter the returned slice.
            number.end = i + 1;
            ++i;
            continue;
        }
        inDigits = false;
        // A separator belongs to the number only when a digit or a bracket follows.
        const bool next = i + 1 < text.size() && (isDigit(text[i + 1]) || text[i + 1] == u'(');
        if (c == u'-' || c == u'(' || c == u')') {
            if (c == u'(' || c == u')' || next)
                number.hyphenOrBracket = true;
            else
                break;
        } else if (isBlank(c) && next) {
            number.blank = true;
        } else {
            break;
        }
        ++i;
    }
    return number;
}

bool isTelephone(const Candidate &number, bool labelled)
{
    // Fewer than 5 or more than 15 digits is never a telephone, whatever the label or sign.
    if (number.digits < 5 || number.digits > 15)
        return false;
    if (labelled || number.plus)
        return true;
    // Example: "22-33-44" has hyphens and 3 groups, so it is a telephone. "2 500 000" has 7 digits
    // grouped by blanks and is neither 10 nor 11 digits, so it is not.
    const bool longNumber = number.digits == 10 ||
                            (number.digits == 11 && (number.firstDigit == u'7' || number.firstDigit == u'8'));
    // Written in groups with hyphens or brackets: "22-33-44", "8(912)345-67-89";
    // two groups are a range ("1990-2000").
    if (number.hyphenOrBracket)
        return number.groups >= 3;
    // In one piece or grouped by blanks: only a whole number with its code,
    // as a price grouped by threes is not one.
    return longNumber;
}

Entry entry(QString text, QString rubric)
{
    Entry made;
    made.text = std::move(text);
    made.rubric = std::move(rubric);
    return made;
}

} // namespace

QString telephoneInText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const bool starts =
            isDigit(c) || ((c == u'+' || c == u'(') && i + 1 < text.size() && isDigit(text[i + 1]));
        // A number may start at a digit, or at "+" or "(" directly before one, but not right after
        // a letter, digit or comma. This skips the "2" of "м2", the "5" of "2,5", and digits in
        // the middle of a run.
        if (!starts || (i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == u','))) {
            ++i;
            continue;
        }
        const Candidate number = readNumber(text, i);
        if (number.end > number.begin && isTelephone(number, labelledTelephone(text, i)))
            return text.sliced(number.begin, number.end - number.begin).toString();
        // After a rejected candidate, scanning resumes past its last digit, so its inner digits
        // are not read again as a new number.
        i = std::max(number.end, i + 1);
    }
    return {};
}

QList<Entry> lastInsertion(const AdList &ads)
{
    QList<Entry> entries;
    // Entries follow the order of Expiry::runningOut's indices.
    for (const int index : Expiry::runningOut(ads))
        entries.append(entry(ads.field(index, AdList::Text), ads.field(index, AdList::Rubric)));
    return entries;
}

Result<QList<Entry>> ranOut(const QString &adsPath)
{
    const Result<std::optional<IssueArchive::Record>> last = IssueArchive::lastStanding(adsPath);
    if (!last)
        return last.status();
    QList<Entry> entries;
    // With no standing issue the result is an empty list, not a failure.
    if (!last.value())
        return entries;
    Result<QByteArray> bytes = IssueArchive::adsBeforeExpiry(*last.value());
    if (!bytes)
        return bytes.status();
    const AdList before = AdList::fromFileBytes(std::move(bytes.value()));
    // removedRows are 1-based rows of the list before the count-down; rows outside that list are
    // skipped.
    for (const int row : last.value()->removedRows) {
        if (row >= 1 && row <= before.count())
            entries.append(entry(before.field(row - 1, AdList::Text), before.field(row - 1, AdList::Rubric)));
    }
    return entries;
}

void findContacts(QList<Entry> &entries, const AdvertiserLookup &lookup)
{
    QList<std::optional<Advertiser>> advertisers;
    if (lookup)
        advertisers = lookup(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        // Lookup results are matched to entries by position. An entry beyond the results, or one
        // whose advertiser has no telephone, falls back to its text, and that fallback clears any
        // name left from an earlier call.
        if (i < advertisers.size() && advertisers[i] && !advertisers[i]->telephone.isEmpty()) {
            entry.telephone = advertisers[i]->telephone;
            entry.name = advertisers[i]->name;
            entry.contact = Contact::OrderBook;
        } else if (QString found = telephoneInText(entry.text); !found.isEmpty()) {
            entry.telephone = std::move(found);
            entry.name.clear();
            entry.contact = Contact::AdText;
        } else {
            entry.telephone.clear();
            entry.name.clear();
            entry.contact = Contact::None;
        }
    }
}

QString contactName(Contact contact)
{
    switch (contact) {
    case Contact::OrderBook:
        return u"книга заказов"_s;
    case Contact::AdText:
        return u"текст объявления"_s;
    case Contact::None:
        break;
    }
    return {};
}

QByteArray toCsv(const QList<Entry> &entries)
{
    QString text;
    Csv::appendRow(text, {u"Телефон"_s, u"Имя"_s, u"Текст"_s, u"Рубрика"_s, u"Откуда телефон"_s});
    for (const Entry &entry : entries)
        Csv::appendRow(text,
                       {entry.telephone, entry.name, entry.text, entry.rubric, contactName(entry.contact)});
    // The header row comes first, and the UTF-8 text is prefixed with Csv::kUtf8Bom.
    return Csv::kUtf8Bom + text.toUtf8();
}

Status writeCsv(const QString &path, const QList<Entry> &entries)
{
    return AtomicFile::write(path, toCsv(entries));
}

} // namespace Renewal
