// Office Open XML word-processing packages: .docx, and .dotx/.docm/.dotm
// templates, which are saved as a plain .docx document.

#include "word/BlockBuffer.h"
#include "word/Formats.h"
#include "word/LayoutReaders.h"
#include "word/PackageParts.h"
#include "word/ParagraphText.h"
#include "word/WordErrors.h"
#include "word/XmlPart.h"

#include <QHash>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace PackageParts;

constexpr const char *kWordNamespaces[] = {
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://purl.oclc.org/ooxml/wordprocessingml/main",
};
constexpr const char *kDocumentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr const char *kTemplateType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
constexpr const char *kMacroDocumentType = "application/vnd.ms-word.document.macroEnabled.main+xml";
constexpr const char *kMacroTemplateType = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
constexpr const char *kVbaProjectType = "application/vnd.ms-office.vbaProject";
const QByteArray kContentTypesName = QByteArrayLiteral("[Content_Types].xml");

// The prefix root uses for the WordprocessingML namespace.
bool wordPrefix(const pugi::xml_node &root, std::string &w)
{
    for (const char *uri : kWordNamespaces) {
        if (XmlPart::prefixFor(root, uri, w))
            return true;
    }
    return false;
}

// A paragraph that shows nothing: it holds its properties and bookmarks only.
bool holdsNothing(const pugi::xml_node &paragraph, const std::string &w)
{
    for (const pugi::xml_node &child : paragraph.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const char *name = child.name();
        if (std::strncmp(name, w.data(), w.size()) != 0)
            return false;
        name += w.size();
        if (std::strcmp(name, "pPr") != 0 && std::strcmp(name, "bookmarkStart") != 0 &&
            std::strcmp(name, "bookmarkEnd") != 0)
            return false;
    }
    return true;
}

class DocxDocument final : public EditableDocument
{
public:
    DocxDocument(QList<ZipArchive::Entry> entries, const QString &templatePath, const TemplateLimits &limits)
        : m_entries(std::move(entries)), m_templatePath(templatePath), m_limits(limits.xml)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].name.toLower(), i);
    }

    Status load();
    void appendParagraph(QStringView text, QStringView styleName, const Lead &lead) override;
    bool hasCharacterStyle(QStringView name) const override { return findStyle(m_characterStyles, name); }
    Result<QByteArray> render() const override;
    qsizetype heldBytes() const override
    {
        return ZipArchive::heldBytes(m_entries) + m_head.capacity() + m_body.capacity() + m_tail.capacity();
    }
    QString lastParagraphText() const override { return m_lastParagraphText; }
    TemplateLayout layout(const QString &headingStyle, const QString &adStyle) const override
    {
        return m_layout.finish(headingStyle, adStyle);
    }

private:
    qsizetype find(const QByteArray &part) const { return m_index.value(part.toLower(), -1); }
    Status failure(WordErrors::Code code, const QString &detail = {}) const
    {
        return WordErrors::templateFailure(code, m_templatePath, detail);
    }
    Status parsePart(pugi::xml_document &doc, qsizetype index) const
    {
        return XmlPart::parse(doc, m_entries[index].data, m_templatePath,
                              QString::fromUtf8(m_entries[index].name), m_limits);
    }
    Status findMainPart(QByteArray &mainPart);
    Status prepareMainPart(qsizetype index);
    Status dropMacros(const QByteArray &mainPart, QList<QByteArray> &removedParts);
    Status readStyles(const QByteArray &mainPart);
    void appendText(QByteArray &out, QStringView run) const;
    void appendRun(QByteArray &out, const QByteArray &runOpen, QStringView run) const;

    QList<ZipArchive::Entry> m_entries;
    QHash<QByteArray, qsizetype> m_index; // lower-case part name -> entry
    QString m_templatePath;
    XmlPart::Limits m_limits;
    QList<bool> m_removed;
    QString m_lastParagraphText;
    qsizetype m_mainIndex = -1;

    // The main part around the insertion point, and the appended paragraphs.
    QByteArray m_head;
    BlockBuffer m_body;
    QByteArray m_tail;

    // Markup of an appended paragraph, from the template's last paragraph.
    QByteArray m_paragraphOpen;
    QByteArray m_paragraphClose;
    QByteArray m_runOpen;
    QByteArray m_runClose;
    QByteArray m_textOpen;
    QByteArray m_textClose;
    QByteArray m_tab;
    QByteArray m_break;

    // Paragraph and run openings for the template's paragraph styles, by styleKey().
    struct Styled
    {
        QByteArray paragraphOpen;
        QByteArray runOpen;
    };
    QHash<QString, Styled> m_styles;
    std::string m_prefix;

    // The properties of the last paragraph's mark but a character style: what
    // its runs are given, and a run in a character style besides the style.
    QByteArray m_markRunProperties;
    // Run openings for the template's character styles, by styleKey(): in a
    // paragraph like the last one, and in a paragraph of a chosen style.
    struct CharacterStyled
    {
        QByteArray runOpen;
        QByteArray styledRunOpen;
    };
    QHash<QString, CharacterStyled> m_characterStyles;
    LayoutRead::DocxLayout m_layout;
};

