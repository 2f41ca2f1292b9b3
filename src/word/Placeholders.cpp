// Placeholders in braces filled in a .docx, .odt or .rtf document. The text of
// each paragraph is gathered from the pieces that hold it (runs, spans, RTF
// characters), placeholders are found in that text, and the pieces are edited
// in place: the value goes into the piece where the placeholder begins, and
// the rest of the placeholder's characters are taken out of the others.

#include "word/Placeholders.h"

#include "files/AtomicFile.h"
#include "files/Cp1251.h"
#include "word/EditableDocument.h"
#include "word/PackageParts.h"
#include "word/ParagraphText.h"
#include "word/RtfDestinations.h"
#include "word/RtfSyntax.h"
#include "word/WordErrors.h"
#include "word/XmlPart.h"

#include <QFileInfo>
#include <QList>

#include <cstring>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in a paragraph's text for what a placeholder cannot reach over (a
// tab, a line break, a paragraph end); no name holds it.
constexpr char16_t kBarrier = u'\uFFFF';

// The value as documents hold it: line ends as LF, forbidden characters out.
QString cleanedValue(const QString &value)
{
    QString storage;
    return ParagraphText::cleaned(value, storage).toString();
}

// The next placeholder of text at or after from whose name values holds:
// where its "{" stands and where its "}" ends; -1 when there is none.
qsizetype findPlaceholder(const QString &text, qsizetype from, const PlaceholderValues &values,
                          qsizetype &end, QString &name)
{
    for (qsizetype open = text.indexOf(u'{', from); open >= 0; open = text.indexOf(u'{', open + 1)) {
        qsizetype close = open + 1;
        while (close < text.size() && text[close] != u'}' && text[close] != u'{')
            ++close;
        if (close >= text.size())
            return -1;
        if (text[close] == u'{')
            continue;
        name = text.mid(open + 1, close - open - 1);
        if (!name.contains(kBarrier) && values.contains(name)) {
            end = close + 1;
            return open;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// XML formats

// A piece of a paragraph's text: a text node (the <w:t> element, or a pcdata
// node in OpenDocument) or blanks (<text:s/>), at [start, start + length) of
// the paragraph's text.
struct Piece
{
    pugi::xml_node node;
    qsizetype start = 0;
    qsizetype length = 0;
    bool blanks = false;
};

// What differs between the XML formats: which elements are paragraphs, how a
// paragraph's text is gathered and how a piece is rewritten.
class XmlText
{
public:
    virtual ~XmlText() = default;
    virtual bool isParagraph(const pugi::xml_node &node) const = 0;
    virtual void gather(const pugi::xml_node &parent, QString &text, QList<Piece> &pieces) const = 0;
    virtual QString textOf(const Piece &piece) const = 0;
    // Gives a piece that a placeholder covered in part or whole the text left.
    virtual void trim(const Piece &piece, const QString &rest) const = 0;
    // Writes text, with its tabs, line breaks and blanks, where piece stands.
    virtual void write(const Piece &piece, const QString &text) const = 0;
};

// WordprocessingML: text in <w:t> elements of runs; tabs and breaks are
// elements of their own.
class DocxText final : public XmlText
{
public:
    explicit DocxText(std::string w) : m_w(std::move(w)) {}

    bool isParagraph(const pugi::xml_node &node) const override { return is(node, "p"); }

    void gather(const pugi::xml_node &parent, QString &text, QList<Piece> &pieces) const override
    {
        for (const pugi::xml_node &child : parent.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (is(child, "t")) {
                const QString value = QString::fromUtf8(child.child_value());
                pieces.append({child, text.size(), value.size(), false});
                text += value;
            } else if (is(child, "tab") || is(child, "br") || is(child, "cr") || is(child, "ptab") ||
                       is(child, "sym") || is(child, "noBreakHyphen")) {
                text += kBarrier;
            } else if (!is(child, "p") && !is(child, "rPr") && !is(child, "pPr") && !is(child, "delText") &&
                       !is(child, "instrText")) {
                gather(child, text, pieces);
            }
        }
    }

    QString textOf(const Piece &piece) const override { return QString::fromUtf8(piece.node.child_value()); }

    void trim(const Piece &piece, const QString &rest) const override
    {
        if (!rest.isEmpty()) {
            setText(piece.node, rest);
            return;
        }
        pugi::xml_node run = piece.node.parent();
        run.remove_child(piece.node);
        // A run left with its properties alone goes too.
        if (!is(run, "r"))
            return;
        for (const pugi::xml_node &child : run.children()) {
            if (child.type() == pugi::node_element && !is(child, "rPr"))
                return;
        }
        run.parent().remove_child(run);
    }

    void write(const Piece &piece, const QString &text) const override
    {
        pugi::xml_node run = piece.node.parent();
        pugi::xml_node last = piece.node;
        qsizetype start = 0;
        bool first = true;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != u'\t' && text[i] != u'\n')
                continue;
            const QString chunk = text.mid(start, i - start);
            if (first) {
                setText(piece.node, chunk);
                first = false;
            } else if (!chunk.isEmpty()) {
                last = run.insert_child_after((m_w + "t").c_str(), last);
                setText(last, chunk);
            }
            if (i < text.size())
                last = run.insert_child_after((m_w + (text[i] == u'\t' ? "tab" : "br")).c_str(), last);
            start = i + 1;
        }
    }

private:
    bool is(const pugi::xml_node &node, const char *local) const
    {
        const char *name = node.name();
        return std::strncmp(name, m_w.data(), m_w.size()) == 0 && std::strcmp(name + m_w.size(), local) == 0;
    }

    static void setText(pugi::xml_node t, const QString &text)
    {
        t.text().set(text.toUtf8().constData());
        pugi::xml_attribute space = t.attribute("xml:space");
        if (!space)
            space = t.append_attribute("xml:space");
        space.set_value("preserve");
    }

    std::string m_w;
};

// OpenDocument: text as character data of paragraphs, headings and the spans
// and links in them; <text:s/> stands for blanks.
class OdtText final : public XmlText
{
public:
    OdtText(std::string text, std::string office, std::string draw)
        : m_text(std::move(text)), m_office(std::move(office)), m_draw(std::move(draw))
    {}

    bool isParagraph(const pugi::xml_node &node) const override
    {
        return isText(node, "p") || isText(node, "h");
    }

    void gather(const pugi::xml_node &parent, QString &text, QList<Piece> &pieces) const override
    {
        for (const pugi::xml_node &child : parent.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                const QString value = QString::fromUtf8(child.value());
                pieces.append({child, text.size(), value.size(), false});
                text += value;
            } else if (child.type() != pugi::node_element) {
                continue;
            } else if (isText(child, "s")) {
                const qsizetype count = blanks(child);
                pieces.append({child, text.size(), count, true});
                text += QString(count, u' ');
            } else if (isText(child, "tab") || isText(child, "line-break")) {
                text += kBarrier;
            } else if (!isParagraph(child) && !isText(child, "note") && !isText(child, "ruby-text") &&
                       !prefixed(child, m_draw) &&
                       std::strcmp(child.name(), (m_office + "annotation").c_str()) != 0) {
                gather(child, text, pieces);
            }
        }
    }

    QString textOf(const Piece &piece) const override
    {
        return piece.blanks ? QString(blanks(piece.node), u' ') : QString::fromUtf8(piece.node.value());
    }

    void trim(const Piece &piece, const QString &rest) const override
    {
        if (rest.isEmpty()) {
            piece.node.parent().remove_child(piece.node);
        } else if (piece.blanks) {
            setBlanks(piece.node, rest.size());
        } else {
            pugi::xml_node(piece.node).set_value(rest.toUtf8().constData());
        }
    }

    void write(const Piece &piece, const QString &text) const override
    {
        pugi::xml_node parent = piece.node.parent();
        pugi::xml_node last = piece.node;
        QString pending;
        bool first = true;
        auto flush = [&] {
            if (first)
                pugi::xml_node(piece.node).set_value(pending.toUtf8().constData());
            else if (!pending.isEmpty())
                (last = parent.insert_child_after(pugi::node_pcdata, last))
                    .set_value(pending.toUtf8().constData());
            first = false;
            pending.clear();
        };
        auto element = [&](const char *local) {
            flush();
            return last = parent.insert_child_after((m_text + local).c_str(), last);
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\t') {
                element("tab");
            } else if (c == u'\n') {
                element("line-break");
            } else if (c == u' ' && i > 0 && text[i - 1] == u' ') {
                // A reader folds blanks in character data into one.
                qsizetype end = i;
                while (end < text.size() && text[end] == u' ')
                    ++end;
                setBlanks(element("s"), end - i);
                i = end - 1;
            } else {
                pending += c;
            }
        }
        flush();
    }

