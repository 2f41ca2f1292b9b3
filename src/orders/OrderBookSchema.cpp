#include "orders/OrderBookSchema.h"

#include "orders/OrderBook.h"

using namespace Qt::StringLiterals;

namespace OrderBookSchema {

namespace {

const QStringList kVersion1 = {
    u"CREATE TABLE advertisers ("
    "id INTEGER PRIMARY KEY, "
    "telephone TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL DEFAULT '')"_s,
    u"CREATE TABLE orders ("
    "id INTEGER PRIMARY KEY, "
    "number TEXT NOT NULL UNIQUE, "
    "created_at TEXT NOT NULL, "
    "clerk TEXT NOT NULL, "
    "advertiser_id INTEGER REFERENCES advertisers(id), "
    "text TEXT NOT NULL, "
    "rubric TEXT NOT NULL, "
    "runs INTEGER NOT NULL CHECK (runs >= 1), "
    "first_word_set_off INTEGER NOT NULL DEFAULT 0, "
    "frame INTEGER NOT NULL DEFAULT 0, "
    "price_kopecks INTEGER NOT NULL CHECK (price_kopecks >= 0), "
    "paid_kopecks INTEGER NOT NULL CHECK (paid_kopecks >= 0 AND paid_kopecks <= price_kopecks), "
    "payment_form TEXT NOT NULL, "
    "state TEXT NOT NULL DEFAULT 'accepted' CHECK (state IN ('accepted', 'cancelled')), "
    "cancelled_at TEXT)"_s,
    u"CREATE TABLE payments ("
    "id INTEGER PRIMARY KEY, "
    "order_id INTEGER NOT NULL REFERENCES orders(id), "
    "paid_at TEXT NOT NULL, "
    "amount_kopecks INTEGER NOT NULL CHECK (amount_kopecks > 0), "
    "form TEXT NOT NULL, "
    "clerk TEXT NOT NULL)"_s,
    u"CREATE TABLE number_counters (year INTEGER PRIMARY KEY, last INTEGER NOT NULL)"_s,
    u"CREATE INDEX orders_by_created_at ON orders(created_at)"_s,
    u"CREATE INDEX orders_by_advertiser ON orders(advertiser_id)"_s,
};

// The clerk's program keys an order it sends so that a retry is recorded once;
// a unique index (rather than a UNIQUE column, which SQLite cannot add to a
// table) allows any number of orders without a key. The payments are found by
// their order and by their day, the orders of an ad by its text and rubric,
// and an advertiser's orders newest first. The reports of a day or a period
// read their columns from the indexes of the time alone, without the rows.
const QStringList kVersion2 = {
    u"ALTER TABLE orders ADD COLUMN client_key TEXT"_s,
    u"CREATE UNIQUE INDEX orders_by_client_key ON orders(client_key)"_s,
    u"CREATE INDEX payments_by_order ON payments(order_id)"_s,
    u"CREATE INDEX payments_by_paid_at ON payments(paid_at, order_id, clerk, form, amount_kopecks)"_s,
    u"CREATE INDEX orders_by_ad ON orders(text, rubric, created_at)"_s,
    u"DROP INDEX orders_by_created_at"_s,
    u"CREATE INDEX orders_by_created_at ON orders(created_at, state, rubric, price_kopecks, paid_kopecks, "
    "advertiser_id)"_s,
    u"DROP INDEX orders_by_advertiser"_s,
    u"CREATE INDEX orders_by_advertiser ON orders(advertiser_id, created_at)"_s,
};

static_assert(OrderBook::kSchemaVersion == 2, "a new version needs its migration here");

} // namespace

const QStringList &migration(int toVersion)
{
    static const QStringList none;
    switch (toVersion) {
    case 1:
        return kVersion1;
    case 2:
        return kVersion2;
    default:
        return none;
    }
}

} // namespace OrderBookSchema