Status DocxDocument::findMainPart(QByteArray &mainPart)
{
    const qsizetype rels = find("_rels/.rels");
    if (rels < 0)
        return failure(WordErrors::BrokenDocument, u"нет описания частей пакета (_rels/.rels)"_s);
    pugi::xml_document doc;
    if (Status status = parsePart(doc, rels); !status.ok())
        return status;
    for (const pugi::xml_node &rel : doc.document_element().children()) {
        if (std::strcmp(XmlPart::localName(rel.name()), "Relationship") != 0)
            continue;
        if (endsWith(rel.attribute("Type").value(), "/officeDocument") &&
            std::strcmp(rel.attribute("TargetMode").value(), "External") != 0) {
            mainPart = resolvePart({}, rel.attribute("Target").value());
            return {};
        }
    }
    return failure(WordErrors::UnsupportedKind);
}

Status DocxDocument::load()
{
    m_removed.fill(false, m_entries.size());
    QByteArray mainPart;
    if (Status status = findMainPart(mainPart); !status.ok())
        return status;
    m_mainIndex = find(mainPart);
    if (m_mainIndex < 0)
        return failure(WordErrors::BrokenDocument,
                       u"нет основной части «%1»"_s.arg(QString::fromUtf8(mainPart)));

    const qsizetype typesIndex = find(kContentTypesName);
    if (typesIndex < 0)
        return failure(WordErrors::UnsupportedKind);
    pugi::xml_document types;
    if (Status status = parsePart(types, typesIndex); !status.ok())
        return status;
    pugi::xml_node typesRoot = types.document_element();

    // The main part's content type: its Override, or the Default for its extension.
    const QByteArray partName = '/' + mainPart.toLower();
    const QByteArray extension = mainPart.mid(mainPart.lastIndexOf('.') + 1).toLower();
    pugi::xml_node override;
    QByteArray contentType;
    for (pugi::xml_node node : typesRoot.children()) {
        const char *name = XmlPart::localName(node.name());
        if (std::strcmp(name, "Override") == 0 &&
            QByteArray(node.attribute("PartName").value()).toLower() == partName) {
            override = node;
            contentType = node.attribute("ContentType").value();
        } else if (!override && std::strcmp(name, "Default") == 0 &&
                   QByteArray(node.attribute("Extension").value()).toLower() == extension) {
            contentType = node.attribute("ContentType").value();
        }
    }
    const bool macros = contentType == kMacroDocumentType || contentType == kMacroTemplateType;
    if (contentType != kDocumentType && contentType != kTemplateType && !macros)
        return failure(WordErrors::UnsupportedKind);

    if (Status status = prepareMainPart(m_mainIndex); !status.ok())
        return status;

    bool typesChanged = false;
    if (contentType != kDocumentType) {
        if (!override) {
            override = typesRoot.append_child("Override");
            override.append_attribute("PartName").set_value(partName.constData());
            override.append_attribute("ContentType");
        }
        override.attribute("ContentType").set_value(kDocumentType);
        typesChanged = true;
    }
    if (macros) {
        QList<QByteArray> removedParts;
        if (Status status = dropMacros(mainPart, removedParts); !status.ok())
            return status;
        for (pugi::xml_node node = typesRoot.first_child(); node;) {
            pugi::xml_node next = node.next_sibling();
            const char *name = XmlPart::localName(node.name());
            const QByteArray part = QByteArray(node.attribute("PartName").value()).toLower();
            if ((std::strcmp(name, "Override") == 0 && removedParts.contains(part.mid(1))) ||
                (std::strcmp(name, "Default") == 0 &&
                 std::strcmp(node.attribute("ContentType").value(), kVbaProjectType) == 0)) {
                typesRoot.remove_child(node);
            }
            node = next;
        }
    }
    if (typesChanged)
        m_entries[typesIndex].data = XmlPart::save(types);
    return readStyles(mainPart);
}

