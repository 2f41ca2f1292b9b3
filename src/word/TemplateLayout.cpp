// The layout readers of the three template formats (LayoutReaders.h).

#include "files/Cp1251.h"
#include "word/EditableDocument.h"
#include "word/LayoutReaders.h"
#include "word/RtfDestinations.h"

#include <QList>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace LayoutRead {

// Overlays only the fields this partial format sets, so the caller's order decides who wins: the
// resolvers apply defaults, then each style from the base outward, then direct formatting. An
// explicit point size beats a percentage; a percentage scales the size already in `format`, so 12
// pt with 150 gives 18 pt.
void PartialFormat::applyTo(TextFormat &format) const
{
    // An empty family name is ignored rather than blanking the inherited one; a docx rFonts whose
    // first attribute is empty ends up here.
    if (font && !font->isEmpty())
        format.font = *font;
    // Zero or negative sizes and percentages are dropped, keeping the inherited size.
    if (sizePt && *sizePt > 0)
        format.sizePt = *sizePt;
    else if (sizePercent && *sizePercent > 0)
        format.sizePt = format.sizePt * *sizePercent / 100;
    if (bold)
        format.bold = *bold;
    if (italic)
        format.italic = *italic;
    if (upperCase)
        format.upperCase = *upperCase;
    if (kerning)
        format.kerning = *kerning;
    if (leftPt)
        format.leftPt = *leftPt;
    if (rightPt)
        format.rightPt = *rightPt;
    if (firstLinePt)
        format.firstLinePt = *firstLinePt;
    // Space before and after is floored at zero, while indents may stay negative (a hanging first
    // line is stored as a negative first-line indent).
    if (beforePt)
        format.beforePt = std::max(0.0, *beforePt);
    if (afterPt)
        format.afterPt = std::max(0.0, *afterPt);
    // A spacing kind is taken only together with a positive value. A kind whose value failed to
    // parse (an exact docx line with an unreadable length, say) changes nothing.
    if (spacing && spacingValue && *spacingValue > 0) {
        format.spacing = *spacing;
        format.spacingValue = *spacingValue;
    }
}

