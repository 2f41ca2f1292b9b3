#include "issue/FirstWords.h"

#include <QChar>

namespace FirstWords {

namespace {

// The characters of a text as code points, so that letters outside the Basic
// Multilingual Plane count as letters.
class CodePoints
{
public:
    explicit CodePoints(QStringView text) : m_text(text) {}

    bool atEnd(qsizetype i) const { return i >= m_text.size(); }
    // The code point at i, or 0 at the end.
    char32_t at(qsizetype i) const
    {
        if (atEnd(i))
            return 0;
        const QChar c = m_text[i];
        if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text[i + 1]);
        return c.unicode();
    }
    qsizetype next(qsizetype i) const { return i + (at(i) > 0xFFFF ? 2 : 1); }

private:
    QStringView m_text;
};

bool isWordCharacter(char32_t c)
{
    return c != 0 && (QChar::isLetterOrNumber(c) || QChar::isMark(c));
}

bool isDigit(char32_t c)
{
    return c != 0 && QChar::isDigit(c);
}

// A character that joins the word characters on either side of it.
bool joins(char32_t c, char32_t before, char32_t after)
{
    switch (c) {
    case u'-':
    case u'\u2010': // hyphen
    case u'\u2011': // non-breaking hyphen
    case u'\'':
    case u'\u2019': // right single quotation mark, written as an apostrophe
    case u'\u02BC': // modifier letter apostrophe
        return isWordCharacter(before) && isWordCharacter(after);
    case u',':
    case u'.':
        return isDigit(before) && isDigit(after);
    default:
        return false;
    }
}

// Quotes and closing brackets, which stay with the word they follow.
bool closesWord(char32_t c)
{
    if (c == u'"' || c == u'\'')
        return true;
    switch (QChar::category(c)) {
    case QChar::Punctuation_InitialQuote: // “ closes „…“
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Close:
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype length(QStringView text, int words)
{
    const CodePoints points(text);
    qsizetype end = 0;
    qsizetype i = 0;
    for (int word = 0; word < words; ++word) {
        while (!points.atEnd(i) && !isWordCharacter(points.at(i)))
            i = points.next(i);
        if (points.atEnd(i))
            break;
        char32_t before = 0;
        while (!points.atEnd(i)) {
            const char32_t c = points.at(i);
            const qsizetype after = points.next(i);
            if (!isWordCharacter(c) && !joins(c, before, points.at(after)))
                break;
            before = c;
            i = after;
        }
        while (!points.atEnd(i) && closesWord(points.at(i)))
            i = points.next(i);
        end = i;
    }
    return end;
}

} // namespace FirstWords