// The styles part the main part refers to; paragraph styles (w:type
// "paragraph") and character styles (w:type "character"), under the name Word
// shows (w:name).
Status DocxDocument::readStyles(const QByteArray &mainPart)
{
    const qsizetype relsIndex = find(relationshipsOf(mainPart));
    if (relsIndex < 0)
        return {};
    pugi::xml_document rels;
    if (Status status = parsePart(rels, relsIndex); !status.ok())
        return status;
    qsizetype stylesIndex = -1;
    for (const pugi::xml_node &rel : rels.document_element().children()) {
        if (std::strcmp(rel.attribute("TargetMode").value(), "External") == 0)
            continue;
        const QByteArray target = resolvePart(folderOf(mainPart), rel.attribute("Target").value());
        if (endsWith(rel.attribute("Type").value(), "/styles")) {
            stylesIndex = find(target);
        } else if (const qsizetype theme = find(target);
                   theme >= 0 && endsWith(rel.attribute("Type").value(), "/theme")) {
            // Only the layout view reads the theme: one it cannot read leaves the fonts unnamed.
            pugi::xml_document themeDoc;
            if (parsePart(themeDoc, theme).ok())
                m_layout.readTheme(themeDoc.document_element());
        }
    }
    if (stylesIndex < 0)
        return {};
    pugi::xml_document styles;
    if (Status status = parsePart(styles, stylesIndex); !status.ok())
        return status;
    const pugi::xml_node root = styles.document_element();
    std::string w;
    if (!wordPrefix(root, w))
        return {};
    m_layout.readStyles(root, w);
    const QByteArray p = QByteArray::fromStdString(m_prefix);
    // pugixml keeps the name it is given while it walks: the strings must outlive the loop.
    const std::string typeName = w + "type", idName = w + "styleId", nameName = w + "name", val = w + "val",
                      styleName = w + "style";
    for (const pugi::xml_node &style : root.children(styleName.c_str())) {
        const char *type = style.attribute(typeName.c_str()).value();
        const char *name = style.child(nameName.c_str()).attribute(val.c_str()).value();
        const QString key = styleKey(QString::fromUtf8(name));
        const QString id = QString::fromUtf8(style.attribute(idName.c_str()).value());
        if (std::strcmp(type, "character") == 0 && !key.isEmpty() && !id.isEmpty() &&
            !m_characterStyles.contains(key)) {
            // The style comes first among a run's properties.
            QByteArray properties = '<' + p + "rPr><" + p + "rStyle " + p + "val=\"";
            ParagraphText::appendXmlAttribute(properties, id);
            properties += "\"/>";
            const QByteArray close = "</" + p + "rPr>";
            m_characterStyles.insert(key, {'<' + p + "r>" + properties + m_markRunProperties + close,
                                           '<' + p + "r>" + properties + close});
        }
        if (std::strcmp(type, "paragraph") != 0 || key.isEmpty() || m_styles.contains(key))
            continue;
        QByteArray open = '<' + p + "p><" + p + "pPr><" + p + "pStyle " + p + "val=\"";
        ParagraphText::appendXmlAttribute(open, QString::fromUtf8(style.attribute(idName.c_str()).value()));
        open += "\"/></" + p + "pPr>";
        m_styles.insert(key, {open, '<' + p + "r>"});
    }
    return {};
}