namespace {

// One twip is a twentieth of a point: 1440 twips times 1/20 gives 72 pt, one inch.
constexpr double kTwip = 1.0 / 20;

// Stand-ins for the theme's fonts until the theme is read.
const QString kMajorFont = QStringLiteral("\x01major");
const QString kMinorFont = QStringLiteral("\x01minor");

// A length with its unit ("1.5cm", "12pt", "0.5in", "10mm", "2pc", "1440"
// twips when twipsWithoutUnit), in points; nothing for a unit not known.
std::optional<double> length(const char *text, bool twipsWithoutUnit = false)
{
    // A missing pugixml attribute yields an empty string, so absent attributes end here as
    // nothing.
    if (!text || !*text)
        return std::nullopt;
    char *end = nullptr;
    // strtod reads the leading number and leaves `end` at the unit: "1.5cm" gives 1.5 and "cm",
    // which becomes 1.5 * 72 / 2.54, about 42.52 pt.
    const double value = std::strtod(text, &end);
    // Text with no leading number, or an infinite or NaN value, is rejected.
    if (end == text || !std::isfinite(value))
        return std::nullopt;
    // The unit is trimmed and lowered, so "12 PT" is read like "12pt".
    const QByteArray unit = QByteArray(end).trimmed().toLower();
    // A bare number is twips only when asked (docx: "1440" gives 72 pt); ODF lengths need a unit,
    // so there a bare number gives nothing.
    if (unit.isEmpty())
        return twipsWithoutUnit ? std::optional<double>(value * kTwip) : std::nullopt;
    if (unit == "pt")
        return value;
    if (unit == "cm")
        return value * 72 / 2.54;
    if (unit == "mm")
        return value * 72 / 25.4;
    if (unit == "in")
        return value * 72;
    // A pica is 12 pt; "2pc" gives 24 pt.
    if (unit == "pc" || unit == "pi")
        return value * 12;
    // Pixels are taken at 96 per inch, 0.75 pt each.
    if (unit == "px")
        return value * 0.75;
    // Any other unit ("em", "%") gives nothing, so the caller keeps the inherited value.
    return std::nullopt;
}

std::optional<double> percent(const char *text)
{
    // Returns the number in front of a '%' sign, e.g. "150%" gives 150; "150 %" and "150" give
    // nothing because the sign must follow the digits directly.
    if (!text || !*text)
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '%' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A family name as style sheets quote it.
QString family(const char *text)
{
    // Surrounding quotes are removed only when both ends carry the same quote: "'My Font'" gives
    // My Font, while "'My Font\"" is kept as it is.
    QString name = utf8(text).trimmed();
    if (name.size() >= 2 && (name.front() == u'\'' || name.front() == u'"') && name.back() == name.front())
        name = name.mid(1, name.size() - 2);
    return name;
}

// ---------------------------------------------------------------- docx

bool onOff(const pugi::xml_node &node, const std::string &w)
{
    // An element with no val attribute reads as on, since its empty value matches none of the
    // three off spellings "0", "false" and "off".
    const char *value = node.attribute((w + "val").c_str()).value();
    return !(std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0 ||
             std::strcmp(value, "off") == 0);
}

} // namespace

// Every field is left unset when its element or attribute is absent, so style inheritance in
// resolve can tell "not stated" from a stated value. Paragraph properties give indents and
// spacing, run properties give font, size and the toggles; all names carry the prefix kept in m_w.
PartialFormat DocxLayout::readFormat(const pugi::xml_node &pPr, const pugi::xml_node &rPr) const
{
    const std::string &w = m_w;
    PartialFormat f;
    // A missing attribute gives nothing; a present one is read as a length whose bare numbers are
    // twips.
    auto twips = [&](const pugi::xml_node &node, const char *name) -> std::optional<double> {
        const pugi::xml_attribute a = node.attribute((w + name).c_str());
        return a ? length(a.value(), true) : std::nullopt;
    };
    // The left/right names are tried first and start/end only when they are absent.
    if (const pugi::xml_node ind = pPr.child((w + "ind").c_str())) {
        f.leftPt = twips(ind, "left");
        if (!f.leftPt)
            f.leftPt = twips(ind, "start");
        f.rightPt = twips(ind, "right");
        if (!f.rightPt)
            f.rightPt = twips(ind, "end");
        // A hanging indent wins over firstLine and is stored negative: hanging="360" becomes a
        // first-line indent of -18 pt.
        if (const auto hanging = twips(ind, "hanging"))
            f.firstLinePt = -*hanging;
        else
            f.firstLinePt = twips(ind, "firstLine");
    }
    if (const pugi::xml_node spacing = pPr.child((w + "spacing").c_str())) {
        f.beforePt = twips(spacing, "before");
        f.afterPt = twips(spacing, "after");
        // With lineRule exact or atLeast, line is a length in twips ("240" gives 12 pt). Any other
        // rule, an absent one included, reads line in 240ths of a line: "360" gives 1.5.
        if (const pugi::xml_attribute line = spacing.attribute((w + "line").c_str())) {
            const std::string rule = spacing.attribute((w + "lineRule").c_str()).value();
            if (rule == "exact" || rule == "atLeast") {
                f.spacing = rule == "exact" ? TextFormat::Spacing::Exact : TextFormat::Spacing::AtLeast;
                f.spacingValue = length(line.value(), true);
            } else {
                f.spacing = TextFormat::Spacing::Proportional;
                f.spacingValue = line.as_double() / 240;
            }
        }
    }
    // ascii is tried before hAnsi and the first attribute present wins, even when its value is
    // empty.
    if (const pugi::xml_node fonts = rPr.child((w + "rFonts").c_str())) {
        for (const char *name : {"ascii", "hAnsi"}) {
            if (const pugi::xml_attribute a = fonts.attribute((w + name).c_str())) {
                f.font = utf8(a.value());
                break;
            }
        }
        // Only when neither direct face is given does asciiTheme count: a theme name starting with
        // "major" gets the major marker, every other theme name the minor one.
        if (!f.font) {
            const std::string theme = fonts.attribute((w + "asciiTheme").c_str()).value();
            // The theme is read after the body: its fonts are put in when formats resolve.
            if (!theme.empty())
                f.font = theme.rfind("major", 0) == 0 ? kMajorFont : kMinorFont;
        }
    }
    // sz is in half-points: val="24" gives 12 pt; zero, negative or missing values leave the size
    // unset.
    if (const pugi::xml_node size = rPr.child((w + "sz").c_str())) {
        const double halfPoints = size.attribute((w + "val").c_str()).as_double();
        if (halfPoints > 0)
            f.sizePt = halfPoints / 2;
    }
    // The mere presence of the element sets the toggle through onOff; an absent element leaves the
    // inherited value.
    if (const pugi::xml_node b = rPr.child((w + "b").c_str()))
        f.bold = onOff(b, w);
    if (const pugi::xml_node i = rPr.child((w + "i").c_str()))
        f.italic = onOff(i, w);
    if (const pugi::xml_node caps = rPr.child((w + "caps").c_str()))
        f.upperCase = onOff(caps, w);
    // LibreOffice kerns a run that states a kerning threshold, whatever its size.
    if (const pugi::xml_node kern = rPr.child((w + "kern").c_str()))
        f.kerning = kern.attribute((w + "val").c_str()).as_int() > 0;
    return f;
}

// Reads one section's page size, margins and columns. The page geometry is taken only when both
// width and height are positive, otherwise the page keeps TemplateLayout's defaults. Margins
// replace the fallback values only when all four are present.
DocxLayout::Section DocxLayout::readSection(const pugi::xml_node &sectPr) const
{
    const std::string &w = m_w;
    Section section;
    TemplateLayout &page = section.page;
    const pugi::xml_node size = sectPr.child((w + "pgSz").c_str());
    const pugi::xml_node margins = sectPr.child((w + "pgMar").c_str());
    // On a null node pugixml gives an empty value, so a missing pgSz, pgMar or cols yields
    // nothing.
    auto twips = [&](const pugi::xml_node &node, const char *name) {
        return length(node.attribute((w + name).c_str()).value(), true);
    };
    const auto width = twips(size, "w"), height = twips(size, "h");
    const auto left = twips(margins, "left"), right = twips(margins, "right"), top = twips(margins, "top"),
               bottom = twips(margins, "bottom");
    if (width && height && *width > 0 && *height > 0) {
        page.pageWidthPt = *width;
        page.pageHeightPt = *height;
        page.defaultGeometry = false;
        // Word's own margins when a section gives none.
        page.marginLeftPt = page.marginRightPt = 90;
        page.marginTopPt = page.marginBottomPt = 72;
        if (left && right && top && bottom) {
            page.marginLeftPt = *left;
            page.marginRightPt = *right;
            // Top and bottom margins may be negative; only their size is kept, so -1440 gives 72
            // pt.
            page.marginTopPt = std::abs(*top);
            page.marginBottomPt = std::abs(*bottom);
        }
    }
    const pugi::xml_node cols = sectPr.child((w + "cols").c_str());
    // num defaults to 1 when absent and is clamped to 1..45, so num="0" also gives one column.
    section.columns = std::clamp(cols.attribute((w + "num").c_str()).as_int(1), 1, 45);
    // The gap replaces Section's initial gapPt only when space is stated.
    if (const auto gap = twips(cols, "space"))
        section.gapPt = *gap;
    page.columns = section.columns;
    // Columns and gap go into the page before columnWidthPt is asked, since the width depends on
    // both; a single column has no gap.
    page.columnGapPt = section.columns > 1 ? section.gapPt : 0;
    section.widthPt = page.columnWidthPt();
    // Marks this section as read from real section properties; finish falls back to a single
    // full-width column for sections without it.
    section.read = true;
    return section;
}

// Walks the body's direct children up to insertBefore, keeping each paragraph's text, style and
// direct formatting. A paragraph whose pPr carries sectPr ends a section, and that section is
// given to every stored paragraph since the previous break. Paragraphs past kMaxTemplateParagraphs
// are not stored, but their section breaks still count.
void DocxLayout::readBody(const pugi::xml_node &body, const std::string &w,
                          const pugi::xml_node &insertBefore, const pugi::xml_node &lastParagraph)
{
    // Kept for readFormat and readSection, which build their element names from it.
    m_w = w;
    const std::string p = w + "p", pPr = w + "pPr", rPr = w + "rPr", sectPr = w + "sectPr", r = w + "r",
                      t = w + "t", tab = w + "tab", br = w + "br", pStyle = w + "pStyle", val = w + "val";
    // The style id comes from pStyle. When the paragraph has a run, that run's rPr replaces the
    // mark's rPr, even if the run has none (then no run properties are read).
    auto paragraphOf = [&](const pugi::xml_node &node) {
        Paragraph paragraph;
        const pugi::xml_node properties = node.child(pPr.c_str());
        paragraph.style = utf8(properties.child(pStyle.c_str()).attribute(val.c_str()).value());
        pugi::xml_node runProperties = properties.child(rPr.c_str());
        // The text's own size and font: its first run's, where it states them.
        if (const pugi::xml_node run = node.child(r.c_str()))
            runProperties = run.child(rPr.c_str());
        paragraph.format = readFormat(properties, runProperties);
        return paragraph;
    };
    int pending = 0; // paragraphs whose section is not known yet
    for (const pugi::xml_node &node : body.children()) {
        // Nothing from the insertion point on is measured.
        if (node == insertBefore)
            break;
        // Only direct w:p children are read; tables and other blocks are skipped together with the
        // paragraphs inside them.
        if (p != node.name())
            continue;
        if (m_paragraphs.size() < size_t(kMaxTemplateParagraphs)) {
            Paragraph paragraph = paragraphOf(node);
            // Only runs that are direct children contribute text, as t content, tabs and breaks;
            // runs wrapped in other elements are not read.
            for (const pugi::xml_node &run : node.children(r.c_str())) {
                for (const pugi::xml_node &item : run.children()) {
                    if (t == item.name())
                        paragraph.text += utf8(item.child_value());
                    else if (tab == item.name())
                        paragraph.text += u'\t';
                    else if (br == item.name())
                        paragraph.text += u'\n';
                }
            }
            m_paragraphs.push_back(std::move(paragraph));
            ++pending;
        }
        // Checked even for paragraphs over the cap, so later paragraphs still get the right
        // section.
        if (const pugi::xml_node ends = node.child(pPr.c_str()).child(sectPr.c_str())) {
            m_sections.push_back(readSection(ends));
            // The last `pending` stored paragraphs belong to this section: three paragraphs
            // followed by one carrying sectPr give all four section 0.
            for (size_t i = m_paragraphs.size() - size_t(pending); i < m_paragraphs.size(); ++i)
                m_paragraphs[i].section = int(m_sections.size()) - 1;
            pending = 0;
        }
    }
    // The section the appended paragraphs join: the one insertBefore ends.
    pugi::xml_node insertSection;
    // insertBefore may be the body-level sectPr itself or a paragraph carrying one; anything else
    // gives an unread default Section.
    if (insertBefore && sectPr == insertBefore.name())
        insertSection = insertBefore;
    else if (insertBefore)
        insertSection = insertBefore.child(pPr.c_str()).child(sectPr.c_str());
    m_sections.push_back(insertSection ? readSection(insertSection) : Section());
    // An insert section always exists after this, so finish can index it directly.
    m_insertSection = int(m_sections.size()) - 1;
    // Paragraphs after the last break join the section the insertion point lies in.
    for (size_t i = m_paragraphs.size() - size_t(pending); i < m_paragraphs.size(); ++i)
        m_paragraphs[i].section = m_insertSection;
    // Without lastParagraph m_last keeps its style, and the lines below read an empty format from
    // null nodes.
    if (lastParagraph)
        m_last = paragraphOf(lastParagraph);
    // The appended run takes the paragraph mark's properties, not a run's.
    const pugi::xml_node lastPPr = lastParagraph.child(pPr.c_str());
    m_last.format = readFormat(lastPPr, lastPPr.child(rPr.c_str()));
}

// Reads the document defaults and every paragraph style by id, with its basedOn and partial
// format. A duplicate id keeps the first definition; the lookup key built from the display name
// maps to the first id that claims it; the first style flagged default becomes the default style.
void DocxLayout::readStyles(const pugi::xml_node &root, const std::string &w)
{
    const std::string defaults = w + "docDefaults", pPrDefault = w + "pPrDefault",
                      rPrDefault = w + "rPrDefault", pPr = w + "pPr", rPr = w + "rPr", style = w + "style",
                      type = w + "type", styleId = w + "styleId", name = w + "name", val = w + "val",
                      basedOn = w + "basedOn", isDefault = w + "default";
    const pugi::xml_node docDefaults = root.child(defaults.c_str());
    m_defaults = readFormat(docDefaults.child(pPrDefault.c_str()).child(pPr.c_str()),
                            docDefaults.child(rPrDefault.c_str()).child(rPr.c_str()));
    for (const pugi::xml_node &node : root.children(style.c_str())) {
        // Character, table and numbering styles are skipped.
        if (std::strcmp(node.attribute(type.c_str()).value(), "paragraph") != 0)
            continue;
        const QString id = utf8(node.attribute(styleId.c_str()).value());
        if (id.isEmpty() || m_styles.contains(id))
            continue;
        m_styles.insert(id, {utf8(node.child(basedOn.c_str()).attribute(val.c_str()).value()),
                             readFormat(node.child(pPr.c_str()), node.child(rPr.c_str()))});
        const QString key = styleKey(utf8(node.child(name.c_str()).attribute(val.c_str()).value()));
        if (!key.isEmpty() && !m_styleIds.contains(key))
            m_styleIds.insert(key, id);
        // Only the first style flagged as default is kept, so a later one cannot replace it.
        if (node.attribute(isDefault.c_str()).as_bool() && m_defaultStyle.isEmpty())
            m_defaultStyle = id;
    }
}

// Collects the Latin typeface of the major and minor fonts from the theme's font scheme. Elements
// are matched by local name, so any namespace prefix works; a later latin entry of the same kind
// overwrites an earlier one.
void DocxLayout::readTheme(const pugi::xml_node &theme)
{
    // a:fontScheme/a:majorFont/a:latin and a:minorFont/a:latin, whatever the prefix.
    const pugi::xpath_node_set fonts = theme.select_nodes("//*[local-name()='fontScheme']/*");
    for (const pugi::xpath_node &font : fonts) {
        // The prefix up to the colon is dropped: "a:minorFont" gives "minorFont"; unprefixed names
        // are used whole.
        const char *local = std::strchr(font.node().name(), ':');
        const QByteArray which = local ? local + 1 : font.node().name();
        for (const pugi::xml_node &child : font.node().children()) {
            const char *childName = std::strchr(child.name(), ':');
            if (std::strcmp(childName ? childName + 1 : child.name(), "latin") != 0)
                continue;
            const QString face = utf8(child.attribute("typeface").value());
            if (which == "minorFont")
                m_minorFont = face;
            else if (which == "majorFont")
                m_majorFont = face;
        }
    }
}

// Builds the effective format in layers: a built-in font at 10 pt, the document defaults, the
// style chain from its root base to the style itself, then direct formatting. An empty or unknown
// style falls back to the default style.
TextFormat DocxLayout::resolve(const QString &style, const PartialFormat &direct) const
{
    // Word's defaults when the document states none.
    TextFormat format;
    format.font = u"Times New Roman"_s;
    format.sizePt = 10;
    m_defaults.applyTo(format);
    QList<const PartialFormat *> chain;
    QString id = style.isEmpty() || !m_styles.contains(style) ? m_defaultStyle : style;
    // The depth cap of 50 ends basedOn cycles: A based on B based on A stops after 50 steps
    // instead of looping.
    for (int depth = 0; depth < 50 && !id.isEmpty(); ++depth) {
        const auto it = m_styles.constFind(id);
        if (it == m_styles.cend())
            break;
        // Prepending puts the root base first, so a chain Heading based on Normal is applied as
        // Normal then Heading and the derived style overrides.
        chain.prepend(&it->format);
        id = it->basedOn;
    }
    for (const PartialFormat *level : std::as_const(chain))
        level->applyTo(format);
    direct.applyTo(format);
    // Theme markers can come from any layer, so they are replaced only after all of them are
    // applied, by the faces readTheme found or a built-in face when the theme gave none.
    if (format.font == kMajorFont || format.font == kMinorFont) {
        const QString &theme = format.font == kMajorFont ? m_majorFont : m_minorFont;
        format.font = theme.isEmpty() ? u"Calibri"_s : theme;
    }
    return format;
}

// The page comes from the insertion point's section, or the default layout when that section was
// never read. Heading and ad formats come from the styles named by the caller, falling back to the
// format of the last paragraph. Each stored paragraph gets its text, resolved format and its
// section's column count and width.
TemplateLayout DocxLayout::finish(const QString &headingStyle, const QString &adStyle) const
{
    const Section &insert = m_sections[size_t(m_insertSection)];
    TemplateLayout layout = insert.read ? insert.page : TemplateLayout();
    if (!insert.read) {
        // A document without section properties: Word's letter-sized default
        // is as much a guess as A4; the estimate says it assumed A4.
        layout.columns = 1;
    }
    // Styles are looked up by display name through styleKey and resolved without direct
    // formatting.
    auto styled = [&](const QString &name) -> std::optional<TextFormat> {
        const auto id = m_styleIds.constFind(styleKey(name));
        if (id == m_styleIds.cend())
            return std::nullopt;
        return resolve(*id, {});
    };
    // The last paragraph's format is its style plus the mark's own properties read in readBody.
    const TextFormat last = resolve(m_last.style, m_last.format);
    layout.heading = styled(headingStyle).value_or(last);
    layout.ad = styled(adStyle).value_or(last);
    for (const Paragraph &paragraph : m_paragraphs) {
        // A negative section index falls back to the last section pushed, which readBody makes the
        // insert section.
        const Section &section =
            paragraph.section >= 0 ? m_sections[size_t(paragraph.section)] : m_sections.back();
        // A paragraph in an unread section gets one column at the layout's full text width.
        layout.body.push_back({paragraph.text, resolve(paragraph.style, paragraph.format),
                               section.read ? section.columns : 1,
                               section.read ? section.widthPt : layout.textWidthPt()});
    }
    return layout;
}

// ---------------------------------------------------------------- odt

namespace {

// Matches when the name is exactly the prefix followed by the local name: prefix "text:" and "p"
// match "text:p" but not "text:span" or "text:p2".
bool named(const pugi::xml_node &node, const std::string &prefix, const char *local)
{
    const char *name = node.name();
    return std::strncmp(name, prefix.data(), prefix.size()) == 0 &&
           std::strcmp(name + prefix.size(), local) == 0;
}

} // namespace

// Reads the namespace prefixes for fo and svg, the font-face table, paragraph default and named
// styles, section column styles, page layouts and master pages. Named paragraph styles are taken
// from office:styles before office:automatic-styles, and a name already seen keeps its first
// definition.
void OdtLayout::readStyles(const pugi::xml_node &root, const std::string &office, const std::string &style)
{
    m_s = style;
    std::string fo;
    // Without a declared fo namespace m_fo keeps whatever prefix it already had; svg falls back to
    // "svg:".
    if (XmlPart::prefixFor(root, "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", fo))
        m_fo = fo;
    std::string svg = "svg:";
    XmlPart::prefixFor(root, "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", svg);
    const std::string &s = m_s;
    auto attr = [](const pugi::xml_node &node, const std::string &prefix, const char *local) {
        return node.attribute((prefix + local).c_str()).value();
    };
    // Maps each declared face name to its unquoted family, so text properties that name a face
    // resolve to a family below.
    for (const pugi::xml_node &face : root.child((office + "font-face-decls").c_str()).children()) {
        if (named(face, s, "font-face"))
            m_fontFaces.insert(utf8(attr(face, s, "name")), family(attr(face, svg, "font-family")));
    }
    // All lengths here need a unit, since ODF writes none without one: "0.5in" gives 36 pt.
    auto readFormat = [&](const pugi::xml_node &node) {
        PartialFormat f;
        const pugi::xml_node pp = node.child((s + "paragraph-properties").c_str());
        const pugi::xml_node tp = node.child((s + "text-properties").c_str());
        f.leftPt = length(attr(pp, m_fo, "margin-left"));
        f.rightPt = length(attr(pp, m_fo, "margin-right"));
        f.firstLinePt = length(attr(pp, m_fo, "text-indent"));
        f.beforePt = length(attr(pp, m_fo, "margin-top"));
        f.afterPt = length(attr(pp, m_fo, "margin-bottom"));
        // line-height wins over line-height-at-least: a percentage gives a proportional factor
        // (150% gives 1.5), "normal" gives 1.0, a length gives exact spacing. A line-height that
        // matches none sets nothing and the at-least attribute is then not consulted.
        if (const char *line = attr(pp, m_fo, "line-height"); *line) {
            if (const auto share = percent(line)) {
                f.spacing = TextFormat::Spacing::Proportional;
                f.spacingValue = *share / 100;
            } else if (std::strcmp(line, "normal") == 0) {
                f.spacing = TextFormat::Spacing::Proportional;
                f.spacingValue = 1.0;
            } else if (const auto exact = length(line)) {
                f.spacing = TextFormat::Spacing::Exact;
                f.spacingValue = *exact;
            }
        } else if (const auto least = length(attr(pp, s, "line-height-at-least"))) {
            f.spacing = TextFormat::Spacing::AtLeast;
            f.spacingValue = *least;
        }
        // font-name goes through the font-face table and is used as it stands when not declared
        // there; fo:font-family counts only when no font-name is given.
        if (const char *name = attr(tp, s, "font-name"); *name)
            f.font = m_fontFaces.value(utf8(name), utf8(name));
        else if (const char *direct = attr(tp, m_fo, "font-family"); *direct)
            f.font = family(direct);
        // At most one of the two parses, since a percentage has no unit length reads; applyTo
        // scales the inherited size by the percentage.
        if (const char *size = attr(tp, m_fo, "font-size"); *size) {
            f.sizePt = length(size);
            f.sizePercent = percent(size);
        }
        // "bold" or a numeric weight of 600 and up; "normal" gives atoi 0 and so not bold.
        if (const char *weight = attr(tp, m_fo, "font-weight"); *weight)
            f.bold = std::strcmp(weight, "bold") == 0 || std::atoi(weight) >= 600;
        if (const char *shape = attr(tp, m_fo, "font-style"); *shape)
            f.italic = std::strcmp(shape, "italic") == 0 || std::strcmp(shape, "oblique") == 0;
        if (const char *kerning = attr(tp, s, "letter-kerning"); *kerning)
            f.kerning = std::strcmp(kerning, "true") == 0;
        if (const char *transform = attr(tp, m_fo, "text-transform"); *transform)
            f.upperCase = std::strcmp(transform, "uppercase") == 0;
        return f;
    };
    for (const char *container : {"styles", "automatic-styles"}) {
        for (const pugi::xml_node &node : root.child((office + container).c_str()).children()) {
            const QString family = utf8(attr(node, s, "family"));
            // A later paragraph default style replaces an earlier one.
            if (named(node, s, "default-style") && family == u"paragraph"_s) {
                m_defaults = readFormat(node);
            } else if (named(node, s, "style") && family == u"paragraph"_s) {
                const QString name = utf8(attr(node, s, "name"));
                if (name.isEmpty() || m_styles.contains(name))
                    continue;
                // Keeps the parent name for resolve's chain and the master page for finish's
                // choice of page.
                m_styles.insert(name, {utf8(attr(node, s, "parent-style-name")), readFormat(node),
                                       utf8(attr(node, s, "master-page-name"))});
                const char *shown = attr(node, s, "display-name");
                // The display name is preferred over the internal name; the key maps to the
                // internal name, first claimant wins.
                const QString key = styleKey(utf8(*shown ? shown : attr(node, s, "name")));
                if (!m_styleNames.contains(key))
                    m_styleNames.insert(key, name);
            } else if (named(node, s, "style") && family == u"section"_s) {
                const pugi::xml_node columns =
                    node.child((s + "section-properties").c_str()).child((s + "columns").c_str());
                Columns c;
                // A missing column-count reads as 0 through atoi and is clamped up to one column.
                c.count = std::clamp(std::atoi(attr(columns, m_fo, "column-count")), 1, 99);
                c.gapPt = length(attr(columns, m_fo, "column-gap")).value_or(0);
                m_sections.insert(utf8(attr(node, s, "name")), c);
            } else if (named(node, s, "page-layout")) {
                const pugi::xml_node pp = node.child((s + "page-layout-properties").c_str());
                Page page;
                const auto width = length(attr(pp, m_fo, "page-width"));
                const auto height = length(attr(pp, m_fo, "page-height"));
                // The page size needs both dimensions positive; each missing margin then falls
                // back on its own to 2 cm, which is 2 * 72 / 2.54, about 56.69 pt.
                if (width && height && *width > 0 && *height > 0) {
                    page.geometry.pageWidthPt = *width;
                    page.geometry.pageHeightPt = *height;
                    page.geometry.defaultGeometry = false;
                    // LibreOffice's margins when a page gives none: 2 cm.
                    page.geometry.marginLeftPt = length(attr(pp, m_fo, "margin-left")).value_or(56.69);
                    page.geometry.marginRightPt = length(attr(pp, m_fo, "margin-right")).value_or(56.69);
                    page.geometry.marginTopPt = length(attr(pp, m_fo, "margin-top")).value_or(56.69);
                    page.geometry.marginBottomPt = length(attr(pp, m_fo, "margin-bottom")).value_or(56.69);
                }
                const pugi::xml_node columns = pp.child((s + "columns").c_str());
                // Page columns are read even when the page size is missing.
                page.columns.count = std::clamp(std::atoi(attr(columns, m_fo, "column-count")), 1, 99);
                page.columns.gapPt = length(attr(columns, m_fo, "column-gap")).value_or(0);
                m_pageLayouts.insert(utf8(attr(node, s, "name")), page);
            }
        }
    }
    // Maps each master page to its page layout and remembers the first one as finish's last
    // resort.
    for (const pugi::xml_node &node : root.child((office + "master-styles").c_str()).children()) {
        if (!named(node, s, "master-page"))
            continue;
        const QString name = utf8(attr(node, s, "name"));
        if (m_firstMaster.isEmpty())
            m_firstMaster = name;
        m_masterPages.insert(name, utf8(attr(node, s, "page-layout-name")));
    }
}

// Collects the text paragraphs and headings under office:text in document order, descending into
// sections and lists with an explicit stack rather than recursion. Each paragraph records the
// columns of the section it sits in; tables and other elements are not entered.
void OdtLayout::readBody(const pugi::xml_node &officeText, const std::string &text,
                         const pugi::xml_node &container, const pugi::xml_node &lastParagraph)
{
    m_t = text;
    const std::string styleName = text + "style-name";
    // A null lastParagraph gives an empty style, which resolve turns into the defaults alone.
    m_lastStyle = utf8(lastParagraph.attribute(styleName.c_str()).value());
    // Flattens a paragraph's text: character data as is, text:s as c spaces clamped to 1..1000
    // (c="3" gives three spaces, a missing c one), tabs and line breaks. Only span and a elements
    // are entered; any other element is skipped with all its content.
    auto textOf = [&](const pugi::xml_node &paragraph) {
        QString out;
        // The spans of a paragraph nest a few deep at most; a walk keeps a hostile one flat.
        for (pugi::xml_node node = paragraph.first_child(); node && node != paragraph;) {
            if (node.type() == pugi::node_pcdata)
                out += utf8(node.value());
            else if (named(node, text, "s"))
                out += QString(std::clamp(node.attribute((text + "c").c_str()).as_int(1), 1, 1000), u' ');
            else if (named(node, text, "tab"))
                out += u'\t';
            else if (named(node, text, "line-break"))
                out += u'\n';
            const bool descend = node.first_child() && (named(node, text, "span") || named(node, text, "a"));
            if (descend) {
                node = node.first_child();
                continue;
            }
            // Climbs until some ancestor has a next sibling or the paragraph itself is reached,
            // which ends the walk.
            while (node != paragraph && !node.next_sibling())
                node = node.parent();
            if (node != paragraph)
                node = node.next_sibling();
        }
        return out;
    };
    // Paragraphs of the body and of its sections and lists, in order.
    struct Level
    {
        pugi::xml_node node;
        Columns columns;
        bool inSection;
    };
    // Each level holds the next node to visit at its depth and the columns its paragraphs take.
    std::vector<Level> stack{{officeText.first_child(), {}, false}};
    while (!stack.empty()) {
        // `level` refers into the vector: the node is advanced and the fields copied before any
        // push_back below, which may reallocate and leave the reference dangling.
        Level &level = stack.back();
        const pugi::xml_node node = level.node;
        if (!node) {
            stack.pop_back();
            continue;
        }
        level.node = node.next_sibling();
        const Columns columns = level.columns;
        const bool inSection = level.inSection;
        if (named(node, text, "p") || named(node, text, "h")) {
            const QString style = utf8(node.attribute(styleName.c_str()).value());
            // An unstyled first paragraph records "-" so emptiness still means none seen; "-"
            // names no style, so finish falls back to the default master page.
            if (m_firstStyle.isEmpty())
                m_firstStyle = style.isEmpty() ? u"-"_s : style;
            if (m_paragraphs.size() < size_t(kMaxTemplateParagraphs))
                m_paragraphs.push_back({textOf(node), style, columns, inSection});
        } else if (named(node, text, "section") && stack.size() < 100) {
            const auto found = m_sections.constFind(utf8(node.attribute(styleName.c_str()).value()));
            stack.push_back({node.first_child(), found == m_sections.cend() ? Columns() : *found, true});
        } else if ((named(node, text, "list") || named(node, text, "list-item") ||
                    named(node, text, "list-header")) &&
                   stack.size() < 100) {
            // Lists keep the columns and section flag of the level around them.
            stack.push_back({node.first_child(), columns, inSection});
        }
    }
    // Only a section container gives inserted content its own columns; otherwise m_insertColumns
    // stays unset and finish uses the page's.
    if (named(container, text, "section")) {
        const auto found = m_sections.constFind(utf8(container.attribute(styleName.c_str()).value()));
        m_insertColumns = found == m_sections.cend() ? Columns() : *found;
    }
}

// Layers a built-in font at 12 pt, the default paragraph style and the named style's parent chain,
// root first. Unlike the docx resolver it takes no direct formatting; a chain deeper than 50
// steps, a cycle included, is cut off there.
TextFormat OdtLayout::resolve(const QString &style) const
{
    // LibreOffice's defaults when the document states none.
    TextFormat format;
    format.font = u"Liberation Serif"_s;
    format.sizePt = 12;
    m_defaults.applyTo(format);
    QList<const PartialFormat *> chain;
    QString name = style;
    for (int depth = 0; depth < 50 && !name.isEmpty(); ++depth) {
        const auto it = m_styles.constFind(name);
        if (it == m_styles.cend())
            break;
        chain.prepend(&it->format);
        name = it->parent;
    }
    for (const PartialFormat *level : std::as_const(chain))
        level->applyTo(format);
    return format;
}

// Picks the page from the first paragraph's style's master page, else a master named "Standard",
// else the first master read; a master without a known page layout leaves the default geometry.
// Heading and ad formats fall back to the last paragraph's style, and each paragraph gets its own
// column width.
TemplateLayout OdtLayout::finish(const QString &headingStyle, const QString &adStyle) const
{
    // The first paragraph's master page, or the one LibreOffice starts with.
    QString master = m_styles.value(m_firstStyle).masterPage;
    if (master.isEmpty() || !m_masterPages.contains(master))
        master = m_masterPages.contains(u"Standard"_s) ? u"Standard"_s : m_firstMaster;
    const auto page = m_pageLayouts.constFind(m_masterPages.value(master));
    TemplateLayout layout = page == m_pageLayouts.cend() ? TemplateLayout() : page->geometry;
    const Columns pageColumns = page == m_pageLayouts.cend() ? Columns() : page->columns;
    // Columns of the insertion point's section override the page's for the layout itself.
    const Columns insert = m_insertColumns.value_or(pageColumns);
    layout.columns = insert.count;
    layout.columnGapPt = insert.count > 1 ? insert.gapPt : 0;
    auto styled = [&](const QString &name) -> std::optional<TextFormat> {
        const auto internal = m_styleNames.constFind(styleKey(name));
        if (internal == m_styleNames.cend())
            return std::nullopt;
        return resolve(*internal);
    };
    const TextFormat last = resolve(m_lastStyle);
    layout.heading = styled(headingStyle).value_or(last);
    layout.ad = styled(adStyle).value_or(last);
    for (const Paragraph &paragraph : m_paragraphs) {
        // Paragraphs outside sections take the page columns. The copy `area` gets this paragraph's
        // columns only to compute the width, leaving the layout's own columns as set above.
        const Columns columns = paragraph.inSection ? paragraph.columns : pageColumns;
        TemplateLayout area = layout;
        area.columns = columns.count;
        area.columnGapPt = columns.count > 1 ? columns.gapPt : 0;
        layout.body.push_back(
            {paragraph.text, resolve(paragraph.style), columns.count, area.columnWidthPt()});
    }
    return layout;
}

// ---------------------------------------------------------------- rtf

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character and paragraph formatting in force at a point of an RTF text; groups save a copy
// and restore it on close.
struct RtfState
{
    // character formatting
    int font = -1;
    double sizePt = 12;
    bool bold = false, italic = false, caps = false;
    bool kerning = true; // LibreOffice kerns RTF text unless told not to (\kerning0)
    // paragraph formatting, in twips
    int left = 0, right = 0, first = 0, before = 0, after = 0, line = 0;
    bool lineMultiple = false;
    int style = 0;

