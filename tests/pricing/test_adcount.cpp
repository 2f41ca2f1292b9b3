// Counting an ad's words and characters as newspapers count them.

#include "pricing/AdCount.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAdCount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainText();
};

void TestAdCount::plainText()
{
    QCOMPARE(countAd(u"Продам гараж"_s).characters, 12);
}

QTEST_GUILESS_MAIN(TestAdCount)
#include "test_adcount.moc"