// Parses the main part, takes the appended paragraphs' markup from its last
// body paragraph, and keeps the part as the bytes before and after the point
// where paragraphs go: in front of the body's trailing section properties,
// which describe the final section. A section break in the last paragraph
// ends the section before, so the paragraphs start the final section.
//
// LibreOffice writes sections differently: it ends each one with an empty
// paragraph that holds only the section break, and a document that ends in a
// section (how columns for the ads are made there) gets an empty final section
// after it. When the last paragraph is such an empty one, the paragraphs go in
// front of it, into the section it ends, and take the properties of the
// paragraph before it.
Status DocxDocument::prepareMainPart(qsizetype index)
{
    pugi::xml_document doc;
    if (Status status = parsePart(doc, index); !status.ok())
        return status;
    const pugi::xml_node root = doc.document_element();
    std::string w;
    if (!wordPrefix(root, w) || std::string(root.name()) != w + "document")
        return failure(WordErrors::UnsupportedKind);
    pugi::xml_node body = root.child((w + "body").c_str());
    if (!body)
        return failure(WordErrors::BrokenDocument, u"в документе нет тела (body)"_s);

    const std::string sectPrName = w + "sectPr";
    const std::string paragraphName = w + "p";
    const std::string pPrName = w + "pPr";
    pugi::xml_node lastElement;
    for (lastElement = body.last_child(); lastElement && lastElement.type() != pugi::node_element;)
        lastElement = lastElement.previous_sibling();
    pugi::xml_node insertBefore = sectPrName == lastElement.name() ? lastElement : pugi::xml_node();
    auto paragraphBefore = [&](pugi::xml_node node) {
        for (node = node ? node.previous_sibling() : body.last_child(); node;
             node = node.previous_sibling()) {
            if (paragraphName == node.name())
                break;
        }
        return node;
    };
    auto endsSection = [&](const pugi::xml_node &paragraph) {
        return bool(paragraph.child(pPrName.c_str()).child(sectPrName.c_str()));
    };
    pugi::xml_node lastParagraph = paragraphBefore(insertBefore);
    if (endsSection(lastParagraph) && holdsNothing(lastParagraph, w)) {
        const pugi::xml_node previous = paragraphBefore(lastParagraph);
        if (previous && !endsSection(previous)) {
            insertBefore = lastParagraph;
            lastParagraph = previous;
        }
    }

    const std::string runName = w + "r", textName = w + "t", tabName = w + "tab", breakName = w + "br";
    for (const pugi::xml_node &run : lastParagraph.children(runName.c_str())) {
        for (const pugi::xml_node &item : run.children()) {
            if (textName == item.name())
                m_lastParagraphText += QString::fromUtf8(item.child_value());
            else if (tabName == item.name())
                m_lastParagraphText += u'\t';
            else if (breakName == item.name())
                m_lastParagraphText += u'\n';
        }
    }

    m_layout.readBody(body, w, insertBefore, lastParagraph);

    pugi::xml_document scratch;
    pugi::xml_node pPr = scratch.append_copy(lastParagraph.child(pPrName.c_str()));
    pugi::xml_node rPr;
    if (pPr) {
        for (const char *name : {"sectPr", "pPrChange"})
            pPr.remove_child((w + name).c_str());
        rPr = pPr.child((w + "rPr").c_str());
        // Revision marks belong to the template's own paragraph mark only.
        for (const char *name : {"ins", "del", "moveFrom", "moveTo", "rPrChange"})
            rPr.remove_child((w + name).c_str());
    }
    const QByteArray p = QByteArray::fromStdString(w);
    m_prefix = w;
    m_paragraphOpen = '<' + p + "p>" + XmlPart::print(pPr);
    m_paragraphClose = "</" + p + "p>";
    m_runOpen = '<' + p + "r>" + XmlPart::print(rPr);
    const std::string rStyleName = w + "rStyle";
    for (const pugi::xml_node &property : rPr.children()) {
        if (rStyleName != property.name())
            m_markRunProperties += XmlPart::print(property);
    }
    m_runClose = "</" + p + "r>";
    m_textOpen = '<' + p + "t xml:space=\"preserve\">";
    m_textClose = "</" + p + "t>";
    m_tab = '<' + p + "tab/>";
    m_break = '<' + p + "br/>";

    const pugi::xml_node marker = XmlPart::insertMarkerBefore(body, insertBefore);
    XmlPart::Split split;
    if (!XmlPart::splitAtMarker(doc, marker, split))
        return failure(WordErrors::BrokenDocument, u"не найдено место для абзацев"_s);
    m_head = std::move(split.head);
    m_tail = std::move(split.tail);
    m_entries[index].data.clear();
    return {};
}

