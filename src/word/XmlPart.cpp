/*
 * Parses, checks and serialises XML parts with pugixml. parse() bounds the raw bytes, loads them
 * with every node kind kept, refuses or removes a DOCTYPE, then runs the WellFormedness walker for
 * the namespace, name and character rules the parser lets through, and finally relabels any
 * declared encoding as UTF-8. save() and print() write raw UTF-8 into a QByteArray through
 * ByteArrayWriter. insertMarkerBefore() and splitAtMarker() are used as a pair: the first plants a
 * processing instruction with a random name, the second serialises the whole document and cuts the
 * bytes on either side of that instruction's text.
 */
#include "word/XmlPart.h"

#include "word/WordErrors.h"

#include <QUuid>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace XmlPart {

namespace {

// Lets pugixml's save and print write into a QByteArray: each write call appends its chunk to out,
// so the chunks end up in the order pugixml produced them.
struct ByteArrayWriter : pugi::xml_writer
{
    QByteArray *out;
    explicit ByteArrayWriter(QByteArray *target) : out(target) {}
    void write(const void *data, size_t size) override
    {
        out->append(static_cast<const char *>(data), qsizetype(size));
    }
};

// parse_full keeps the declaration, DOCTYPE, comments, processing instructions and CDATA as nodes,
// and parse_ws_pcdata keeps whitespace-only text. Both are needed for saving to give the parsed
// document back.
constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata;

// The two namespace names XML reserves. Only the xml prefix may be bound to the first, and no
// prefix or default declaration may use the second.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The code point of the UTF-8 sequence at text, advancing it; -1 when the
// bytes are not shortest-form UTF-8 of a scalar value.
char32_t nextCodePoint(const char *&text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    if (p[0] < 0x80) {
        ++text;
        return p[0];
    }
    // The lead byte sets the length and gives the payload bits. least is the smallest value that
    // needs that length, so overlong forms are refused below. Example: C0 80 decodes to 0, which
    // is below 0x80, so the result is -1.
    int length = 0;
    char32_t c = 0, least = 0;
    if ((p[0] & 0xE0) == 0xC0) {
        length = 2, c = p[0] & 0x1F, least = 0x80;
    } else if ((p[0] & 0xF0) == 0xE0) {
        length = 3, c = p[0] & 0x0F, least = 0x800;
    } else if ((p[0] & 0xF8) == 0xF0) {
        length = 4, c = p[0] & 0x07, least = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and F8..FF cannot begin a sequence.
        return char32_t(-1);
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) // also stops at the terminating NUL
            return char32_t(-1);
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Also refuses surrogates and values above U+10FFFF. text is advanced only on success.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return char32_t(-1);
    text += length;
    return c;
}

// The XML 1.0 character set: tab, LF, CR, and everything from space upward except surrogates,
// U+FFFE and U+FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Name start characters without the colon, because namespaces reserve the colon to separate a
// prefix from a local name.
bool isNameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds digits, '-', '.', the middle dot and the combining ranges, which may follow the first
// character but not start a name.
bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name without a colon (NCName).
bool isNcName(std::string_view name)
{
    if (name.empty())
        return false;
    // The copy supplies a NUL terminator. nextCodePoint needs it to stop on a truncated sequence,
    // and a string_view does not have one.
    const std::string text(name);
    const char *p = text.c_str();
    // first selects the start-character rule for the first code point only. Example: "1a" fails
    // because '1' cannot start a name, while "a1" passes.
    for (bool first = true; *p; first = false) {
        const char32_t c = nextCodePoint(p);
        if (c == char32_t(-1) || !(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
    }
    return true;
}

bool isXmlText(const char *text)
{
    // Printable ASCII takes the fast path. Bytes below 0x20 and all non-ASCII bytes are decoded,
    // so tab, LF and CR pass, while other control characters and invalid UTF-8 fail.
    for (const char *p = text; *p;) {
        if (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const char32_t c = nextCodePoint(p);
        if (c == char32_t(-1) || !isXmlChar(c))
            return false;
    }
    return true;
}

// Views into the checked name, so they are valid only while that string lives.
struct QName
{
    std::string_view prefix; // empty when there is none
    std::string_view local;
};

// Splits name at its colon; false unless it is an NCName or two joined by one colon.
bool splitQName(std::string_view name, QName &q)
{
    // Example: "w:p" gives prefix "w" and local "p". "a:b:c" gives local "b:c", which fails
    // isNcName, and ":p" fails because its prefix is empty.
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        q = {{}, name};
        return isNcName(name);
    }
    q = {name.substr(0, colon), name.substr(colon + 1)};
    return isNcName(q.prefix) && isNcName(q.local);
}

// Walks a parsed document once, keeping the namespace prefixes in scope.
class WellFormedness
{
public:
    // Use one instance per document: check() adds the xml binding without clearing earlier state.
    bool check(const pugi::xml_document &doc);
    // Set only by fail(). offset stays -1 while no problem has been found.
    QString problem;
    qint64 offset = -1;

private:
    // Records the message and the node's byte offset in the parsed input, and returns false so
    // that callers can write return fail(...).
    bool fail(const pugi::xml_node &node, const QString &what)
    {
        problem = what;
        offset = qint64(node.offset_debug());
        return false;
    }
    bool enter(const pugi::xml_node &node, bool first);
    bool enterElement(const pugi::xml_node &element);
    void leaveElement();
    // A prefix is in scope while its stack of URIs is non-empty. leaveElement pops the URIs but
    // leaves the key in the map.
    bool bound(std::string_view prefix) const
    {
        const auto it = m_bindings.find(prefix);
        return it != m_bindings.end() && !it->second.empty();
    }
    // The innermost declaration wins. Precondition: bound(prefix) is true.
    std::string_view uriOf(std::string_view prefix) const { return m_bindings.at(prefix).back(); }

    // Maps each prefix to a stack of the URIs declared for it. All views point into the document's
    // own strings, so the document must outlive the walk.
    std::unordered_map<std::string_view, std::vector<std::string_view>> m_bindings;
    std::vector<std::string_view> m_declared; // prefixes declared by the open elements
    std::vector<size_t> m_marks;              // m_declared's size as each open element began
    // Reused by every element: pairs of namespace URI (empty for none) and name, which are
    // compared to find duplicate attributes.
    std::vector<std::pair<std::string_view, std::string_view>> m_attributeKeys;
};

QString shown(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

bool WellFormedness::check(const pugi::xml_document &doc)
{
    // The xml prefix is bound implicitly throughout. It is never recorded in m_declared, so
    // leaveElement never pops it.
    m_bindings[std::string_view("xml")].push_back(kXmlNamespace);
    int roots = 0;
    bool first = true;
    // A loop, not recursion: a part may nest elements millions deep.
    for (pugi::xml_node node = doc.first_child(); node;) {
        // Counts only element children of the document itself. Comments and processing
        // instructions around the root are allowed.
        if (node.parent() == doc && node.type() == pugi::node_element && ++roots > 1)
            return fail(node, u"второй корневой элемент"_s);
        // A node is entered before its children are visited, so an element's namespace
        // declarations are in scope for its whole subtree.
        if (!enter(node, first))
            return false;
        first = false;
        if (const pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        // With no child left, the walk closes the node and climbs until it finds a next sibling.
        // Each element is left exactly once, on the way up, which pops exactly what its
        // enterElement pushed.
        for (;;) {
            if (node.type() == pugi::node_element)
                leaveElement();
            if (const pugi::xml_node next = node.next_sibling()) {
                node = next;
                break;
            }
            node = node.parent();
            // Climbing back to the document node means every node has been visited.
            if (node.type() == pugi::node_document) {
                node = pugi::xml_node();
                break;
            }
        }
    }
    return true;
}

// first is true only for the document's very first node, which is the only place where a
// declaration is accepted.
bool WellFormedness::enter(const pugi::xml_node &node, bool first)
{
    switch (node.type()) {
    case pugi::node_element:
        return enterElement(node);
    case pugi::node_pcdata:
    case pugi::node_cdata:
        if (!isXmlText(node.value()))
            return fail(node, u"недопустимый символ в тексте"_s);
        return true;
    case pugi::node_comment: {
        const std::string_view text = node.value();
        // A comment may not contain "--" or end with "-", because either would break the closing
        // "-->". Example: "a-" fails and "a - b" passes.
        if (!isXmlText(node.value()) || text.find("--") != std::string_view::npos ||
            (!text.empty() && text.back() == '-'))
            return fail(node, u"недопустимый комментарий"_s);
        return true;
    }
    case pugi::node_pi: {
        const std::string_view target = node.name();
        // Three-letter targets equal to "xml" in any letter case are reserved. Longer targets such
        // as "xml-stylesheet" pass, because only a size of 3 is compared.
        if (!isNcName(target) || (target.size() == 3 && qstrnicmp(target.data(), "xml", 3) == 0) ||
            !isXmlText(node.value()))
            return fail(node, u"недопустимая инструкция обработки «%1»"_s.arg(shown(target)));
        return true;
    }
    case pugi::node_declaration: {
        // <?xml version="1.x" encoding="…" standalone="yes|no"?>, first in the part.
        static const char *const order[] = {"version", "encoding", "standalone"};
        size_t next = 0;
        bool valid = first;
        for (const pugi::xml_attribute &attribute : node.attributes()) {
            // next only moves forward, so an attribute that is out of order, repeated or unknown
            // runs next up to 3 and fails. Example: encoding followed by version: encoding leaves
            // next at 2, and version then scans past standalone to 3.
            while (next < 3 && std::strcmp(attribute.name(), order[next]) != 0)
                ++next;
            if (next == 3) {
                valid = false;
                break;
            }
            const std::string_view value = attribute.value();
            // version must be "1." followed by at least one digit. "1.0" passes, while "1." and
            // "2.0" fail.
            if (next == 0)
                valid =
                    valid && value.size() > 2 && value.substr(0, 2) == "1." &&
                    std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; });
            else if (next == 1)
                valid = valid && !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                   (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                        });
            else
                valid = valid && (value == "yes" || value == "no");
            ++next;
        }
        // Also fails a declaration with no attributes or one that does not start with version.
        if (!valid || !node.first_attribute() || std::strcmp(node.first_attribute().name(), "version") != 0)
            return fail(node, u"недопустимое объявление XML"_s);
        return true;
    }
    case pugi::node_doctype:
        // Always refused here. parse() applies DoctypeRule::Drop before it calls wellFormed.
        return fail(node, u"объявление DOCTYPE"_s);
    default:
        return true;
    }
}

bool WellFormedness::enterElement(const pugi::xml_node &element)
{
    // The mark is taken before this element's declarations are pushed, so leaveElement pops
    // exactly those.
    m_marks.push_back(m_declared.size());
    QName name;
    if (!splitQName(element.name(), name))
        return fail(element, u"недопустимое имя «%1»"_s.arg(shown(element.name())));
    // Declarations first: they apply to the element's own name and attributes.
    for (const pugi::xml_attribute &attribute : element.attributes()) {
        const std::string_view attributeName = attribute.name(), value = attribute.value();
        if (!isXmlText(attribute.value()))
            return fail(element, u"недопустимый символ в значении атрибута «%1»"_s.arg(shown(attributeName)));
        std::string_view prefix;
        // A default declaration may name any URI except the two reserved ones, an empty one
        // included. It is not tracked, because unprefixed names need no binding.
        if (attributeName == "xmlns") {
            if (value == kXmlNamespace || value == kXmlnsNamespace)
                return fail(element, u"недопустимое объявление пространства имён"_s);
            continue;
        }
        if (attributeName.substr(0, 6) != "xmlns:")
            continue;
        prefix = attributeName.substr(6);
        // The prefix must be an NCName other than xmlns, and its URI must be non-empty and not the
        // xmlns namespace. xml is allowed exactly when it is paired with the xml namespace:
        // xmlns:xml with another URI fails, and so does xmlns:foo bound to the xml namespace.
        if (!isNcName(prefix) || prefix == "xmlns" || value.empty() || value == kXmlnsNamespace ||
            ((prefix == "xml") != (value == kXmlNamespace)))
            return fail(element,
                        u"недопустимое объявление пространства имён «%1»"_s.arg(shown(attributeName)));
        // Shadows any outer binding of the same prefix until this element is left.
        m_bindings[prefix].push_back(value);
        m_declared.push_back(prefix);
    }
    // Checked after the element's own declarations, so <p:a xmlns:p="u"/> passes.
    if (name.prefix == "xmlns" || (!name.prefix.empty() && !bound(name.prefix)))
        return fail(element, u"не объявлен префикс «%1»"_s.arg(shown(name.prefix)));
    // No attribute twice, by its name as written or by its namespace and local name.
    m_attributeKeys.clear();
    for (const pugi::xml_attribute &attribute : element.attributes()) {
        const std::string_view attributeName = attribute.name();
        QName q;
        if (!splitQName(attributeName, q))
            return fail(element, u"недопустимое имя атрибута «%1»"_s.arg(shown(attributeName)));
        // Unprefixed attributes belong to no namespace, and xmlns declarations are keyed by their
        // full written name, so both get an empty URI.
        if (q.prefix.empty() || q.prefix == "xmlns") {
            m_attributeKeys.emplace_back(std::string_view(), attributeName);
            continue;
        }
        if (!bound(q.prefix))
            return fail(element, u"не объявлен префикс «%1»"_s.arg(shown(q.prefix)));
        // Prefixed attributes are keyed by URI. With p and q both bound to one URI, p:x and q:x
        // therefore count as the same attribute.
        m_attributeKeys.emplace_back(uriOf(q.prefix), q.local);
    }
    // After sorting, equal keys sit next to each other, so one adjacent_find pass finds any
    // repeat.
    std::sort(m_attributeKeys.begin(), m_attributeKeys.end());
    if (std::adjacent_find(m_attributeKeys.begin(), m_attributeKeys.end()) != m_attributeKeys.end())
        return fail(element, u"атрибут повторяется в элементе «%1»"_s.arg(shown(element.name())));
    return true;
}

void WellFormedness::leaveElement()
{
    // Undoes this element's declarations in reverse order, so any shadowed outer URI becomes
    // visible again.
    const size_t mark = m_marks.back();
    m_marks.pop_back();
    while (m_declared.size() > mark) {
        m_bindings[m_declared.back()].pop_back();
        m_declared.pop_back();
    }
}

} // namespace

// Uses a fresh walker on every call. problem and offset are written only when a check fails.
bool wellFormed(const pugi::xml_document &doc, QString &problem, qint64 &offset)
{
    WellFormedness check;
    if (check.check(doc))
        return true;
    problem = check.problem;
    offset = check.offset;
    return false;
}

Status parse(pugi::xml_document &doc, const QByteArray &bytes, const QString &templatePath,
             const QString &partName, const Limits &limits, DoctypeRule doctype)
{
    // Checked before anything else, so an oversized part is never scanned or parsed.
    if (bytes.size() > limits.maxPartSize)
        return WordErrors::templateFailure(
            WordErrors::TooLarge, templatePath,
            u"часть «%1» больше %2 МБ"_s.arg(partName).arg(limits.maxPartSize >> 20));
    // Every '<' and '=' is counted, including those in text, comments and CDATA, so the count can
    // only exceed the real markup. Example: <a b="1"/> counts 2.
    const qint64 markup =
        std::count_if(bytes.cbegin(), bytes.cend(), [](char c) { return c == '<' || c == '='; });
    if (markup > limits.maxMarkup)
        return WordErrors::templateFailure(
            WordErrors::TooLarge, templatePath,
            u"в части «%1» больше %2 элементов разметки"_s.arg(partName).arg(limits.maxMarkup));
    // load_buffer parses a copy of the bytes and detects the input encoding, so the tree is UTF-8
    // whatever the part was written in.
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseFlags);
    if (!result) {
        return WordErrors::templateFailure(
            WordErrors::BrokenXml, templatePath,
            u"«%1» (%2, байт %3)"_s.arg(partName, QString::fromUtf8(result.description()))
                .arg(qint64(result.offset)));
    }
    if (!doc.document_element())
        return WordErrors::templateFailure(WordErrors::BrokenXml, templatePath,
                                           u"«%1» (нет корневого элемента)"_s.arg(partName));
    // next is taken before a possible removal, so removing the current node does not break the
    // loop.
    for (pugi::xml_node node = doc.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_doctype) {
            if (doctype == DoctypeRule::Refuse)
                return WordErrors::templateFailure(WordErrors::DocumentTypeDeclaration, templatePath,
                                                   partName);
            doc.remove_child(node);
        }
        node = next;
    }
    QString problem;
    qint64 offset = 0;
    if (!wellFormed(doc, problem, offset))
        return WordErrors::templateFailure(WordErrors::BrokenXml, templatePath,
                                           u"«%1» (%2, байт %3)"_s.arg(partName, problem).arg(offset));
    // The tree is UTF-8 after loading and save() writes UTF-8, so a declaration naming another
    // encoding would mislabel the output. The comparison ignores case, so a value such as "utf-8"
    // stays as it was written.
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_declaration) {
            pugi::xml_attribute encoding = node.attribute("encoding");
            if (encoding && qstricmp(encoding.value(), "UTF-8") != 0)
                encoding.set_value("UTF-8");
        }
    }
    return {};
}

