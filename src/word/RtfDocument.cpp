// Rich Text Format templates. Paragraphs go at the end of the body, in front
// of the groups that Word writes after the text (theme, colour mapping, latent
// styles, data store) and of a section break that ends the text, and take the
// paragraph formatting in force there.

#include "files/Cp1251.h"
#include "word/Formats.h"
#include "word/LayoutReaders.h"
#include "word/ParagraphText.h"
#include "word/RtfDestinations.h"
#include "word/RtfSyntax.h"
#include "word/WordErrors.h"

#include <QHash>
#include <QList>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace RtfSyntax;

// Groups that Word writes after the body.
bool isTrailingGroup(const QByteArray &word)
{
    return isOneOf(word, {"themedata", "colorschememapping", "latentstyles", "datastore"});
}

struct Scan
{
    qsizetype insertAt = -1;
    bool openParagraph = false; // text after the last paragraph end
    QString lastParagraph;      // the text of the paragraph the insertion point follows
};

// The state of the body text so far: whether a paragraph is open, and where a
// section break stands that no text or paragraph has followed yet; and the
// text of the open paragraph and of the last one ended, as far as tests need it.
struct BodyState
{
    bool open = false;
    qsizetype breakAt = -1;
    bool openAtBreak = false;
    QString current;
    QString lastEnded;
    QString atBreak;

    void text(char16_t c = 0)
    {
        open = true;
        breakAt = -1;
        // Kept for tests (lastParagraphText()); a paragraph's first megabyte is enough.
        if (c != 0 && current.size() < (1 << 20))
            current += QChar(c);
    }
    void paragraphEnd()
    {
        open = false;
        breakAt = -1;
        lastEnded = std::move(current);
        current.clear();
    }
    void sectionBreak(qsizetype at)
    {
        if (breakAt < 0) {
            breakAt = at;
            openAtBreak = open;
            atBreak = open ? current : lastEnded;
        }
        if (open) {
            lastEnded = std::move(current);
            current.clear();
        }
        open = false;
    }
};

struct ScanFailure
{
    WordErrors::Code code;
    QString problem;
};

