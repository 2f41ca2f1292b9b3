#pragma once

#include "files/Status.h"
#include "word/ParagraphText.h"
#include "word/TemplateLayout.h"
#include "word/XmlPart.h"
#include "word/ZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>

// A template opened for appending paragraphs. Appending costs time in
// proportion to the paragraph only: each format encodes the paragraph into its
// own markup at once and keeps the markup in one buffer, which render() splices
// into the template's bytes.
class EditableDocument
{
public:
    virtual ~EditableDocument() = default;

    // The leading part of an appended paragraph that is set off in a
    // character style: the paragraph's first length characters (as given,
    // before characters documents cannot hold are left out), in the template's
    // character style named characterStyle as the word processor shows it, in
    // any letter case. A name the template has no character style for, or a
    // length of 0, sets off nothing.
    struct Lead
    {
        qsizetype length = 0;
        QStringView characterStyle;
    };

    // styleName, when not empty, names a paragraph style of the template as
    // the word processor shows it, in any letter case: the paragraph takes
    // that style instead of the last paragraph's properties. A name the
    // template has no paragraph style for is ignored. The rest of the
    // paragraph after lead is written exactly as a paragraph without one.
    virtual void appendParagraph(QStringView text, QStringView styleName, const Lead &lead) = 0;
    void appendParagraph(QStringView text, QStringView styleName) { appendParagraph(text, styleName, {}); }

    // Whether the template defines a character style of this name, as the
    // word processor shows it, in any letter case.
    virtual bool hasCharacterStyle(QStringView name) const = 0;

    // The complete file, in the template's format.
    virtual Result<QByteArray> render() const = 0;

    // The bytes the document holds, used or reserved. A seam for tests: an open
    // document must cost memory in proportion to its template and paragraphs.
    virtual qsizetype heldBytes() const = 0;

    // The text of the paragraph that appended paragraphs follow, as the engine
    // reads the template: tabs as tabs, line breaks as LF. A seam for tests,
    // which check with it that an issue document re-opens with its last
    // paragraph where the engine wrote it.
    virtual QString lastParagraphText() const = 0;

    // How the template lays out the paragraphs appended to it: the page, the
    // columns of the section they join, the formatting of a paragraph appended
    // with headingStyle and with adStyle (as appendParagraph() chooses it), and
    // the template's own paragraphs. What the template does not say keeps the
    // defaults of TemplateLayout.
    virtual TemplateLayout layout(const QString &headingStyle, const QString &adStyle) const = 0;
};

// The key under which a style name is looked up: letter case does not count.
inline QString styleKey(QStringView name)
{
    return name.toString().toCaseFolded();
}

// The entry of styles for the style named styleName, or null when there is none.
template <typename Markup>
const Markup *findStyle(const QHash<QString, Markup> &styles, QStringView styleName)
{
    if (styleName.isEmpty() || styles.isEmpty())
        return nullptr;
    const auto it = styles.constFind(styleKey(styleName));
    return it == styles.cend() ? nullptr : &*it;
}

// The markup of the character style that sets off lead in styles (by
// styleKey()), or null when lead sets off nothing; split receives where the
// set-off part of text ends once text is cleaned (see ParagraphText), 0 when
// nothing is set off.
template <typename Markup>
const Markup *findLeadStyle(const QHash<QString, Markup> &styles, QStringView text,
                            const EditableDocument::Lead &lead, qsizetype &split)
{
    split = 0;
    const Markup *style = lead.length > 0 ? findStyle(styles, lead.characterStyle) : nullptr;
    if (style)
        split = ParagraphText::cleanedLength(text, lead.length);
    return split > 0 ? style : nullptr;
}

using DocumentPtr = std::unique_ptr<EditableDocument>;

// What a template may hold, far beyond any real one: bounds that keep a hostile
// file from taking the machine's memory or minutes of its time. A seam for
// tests, which show a bound with small values.
struct TemplateLimits
{
    qint64 maxFileSize = qint64(256) << 20;
    ZipArchive::Limits archive;
    XmlPart::Limits xml;
    // RTF: how deep groups nest, and how many there are.
    int maxRtfDepth = 1000;
    qint64 maxRtfGroups = 5000000;
};

// The bytes of the template at path (relative to the working directory), and
// its absolute path, which names it in failure messages. Only a regular file
// is read: a named pipe, a device or a socket is refused before anything is
// read from it, and a file above limits.maxFileSize before it is read.
struct TemplateFile
{
    QByteArray bytes;
    QString shown;
};
Result<TemplateFile> readTemplateFile(const QString &path, const TemplateLimits &limits = {});

// Reads the template at path (relative to the working directory), recognising
// its format by content. Only a regular file is read: a named pipe, a device
// or a socket is refused before anything is read from it. Fails with a
// WordErrors code and message.
Result<DocumentPtr> loadTemplate(const QString &path, const TemplateLimits &limits = {});

// The same for a template already in memory; templatePath only names it in
// failure messages.
Result<DocumentPtr> readTemplate(QByteArray bytes, const QString &templatePath,
                                 const TemplateLimits &limits = {});
