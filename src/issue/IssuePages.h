#pragma once

#include "data/AdList.h"
#include "files/Status.h"
#include "issue/IssueBuild.h"
#include "issue/PdfExport.h"

#include <QByteArray>

class DocumentAssembler;

// The pages of the next issue before it is built: the issue is typeset as the
// build would print it (IssuePlan's headings and ads, through the same
// paragraphs), into a document in a private temporary folder, and turned into
// PDF there by LibreOffice (PdfExport). Nothing is charged or recorded, and the
// rubric files, the ads file and the working folder are not touched; the
// temporary folder is removed whatever happens.
namespace IssuePages {

// The PDF's bytes. Fails, writing nothing, when the build would stop (the
// problem's message), when the template cannot be typeset, when LibreOffice
// fails or is stopped (options.whileWaiting returning false), with the message
// saying which.
Result<QByteArray> typesetPdf(const AdList &ads, const IssueBuild::Files &files, DocumentAssembler &engine,
                              const PdfExport::Options &options = {});

} // namespace IssuePages
