#include "pricing/AdCount.h"

#include "files/Cp1251.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

// What a character is to the count.
enum class Kind : unsigned char
{
    Blank,     // separates tokens; a run of them prints as one blank
    Invisible, // format and control characters: passed over
    Digit,     // 0 to 9
    Letter,    // any other letter or digit: "ё", "Q", "½"
    Sign,      // what joins a telephone's digits: + - ( ) and the hyphens
    Point,     // "," and ".": a decimal point after a digit, else a mark
    Mark,      // any other punctuation or symbol, a combining mark
};

// The kinds of U+0000 to U+045F: ASCII, Latin-1 and the Russian alphabet,
// which make nearly all of an ad. Latin-1's signs and what lies between
// Latin-1 and Cyrillic are left to Unicode's categories.
constexpr char32_t kTableEnd = 0x460;
constexpr Kind kAskUnicode = Kind(0xff);

constexpr std::array<Kind, kTableEnd> kKinds = [] {
    std::array<Kind, kTableEnd> kinds{};
    for (char32_t c = 0; c < kTableEnd; ++c) {
        Kind kind = kAskUnicode;
        if (c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xa0)
            kind = Kind::Blank;
        else if (c < ' ' || (c >= 0x7f && c < 0xa0) || c == 0xad)
            kind = Kind::Invisible;
        else if (c >= '0' && c <= '9')
            kind = Kind::Digit;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 (c >= 0xc0 && c <= 0xff && c != 0xd7 && c != 0xf7) || c >= 0x400)
            kind = Kind::Letter;
        else if (c == '+' || c == '-' || c == '(' || c == ')')
            kind = Kind::Sign;
        else if (c == ',' || c == '.')
            kind = Kind::Point;
        else if (c < 0x80 || c == 0xd7 || c == 0xf7)
            kind = Kind::Mark;
        kinds[c] = kind;
    }
    return kinds;
}();

// Neither a blank nor invisible, as the table knows it.
constexpr bool isPrinted(Kind kind)
{
    return kind >= Kind::Digit && kind <= Kind::Mark;
}

Kind kindOf(char32_t c)
{
    if (c < kTableEnd && kKinds[c] != kAskUnicode)
        return kKinds[c];
    if (c >= 0x2010 && c <= 0x2013)
        return Kind::Sign;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return Kind::Blank;
    case QChar::Other_Control:
    case QChar::Other_Format:
        return Kind::Invisible;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return Kind::Letter;
    default:
        return Kind::Mark;
    }
}

// One token, read a character at a time: whether it is a word, and whether it
// is numeric, [leading marks] core [decimal part] [trailing marks], the core
// made of digits and signs.
class Token
{
public:
    [[gnu::always_inline]] void add(Kind kind, char32_t c)
    {
        m_word = m_word || kind == Kind::Digit || kind == Kind::Letter;
        switch (m_part) {
        case Part::Lead:
            if (kind == Kind::Digit || kind == Kind::Sign) {
                m_part = Part::Core;
                m_startsWithPlus = c == u'+';
                m_opensWithBracket = c == u'(';
                addToCore(kind, c);
            } else if (kind == Kind::Letter) {
                m_part = Part::Other;
            } else {
                m_leadingMarks = true;
            }
            break;
        case Part::Core:
            if (kind == Kind::Digit || kind == Kind::Sign)
                addToCore(kind, c);
            else if (kind == Kind::Point)
                m_part = m_afterDigit ? Part::Point : Part::Trail;
            else
                m_part = kind == Kind::Mark ? Part::Trail : Part::Other;
            break;
        case Part::Point:
        case Part::Fraction:
            if (kind == Kind::Digit) {
                m_part = Part::Fraction;
                ++m_digits;
            } else {
                m_part = kind == Kind::Point || kind == Kind::Mark ? Part::Trail : Part::Other;
            }
            break;
        case Part::Trail:
            if (kind != Kind::Point && kind != Kind::Mark)
                m_part = Part::Other;
            break;
        case Part::Other:
            break;
        }
    }

    bool isWord() const { return m_word; }
    bool isNumeric() const { return m_part != Part::Other && m_digits > 0; }
    int digits() const { return m_digits; }