private:
    static bool prefixed(const pugi::xml_node &node, const std::string &prefix)
    {
        return std::strncmp(node.name(), prefix.data(), prefix.size()) == 0;
    }
    bool isText(const pugi::xml_node &node, const char *local) const
    {
        return prefixed(node, m_text) && std::strcmp(node.name() + m_text.size(), local) == 0;
    }
    qsizetype blanks(const pugi::xml_node &s) const
    {
        const pugi::xml_attribute c = s.attribute((m_text + "c").c_str());
        return c ? std::max(1, c.as_int()) : 1;
    }
    void setBlanks(pugi::xml_node s, qsizetype count) const
    {
        const std::string name = m_text + "c";
        if (count == 1) {
            s.remove_attribute(name.c_str());
            return;
        }
        pugi::xml_attribute c = s.attribute(name.c_str());
        if (!c)
            c = s.append_attribute(name.c_str());
        c.set_value(int(count));
    }

    std::string m_text, m_office, m_draw;
};

// Fills the placeholders of one paragraph; true when it replaced one.
bool fillParagraph(const XmlText &format, const pugi::xml_node &paragraph, const PlaceholderValues &values)
{
    bool changed = false;
    qsizetype from = 0;
    for (;;) {
        QString text;
        QList<Piece> pieces;
        format.gather(paragraph, text, pieces);
        qsizetype end = 0;
        QString name;
        const qsizetype start = findPlaceholder(text, from, values, end, name);
        if (start < 0)
            return changed;
        const Piece *first = nullptr;
        for (const Piece &piece : std::as_const(pieces)) {
            if (piece.start <= start && start < piece.start + piece.length) {
                first = &piece;
                break;
            }
        }
        if (!first || first->blanks) {
            from = start + 1;
            continue;
        }
        const QString value = cleanedValue(values.value(name));
        const QString firstText = format.textOf(*first);
        const qsizetype firstEnd = first->start + first->length;
        QString written = firstText.left(start - first->start) + value;
        if (end <= firstEnd)
            written += firstText.mid(end - first->start);
        // The later pieces first: trimming may remove nodes.
        for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
            const Piece &piece = pieces[i];
            if (&piece == first || piece.start >= end || piece.start + piece.length <= start)
                continue;
            format.trim(piece, end < piece.start + piece.length ? format.textOf(piece).mid(end - piece.start)
                                                                : QString());
        }
        format.write(*first, written);
        changed = true;
        // A value is not searched itself; its line breaks and tabs take one
        // character of the text each, as its other characters do.
        from = start + value.size();
    }
}

