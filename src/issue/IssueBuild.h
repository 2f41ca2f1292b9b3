#pragma once

#include "data/AdList.h"
#include "files/Status.h"
#include "issue/AdOrder.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

class DocumentAssembler;

// Typesetting one issue: the rubric work files ("buckets", one per rubric,
// named after it with ".txt" in the working folder) are emptied and refilled
// from the ads, and the document is built from the template through the
// engine: for each line of the rubric list its heading, then the lines of its
// bucket, i.e. the ads of that rubric in list order, or alphabetically
// (AdOrder; the buckets keep list order either way). Charging the issue to the
// ads is Expiry's part and comes after a build that succeeded.
namespace IssueBuild {

// The files the build reads and writes besides the buckets, as the program's
// paths give them (relative paths resolve against the working folder).
struct Files
{
    QString ads;
    QString rubrics;
    QString templateFile;
    QString target; // the issue document
};

// Refuses a target name that is empty or names the template, the ads file or
// the rubric list file.
Status checkTarget(const Files &files);

// What a rubric's bucket is checked for: a build that is to print the rubric,
// or the addition of the rubric to the list.
enum class BucketUse
{
    Printing,
    Adding,
};

// Refuses a rubric whose bucket would be another file of the program (the ads
// file, the rubric list, the template, the target, the rate card when the
// working folder has one), or not a plain file of
// the working folder (a name holding "/", or a folder, pipe or device of that
// name). The message names the rubric and says what cannot be done with it.
Status checkBucketName(const QString &rubric, const Files &files, BucketUse use = BucketUse::Printing);

// The same check for many rubrics: the program's files are looked up once,
// and each rubric's bucket once, however many files it is compared with.
class BucketNameCheck
{
public:
    explicit BucketNameCheck(const Files &files, BucketUse use = BucketUse::Printing);
    ~BucketNameCheck();
    Status operator()(const QString &rubric) const;

private:
    struct ProgramFile;
    std::vector<ProgramFile> m_files;
    BucketUse m_use;
    QString m_workingFolder;
};

// Removes from folder what builds killed while saving an issue document left
// there: the temporary files AtomicFile makes for a file whose name ends in
// the extension, in any letter case, of a text document the engine writes
// (.doc, .docx, .docm, .dot, .dotx, .dotm, .odt, .ott, .rtf) or in .pdf (the
// issue's PDF is saved beside it), unless checkTarget refuses that file (the
// template, the ads file, the rubric list). Call it only while no other
// instance works in folder. Returns how many it removed.
int removeKilledSaves(const QString &folder, const Files &files);

// Builds the issue document and saves it under files.target. In order: the
// target and every bucket name (of the list's rubrics and of the ads') are
// checked before any file is touched; the rubric list is read; every listed
// rubric's bucket is emptied; each ad's text is appended to its rubric's
// bucket, which must exist; the template is opened, the headings and the
// buckets' lines appended, the document saved (what a build killed while
// saving it left beside it removed first), closed and let go. The first
// failure ends the build with its message, leaving the earlier effects in
// place (buckets as far as they got) and the engine holding nothing.
// When report is given, it receives the rubric list as read and the number
// of ads printed under each of its lines.
// When the template defines a character style named «Начало объявления», the
// first words of each ad (typesetting.leadWords of them, see
// FirstWords::length) take it; headings never do. Without that style the
// document is exactly as without this rule.
struct Report
{
    QByteArray rubricList;
    QList<QPair<QString, int>> printed;
};
struct Typesetting
{
    int leadWords = 1;                           // how many first words of an ad are set off (0: none)
    AdOrder::Order order = AdOrder::Order::List; // of each rubric's ads in the document
    // The template's placeholders filled before the ads are appended (see
    // issuePlaceholders() and fillPlaceholders in word/Placeholders.h). A
    // template that holds none of them gives exactly the document it gave
    // without them.
    QHash<QString, QString> placeholders;
};
Status typeset(const AdList &ads, const Files &files, DocumentAssembler &engine, Report *report = nullptr,
               const Typesetting &typesetting = {});

// The placeholders an issue template may hold, filled at each build: «{дата}»
// the day of the build (dd.MM.yyyy) and «{номер выпуска}» the issue's number
// in the archive (IssueArchive::nextNumber), when it is known.
QHash<QString, QString> issuePlaceholders(const QDate &date, std::optional<int> number);

// The paragraphs of an issue, as every way of typesetting it appends them: a
// rubric's heading (paragraph style «Рубрика» where the template has it) and
// an ad (style «Объявление», its first leadWords words in «Начало объявления»).
Status appendHeading(DocumentAssembler &engine, const QString &rubric);
Status appendAd(DocumentAssembler &engine, const QString &text, int leadWords);
// How many first words of each ad the template open in engine sets off:
// typesetting.leadWords when it defines «Начало объявления», else none.
int leadWordsIn(const DocumentAssembler &engine, const Typesetting &typesetting);

// Ends a typesetting that opened a template in engine: when built succeeded,
// saves the document under target and closes it; otherwise, or when saving
// fails, discards it. The engine holds nothing afterwards. Returns the first
// failure.
Status finishDocument(DocumentAssembler &engine, Status built, const QString &target);

// The paragraph styles typeset() asks the engine for: a heading's, an ad's.
// Templates opt in to newspaper typesetting by defining paragraph styles of
// these names; without them every paragraph looks like the template's last.
QString headingStyle();
QString adStyle();

} // namespace IssueBuild
