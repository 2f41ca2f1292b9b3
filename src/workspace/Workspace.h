#pragma once

#include "data/AdFields.h"
#include "data/AdGridModel.h"
#include "data/AdsFile.h"
#include "data/RubricListModel.h"
#include "files/FileLock.h"
#include "files/SettingsFile.h"
#include "files/Status.h"
#include "issue/AdOrder.h"
#include "issue/Expiry.h"
#include "issue/IssueArchive.h"
#include "issue/IssueBuild.h"
#include "issue/Renewal.h"
#include "orders/OrderBook.h"
#include "pricing/RateCard.h"
#include "pricing/RateCardWatch.h"
#include "workspace/EditHistory.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DocumentAssembler;

// The program's state and the operations on it: the paths of the ads file,
// the rubric list and the template; the ad list (the grid's model, the one
// copy of the ads while the program runs); the row that changing and deleting
// act on; and the ads file with its guard against replacing a file the run
// never saw. The windows are handed one workspace and work through it.
class Workspace
{
public:
    Workspace();

    // The names a new run starts with, relative to the working folder.
    static inline const QString kDefaultAdsPath = QStringLiteral("x.txt");
    static inline const QString kDefaultRubricsPath = QStringLiteral("Рубрики.txt");
    static inline const QString kDefaultTemplatePath = QStringLiteral("Шаблон.doc");

    // Back to the state of a new run: default paths, list order, CurrentRow 1, no ads,
    // no headings, no rubrics, no edit history, no lock, and nothing known
    // about any ads file.
    void reset();

    const QString &adsPath() const { return m_adsPath; }
    const QString &rubricsPath() const { return m_rubricsPath; }
    const QString &templatePath() const { return m_templatePath; }
    // A different ads file is another file to guard: once lockAds() has been
    // called, setting another ads path takes the lock on the new file at once
    // and returns what lockAds() returns for it. Setting the same path again,
    // or any path before lockAds(), changes nothing else.
    Status setAdsPath(const QString &path);
    void setRubricsPath(const QString &path) { m_rubricsPath = path; }
    void setTemplatePath(const QString &path) { m_templatePath = path; }
    // The files the program works with, as the paths give them, and target as
    // the issue document: what the build, the preview and the checks of new
    // rubrics compare names with.
    IssueBuild::Files files(const QString &target = {}) const;

    // The row (1 is the first ad) that changing and deleting act on. It may
    // designate no ad after deletions or expiry.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

    // Takes the lock on the ads file at adsPath (FileLock), letting go of the
    // one on any file before, and forgets which ads files this run has seen:
    // another instance may have written them meanwhile, so the first save over
    // one keeps its .bak. With the lock taken, what killed runs left beside the
    // ads file is cleared up (settleAfterKilledRuns). When another instance
    // holds it, this workspace is read-only until the lock is taken again:
    // every operation that would write refuses, changing nothing, and the
    // failure returned names that instance.
    Status lockAds();
    // Success, or why this workspace may write nothing.
    Status writable() const;
    const FileLock &adsLock() const { return m_lock; }

    AdGridModel &ads() { return m_ads; }
    const AdGridModel &ads() const { return m_ads; }

    // The rubric names the windows show (RubricListModel).
    RubricListModel &rubrics() { return m_rubrics; }
    const RubricListModel &rubrics() const { return m_rubrics; }

    // The rate card of the working folder (RateCardFile::fileName(), relative
    // to it like the buckets) as the file is now: none (no such file), one, or
    // why the file is no card. Cheap to ask again (RateCardWatch).
    const Result<std::optional<RateCard>> &rateCard() { return m_rateCard.current(); }

    // The order of the ads within each rubric of an issue, which the build
    // and the preview use: list order until loadSettings() reads another.
    AdOrder::Order adOrder() const { return m_adOrder; }
    // For this run only (the command line's --order): the settings file is
    // left as it is.
    void setAdOrder(AdOrder::Order order) { m_adOrder = order; }
    // Sets the order and stores it in the settings file of the working folder
    // (SettingsFile::kFileName, key kOrderKey), keeping the file's other
    // lines. On failure the order stays as it was.
    Status saveAdOrder(AdOrder::Order order);
    // How the issue is typeset: adOrder(), and how many first words of each
    // ad a template with «Начало объявления» sets off (the settings file's
    // kLeadWordsKey, 1 unless it says otherwise, 0 for none).
    IssueBuild::Typesetting typesetting() const;
    // Reads the settings file of the working folder: adOrder() and the first
    // words set off from it. A missing file sets nothing; a bad value leaves
    // the default and adds its message to warnings (when given), as does a
    // line that sets nothing. A file that cannot be read is returned as a
    // failure, the defaults kept.
    Status loadSettings(QStringList *warnings = nullptr);
    static inline const QString kOrderKey = QStringLiteral("порядок");
    static inline const QString kLeadWordsKey = QStringLiteral("первые слова");
    // The order book of a shared desk: a PostgreSQL server's address
    // ("postgresql://desk-server/ads"); without it the order book is the file
    // OrderBook::fileName() beside the ads file.
    static inline const QString kOrderBookKey = QStringLiteral("книга заказов");
    static constexpr int kMaxLeadWords = 10;