// A .docm's macro project cannot stay in a .docx: drop the project, the parts
// it refers to and the relationship from the main part.
Status DocxDocument::dropMacros(const QByteArray &mainPart, QList<QByteArray> &removedParts)
{
    const qsizetype relsIndex = find(relationshipsOf(mainPart));
    if (relsIndex < 0)
        return {};
    pugi::xml_document rels;
    if (Status status = parsePart(rels, relsIndex); !status.ok())
        return status;
    bool changed = false;
    pugi::xml_node relsRoot = rels.document_element();
    for (pugi::xml_node rel = relsRoot.first_child(); rel;) {
        pugi::xml_node next = rel.next_sibling();
        if (endsWith(rel.attribute("Type").value(), "/vbaProject")) {
            const QByteArray project = resolvePart(folderOf(mainPart), rel.attribute("Target").value());
            removedParts.append(project.toLower());
            const QByteArray projectRels = relationshipsOf(project);
            if (const qsizetype i = find(projectRels); i >= 0) {
                pugi::xml_document projectDoc;
                if (projectDoc.load_buffer(m_entries[i].data.constData(), size_t(m_entries[i].data.size()))) {
                    for (const pugi::xml_node &dependent : projectDoc.document_element().children())
                        removedParts.append(
                            resolvePart(folderOf(project), dependent.attribute("Target").value()).toLower());
                }
                removedParts.append(projectRels.toLower());
            }
            relsRoot.remove_child(rel);
            changed = true;
        }
        rel = next;
    }
    for (const QByteArray &part : std::as_const(removedParts)) {
        if (const qsizetype i = find(part); i >= 0)
            m_removed[i] = true;
    }
    if (changed)
        m_entries[relsIndex].data = XmlPart::save(rels);
    return {};
}

void DocxDocument::appendText(QByteArray &out, QStringView run) const
{
    if (run.isEmpty())
        return;
    out += m_textOpen;
    ParagraphText::appendXmlText(out, run);
    out += m_textClose;
}

// A run opened by runOpen holding text, its tabs and line breaks as elements.
void DocxDocument::appendRun(QByteArray &out, const QByteArray &runOpen, QStringView text) const
{
    if (text.isEmpty())
        return;
    out += runOpen;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\t' || c == u'\n') {
            appendText(out, text.mid(start, i - start));
            out += c == u'\t' ? m_tab : m_break;
            start = i + 1;
        }
    }
    appendText(out, text.mid(start));
    out += m_runClose;
}

void DocxDocument::appendParagraph(QStringView text, QStringView styleName, const Lead &lead)
{
    const Styled *styled = findStyle(m_styles, styleName);
    const QByteArray &paragraphOpen = styled ? styled->paragraphOpen : m_paragraphOpen;
    const QByteArray &runOpen = styled ? styled->runOpen : m_runOpen;
    qsizetype split = 0;
    const CharacterStyled *leadStyle = findLeadStyle(m_characterStyles, text, lead, split);
    const QByteArray &leadRunOpen = !leadStyle ? runOpen
                                    : styled   ? leadStyle->styledRunOpen
                                               : leadStyle->runOpen;
    QString storage;
    const QStringView clean = ParagraphText::cleaned(text, storage);
    // Every character may become a run of its own with an escape in it.
    const qsizetype most =
        paragraphOpen.size() + leadRunOpen.size() + runOpen.size() + 2 * m_runClose.size() +
        m_paragraphClose.size() +
        clean.size() * (6 + m_textOpen.size() + m_textClose.size() + std::max(m_tab.size(), m_break.size()));
    QByteArray &out = m_body.blockFor(most);
    out += paragraphOpen;
    appendRun(out, leadRunOpen, clean.left(split));
    appendRun(out, runOpen, clean.mid(split));
    out += m_paragraphClose;
}

Result<QByteArray> DocxDocument::render() const
{
    // [Content_Types].xml first, for tools that sniff the first entry.
    const auto content = QList<QByteArrayView>{m_head} + m_body.views() + QList<QByteArrayView>{m_tail};
    return ZipArchive::write(
        ZipArchive::rewrittenPackage(m_entries, find(kContentTypesName), m_removed, m_mainIndex, content));
}

} // namespace

Result<DocumentPtr> loadDocx(QList<ZipArchive::Entry> entries, const QString &templatePath,
                             const TemplateLimits &limits)
{
    auto document = std::make_unique<DocxDocument>(std::move(entries), templatePath, limits);
    if (Status status = document->load(); !status.ok())
        return status;
    return DocumentPtr(std::move(document));
}