    // \plain resets character formatting to the default font at 12 pt; kerning is left as it was.
    void plain(int defaultFont)
    {
        font = defaultFont;
        sizePt = 12;
        bold = italic = caps = false;
    }
    // \pard resets every paragraph property and the style number to 0.
    void pard()
    {
        left = right = first = before = after = line = 0;
        lineMultiple = false;
        style = 0;
    }
    // Applies a formatting word; false when it is none.
    bool apply(const QByteArray &word, const QByteArray &parameter, bool hasParameter, int defaultFont)
    {
        // A missing parameter reads as 0 and turns a toggle on: \b and \b1 set bold, \b0 clears
        // it.
        const int value = parameter.toInt();
        const bool on = !hasParameter || value != 0;
        if (word == "plain")
            plain(defaultFont);
        else if (word == "pard")
            pard();
        else if (word == "f")
            font = value;
        else if (word == "fs")
            sizePt = value > 0 ? value / 2.0 : 12;
        else if (word == "b")
            bold = on;
        else if (word == "i")
            italic = on;
        else if (word == "caps")
            caps = on;
        else if (word == "kerning")
            kerning = on;
        else if (word == "li" || word == "lin")
            left = value;
        else if (word == "ri" || word == "rin")
            right = value;
        else if (word == "fi")
            first = value;
        else if (word == "sb")
            before = value;
        else if (word == "sa")
            after = value;
        else if (word == "sl")
            line = value;
        else if (word == "slmult")
            lineMultiple = value != 0;
        else if (word == "s")
            style = value;
        else
            return false;
        return true;
    }
    // An unset font number means the default font; a number missing from the table falls back to
    // the default font's name and then to a built-in face. Twips become points: \li720 gives 36
    // pt.
    TextFormat format(const QHash<int, QString> &fonts, int defaultFont) const
    {
        TextFormat f;
        f.font = fonts.value(font < 0 ? defaultFont : font, fonts.value(defaultFont, u"Times New Roman"_s));
        f.sizePt = sizePt;
        f.bold = bold;
        f.italic = italic;
        f.upperCase = caps;
        f.kerning = kerning;
        f.leftPt = left * kTwip;
        f.rightPt = right * kTwip;
        f.firstLinePt = first * kTwip;
        f.beforePt = std::max(0, before) * kTwip;
        f.afterPt = std::max(0, after) * kTwip;
        // \sl0 or none means single spacing. With \slmult1 a positive value is in 240ths of a line
        // (\sl360 gives 1.5); otherwise positive means at least and negative exactly that many
        // twips, \sl-240 being exactly 12 pt.
        if (line == 0) {
            f.spacing = TextFormat::Spacing::Proportional;
            f.spacingValue = 1.0;
        } else if (lineMultiple && line > 0) {
            f.spacing = TextFormat::Spacing::Proportional;
            f.spacingValue = line / 240.0;
        } else {
            f.spacing = line > 0 ? TextFormat::Spacing::AtLeast : TextFormat::Spacing::Exact;
            f.spacingValue = std::abs(line) * kTwip;
        }
        return f;
    }
};

// One lexical unit of RTF; `at` is the byte offset where it starts.
struct RtfToken
{
    enum Kind
    {
        Open,
        Close,
        Word,
        Text,
        End
    } kind;
    QByteArray word;
    QByteArray parameter;
    bool hasParameter = false;
    char16_t character = 0;
    qsizetype at = 0;
};

// Splits bytes[from, to) into tokens one call at a time. It keeps a reference to the bytes, so
// they must outlive it; `cyrillic` chooses how byte text is decoded and should be set before the
// first next().
class RtfTokens
{
public:
    RtfTokens(const QByteArray &bytes, qsizetype from, qsizetype to) : m_bytes(bytes), m_i(from), m_end(to) {}
    bool cyrillic = false;