    // The names of the rubric list file at rubricsPath. notice, when given,
    // is set to the message for a file not read whole, or emptied.
    Result<QStringList> readRubricList(QString *notice = nullptr) const;
    // Replaces rubrics() with the names of the rubric list file; on failure
    // they stay as they were.
    Status loadRubricList(QString *notice = nullptr);
    // Whether name may be added as a rubric: refused, touching nothing, when
    // the rubric list cannot take it (RubricListFile::checkNewName) or its
    // bucket file would be another file of the program or is no plain file.
    Status checkNewRubric(const QString &name) const;
    // Adds a rubric: refused, changing nothing, when checkNewRubric refuses
    // it. Otherwise name joins rubrics(), then is appended to the rubric list
    // file at rubricsPath, then its bucket file is created empty (or emptied).
    // A failure of those files is returned with name left in rubrics(), as the
    // operator saw it added; when the list cannot be written no bucket is
    // made; a bucket that cannot be made is reported with the rubric already
    // in the list.
    Status addRubric(const QString &name);
    // Replaces the ad list with the ads file at adsPath, and forgets the edit
    // history; on failure the list stays as it was. notice, when given, is set
    // to the message for a file not loaded whole (see AdsFile), or emptied.
    Status loadAds(QString *notice = nullptr);
    // Rewrites the ads file at adsPath from the list.
    Status saveAds();

    // The index (0-based) of the ad currentRow designates, or a failure telling
    // the operator that no ad is selected.
    Result<int> currentAd() const;

    // Each edit is refused, changing nothing, when a field could not be
    // stored (AdFields); otherwise the list changes, the edit history records
    // it (a change that leaves the ad as it was records nothing) and the ads
    // file is rewritten. A failed save keeps the edit in the list and in the
    // history.
    Status addAd(const ComposedAd &ad);
    Status changeCurrentAd(const ComposedAd &ad);
    Status removeCurrentAd();
    // Appends the ads (an import from a table; each must have Runs) after the
    // last one and rewrites the ads file once: one step of the edit history,
    // which undo takes back whole. Refused, changing nothing, when any field
    // could not be stored; a failed save leaves the list and the history as
    // they were. Nothing to append changes nothing.
    Status importAds(const QList<ComposedAd> &ads);

    const EditHistory &history() const { return m_history; }
    // Takes back the last edit that stands, or makes the last one taken back
    // again, and rewrites the ads file; currentRow then designates the row the
    // step touched (the new last row when it removed the last ad). Does nothing
    // when there is no such step. A failed save puts the list back as it was
    // and leaves the step where it was, so that trying again retries the same
    // step.
    Status undo();
    Status redo();
    // Nothing can be taken back or made again any more; the memory the steps
    // held is given back.
    void forgetHistory() { m_history.clear(); }

    struct BuildOutcome
    {
        // The issue document and its archive record; on failure nothing
        // below happened and no insertion was consumed.
        Status document;
        QString record;        // the archive record's folder
        Expiry::Result expiry; // the ads that ran out
        Expiry::Selection selection;
        Status saved; // the rewrite of the ads file after expiry
    };

    // Typesets the issue into target (see IssueBuild) in adOrder(), records it in the
    // issue archive beside the ads file (with the rate card in force and the
    // issue's sum by it, when the card prices the issue as the preview
    // does), then charges it to the ads: one
    // insertion off each, the run-out ads removed, currentRow moved as
    // removing them row by row would move it, the edit history forgotten (an
    // issue is taken back through its archive, not edit by edit), and the ads
    // file rewritten.
    // cellRow is the grid's current row (1-based), 0 for none.
    BuildOutcome buildIssue(const QString &target, DocumentAssembler &engine, int cellRow);