// Whether the markup may hold a brace in its text at all.
bool mayHoldBrace(const QByteArray &markup)
{
    return markup.contains('{') || markup.contains("&#123;") || markup.contains("&#x7b;") ||
           markup.contains("&#x7B;");
}

using FormatFactory = std::unique_ptr<XmlText> (*)(const pugi::xml_node &root);

std::unique_ptr<XmlText> docxText(const pugi::xml_node &root)
{
    for (const char *uri : {"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                            "http://purl.oclc.org/ooxml/wordprocessingml/main"}) {
        std::string w;
        if (XmlPart::prefixFor(root, uri, w))
            return std::make_unique<DocxText>(w);
    }
    return nullptr;
}

std::unique_ptr<XmlText> odtText(const pugi::xml_node &root)
{
    std::string text, office, draw;
    if (!XmlPart::prefixFor(root, "urn:oasis:names:tc:opendocument:xmlns:text:1.0", text))
        return nullptr;
    if (!XmlPart::prefixFor(root, "urn:oasis:names:tc:opendocument:xmlns:office:1.0", office))
        office = "office:";
    if (!XmlPart::prefixFor(root, "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", draw))
        draw = "draw:";
    return std::make_unique<OdtText>(text, office, draw);
}

// Fills the placeholders of one XML part; true when data changed.
Result<bool> fillPart(ZipArchive::Entry &entry, FormatFactory factory, const PlaceholderValues &values,
                      const QString &shown)
{
    if (!mayHoldBrace(entry.data))
        return false;
    pugi::xml_document doc;
    if (Status status = XmlPart::parse(doc, entry.data, shown, QString::fromUtf8(entry.name)); !status.ok())
        return status;
    const std::unique_ptr<XmlText> format = factory(doc.document_element());
    if (!format)
        return false;
    // The paragraphs first, then their filling: filling changes the tree.
    QList<pugi::xml_node> paragraphs;
    struct Walker : pugi::xml_tree_walker
    {
        const XmlText *format;
        QList<pugi::xml_node> *paragraphs;
        bool for_each(pugi::xml_node &node) override
        {
            if (node.type() == pugi::node_element && format->isParagraph(node))
                paragraphs->append(node);
            return true;
        }
    } walker;
    walker.format = format.get();
    walker.paragraphs = &paragraphs;
    doc.traverse(walker);
    bool changed = false;
    for (const pugi::xml_node &paragraph : std::as_const(paragraphs))
        changed = fillParagraph(*format, paragraph, values) || changed;
    if (changed)
        entry.data = XmlPart::save(doc);
    return changed;
}

qsizetype findEntry(const QList<ZipArchive::Entry> &entries, const QByteArray &name)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The parts of a .docx that hold text: the main part (found through the
// package's relationships) and the headers, footers, footnotes and endnotes
// it refers to.
QList<qsizetype> docxTextParts(const QList<ZipArchive::Entry> &entries)
{
    using namespace PackageParts;
    QList<qsizetype> parts;
    auto relationships = [&](const QByteArray &ofPart, auto &&take) {
        const qsizetype index = findEntry(entries, relationshipsOf(ofPart));
        pugi::xml_document rels;
        if (index < 0 ||
            !rels.load_buffer(entries[index].data.constData(), size_t(entries[index].data.size())))
            return;
        for (const pugi::xml_node &rel : rels.document_element().children()) {
            if (std::strcmp(rel.attribute("TargetMode").value(), "External") != 0)
                take(rel.attribute("Type").value(),
                     resolvePart(folderOf(ofPart), rel.attribute("Target").value()));
        }
    };
    QByteArray mainPart;
    relationships("", [&](const char *type, const QByteArray &target) {
        if (mainPart.isEmpty() && endsWith(type, "/officeDocument"))
            mainPart = target;
    });
    if (mainPart.isEmpty())
        return parts;
    parts.append(findEntry(entries, mainPart));
    relationships(mainPart, [&](const char *type, const QByteArray &target) {
        for (const char *kind : {"/header", "/footer", "/footnotes", "/endnotes"}) {
            if (endsWith(type, kind))
                parts.append(findEntry(entries, target));
        }
    });
    parts.removeAll(-1);
    return parts;
}

Result<QByteArray> fillPackage(QByteArrayView document, const PlaceholderValues &values, const QString &shown)
{
    Result<QList<ZipArchive::Entry>> read = ZipArchive::read(document.toByteArray(), shown);
    if (!read.ok())
        return read.status();
    QList<ZipArchive::Entry> &entries = read.value();
    const qsizetype types = findEntry(entries, "[Content_Types].xml");
    const qsizetype mimetype = findEntry(entries, "mimetype");
    QList<qsizetype> parts;
    FormatFactory factory = nullptr;
    if (types >= 0) {
        parts = docxTextParts(entries);
        factory = docxText;
    } else if (mimetype >= 0) {
        parts = {findEntry(entries, "content.xml"), findEntry(entries, "styles.xml")};
        parts.removeAll(-1);
        factory = odtText;
    } else {
        return WordErrors::templateFailure(WordErrors::UnsupportedKind, shown);
    }
    bool changed = false;
    for (const qsizetype part : std::as_const(parts)) {
        const Result<bool> filled = fillPart(entries[part], factory, values, shown);
        if (!filled.ok())
            return filled.status();
        changed = filled.value() || changed;
    }
    if (!changed)
        return document.toByteArray();
    // The first entry as a package wants it: [Content_Types].xml, or the
    // mimetype stored uncompressed.
    QList<ZipArchive::OutputEntry> out =
        ZipArchive::rewrittenPackage(entries, types >= 0 ? types : mimetype, {}, -1, {});
    out.first().stored = types < 0;
    return ZipArchive::write(out);
}

// ---------------------------------------------------------------------------
// RTF

// A character of RTF text and the bytes that make it: a plain byte, \'hh, a
// control symbol, or \uN with the fallback characters after it.
struct RtfCharacter
{
    qsizetype begin;
    qsizetype end;
    // Whether a control word without a delimiting blank ends right before it:
    // taking the character out must not join the word with what follows.
    bool afterBareWord;
};

// The text of one flow (the body, or one header or footer group).
struct RtfFlow
{
    QString text;
    QList<qsizetype> characters; // per character of text: its index in the scan's characters, or -1
};

struct RtfScan
{
    QList<RtfCharacter> characters;
    QList<RtfFlow> flows;
};

bool isFlowDestination(const QByteArray &word)
{
    return RtfSyntax::isOneOf(
        word, {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"});
}

Status scanRtf(const QByteArray &bytes, RtfScan &scan, const QString &shown)
{
    using namespace RtfSyntax;
    const TemplateLimits limits;
    auto broken = [&](const QString &problem) {
        return WordErrors::templateFailure(WordErrors::BrokenDocument, shown, problem);
    };
    struct Group
    {
        bool hidden;
        qsizetype flow;
        int skip; // \ucN
    };
    QList<Group> stack;
    scan.flows.append(RtfFlow());
    bool cyrillic = false;
    int toSkip = 0;
    bool afterBareWord = false;
    qint64 groups = 0;
    const qsizetype n = bytes.size();
    auto hidden = [&] { return stack.isEmpty() || stack.last().hidden; };
    auto barrier = [&] {
        if (hidden())
            return;
        RtfFlow &flow = scan.flows[stack.last().flow];
        flow.text += kBarrier;
        flow.characters.append(-1);
    };
    // A character made of bytes [begin, end); a fallback after \u joins the \u's bytes.
    auto character = [&](char16_t c, qsizetype begin, qsizetype end) {
        if (hidden())
            return;
        if (toSkip > 0) {
            --toSkip;
            RtfFlow &flow = scan.flows[stack.last().flow];
            if (!flow.characters.isEmpty() && flow.characters.last() >= 0 &&
                scan.characters[flow.characters.last()].end == begin)
                scan.characters[flow.characters.last()].end = end;
            return;
        }
        RtfFlow &flow = scan.flows[stack.last().flow];
        flow.text += QChar(c);
        flow.characters.append(scan.characters.size());
        scan.characters.append({begin, end, afterBareWord});
    };
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes[i];
        if (c == '{') {
            if (stack.size() >= limits.maxRtfDepth || ++groups > limits.maxRtfGroups)
                return WordErrors::templateFailure(WordErrors::TooLarge, shown);
            const QByteArray destination = groupDestination(bytes, i);
            const bool parentHidden = !stack.isEmpty() && stack.last().hidden;
            const bool flow = !parentHidden && isFlowDestination(destination);
            const bool groupHidden = parentHidden || bytes.mid(i + 1, 2) == "\\*" ||
                                     (!flow && RtfDestinations::isHidden(destination));
            if (flow)
                scan.flows.append(RtfFlow());
            stack.append({groupHidden,
                          flow ? scan.flows.size() - 1 : (stack.isEmpty() ? 0 : stack.last().flow),
                          stack.isEmpty() ? 1 : stack.last().skip});
            toSkip = 0;
            afterBareWord = false;
            ++i;
        } else if (c == '}') {
            if (stack.isEmpty())
                return broken(u"лишняя закрывающая скобка"_s);
            stack.removeLast();
            toSkip = 0;
            afterBareWord = false;
            ++i;
            if (stack.isEmpty())
                break;
        } else if (c == '\\') {
            if (i + 1 >= n)
                return broken(u"обрыв управляющего слова"_s);
            const char next = bytes[i + 1];
            if (isLetter(next)) {
                const ControlWord control = readControlWord(bytes, i + 1, n);
                const auto &[word, parameter, after] = control;
                qsizetype j = after;
                toSkip = 0;
                const SharedWord shared =
                    readSharedWord(control, n, j, cyrillic, stack.isEmpty() ? nullptr : &stack.last().skip);
                if (shared == SharedWord::BadBinary)
                    return broken(u"неверная длина двоичных данных"_s);
                if (shared == SharedWord::Handled) {
                    // the code page, \ucN or binary data: no text
                } else if (word == "u") {
                    character(char16_t(parameter.toShort()), i, j);
                    toSkip = stack.isEmpty() ? 1 : stack.last().skip;
                } else if (isOneOf(word, {"par", "sect", "row", "cell", "nestcell", "nestrow", "page",
                                          "column", "line", "tab", "lbr", "chpgn"})) {
                    barrier();
                } else if (const char16_t symbol = symbolOf(word)) {
                    character(symbol, i, j);
                }
                afterBareWord = j == i + 1 + word.size() + parameter.size();
                i = j;
            } else if (next == '\'') {
                bool ok = false;
                const uchar byte = uchar(bytes.mid(i + 2, 2).toUInt(&ok, 16));
                const qsizetype end = std::min(n, i + 4);
                if (ok)
                    character(cyrillic ? Cp1251::toUnicode(byte) : char16_t(byte), i, end);
                afterBareWord = false;
                i = end;
            } else {
                if (next == '\\' || next == '{' || next == '}')
                    character(char16_t(next), i, i + 2);
                else if (next == '~')
                    character(u'\u00A0', i, i + 2);
                else if (next == '_')
                    character(u'\u2011', i, i + 2);
                else if (next == '\r' || next == '\n')
                    barrier(); // \<line end> is \par
                afterBareWord = false;
                i += 2;
            }
        } else if (c == '\r' || c == '\n') {
            // Line ends are not text, but they do end a control word.
            afterBareWord = false;
            ++i;
        } else {
            character(cyrillic ? Cp1251::toUnicode(uchar(c)) : char16_t(uchar(c)), i, i + 1);
            afterBareWord = false;
            ++i;
        }
    }
    if (!stack.isEmpty())
        return broken(u"не закрыта группа"_s);
    return {};
}

struct RtfEdit
{
    qsizetype begin;
    qsizetype end;
    QByteArray replacement;
};

Result<QByteArray> fillRtf(QByteArrayView document, const PlaceholderValues &values, const QString &shown)
{
    const QByteArray bytes = document.toByteArray();
    if (!bytes.contains("\\{"))
        return bytes;
    RtfScan scan;
    if (Status status = scanRtf(bytes, scan, shown); !status.ok())
        return status;
    QList<RtfEdit> edits;
    for (const RtfFlow &flow : std::as_const(scan.flows)) {
        qsizetype from = 0, end = 0;
        QString name;
        for (qsizetype start; (start = findPlaceholder(flow.text, from, values, end, name)) >= 0;
             from = end) {
            for (qsizetype k = start; k < end; ++k) {
                const RtfCharacter &character = scan.characters[flow.characters[k]];
                QByteArray replacement = character.afterBareWord ? QByteArray(" ") : QByteArray();
                if (k == start) {
                    // A group of its own: \uc1 for the \uN? the value is written with.
                    replacement += "{\\uc1 ";
                    ParagraphText::appendRtfText(replacement, cleanedValue(values.value(name)));
                    replacement += '}';
                }
                edits.append({character.begin, character.end, replacement});
            }
        }
    }
    if (edits.isEmpty())
        return bytes;
    std::sort(edits.begin(), edits.end(),
              [](const RtfEdit &a, const RtfEdit &b) { return a.begin < b.begin; });
    QByteArray out;
    out.reserve(bytes.size() + edits.size() * 16);
    qsizetype at = 0;
    for (const RtfEdit &edit : std::as_const(edits)) {
        out += QByteArrayView(bytes).sliced(at, edit.begin - at);
        out += edit.replacement;
        at = edit.end;
    }
    out += QByteArrayView(bytes).sliced(at);
    return out;
}

} // namespace

Result<QByteArray> fillPlaceholders(QByteArrayView document, const PlaceholderValues &values,
                                    const QString &documentName)
{
    const QByteArrayView content = document.startsWith("\xEF\xBB\xBF") ? document.sliced(3) : document;
    if (content.startsWith("{\\rtf"))
        return fillRtf(document, values, documentName);
    if (content.startsWith("PK\x03\x04"))
        return fillPackage(document, values, documentName);
    // Whatever else it is, the engine says why it is no template.
    Result<DocumentPtr> other = readTemplate(document.toByteArray(), documentName);
    if (!other.ok())
        return other.status();
    return WordErrors::templateFailure(WordErrors::UnsupportedKind, documentName);
}

Status fillTemplateFile(const QString &templatePath, const QString &outputPath,
                        const PlaceholderValues &values)
{
    Result<TemplateFile> file = readTemplateFile(templatePath);
    if (!file.ok())
        return file.status();
    const Result<QByteArray> filled = fillPlaceholders(file.value().bytes, values, file.value().shown);
    if (!filled.ok())
        return filled.status();
    if (const Result<DocumentPtr> opens = readTemplate(filled.value(), file.value().shown); !opens.ok())
        return opens.status();
    const QString target = QFileInfo(outputPath).absoluteFilePath();
    if (const Status written = AtomicFile::write(target, filled.value()); !written.ok())
        return WordErrors::saveFailure(written, target);
    return {};
}
