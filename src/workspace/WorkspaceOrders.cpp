#include "workspace/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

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
    const QString location = orderBookLocation();
    if (m_orderBook && m_orderBook->location() == location)
        return m_orderBook.get();
    m_orderBook.reset();
    Result<std::unique_ptr<OrderBook>> opened = OrderBook::open(location);
    if (!opened)
        return opened.status();
    m_orderBook = std::move(opened.value());
    return m_orderBook.get();
}

void Workspace::setOrderBookLocation(const QString &location)
{
    m_orderBookLocation = location;
    m_orderBookLocationGiven = true;
}

QString Workspace::orderBookLocation() const
{
    return m_orderBookLocation.isEmpty() ? orderBookPath(m_adsPath) : m_orderBookLocation;
}

namespace {

// The name a list is known by in the order book when it takes orders: this
// computer and the ads file.
QString listName(const QString &adsPath)
{
    return QSysInfo::machineHostName() + u':' + QFileInfo(adsPath).absoluteFilePath();
}

// The ad of an order (or of an order being taken) as the list stores it.
template <typename OrderOrInput> ComposedAd adOf(const OrderOrInput &order)
{
    return {QString::number(order.runs), order.text, order.rubric};
}

} // namespace

Result<Order> Workspace::acceptOrder(const OrderInput &input)
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    const ComposedAd ad = adOf(input);
    if (Status storable = AdFields::checkStorable(ad); !storable)
        return storable;
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return book.status();
    // A shared book: the order waits there for the layout computer.
    if (book.value()->isShared())
        return book.value()->accept(input);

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

Result<int> Workspace::waitingOrders()
{
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return book.status();
    return book.value()->waitingCount();
}

Result<int> Workspace::takeWaitingOrders()
{
    if (Status allowed = writable(); !allowed)
        return allowed;
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return book.status();
    int appended = 0;
    auto appendAds = [&](const QList<Order> &orders) -> Status {
        if (orders.isEmpty())
            return {};
        for (const Order &order : orders) {
            if (Status storable = AdFields::checkStorable(adOf(order)); !storable)
                return Status::failure(u"Заказ № %1: %2"_s.arg(order.number, storable.message()),
                                       storable.code());
        }
        const int first = m_ads.adCount();
        m_ads.appendAds(int(orders.size()));
        for (int i = 0; i < int(orders.size()); ++i)
            writeAd(first + i, adOf(orders[i]));
        if (Status saved = saveAds(); !saved) {
            m_ads.removeLastAds(int(orders.size()));
            return saved;
        }
        appended = int(orders.size());
        return {};
    };
    const Result<QList<Order>> taken = book.value()->takeWaiting(listName(m_adsPath), appendAds);
    if (!taken) {
        // Saved, but the book did not commit: the ads go again, or the next
        // take would add them twice.
        if (appended > 0) {
            m_ads.removeLastAds(appended);
            if (Status restored = saveAds(); !restored)
                return Status::failure(taken.status().message() +
                                       u"; объявления заказов остались в файле "
                                       u"объявлений: "_s +
                                       restored.message());
        }
        return taken.status();
    }
    if (taken->isEmpty())
        return 0;
    QStringList numbers;
    for (const Order &order : taken.value())
        numbers << order.number;
    m_history.recordTake(numbers);
    return int(numbers.size());
}

Status Workspace::stepOrders(bool back, EditHistory::Edit edit, const std::function<Status()> &applyToList)
{
    const QStringList numbers = back ? m_history.nextUndoOrders() : m_history.nextRedoOrders();
    const Result<OrderBook *> book = orderBook();
    if (!book)
        return Status::failure(u"Заказы %1 не %2: %3"_s.arg(numbers.join(u", "_s),
                                                            back ? u"отменены"_s : u"восстановлены"_s,
                                                            book.status().message()),
                               book.status().code());
    if (edit == EditHistory::Edit::Take) {
        if (back)
            return book.value()->returnToWaiting(numbers, applyToList);
        return book.value()->takeAgain(numbers, listName(m_adsPath), applyToList);
    }
    if (back)
        return book.value()->cancel(numbers.value(0), QDateTime::currentDateTime(), applyToList);
    return book.value()->reinstate(numbers.value(0), applyToList);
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
