#include "pricing/AdCount.h"

AdCount countAd(QStringView text)
{
    AdCount count;
    count.characters = int(text.size());
    return count;
}