    // Begins a run of its own: "«2-33-72", "+7".
    bool startsRun() const { return m_leadingMarks || m_startsWithPlus; }
    // Ends its run, being numeric with something after its core: "2-33-71,",
    // "15,5", "500%".
    bool endsRun() const { return m_part != Part::Core; }
    bool opensWithBracket() const { return m_opensWithBracket; }
    bool hasDecimalPart() const { return m_digits > m_coreDigits; }

    // Digits only, and as many as a group of thousands may have: 1 to 3 for
    // the first group, 3 for the others.
    bool isGroupOfThousands(bool first) const
    {
        return m_plainDigits && (first ? m_coreDigits >= 1 && m_coreDigits <= 3 : m_coreDigits == 3);
    }

    // A telephone by itself: "89123456789", "2-33-71", "8-912-345-67-89".
    bool isWholeTelephone() const { return m_coreDigits >= 10 || (m_coreDigits >= 5 && m_hyphen); }

private:
    enum class Part : unsigned char
    {
        Lead,
        Core,
        Point,
        Fraction,
        Trail,
        Other
    };

    void addToCore(Kind kind, char32_t c)
    {
        if (kind == Kind::Digit) {
            ++m_digits;
            ++m_coreDigits;
            m_afterDigit = true;
        } else {
            m_plainDigits = false;
            m_hyphen = m_hyphen || c == u'-' || (c >= 0x2010 && c <= 0x2013);
            m_afterDigit = false;
        }
    }

    Part m_part = Part::Lead;
    bool m_word = false;
    bool m_leadingMarks = false;
    bool m_startsWithPlus = false;
    bool m_opensWithBracket = false;
    bool m_plainDigits = true;
    bool m_hyphen = false;     // in the core
    bool m_afterDigit = false; // the core so far ends in a digit
    int m_digits = 0;          // in the core and the decimal part
    int m_coreDigits = 0;
};

// Consecutive numeric tokens, which are one word or a word each.
class Run
{
public:
    bool accepts(const Token &token) const
    {
        if (m_tokens == 0)
            return true;
        if (token.startsRun())
            return false;
        // A decimal part belongs to a number, never to a telephone.
        if (token.hasDecimalPart() && !(m_groupsOfThousands && token.isGroupOfThousands(false)))
            return false;
        return !(m_lastWholeTelephone && (token.isWholeTelephone() || token.opensWithBracket()));
    }

    void add(const Token &token)
    {
        m_groupsOfThousands =
            (m_tokens == 0 || m_groupsOfThousands) && token.isGroupOfThousands(m_tokens == 0);
        m_lastWholeTelephone = token.isWholeTelephone();
        m_digits += token.digits();
        ++m_tokens;
    }

    bool isEmpty() const { return m_tokens == 0; }

    // The run's words; the run is empty again.
    int close()
    {
        const int words = m_groupsOfThousands || m_digits >= 5 ? std::min(m_tokens, 1) : m_tokens;
        *this = Run();
        return words;
    }

private:
    int m_tokens = 0;
    int m_digits = 0;
    bool m_groupsOfThousands = false;
    bool m_lastWholeTelephone = false;
};

// The words that a token ends, with its run or after it.
int endToken(const Token &token, Run &run)
{
    if (!token.isNumeric())
        return run.close() + (token.isWord() ? 1 : 0);
    int words = 0;
    if (!run.accepts(token))
        words += run.close();
    run.add(token);
    if (token.endsRun())
        words += run.close();
    return words;
}

// What a Windows-1251 byte is to the count, as flags: the kind of the
// character it decodes to, told apart only as far as the fast path asks.
enum ByteFlag : unsigned char
{
    PrintedByte = 1, // neither a blank nor invisible
    BlankByte = 2,
    LetterByte = 4, // Kind::Letter
};

struct ByteTable
{
    std::array<Kind, 256> kinds;
    std::array<char16_t, 256> characters;
    std::array<unsigned char, 256> flags;
};