    // Line breaks and NUL bytes between tokens are skipped, braces become Open and Close, other
    // plain bytes become Text decoded through the code page.
    RtfToken next()
    {
        while (m_i < m_end) {
            const qsizetype at = m_i;
            const char c = m_bytes[m_i];
            if (c == '{') {
                ++m_i;
                return {RtfToken::Open, {}, {}, false, 0, at};
            }
            if (c == '}') {
                ++m_i;
                return {RtfToken::Close, {}, {}, false, 0, at};
            }
            if (c == '\r' || c == '\n' || c == '\0') {
                ++m_i;
                continue;
            }
            if (c != '\\') {
                ++m_i;
                return {RtfToken::Text, {}, {}, false, decode(uchar(c)), at};
            }
            // A backslash as the last byte ends the input.
            if (m_i + 1 >= m_end) {
                m_i = m_end;
                break;
            }
            const char next = m_bytes[m_i + 1];
            // A control word is its letters, an optional minus with digits as parameter, and one
            // space that only delimits it.
            if (isAsciiLetter(next)) {
                qsizetype j = m_i + 1;
                while (j < m_end && isAsciiLetter(m_bytes[j]))
                    ++j;
                RtfToken token{RtfToken::Word, m_bytes.mid(m_i + 1, j - m_i - 1), {}, false, 0, at};
                const qsizetype numberStart = j;
                if (j < m_end && m_bytes[j] == '-')
                    ++j;
                while (j < m_end && m_bytes[j] >= '0' && m_bytes[j] <= '9')
                    ++j;
                token.parameter = m_bytes.mid(numberStart, j - numberStart);
                // "\b" and "\b-" carry no parameter, so apply treats them as switching on.
                token.hasParameter = !token.parameter.isEmpty() && token.parameter != "-";
                if (j < m_end && m_bytes[j] == ' ')
                    ++j;
                m_i = j;
                // \binN skips its N raw bytes here, clamped to the end and with a negative N read
                // as 0, so binary data never shows up as text.
                if (token.word == "bin")
                    m_i = std::min(m_end, m_i + std::max<qsizetype>(0, token.parameter.toLongLong()));
                return token;
            }
            if (next == '\'') {
                // \'hh gives the byte of two hex digits, 0 when they are not hex; four bytes are
                // consumed either way.
                const uchar byte = uchar(m_bytes.mid(m_i + 2, 2).toUInt(nullptr, 16));
                m_i += 4;
                return {RtfToken::Text, {}, {}, false, decode(byte), at};
            }
            m_i += 2;
            if (next == '\r' || next == '\n')
                return {RtfToken::Word, "par", {}, false, 0, at};
            if (next == '*')
                return {RtfToken::Word, "*", {}, false, 0, at};
            if (next == '~')
                return {RtfToken::Text, {}, {}, false, u'\u00A0', at};
            if (next == '_')
                return {RtfToken::Text, {}, {}, false, u'\u2011', at};
            if (next == '-')
                continue;
            return {RtfToken::Text, {}, {}, false, char16_t(uchar(next)), at};
        }
        return {RtfToken::End, {}, {}, false, 0, m_i};
    }
    qsizetype position() const { return m_i; }

private:
    char16_t decode(uchar byte) const { return cyrillic ? Cp1251::toUnicode(byte) : char16_t(byte); }
    const QByteArray &m_bytes;
    qsizetype m_i;
    qsizetype m_end;
};

// The font table: number -> name.
QHash<int, QString> rtfFonts(const QByteArray &bytes)
{
    QHash<int, QString> fonts;
    const qsizetype table = bytes.indexOf("{\\fonttbl");
    if (table < 0)
        return fonts;
    RtfTokens tokens(bytes, table + 1, bytes.size());
    // The code page is looked for only before the font table.
    tokens.cyrillic = bytes.left(table).contains("\\ansicpg1251");
    int depth = 0, font = -1, hiddenDepth = 0;
    QString name;
    bool star = false;
    for (RtfToken token = tokens.next(); token.kind != RtfToken::End; token = tokens.next()) {
        if (token.kind == RtfToken::Open) {
            ++depth;
            // The star flag covers only the group just opened.
            star = false;
        } else if (token.kind == RtfToken::Close) {
            // Closing the group that started hiding ends it.
            if (hiddenDepth == depth)
                hiddenDepth = 0;
            if (--depth < 0)
                break;
        } else if (token.kind == RtfToken::Word) {
            if (token.word == "*" || token.word == "panose" || token.word == "falt")
                star = true;
            if (star && !hiddenDepth)
                hiddenDepth = depth;
            if (token.word == "f" && !hiddenDepth) {
                font = token.parameter.toInt();
                name.clear();
            }
        } else if (!hiddenDepth && font >= 0) {
            // A semicolon ends the current name, which is stored trimmed; text after it belongs to
            // no font until the next \f.
            if (token.character == u';') {
                if (!fonts.contains(font))
                    fonts.insert(font, name.trimmed());
                font = -1;
            } else {
                name += QChar(token.character);
            }
        }
    }
    return fonts;
}

} // namespace

