#pragma once

#include "files/Status.h"
#include "word/TemplateLayout.h"

#include <QHash>
#include <QString>

#include <memory>

class EditableDocument;

// Builds the issue document: opens a template, appends paragraphs at its end
// and saves the result in the template's format. The five operations keep the
// names the build dialog has always called; one instance serves one dialog.
//
// Templates are recognised by content, whatever their name: Office Open XML
// (.docx, .dotx, .docm, .dotm; saved as a plain .docx), OpenDocument text
// (.odt, .ott; saved as .odt) and RTF. Binary Word 97-2003 files, empty files,
// damaged or oversized archives and other kinds of file are refused with a
// message that names the file and says what to do (see WordErrors.h).
class DocumentAssembler
{
public:
    DocumentAssembler();
    ~DocumentAssembler();
    DocumentAssembler(const DocumentAssembler &) = delete;
    DocumentAssembler &operator=(const DocumentAssembler &) = delete;

    // Reads the template at path (relative paths resolve against the current
    // working directory). A document still open from an earlier build is
    // discarded first. On failure no document is open.
    Status OpenTemplate(const QString &path);

    // The same, with the template's placeholders filled from values first
    // (see fillPlaceholders in Placeholders.h): the document is built from
    // the filled template. A template without any of these placeholders opens
    // exactly as OpenTemplate(path) opens it.
    Status OpenTemplate(const QString &path, const QHash<QString, QString> &values);

    // Adds a paragraph holding text at the end of the open document, with the
    // paragraph properties of the template's last paragraph. Characters that
    // documents cannot hold (control characters other than tab and line ends)
    // are left out; a line end becomes a line break inside the paragraph.
    // When styleName names a paragraph style the template defines (as the
    // word processor shows the name, in any letter case), the paragraph takes
    // that style instead; a character style or a style of another kind with
    // that name does not count. Fails only when no document is open.
    Status AppendParagraph(const QString &text, const QString &styleName = {});

    // The same, with the paragraph's first leadLength characters set off in
    // the template's character style named leadStyle (as the word processor
    // shows the name, in any letter case): a run of their own in that style,
    // the rest of the paragraph as AppendParagraph writes it. When the
    // template has no character style of that name, or leadLength is 0 or
    // less, the paragraph is written exactly as AppendParagraph writes it.
    Status AppendParagraph(const QString &text, const QString &styleName, qsizetype leadLength,
                           const QString &leadStyle);

    // Whether the open template defines a character style named name, as the
    // word processor shows it, in any letter case (a paragraph style or a
    // style of another kind with that name does not count). False when no
    // document is open.
    bool hasCharacterStyle(const QString &name) const;

    // Writes the open document to name (relative to the working directory),
    // replacing an existing file atomically: a failed save leaves the old file
    // whole. The template changes only when name is the template itself.
    Status SaveDocumentAs(const QString &name);

    // Closes the open document. Closing when none is open succeeds.
    Status CloseDocument();

    // Lets go of everything the engine holds.
    void ReleaseWord();

    // Drops the open document and whatever was appended, after a failure
    // anywhere in a build, so that the next build starts clean.
    void discard();

    bool isOpen() const;

    // How the open template lays out appended paragraphs: those appended with
    // headingStyle and with adStyle (see AppendParagraph), the page, the
    // columns they fill, and the template's own paragraphs. Defaults when no
    // document is open.
    TemplateLayout layout(const QString &headingStyle, const QString &adStyle) const;

private:
    std::unique_ptr<EditableDocument> m_document;
};

// The layout of the template at path without building anything, or why the
// template cannot be read (the messages of OpenTemplate).
Result<TemplateLayout> readTemplateLayout(const QString &path, const QString &headingStyle,
                                          const QString &adStyle);