    // What taking back the last issue would do.
    struct TakeBack
    {
        IssueArchive::Record record;
        int adsToRestore = 0; // ads in the list as it was before that issue
        int changedSince = 0; // ads added, changed or deleted since (each side of a change counts)
    };
    // The newest issue in the archive not taken back yet; nothing when there
    // is none.
    Result<std::optional<TakeBack>> lastIssue() const;
    // Puts the ad list and the ads file back as they were before that issue
    // was charged, and marks its record as taken back.
    Status takeBack(const IssueArchive::Record &record);

    // The order book: the server the settings file names (kOrderBookKey) or
    // setOrderBookLocation() gave, otherwise the file OrderBook::fileName() in
    // the folder of the ads file; opened at the first call, again after a
    // failure, and anew when its place has changed; or why it cannot be used.
    // The ad list works without it.
    Result<OrderBook *> orderBook();
    // For this run only (the command line's --orders): the server's address,
    // which the settings file then does not change. Empty: the file beside
    // the ads file.
    void setOrderBookLocation(const QString &location);
    QString orderBookLocation() const;
    // Takes an order at the counter. Its ad (text, rubric and runs of input)
    // is refused as addAd() refuses an ad, changing nothing. Otherwise, with
    // the order book of this computer, the order is recorded, its ad appended
    // and the ads file rewritten: all of it or, on any failure, none of it
    // (the order book and the list as they were). One step of the edit
    // history (EditHistory::Edit::Intake): undo removes the ad and cancels the
    // order (marked, never deleted), redo puts both back; a step the order
    // book cannot follow changes nothing. With a shared order book (a
    // server) the order is only recorded there: it waits until the layout
    // computer takes it (takeWaitingOrders), and the list here is untouched.
    Result<Order> acceptOrder(const OrderInput &input);

    // The orders of the order book that wait to be taken into an ads list.
    Result<int> waitingOrders();
    // Takes every waiting order into the list: their ads appended in one save
    // of the ads file, the orders marked taken only when it is saved (if it is
    // not they stay waiting, and the list as it was); orders another computer
    // is taking at the same moment are left to it. One step of the edit
    // history (EditHistory::Edit::Take): undo removes the ads and puts the
    // orders back to waiting. Returns how many were taken.
    Result<int> takeWaitingOrders();

    // The receipt of an order, made from the receipt template of the working
    // folder (the folder of the ads file: kReceiptTemplateName with ".docx",
    // ".odt" or ".rtf", the first found) with its placeholders filled, into
    // the folder kReceiptFolderName beside it as "<number>.<format>", and,
    // when LibreOffice is there, as PDF beside it. whileWaiting is called
    // while LibreOffice works (PdfExport::Options).
    struct Receipt
    {
        QString document;
        QString pdf;       // empty when none was made
        QString pdfNotice; // why not, when LibreOffice was there but failed
    };
    static inline const QString kReceiptTemplateName = QStringLiteral("Квитанция");
    static inline const QString kReceiptFolderName = QStringLiteral("Квитанции");
    Result<Receipt> makeReceipt(const Order &order, const std::function<bool()> &whileWaiting = {});

    // Whom to call about renewals: the ads the next issue prints for the last
    // time and those the last issue used up, with their advertisers from the
    // order book where an order matches the ad, otherwise telephones found in
    // the texts (no order book is made for it). notice says what could not be read (the archive, the order
    // book); the lists hold what could.
    struct Renewals
    {
        QList<Renewal::Entry> lastInsertion;
        QList<Renewal::Entry> ranOut;
        QString notice;
    };
    Renewals renewals();

private:
    void writeAd(int index, const ComposedAd &ad);
    // The order book's side of undoing or redoing an Intake or a Take step:
    // the order cancelled or accepted again, the orders put back to waiting
    // or taken again, together with applyToList (which changes the list and
    // saves it).
    Status stepOrders(bool back, EditHistory::Edit edit, const std::function<Status()> &applyToList);
    Status addRubricFiles(const QString &name);
    Status stepThroughHistory(bool back);
    void settleAfterKilledRuns();
    QString otherInstance() const;

    QString m_adsPath;
    QString m_rubricsPath;
    QString m_templatePath;
    int m_currentRow = 1;
    AdOrder::Order m_adOrder = AdOrder::Order::List;
    int m_leadWords = 1;
    bool m_locking = false; // lockAds() was called: a new ads path is locked at once
    AdGridModel m_ads;
    RubricListModel m_rubrics;
    RateCardWatch m_rateCard;
    AdsFile m_adsFile;
    EditHistory m_history;
    FileLock m_lock;
    std::unique_ptr<OrderBook> m_orderBook;
    QString m_orderBookLocation;           // a server's address; empty for the file beside the ads file
    bool m_orderBookLocationGiven = false; // by setOrderBookLocation(): the settings file does not change it
};