bool scanRtf(const QByteArray &bytes, const TemplateLimits &limits, Scan &scan, ScanFailure &failure)
{
    struct Group
    {
        qsizetype start;
        bool hidden;
        int skip; // \ucN: characters standing in for a \u character
    };
    auto broken = [&](const QString &problem) {
        failure = {WordErrors::BrokenDocument, problem};
        return false;
    };
    QList<Group> stack;
    // The top-level groups that Word writes after the body and that follow one
    // another, separated by blanks only, as far as the scan has come.
    qsizetype trailingStart = -1, trailingEnd = -1;
    qint64 groups = 0;
    qsizetype finalBrace = -1;
    BodyState body;
    int toSkip = 0; // fallback characters still to skip after \u
    bool cyrillic = false;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // A fallback character that a \u stands in front of is text all the same
    // to a reader that does not know \u: only its character is not kept.
    auto character = [&](char16_t c) {
        if (toSkip > 0) {
            --toSkip;
            c = 0;
        }
        body.text(c);
    };
    auto byteCharacter = [&](uchar byte) { character(cyrillic ? Cp1251::toUnicode(byte) : char16_t(byte)); };
    while (i < n && finalBrace < 0) {
        const char c = bytes[i];
        const bool hidden = !stack.isEmpty() && stack.last().hidden;
        if (c == '{') {
            if (stack.size() >= limits.maxRtfDepth) {
                failure = {WordErrors::TooLarge,
                           u"группы RTF вложены глубже %1 уровней"_s.arg(limits.maxRtfDepth)};
                return false;
            }
            if (++groups > limits.maxRtfGroups) {
                failure = {WordErrors::TooLarge, u"в RTF больше %1 групп"_s.arg(limits.maxRtfGroups)};
                return false;
            }
            const bool ignorable = bytes.mid(i + 1, 2) == "\\*";
            const QByteArray destination = groupDestination(bytes, i);
            stack.append({i, hidden || ignorable || RtfDestinations::isHidden(destination),
                          stack.isEmpty() ? 1 : stack.last().skip});
            toSkip = 0;
            ++i;
        } else if (c == '}') {
            if (stack.isEmpty())
                return broken(u"лишняя закрывающая скобка"_s);
            const Group group = stack.takeLast();
            toSkip = 0;
            if (stack.isEmpty()) {
                finalBrace = i;
            } else if (stack.size() == 1) {
                if (!isTrailingGroup(groupDestination(bytes, group.start))) {
                    trailingStart = -1;
                } else {
                    bool adjacent = trailingStart >= 0;
                    for (qsizetype k = trailingEnd; adjacent && k < group.start; ++k)
                        adjacent = bytes[k] == ' ' || bytes[k] == '\r' || bytes[k] == '\n';
                    if (!adjacent)
                        trailingStart = group.start;
                    trailingEnd = i + 1;
                }
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= n)
                return broken(u"обрыв управляющего слова"_s);
            const char next = bytes[i + 1];
            if (isLetter(next)) {
                const ControlWord control = readControlWord(bytes, i + 1, n);
                const auto &[word, parameter, after] = control;
                qsizetype j = after;
                toSkip = 0; // fallback characters are text, which a control word ends
                const SharedWord shared =
                    readSharedWord(control, n, j, cyrillic, stack.isEmpty() ? nullptr : &stack.last().skip);
                if (shared == SharedWord::BadBinary)
                    return broken(u"неверная длина двоичных данных"_s);
                if (shared == SharedWord::Other && !hidden) {
                    if (word == "sect" && stack.size() == 1)
                        body.sectionBreak(i);
                    else if (isOneOf(word, {"par", "sect", "row", "cell", "nestcell", "nestrow"}))
                        body.paragraphEnd();
                    else if (word == "u") {
                        character(char16_t(parameter.toShort()));
                        toSkip = stack.isEmpty() ? 1 : stack.last().skip;
                    } else if (const char16_t symbol = symbolOf(word))
                        character(symbol);
                    else if (word == "chpgn")
                        body.text();
                }
                i = j;
            } else if (next == '\'') {
                if (!hidden)
                    byteCharacter(uchar(bytes.mid(i + 2, 2).toUInt(nullptr, 16)));
                i += 4;
            } else if (next == '\r' || next == '\n') {
                if (!hidden)
                    body.paragraphEnd(); // a backslash before a line end is \par
                i += 2;
            } else {
                if (!hidden && next != '*')
                    character(next == '~'   ? u'\u00A0'
                              : next == '_' ? u'\u2011'
                              : next == '-' ? 0
                                            : char16_t(next));
                i += 2;
            }
        } else {
            if (!hidden && c != '\r' && c != '\n' && c != '\0' && !stack.isEmpty())
                byteCharacter(uchar(c));
            ++i;
        }
    }
    if (finalBrace < 0)
        return broken(u"не закрыта внешняя группа"_s);

    // The paragraphs go in front of the trailing groups that end the body,
    // separated from its final brace by line ends and blanks only.
    scan.insertAt = finalBrace;
    if (trailingStart >= 0) {
        bool adjacent = true;
        for (qsizetype k = trailingEnd; adjacent && k < finalBrace; ++k)
            adjacent = bytes[k] == ' ' || bytes[k] == '\r' || bytes[k] == '\n';
        if (adjacent)
            scan.insertAt = trailingStart;
    }
    // The paragraph state is that at the insertion point; text inside the
    // trailing groups is hidden and did not change it.
    scan.openParagraph = body.open;
    scan.lastParagraph = body.open ? body.current : body.lastEnded;
    // A section break that nothing follows starts an empty section, which is
    // how LibreOffice ends a document that ends in a section (how columns for
    // the ads are made there). The paragraphs belong to the section it ends.
    if (body.breakAt >= 0 && body.breakAt < scan.insertAt) {
        scan.insertAt = body.breakAt;
        scan.openParagraph = body.openAtBreak;
        scan.lastParagraph = body.atBreak;
    }
    return true;
}

