#pragma once

#include <QStringList>

// The statements that bring an order book from one schema version to the next:
// migration(1) makes the first schema in an empty file, migration(2) brings a
// version 1 book to version 2, and so on up to OrderBook::kSchemaVersion. The
// statements of a version, once released, never change: books made by that
// program hold exactly them.
//
// The SQL keeps to what SQLite and PostgreSQL share: INTEGER and TEXT columns,
// timestamps as "yyyy-MM-ddTHH:mm:ss" text in local time, money as INTEGER
// kopecks ("INTEGER PRIMARY KEY" is SQLite's row id; PostgreSQL spells it
// with an identity).
namespace OrderBookSchema {

const QStringList &migration(int toVersion);

} // namespace OrderBookSchema