QByteArray save(const pugi::xml_document &doc)
{
    QByteArray out;
    ByteArrayWriter writer(&out);
    // An empty indent and format_raw add no whitespace, so the kept text nodes decide the layout.
    // Because format_no_declaration is not passed, pugixml writes a default declaration when the
    // document has none.
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// Serialises one subtree the same way as save(). A null node gives empty bytes.
QByteArray print(const pugi::xml_node &node)
{
    QByteArray out;
    if (!node)
        return out;
    ByteArrayWriter writer(&out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// Looks only at root's own attributes and returns the first declaration of uri in attribute order.
// The colon is included so the result can be put straight before a local name. Example:
// xmlns:w="uri" gives "w:", and xmlns="uri" gives an empty prefix. An ordinary attribute whose
// value happens to equal uri is skipped.
bool prefixFor(const pugi::xml_node &root, const char *uri, std::string &prefix)
{
    for (const pugi::xml_attribute &attribute : root.attributes()) {
        const char *name = attribute.name();
        if (std::strcmp(attribute.value(), uri) != 0)
            continue;
        if (std::strcmp(name, "xmlns") == 0) {
            prefix.clear();
            return true;
        }
        if (std::strncmp(name, "xmlns:", 6) == 0) {
            prefix = std::string(name + 6) + ':';
            return true;
        }
    }
    return false;
}

// Returns a pointer into the same string, just past its last colon, or the whole string when there
// is no colon.
const char *localName(const char *qualifiedName)
{
    const char *colon = std::strrchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
}

pugi::xml_node insertMarkerBefore(pugi::xml_node parent, pugi::xml_node before)
{
    // When before is null, the marker is appended as the last child instead.
    pugi::xml_node marker =
        before ? parent.insert_child_before(pugi::node_pi, before) : parent.append_child(pugi::node_pi);
    // A random name, so that no text of the template can look like it.
    const QByteArray name = "vermata-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    marker.set_name(name.constData());
    return marker;
}

bool splitAtMarker(const pugi::xml_document &doc, const pugi::xml_node &marker, Split &split)
{
    // The marker has no value, so it serialises as exactly "<?name?>".
    const QByteArray token = "<?" + QByteArray(marker.name()) + "?>";
    const QByteArray all = save(doc);
    const qsizetype at = all.indexOf(token);
    // Fails when the token is missing or appears twice, because a second copy would make the cut
    // ambiguous. head receives the bytes before "<?" and tail the bytes after "?>".
    if (at < 0 || all.indexOf(token, at + 1) >= 0)
        return false;
    split.head = all.left(at);
    split.tail = all.mid(at + token.size());
    return true;
}

} // namespace XmlPart
