#pragma once

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <initializer_list>

// The pieces of RTF syntax that the engine's RTF readers and writers share.
namespace RtfSyntax {

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The control word whose letters start at bytes[at], up to end: its word, its
// numeric parameter and where what follows it starts (after a delimiting blank).
struct ControlWord
{
    QByteArray word;
    QByteArray parameter;
    qsizetype next;
};

inline ControlWord readControlWord(const QByteArray &bytes, qsizetype at, qsizetype end)
{
    qsizetype j = at;
    while (j < end && isLetter(bytes[j]))
        ++j;
    ControlWord control{bytes.mid(at, j - at), {}, 0};
    const qsizetype parameterStart = j;
    if (j < end && bytes[j] == '-')
        ++j;
    while (j < end && isDigit(bytes[j]))
        ++j;
    control.parameter = bytes.mid(parameterStart, j - parameterStart);
    if (j < end && bytes[j] == ' ')
        ++j;
    control.next = j;
    return control;
}

// The first control word of the group opening at bytes[at], after an optional \*.
inline QByteArray groupDestination(const QByteArray &bytes, qsizetype at)
{
    qsizetype i = at + 1;
    if (bytes.mid(i, 2) == "\\*") {
        i += 2;
        while (i < bytes.size() && (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == ' '))
            ++i;
    }
    if (i + 1 >= bytes.size() || bytes[i] != '\\' || !isLetter(bytes[i + 1]))
        return {};
    qsizetype j = i + 1;
    while (j < bytes.size() && isLetter(bytes[j]))
        ++j;
    return bytes.mid(i + 1, j - i - 1);
}

// The characters some control words stand for.
inline char16_t symbolOf(const QByteArray &word)
{
    static const QHash<QByteArray, char16_t> symbols = {
        {"tab", u'\t'},           {"line", u'\n'},        {"emdash", u'\u2014'},  {"endash", u'\u2013'},
        {"bullet", u'\u2022'},    {"lquote", u'\u2018'},  {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'}, {"qmspace", u'\u2005'},
    };
    return symbols.value(word, 0);
}

inline bool isOneOf(const QByteArray &word, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (word == w)
            return true;
    }
    return false;
}

// Where the data of \binN ends when its bytes start at `start` of a text of
// `size` bytes; -1 when the parameter is no length or reaches past the end.
inline qsizetype binaryEnd(const QByteArray &parameter, qsizetype start, qsizetype size)
{
    bool ok = false;
    const qint64 length = parameter.toLongLong(&ok);
    return !ok || length < 0 || length > size - start ? -1 : start + length;
}

// What every RTF reader of the engine does alike with three control words:
// \binN moves next past its data, \ansicpg says whether the code page is
// Windows-1251, \ucN sets the group's count of fallback characters after a
// \uN (groupSkip, null outside any group). Other words are the caller's.
enum class SharedWord
{
    Other,
    Handled,
    BadBinary,
};
inline SharedWord readSharedWord(const ControlWord &control, qsizetype size, qsizetype &next, bool &cyrillic,
                                 int *groupSkip)
{
    if (control.word == "bin") {
        next = binaryEnd(control.parameter, next, size);
        return next < 0 ? SharedWord::BadBinary : SharedWord::Handled;
    }
    if (control.word == "ansicpg") {
        cyrillic = control.parameter == "1251";
        return SharedWord::Handled;
    }
    if (control.word == "uc" && groupSkip) {
        *groupSkip = std::clamp(control.parameter.toInt(), 0, 16);
        return SharedWord::Handled;
    }
    return SharedWord::Other;
}

} // namespace RtfSyntax