// The end of the group that opens at bytes[at] (one past its closing brace), or -1.
qsizetype groupEnd(const QByteArray &bytes, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return -1;
}

// Words of a style sheet entry that describe the style, not the text's formatting.
bool isStyleSheetOnly(const QByteArray &word)
{
    return isOneOf(word, {"s",         "sbasedon", "snext",     "slink",       "sautoupd",    "shidden",
                          "additive",  "sqformat", "spriority", "ssemihidden", "sunhideused", "slocked",
                          "spersonal", "scompose", "sreply",    "styrsid",     "keycode",     "alt",
                          "shift",     "ctrl",     "fn",        "uc"});
}

// The paragraph and character styles of the style sheet: for each name (by
// styleKey()), the opening of a paragraph, or of a group of text, in that
// style, which repeats the style's formatting as RTF readers expect. Table
// (\ts) and section (\ds) styles are written as \* groups and are left out.
struct StyleSheet
{
    QHash<QString, QByteArray> paragraph;
    QHash<QString, QByteArray> character;
};

StyleSheet readStyleSheet(const QByteArray &bytes)
{
    StyleSheet styles;
    const qsizetype sheet = bytes.indexOf("{\\stylesheet");
    if (sheet < 0)
        return styles;
    const qsizetype sheetEnd = groupEnd(bytes, sheet);
    if (sheetEnd < 0)
        return styles;
    const bool cyrillic = bytes.left(sheet).contains("\\ansicpg1251");
    qsizetype i = sheet + 1;
    while (i < sheetEnd - 1) {
        if (bytes[i] == '\\') {
            i += 2;
            continue;
        }
        if (bytes[i] != '{') {
            ++i;
            continue;
        }
        const qsizetype end = groupEnd(bytes, i);
        if (end < 0)
            break;
        const qsizetype entryStart = i;
        i = end;
        const bool ignorable = bytes.mid(entryStart + 1, 2) == "\\*";
        bool character = false;
        QByteArray number = "0", formatting;
        QString name;
        int skip = 0; // characters standing in for a \u character
        bool nameEnded = false;
        for (qsizetype j = entryStart + 1; j < end - 1 && !nameEnded;) {
            const char c = bytes[j];
            if (c == '{') {
                j = groupEnd(bytes, j);
                if (j < 0)
                    break;
            } else if (c == '\\' && j + 1 < end && isLetter(bytes[j + 1])) {
                const auto [word, parameter, k] = readControlWord(bytes, j + 1, end);
                if (word == "s") {
                    number = parameter;
                } else if (word == "cs") {
                    number = parameter;
                    character = true;
                } else if (word == "u") {
                    name += QChar(char16_t(parameter.toInt()));
                    skip = 1;
                } else if (word == "bin") {
                    // Binary data is nothing a paragraph or a run could repeat.
                    j = k + std::clamp(parameter.toLongLong(), qint64(0), qint64(end - k));
                    continue;
                } else if (!isStyleSheetOnly(word) && name.isEmpty())
                    formatting += '\\' + word + parameter;
                j = k;
            } else if (c == '\\' && j + 3 < end && bytes[j + 1] == '\'') {
                const auto byte = uchar(bytes.mid(j + 2, 2).toUInt(nullptr, 16));
                if (skip > 0)
                    --skip;
                else
                    name += cyrillic ? QChar(Cp1251::toUnicode(byte)) : QChar(char16_t(byte));
                j += 4;
            } else if (c == '\\') {
                j += 2;
            } else if (c == ';') {
                nameEnded = true;
            } else {
                if (c != '\r' && c != '\n') {
                    if (skip > 0)
                        --skip;
                    else
                        name += QLatin1Char(c);
                }
                ++j;
            }
        }
        const QString key = styleKey(name.trimmed());
        if (key.isEmpty())
            continue;
        if (character && !styles.character.contains(key))
            styles.character.insert(key, "{\\cs" + number + formatting + ' ');
        else if (!character && !ignorable && !styles.paragraph.contains(key))
            styles.paragraph.insert(key, "{\\pard\\plain\\s" + number + formatting + ' ');
    }
    return styles;
}

