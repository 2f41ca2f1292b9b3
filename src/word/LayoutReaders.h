#pragma once

// What the format readers note of a template's layout while they load it (see
// TemplateLayout.h). Nothing here fails: what cannot be read keeps its default.

#include "word/TemplateLayout.h"

#include <QByteArray>
#include <QHash>

#include <pugixml.hpp>

#include <optional>
#include <string>

namespace LayoutRead {

// Formatting as one level of a template states it: what it leaves unsaid
// comes from the level below (a parent style, the defaults).
struct PartialFormat
{
    std::optional<QString> font;
    std::optional<double> sizePt;
    std::optional<double> sizePercent; // of the size below (OpenDocument)
    std::optional<bool> bold, italic, upperCase, kerning;
    std::optional<double> leftPt, rightPt, firstLinePt, beforePt, afterPt;
    std::optional<TextFormat::Spacing> spacing;
    std::optional<double> spacingValue;

    // Sets in format what this level says.
    void applyTo(TextFormat &format) const;
};

// Word processing markup: the body's paragraphs and sections as the engine
// finds them, then the styles, the theme's fonts and the two paragraph
// styles the build asks for.
class DocxLayout
{
public:
    void readBody(const pugi::xml_node &body, const std::string &w, const pugi::xml_node &insertBefore,
                  const pugi::xml_node &lastParagraph);
    void readStyles(const pugi::xml_node &root, const std::string &w);
    void readTheme(const pugi::xml_node &theme);
    TemplateLayout finish(const QString &headingStyle, const QString &adStyle) const;

private:
    struct Style
    {
        QString basedOn;
        PartialFormat format;
    };
    struct Paragraph
    {
        QString text;
        QString style;
        PartialFormat format;
        int section = -1;
    };
    struct Section
    {
        int columns = 1;
        double gapPt = 36;
        double widthPt = 0; // of the text area
        bool read = false;
        TemplateLayout page;
    };
    PartialFormat readFormat(const pugi::xml_node &pPr, const pugi::xml_node &rPr) const;
    Section readSection(const pugi::xml_node &sectPr) const;
    TextFormat resolve(const QString &style, const PartialFormat &direct) const;

    std::string m_w;
    std::vector<Paragraph> m_paragraphs;
    std::vector<Section> m_sections;
    int m_insertSection = -1;
    Paragraph m_last;
    PartialFormat m_defaults;
    QString m_defaultStyle;
    QHash<QString, Style> m_styles;     // by id
    QHash<QString, QString> m_styleIds; // styleKey() of the name -> id
    QString m_minorFont, m_majorFont;
};

// OpenDocument text: styles of styles.xml and content.xml, the page of the
// master page, the columns of the section the paragraphs go into.
class OdtLayout
{
public:
    void readStyles(const pugi::xml_node &root, const std::string &office, const std::string &style);
    void readBody(const pugi::xml_node &officeText, const std::string &text, const pugi::xml_node &container,
                  const pugi::xml_node &lastParagraph);
    TemplateLayout finish(const QString &headingStyle, const QString &adStyle) const;

private:
    struct Style
    {
        QString parent;
        PartialFormat format;
        QString masterPage;
    };
    struct Columns
    {
        int count = 1;
        double gapPt = 0;
    };
    struct Page
    {
        TemplateLayout geometry;
        Columns columns;
    };
    struct Paragraph
    {
        QString text;
        QString style;
        Columns columns;
        bool inSection = false;
    };
    TextFormat resolve(const QString &style) const;

    std::string m_s, m_fo = "fo:", m_t;
    PartialFormat m_defaults;
    QHash<QString, Style> m_styles;       // by internal name
    QHash<QString, QString> m_styleNames; // styleKey() of the shown name -> internal name
    QHash<QString, QString> m_fontFaces;  // font-face name -> family
    QHash<QString, Page> m_pageLayouts;
    QHash<QString, QString> m_masterPages; // master page -> page layout
    QString m_firstMaster;
    QHash<QString, Columns> m_sections; // section style -> columns
    std::vector<Paragraph> m_paragraphs;
    QString m_lastStyle;
    QString m_firstStyle;
    std::optional<Columns> m_insertColumns;
};

// Rich Text Format: the page, the section and the formatting in force at
// insertAt, where the engine puts the paragraphs, and the paragraphs before.
TemplateLayout rtfLayout(const QByteArray &bytes, qsizetype insertAt, const QString &headingStyle,
                         const QString &adStyle);

} // namespace LayoutRead
