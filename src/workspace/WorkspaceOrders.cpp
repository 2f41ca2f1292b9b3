#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// The order book's side of the workspace: the book beside the ads file, the
// counter's orders as steps of the edit history, and the renewal list.

namespace {

QString orderBookPath(const QString &adsPath)
{
    return QFileInfo(adsPath).absoluteDir().filePath(OrderBook::fileName());
}

} // namespace

Result<OrderBook *> Workspace::orderBook()
{
    const QString path = orderBookPath(m_adsPath);
    if (m_orderBook && m_orderBook->path() == path)
        return m_orderBook.get();
    m_orderBook.reset();
    Result<std::unique_ptr<OrderBook>> opened = OrderBook::open(path);
    if (!opened)
        return opened.status();
    m_orderBook = std::move(opened.value());
    return m_orderBook.get();
}

Result<Order> Workspace::acceptOrder(const OrderInput &input)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    ComposedAd ad;
    ad.runs = QString::number(input.runs);
    ad.text = input.text;
    ad.rubric = input.rubric;
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return book.status();

    // The ad goes into the list and the ads file while the order's
    // transaction is open, so that the order is committed only with its ad
    // saved, and a failed commit takes the ad out again.
    bool appended = false;
    const Result<Order> accepted = book.value()->accept(input, [&](const Order &) -> Status {
        m_ads.appendAd();
        writeAd(m_ads.adCount() - 1, ad);
        if (Status saved = saveAds(); !saved) {
            m_ads.removeLastAds(1);
            return saved;
        }
        appended = true;
        return {};
    });
    if (!accepted) {
        if (appended) {
            m_ads.removeLastAds(1);
            if (Status restored = saveAds(); !restored)
                return Status::failure(accepted.status().message() +
                                       u"; объявление осталось в файле объявлений: "_s + restored.message());
        }
        return accepted.status();
    }
    if (appended)
        m_history.recordIntake(m_ads.adCount() - 1, accepted->number);
    return accepted;
}

Status Workspace::stepOrder(bool back, const std::function<Status()> &applyToList)
{
    const QString number = back ? m_history.nextUndoOrder() : m_history.nextRedoOrder();
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return Status::failure(u"Заказ %1 не %2: %3"_s.arg(number, back ? u"отменён"_s : u"восстановлен"_s,
                                                           book.status().message()),
                               book.status().code());
    if (back)
        return book.value()->cancel(number, QDateTime::currentDateTime(), applyToList);
    return book.value()->reinstate(number, applyToList);
}

Workspace::Renewals Workspace::renewals()
{
    Renewals lists;
    QStringList notices;
    lists.lastInsertion = Renewal::lastInsertion(m_ads.ads());
    if (Result<QList<Renewal::Entry>> used = Renewal::ranOut(m_adsPath); used)
        lists.ranOut = std::move(used.value());
    else
        notices << u"Последний выпуск не прочитан: "_s + used.status().message();

    // Without a book there is nothing to look up, and none is made for it.
    Renewal::AdvertiserLookup lookup;
    const bool bookExists = m_orderBook || QFileInfo::exists(orderBookPath(m_adsPath));
    const Result<OrderBook *> book = bookExists ? orderBook() : Result<OrderBook *>(nullptr);
    if (book && book.value()) {
        lookup = [&](const QList<Renewal::Entry> &ads) {
            QList<AdKey> keys;
            keys.reserve(ads.size());
            for (const Renewal::Entry &entry : ads)
                keys.append({entry.text, entry.rubric});
            QList<std::optional<Renewal::Advertiser>> found(ads.size());
            const Result<QList<std::optional<Advertiser>>> advertisers = book.value()->advertisersOfAds(keys);
            if (!advertisers) {
                notices << advertisers.status().message();
                return found;
            }
            for (qsizetype i = 0; i < ads.size() && i < advertisers.value().size(); ++i) {
                if (const std::optional<Advertiser> &advertiser = advertisers.value()[i])
                    found[i] = Renewal::Advertiser{advertiser->telephone, advertiser->name};
            }
            return found;
        };
    } else if (!book) {
        notices << book.status().message();
    }
    Renewal::findContacts(lists.lastInsertion, lookup);
    Renewal::findContacts(lists.ranOut, lookup);
    notices.removeDuplicates();
    lists.notice = notices.join(u"\n"_s);
    return lists;
}