class RtfDocument final : public EditableDocument
{
public:
    RtfDocument(QByteArray bytes, const Scan &scan)
        : m_tail(bytes.mid(scan.insertAt)), m_styles(readStyleSheet(bytes)), m_insertAt(scan.insertAt),
          m_lastParagraph(scan.lastParagraph), m_openParagraph(scan.openParagraph)
    {
        const qsizetype insertAt = scan.insertAt;
        bytes.truncate(insertAt);
        m_document = std::move(bytes);
        m_headSize = insertAt;
    }

    // A styled paragraph is a group of its own, so that the paragraphs after
    // it keep the formatting in force at the end of the template; so is a
    // set-off leading part, which the rest of the paragraph follows.
    void appendParagraph(QStringView text, QStringView styleName, const Lead &lead) override
    {
        detachTail();
        // The template's last paragraph has no paragraph mark yet: end it first.
        if (m_openParagraph && m_document.size() == m_headSize)
            m_document += "\\par\r\n";
        const QByteArray *styled = findStyle(m_styles.paragraph, styleName);
        qsizetype split = 0;
        const QByteArray *leadStyle = findLeadStyle(m_styles.character, text, lead, split);
        QString storage;
        const QStringView clean = ParagraphText::cleaned(text, storage);
        if (styled)
            m_document += *styled;
        m_document += "\\uc1 ";
        if (leadStyle) {
            m_document += *leadStyle;
            ParagraphText::appendRtfText(m_document, clean.left(split));
            m_document += '}';
        }
        ParagraphText::appendRtfText(m_document, clean.mid(split));
        m_document += styled ? "\\par}\r\n" : "\\par\r\n";
        ParagraphText::adviseLargePages(m_document, m_capacity);
    }

    bool hasCharacterStyle(QStringView name) const override { return findStyle(m_styles.character, name); }

    // The head, the paragraphs and the tail are one buffer while a save needs
    // them, so that saving copies nothing; the next paragraph takes the tail
    // off again.
    Result<QByteArray> render() const override
    {
        if (!m_tailAttached) {
            m_document += m_tail;
            m_tailAttached = true;
        }
        return m_document;
    }

    qsizetype heldBytes() const override { return m_document.capacity() + m_tail.capacity(); }
    QString lastParagraphText() const override { return m_lastParagraph; }

    // The template is the head of the buffer, and the tail.
    TemplateLayout layout(const QString &headingStyle, const QString &adStyle) const override
    {
        const QByteArray bytes = m_document.left(m_headSize) + m_tail;
        return LayoutRead::rtfLayout(bytes, m_insertAt, headingStyle, adStyle);
    }

private:
    void detachTail()
    {
        if (m_tailAttached) {
            m_document.chop(m_tail.size());
            m_tailAttached = false;
        }
    }

    mutable QByteArray m_document; // head, paragraphs and, for a save, the tail
    mutable bool m_tailAttached = false;
    QByteArray m_tail;
    StyleSheet m_styles;
    qsizetype m_insertAt;
    QString m_lastParagraph;
    qsizetype m_headSize = 0;
    qsizetype m_capacity = 0;
    bool m_openParagraph;
};

} // namespace

Result<DocumentPtr> loadRtf(QByteArray bytes, const QString &templatePath, const TemplateLimits &limits)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The document keeps this buffer while it is open: none of a reader's spare room.
    bytes.squeeze();
    Scan scan;
    ScanFailure failure;
    if (!scanRtf(bytes, limits, scan, failure)) {
        if (failure.code == WordErrors::TooLarge)
            return WordErrors::templateFailure(failure.code, templatePath, failure.problem);
        return WordErrors::templateFailure(failure.code, templatePath,
                                           u"нарушена структура RTF (%1)"_s.arg(failure.problem));
    }
    return DocumentPtr(std::make_unique<RtfDocument>(std::move(bytes), scan));
}