const ByteTable &byteTable()
{
    static const ByteTable table = [] {
        ByteTable t{};
        for (int b = 0; b < 256; ++b) {
            const char16_t c = Cp1251::toUnicode((unsigned char)(b));
            const Kind kind = kindOf(c);
            t.characters[size_t(b)] = c;
            t.kinds[size_t(b)] = kind;
            t.flags[size_t(b)] = (isPrinted(kind) ? PrintedByte : 0) | (kind == Kind::Blank ? BlankByte : 0) |
                                 (kind == Kind::Letter ? LetterByte : 0);
        }
        return t;
    }();
    return table;
}

// The first byte from p on that is no printed character, or end; four bytes
// a round, so that the end is checked once for them.
const unsigned char *skipPrinted(const unsigned char *p, const unsigned char *end, const ByteTable &table)
{
    const auto printed = [&table](unsigned char byte) { return table.flags[byte] & PrintedByte; };
    for (; end - p >= 4; p += 4) {
        if (!printed(p[0]))
            return p;
        if (!printed(p[1]))
            return p + 1;
        if (!printed(p[2]))
            return p + 2;
        if (!printed(p[3]))
            return p + 3;
    }
    while (p < end && printed(*p))
        ++p;
    return p;
}

} // namespace

AdCount countAd(QStringView text)
{
    AdCount count;
    Token token;
    Run run;
    bool inToken = false;
    bool blankPending = false; // blanks after the last character counted

    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        const Kind kind = kindOf(c);
        if (kind == Kind::Invisible)
            continue;
        if (kind == Kind::Blank) {
            if (inToken)
                count.words += endToken(token, run);
            inToken = false;
            blankPending = count.characters > 0;
            continue;
        }
        if (blankPending) {
            ++count.characters;
            blankPending = false;
        }
        ++count.characters;
        ++count.charactersWithoutBlanks;
        if (!inToken) {
            token = Token();
            inToken = true;
        }
        token.add(kind, c);
        if (kind == Kind::Letter) {
            // After a letter the token is a word that nothing but a blank can
            // change: the characters up to it are only counted.
            const char16_t *const rest = p;
            while (p < end && *p < kTableEnd && isPrinted(kKinds[*p]))
                ++p;
            count.characters += int(p - rest);
            count.charactersWithoutBlanks += int(p - rest);
        }
    }
    if (inToken)
        count.words += endToken(token, run);
    count.words += run.close();
    return count;
}

// Token by token. A letter makes its token a word that is no number, and
// nothing after it in the token can change that: from it on the token's
// characters are only counted. The characters before it, and a token without
// one, go through the token's rules one at a time. Between two tokens there
// are blanks, which print as one.
AdCount countAd(QByteArrayView windows1251)
{
    const ByteTable &table = byteTable();
    AdCount count;
    Run run;
    int tokens = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(windows1251.data());
    const auto *const end = p + windows1251.size();
    // Counts the rest of a token after a letter, passing over invisible
    // characters, up to a blank or the end.
    const auto countRestOfWord = [&p, end, &table, &count] {
        for (;;) {
            const unsigned char *const start = p;
            p = skipPrinted(p, end, table);
            count.charactersWithoutBlanks += int(p - start);
            if (p == end || (table.flags[*p] & BlankByte))
                return;
            ++p; // invisible
        }
    };
    for (;;) {
        while (p < end && !(table.flags[*p] & PrintedByte))
            ++p;
        if (p == end)
            break;
        ++tokens;
        if (table.flags[*p] & LetterByte) {
            countRestOfWord();
            count.words += (run.isEmpty() ? 0 : run.close()) + 1;
            continue;
        }
        Token token;
        while (p < end) {
            const unsigned flags = table.flags[*p];
            if (flags & BlankByte)
                break;
            if (flags & LetterByte) {
                token.add(Kind::Letter, table.characters[*p]);
                countRestOfWord();
                break;
            }
            if (flags & PrintedByte) {
                ++count.charactersWithoutBlanks;
                token.add(table.kinds[*p], table.characters[*p]);
            }
            ++p;
        }
        count.words += endToken(token, run);
    }
    count.words += run.close();
    count.characters = count.charactersWithoutBlanks + std::max(tokens - 1, 0);
    return count;
}
