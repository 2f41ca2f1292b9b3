#pragma once

#include "files/Status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

// Filling a document's placeholders: a name in braces, «{номер}», «{сумма
// прописью}», standing anywhere in the document's text, is replaced by the
// value the map gives for that name (the name as written between the braces,
// letter case and blanks counting). Names the map does not hold are left as
// they stand, braces and all; so is a brace without its partner.
//
// The document is recognised by content, as templates are (DocumentAssembler):
// Office Open XML (.docx and its template kinds), OpenDocument text and RTF.
// Its text is read as the word processor shows it, so a placeholder is found
// also when the word processor split it into several pieces with their own
// formatting:
//   - .docx: runs (<w:r>) of one paragraph, with proof marks, bookmarks and
//     other elements that hold no text between them; in the main part (body and
//     tables) and in the headers, footers, footnotes and endnotes it refers to;
//   - .odt: text, spans, links and <text:s/> spaces of one paragraph or
//     heading, in content.xml (body and tables) and styles.xml (the headers and
//     footers of the master pages);
//   - .rtf: plain characters, \'hh, \uN, \{ and \} of one paragraph, across
//     groups and control words, in the body and in \header and \footer groups
//     (\'hh is read in the code page \ansicpg names: Windows-1251 or else Latin-1).
// A placeholder never reaches over a paragraph end, a tab or a line break.
//
// The value takes the formatting of the piece where the placeholder begins;
// the pieces it covered lose its text and keep their formatting for what
// follows. Values are written as the format writes text: XML special
// characters escaped, in RTF \ { } escaped and everything outside ASCII as
// \uN?; a line end in a value (LF, CR LF or CR) becomes a line break (<w:br/>,
// <text:line-break/>, \line) and a tab a tab; in .odt a run of blanks is kept
// with <text:s/>. Characters that documents cannot hold are left out, as
// DocumentAssembler leaves them out. A value is never searched for
// placeholders itself.
using PlaceholderValues = QHash<QString, QString>;

// The document with its placeholders filled, in the same format. When nothing
// was replaced the bytes come back unchanged. Fails, with the engine's message
// (WordErrors) naming documentName, on what is not one of the three formats or
// cannot be read as one.
Result<QByteArray> fillPlaceholders(QByteArrayView document, const PlaceholderValues &values,
                                    const QString &documentName = {});

// Reads the template at templatePath as DocumentAssembler reads templates,
// fills its placeholders and writes the result to outputPath through
// AtomicFile (a failed write leaves an existing file whole). The result is
// checked to open as a template before it is written. A template kind that
// the engine saves as another (.dotx, .docm, .ott) is written as it is, in its
// own kind; give outputPath the template's extension.
Status fillTemplateFile(const QString &templatePath, const QString &outputPath,
                        const PlaceholderValues &values);