// Reads page size, margins, columns, the style sheet and the paragraphs of an RTF text in one pass
// up to insertAt, keeping a stack of group states. Each \par stores the text so far with the state
// in force and the current section columns; the state after the last token becomes the fallback
// format.
TemplateLayout rtfLayout(const QByteArray &bytes, qsizetype insertAt, const QString &headingStyle,
                         const QString &adStyle)
{
    TemplateLayout layout;
    const QHash<int, QString> fonts = rtfFonts(bytes);
    int defaultFont = 0;
    // The default font number comes from the six bytes after the first \deff and stays 0 when they
    // are not a plain number.
    if (const qsizetype deff = bytes.indexOf("\\deff"); deff >= 0)
        defaultFont = bytes.mid(deff + 5, 6).toInt();
    // Style sheet: number -> the formatting its entry repeats; name -> number.
    QHash<int, RtfState> styles;
    QHash<QString, int> styleNumbers;
    // RTF's default margins in twips: 1800 is 1.25 inch (90 pt), 1440 one inch (72 pt).
    int paperWidth = 0, paperHeight = 0, margins[4] = {1800, 1800, 1440, 1440}; // left right top bottom
    // 720 twips is a 36 pt gap.
    int sectionColumns = 1, sectionGap = 720;
    bool marginsRead = false;

    struct Group
    {
        RtfState state;
        bool hidden;
        int skip;
    };
    RtfState state;
    state.plain(defaultFont);
    QList<Group> stack;
    // Reading stops at the insertion point when one is given.
    RtfTokens tokens(bytes, 0, insertAt > 0 ? insertAt : bytes.size());
    // The code page is looked for only in the first 200 bytes.
    tokens.cyrillic = bytes.left(200).contains("\\ansicpg1251");
    // True until the first word other than \* or any text in a group, so destinations are
    // recognised only at a group's start.
    bool firstInGroup = false;
    bool inStyleSheet = false;
    int styleSheetDepth = 0;
    RtfState styleEntry;
    QString styleName;
    int toSkip = 0;
    QString text;
    std::vector<std::pair<QString, RtfState>> paragraphs;
    std::vector<std::pair<int, int>> paragraphColumns; // columns and gap at each paragraph
    for (RtfToken token = tokens.next(); token.kind != RtfToken::End; token = tokens.next()) {
        const bool hidden = !stack.isEmpty() && stack.last().hidden;
        switch (token.kind) {
        case RtfToken::Open:
            // A new group inherits hiddenness and the fallback count, 1 at the top level.
            stack.append({state, hidden, stack.isEmpty() ? 1 : stack.last().skip});
            firstInGroup = true;
            // Each group directly inside the style sheet is one entry, started from plain
            // formatting.
            if (inStyleSheet && stack.size() == styleSheetDepth + 1) {
                styleEntry = RtfState();
                styleEntry.plain(defaultFont);
                styleName.clear();
            }
            continue;
        case RtfToken::Close:
            if (stack.isEmpty())
                break;
            if (inStyleSheet && stack.size() == styleSheetDepth + 1) {
                // Closing an entry stores it under its name without the semicolon, only for a new
                // name and a paragraph style number.
                const QString key = styleKey(styleName.trimmed().remove(u';'));
                if (!key.isEmpty() && !styleNumbers.contains(key) && styleEntry.style >= 0) {
                    styleNumbers.insert(key, styleEntry.style);
                    styles.insert(styleEntry.style, styleEntry);
                }
            }
            // Closing the style sheet group itself ends style sheet mode.
            if (inStyleSheet && stack.size() == styleSheetDepth)
                inStyleSheet = false;
            // Paragraph formatting belongs to the paragraph, not to the group.
            {
                // Character formatting comes back from the saved state while paragraph formatting
                // stays: after "{\b\li720 text}" bold is off but the 36 pt indent remains.
                const RtfState kept = state;
                state = stack.takeLast().state;
                state.left = kept.left, state.right = kept.right, state.first = kept.first;
                state.before = kept.before, state.after = kept.after, state.line = kept.line;
                state.lineMultiple = kept.lineMultiple;
            }
            continue;
        case RtfToken::Word: {
            if (firstInGroup && !stack.isEmpty()) {
                // A group whose first word is \* or a known hidden destination hides everything
                // inside it.
                if (token.word == "*" || RtfDestinations::isHidden(token.word))
                    stack.last().hidden = true;
                if (token.word == "stylesheet") {
                    inStyleSheet = true;
                    styleSheetDepth = int(stack.size());
                }
            }
            // \* keeps the flag set so "{\*\name" also tests the word after it.
            if (token.word != "*")
                firstInGroup = false;
            if (inStyleSheet && stack.size() == styleSheetDepth + 1) {
                // Character, section and table styles (\cs, \ds, \ts, in \* groups)
                // are no paragraph's.
                if (token.word == "s" || token.word == "cs" || token.word == "ds" || token.word == "ts" ||
                    token.word == "*") {
                    styleEntry.style = token.word == "s" ? token.parameter.toInt() : -1;
                } else if (token.word == "u") {
                    styleName += QChar(char16_t(token.parameter.toShort()));
                    toSkip = 1;
                } else {
                    styleEntry.apply(token.word, token.parameter, token.hasParameter, defaultFont);
                }
                continue;
            }
            toSkip = 0;
            const int value = token.parameter.toInt();
            if (token.word == "paperw")
                paperWidth = value;
            else if (token.word == "paperh")
                paperHeight = value;
            else if (token.word == "margl" || token.word == "margsxn")
                margins[0] = value, marginsRead = true;
            else if (token.word == "margr" || token.word == "margrsxn")
                margins[1] = value, marginsRead = true;
            else if (token.word == "margt" || token.word == "margtsxn")
                margins[2] = value, marginsRead = true;
            else if (token.word == "margb" || token.word == "margbsxn")
                margins[3] = value, marginsRead = true;
            else if (token.word == "pgwsxn")
                paperWidth = value;
            else if (token.word == "pghsxn")
                paperHeight = value;
            else if (token.word == "sectd")
                sectionColumns = 1, sectionGap = 720;
            else if (token.word == "cols")
                sectionColumns = std::clamp(value, 1, 45);
            else if (token.word == "colsx")
                sectionGap = value;
            else if (hidden)
                continue;
            else if (token.word == "par") {
                // Beyond the cap paragraphs are dropped, but the text is still cleared.
                if (paragraphs.size() < size_t(kMaxTemplateParagraphs)) {
                    paragraphs.emplace_back(text, state);
                    paragraphColumns.emplace_back(sectionColumns, sectionGap);
                }
                text.clear();
            } else if (token.word == "u") {
                // toShort turns values above 32767 into 0, and a negative N wraps to its unsigned
                // value through char16_t.
                text += QChar(char16_t(token.parameter.toShort()));
                toSkip = stack.isEmpty() ? 1 : stack.last().skip;
            } else if (token.word == "uc" && !stack.isEmpty()) {
                stack.last().skip = std::clamp(value, 0, 16);
            } else if (token.word == "tab") {
                text += u'\t';
            } else if (token.word == "line") {
                text += u'\n';
            } else {
                // Every other word goes to the formatting state; words it does not know change
                // nothing.
                state.apply(token.word, token.parameter, token.hasParameter, defaultFont);
            }
            continue;
        }
        case RtfToken::Text:
            firstInGroup = false;
            if (inStyleSheet && stack.size() == styleSheetDepth + 1) {
                if (toSkip > 0)
                    --toSkip;
                else
                    styleName += QChar(token.character);
                continue;
            }
            if (hidden)
                continue;
            if (toSkip > 0) {
                --toSkip;
                continue;
            }
            text += QChar(token.character);
            continue;
        case RtfToken::End:
            break;
        }
    }
    // A page size needs both dimensions positive and then brings margins, the defaults when none
    // were read; without a size, margins that were read still apply.
    if (paperWidth > 0 && paperHeight > 0) {
        layout.pageWidthPt = paperWidth * kTwip;
        layout.pageHeightPt = paperHeight * kTwip;
        layout.defaultGeometry = false;
        // What RTF means when the margins are not given.
        layout.marginLeftPt = margins[0] * kTwip;
        layout.marginRightPt = margins[1] * kTwip;
        layout.marginTopPt = margins[2] * kTwip;
        layout.marginBottomPt = margins[3] * kTwip;
    } else if (marginsRead) {
        layout.marginLeftPt = margins[0] * kTwip;
        layout.marginRightPt = margins[1] * kTwip;
        layout.marginTopPt = margins[2] * kTwip;
        layout.marginBottomPt = margins[3] * kTwip;
    }
    // The section in force at the end sets the layout's columns.
    layout.columns = sectionColumns;
    layout.columnGapPt = sectionColumns > 1 ? sectionGap * kTwip : 0;
    // Text after the last paragraph mark is the paragraph the appended ones
    // follow; it ends with the first of them.
    if (!text.isEmpty()) {
        paragraphs.emplace_back(text, state);
        paragraphColumns.emplace_back(sectionColumns, sectionGap);
    }
    // The formatting in force at the end is the fallback for styles the caller names that the
    // style sheet lacks.
    const TextFormat last = state.format(fonts, defaultFont);
    auto styled = [&](const QString &name) {
        const auto number = styleNumbers.constFind(styleKey(name));
        // Names and numbers are inserted together, so a found number always has its entry.
        return number == styleNumbers.cend() ? last : styles.value(*number).format(fonts, defaultFont);
    };
    layout.heading = styled(headingStyle);
    layout.ad = styled(adStyle);
    // Each paragraph's width comes from a copy of the layout given that paragraph's own column
    // count and gap.
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        TemplateLayout area = layout;
        area.columns = paragraphColumns[i].first;
        area.columnGapPt = area.columns > 1 ? paragraphColumns[i].second * kTwip : 0;
        layout.body.push_back({paragraphs[i].first, paragraphs[i].second.format(fonts, defaultFont),
                               area.columns, area.columnWidthPt()});
    }
    return layout;
}

} // namespace LayoutRead
