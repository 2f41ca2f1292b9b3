/*
 * Produces the PDF pages of the next issue without touching the working files. typesetPdf first
 * checks that PDF export is available, then plans the issue with IssuePlan and refuses when any
 * problem stops the build. It typesets the plan into a document inside a QTemporaryDir, using the
 * same heading and ad paragraphs that IssueBuild uses. It then converts the document with
 * PdfExport and returns the PDF's bytes. The temporary folder is deleted when scratch goes out of
 * scope, after those bytes have been read.
 */
#include "issue/IssuePages.h"

#include "issue/IssueArchive.h"
#include "issue/IssuePlan.h"
#include "word/DocumentAssembler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace IssuePages {

namespace {

// Typesets plan's sections into target from the template.
Status typesetPlan(const IssuePlan::Plan &plan, const AdList &ads, const QString &templateFile,
                   const QString &target, DocumentAssembler &engine,
                   const IssueBuild::Typesetting &typesetting)
{
    Status built = engine.OpenTemplate(templateFile, typesetting.placeholders);
    // Lead words are asked of the engine only when the template opened; otherwise they are 0.
    const int leadWords = built ? IssueBuild::leadWordsIn(engine, typesetting) : 0;
    QString text;
    for (const IssuePlan::Section &section : plan.sections) {
        // Once a step fails, the loops run on without calling the engine, so only the first
        // failure is kept.
        if (built)
            built = IssueBuild::appendHeading(engine, section.rubric);
        for (const int ad : section.ads) {
            if (!built)
                break;
            text = ads.field(ad, AdList::Text);
            built = IssueBuild::appendAd(engine, text, leadWords);
        }
    }
    // Runs even when opening the template failed, so the engine is left holding nothing on every
    // path.
    return IssueBuild::finishDocument(engine, built, target);
}

} // namespace

Result<QByteArray> typesetPdf(const AdList &ads, const IssueBuild::Files &files, DocumentAssembler &engine,
                              const PdfExport::Options &options, const IssueBuild::Typesetting &typesetting)
{
    if (const QString reason = PdfExport::unavailableReason(options.office); !reason.isEmpty())
        return Status::failure(reason);
    const IssuePlan::Plan plan = IssuePlan::make(ads, files, nullptr, typesetting.order);
    for (const IssuePlan::Problem &problem : plan.problems) {
        if (problem.stopsBuild())
            return Status::failure(u"Страницы выпуска не показать: "_s + problem.message);
    }

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Status::failure(
            u"Не удалось создать временную папку для страниц выпуска: %1"_s.arg(scratch.errorString()));
    QString format = IssueArchive::documentFormat(files.templateFile);
    // The document takes the template's format as its extension; an empty format gives
    // «Выпуск.docx».
    const QString document = scratch.filePath(u"Выпуск."_s + (format.isEmpty() ? u"docx"_s : format));
    if (Status built = typesetPlan(plan, ads, files.templateFile, document, engine, typesetting); !built)
        return built;
    const Result<QString> pdf = PdfExport::convert(document, options);
    if (!pdf)
        return pdf.status();
    QFile file(pdf.value());
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(u"Не удалось прочитать страницы выпуска: %1"_s.arg(file.errorString()));
    // The bytes are read while scratch still exists; its destructor then removes the document and
    // the PDF.
    return file.readAll();
}

} // namespace IssuePages
