#include "issue/AdOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace AdOrder {

namespace {

// The first byte of each part of a key; letters are their own weights.
enum KeyByte : unsigned char
{
    kSeparator = 0x01,
    kMark = 0x02,   // followed by the mark's own byte
    kNumber = 0x03, // followed by the count of digits (two bytes) and the digits
    kFirstCyrillic = 0x20,
    kFirstLatin = 0x70,
};

enum class Kind : unsigned char
{
    Mark,
    Blank,
    Quote, // ignored everywhere
    Dash,  // ignored at the start
    Digit,
    Letter,
};

struct ByteClass
{
    Kind kind = Kind::Mark;
    unsigned char weight = 0; // for letters
};

// The Cyrillic letters of Windows-1251 in alphabetical order, small letters;
// "ё" shares "е"'s place.
constexpr unsigned char kCyrillic[] = {
    0xE0,         0xE1,         0xE2, 0xE3, 0xB4 /* ґ */, 0xE4,         0x90 /* ђ */, 0x83 /* ѓ */,
    0xE5,         0xBA /* є */, 0xE6, 0xE7, 0xBE /* ѕ */, 0xE8,         0xB3 /* і */, 0xBF /* ї */,
    0xE9,         0xBC /* ј */, 0xEA, 0xEB, 0x9A /* љ */, 0xEC,         0xED,         0x9C /* њ */,
    0xEE,         0xEF,         0xF0, 0xF1, 0xF2,         0x9E /* ћ */, 0x9D /* ќ */, 0xF3,
    0xA2 /* ў */, 0xF4,         0xF5, 0xF6, 0xF7,         0x9F /* џ */, 0xF8,         0xF9,
    0xFA,         0xFB,         0xFC, 0xFD, 0xFE,         0xFF};

// Capital letters outside А..Я and the small letter each goes with.
constexpr std::pair<unsigned char, unsigned char> kOtherCapitals[] = {
    {0xA8, 0xB8} /* Ё */, {0x80, 0x90} /* Ђ */, {0x81, 0x83} /* Ѓ */, {0x8A, 0x9A} /* Љ */,
    {0x8C, 0x9C} /* Њ */, {0x8D, 0x9D} /* Ќ */, {0x8E, 0x9E} /* Ћ */, {0x8F, 0x9F} /* Џ */,
    {0xA1, 0xA2} /* Ў */, {0xA3, 0xBC} /* Ј */, {0xA5, 0xB4} /* Ґ */, {0xAA, 0xBA} /* Є */,
    {0xAF, 0xBF} /* Ї */, {0xB2, 0xB3} /* І */, {0xBD, 0xBE} /* Ѕ */};

constexpr unsigned char kQuotes[] = {'"', '\'', 0xAB, 0xBB, 0x84, 0x93, 0x94, 0x91, 0x92, 0x8B, 0x9B};
constexpr unsigned char kDashes[] = {'-', 0x96, 0x97};

std::array<ByteClass, 256> makeClasses()
{
    std::array<ByteClass, 256> classes{};
    for (int b = 0; b <= 0x20; ++b)
        classes[size_t(b)].kind = Kind::Blank;
    classes[0xA0].kind = Kind::Blank; // no-break space
    for (const unsigned char b : kQuotes)
        classes[b].kind = Kind::Quote;
    for (const unsigned char b : kDashes)
        classes[b].kind = Kind::Dash;
    for (int b = '0'; b <= '9'; ++b)
        classes[size_t(b)].kind = Kind::Digit;
    for (int i = 0; i < 26; ++i) {
        classes[size_t('a' + i)] = {Kind::Letter, static_cast<unsigned char>(kFirstLatin + i)};
        classes[size_t('A' + i)] = {Kind::Letter, static_cast<unsigned char>(kFirstLatin + i)};
    }
    unsigned char weight = kFirstCyrillic;
    for (const unsigned char b : kCyrillic)
        classes[b] = {Kind::Letter, weight++};
    classes[0xB8] = classes[0xE5]; // ё is е
    for (int b = 0xC0; b <= 0xDF; ++b)
        classes[size_t(b)] = classes[size_t(b + 0x20)];
    for (const auto &[capital, small] : kOtherCapitals)
        classes[capital] = classes[small];
    return classes;
}

const std::array<ByteClass, 256> &byteClasses()
{
    static const std::array<ByteClass, 256> classes = makeClasses();
    return classes;
}

} // namespace

QString settingName(Order order)
{
    return order == Order::Alphabetical ? u"алфавит"_s : u"список"_s;
}

std::optional<Order> fromSettingName(QStringView name)
{
    for (const Order order : {Order::List, Order::Alphabetical}) {
        if (name.compare(settingName(order), Qt::CaseInsensitive) == 0)
            return order;
    }
    return std::nullopt;
}

QString optionName(Order order)
{
    return order == Order::Alphabetical ? u"alpha"_s : u"list"_s;
}

std::optional<Order> fromOptionName(QStringView name)
{
    for (const Order order : {Order::List, Order::Alphabetical}) {
        if (name == optionName(order))
            return order;
    }
    return std::nullopt;
}

void appendSortKey(QByteArrayView text, QByteArray &key)
{
    const std::array<ByteClass, 256> &classes = byteClasses();
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    // No byte of text makes more than four of the key: a mark two, a blank
    // at most the separator before the next word, a run of n digits 3 + n.
    const qsizetype start = key.size();
    const qsizetype most = start + 4 * text.size();
    if (key.capacity() < most)
        key.reserve(std::max(most, 2 * key.capacity()));
    key.resize(most);
    auto *out = reinterpret_cast<unsigned char *>(key.data()) + start;
    auto *const first = out;

    // Blanks and dashes at the start count for nothing; quotes nowhere.
    while (p < end) {
        const Kind kind = classes[*p].kind;
        if (kind != Kind::Blank && kind != Kind::Quote && kind != Kind::Dash)
            break;
        ++p;
    }
    bool blankBefore = false;
    while (p < end) {
        const ByteClass c = classes[*p];
        // Letters first: nearly every byte is one.
        if (c.kind == Kind::Letter) {
            if (blankBefore) {
                *out++ = kSeparator;
                blankBefore = false;
            }
            *out++ = c.weight;
            ++p;
            continue;
        }
        if (c.kind == Kind::Quote) {
            ++p;
            continue;
        }
        if (c.kind == Kind::Blank) {
            blankBefore = true;
            ++p;
            continue;
        }
        // A separator only between words: blanks at the end count for nothing.
        if (blankBefore)
            *out++ = kSeparator;
        blankBefore = false;
        if (c.kind == Kind::Digit) {
            while (p + 1 < end && *p == '0' && classes[p[1]].kind == Kind::Digit)
                ++p;
            const auto *digits = p;
            while (p < end && classes[*p].kind == Kind::Digit)
                ++p;
            // More digits than two bytes count compare by their first 65,535.
            const qsizetype count = std::min<qsizetype>(p - digits, 0xFFFF);
            *out++ = kNumber;
            *out++ = static_cast<unsigned char>(count >> 8);
            *out++ = static_cast<unsigned char>(count & 0xFF);
            out = std::copy(digits, p, out);
        } else {
            *out++ = kMark;
            *out++ = *p++;
        }
    }
    key.resize(start + (out - first));
}

QByteArray sortKey(QByteArrayView text)
{
    QByteArray key;
    appendSortKey(text, key);
    return key;
}

bool lessKey(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    const int common = shorter == 0 ? 0 : std::memcmp(a.data(), b.data(), size_t(shorter));
    return common < 0 || (common == 0 && a.size() < b.size());
}

void SortKeys::reserve(qsizetype texts, qsizetype bytes)
{
    m_ends.reserve(size_t(texts));
    m_pool.reserve(bytes);
}

void SortKeys::clear()
{
    m_ends.clear();
    m_pool.resize(0);
}

void SortKeys::add(QByteArrayView text)
{
    appendSortKey(text, m_pool);
    m_ends.push_back(m_pool.size());
}

QByteArrayView SortKeys::key(qsizetype i) const
{
    const qsizetype begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
    return QByteArrayView(m_pool.constData() + begin, m_ends[size_t(i)] - begin);
}

void SortKeys::sortStable(std::vector<int> &items) const
{
    if (items.size() < 2)
        return;
    // Each key's place is looked up once, not at every comparison. The bytes
    // all the keys begin with are passed over, and the eight after them are
    // held as one number, which decides most comparisons: a key that ends
    // within them is padded with zeros, which sort first as its end does.
    struct Item
    {
        quint64 head;
        const char *rest; // from the first byte the keys do not all share
        int restSize;
        int index;
    };
    const QByteArrayView first = key(items.front());
    qsizetype common = first.size();
    for (const int i : items) {
        const QByteArrayView k = key(i);
        common = std::min(common, k.size());
        if (common > 0 && std::memcmp(first.data(), k.data(), size_t(common)) != 0)
            common = std::mismatch(first.data(), first.data() + common, k.data()).first - first.data();
    }
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const int i : items) {
        const QByteArrayView rest = key(i).sliced(common);
        quint64 head = 0;
        for (qsizetype b = 0; b < 8; ++b)
            head = (head << 8) | (b < rest.size() ? quint8(rest[b]) : 0);
        sorted.push_back({head, rest.data(), int(rest.size()), i});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item &a, const Item &b) {
        if (a.head != b.head)
            return a.head < b.head;
        // The heads hold every byte of keys of up to eight.
        if (a.restSize <= 8 && b.restSize <= 8)
            return a.restSize < b.restSize;
        return lessKey(QByteArrayView(a.rest, a.restSize), QByteArrayView(b.rest, b.restSize));
    });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = sorted[i].index;
}

void orderGroups(const AdList &ads, Order order, std::vector<std::vector<int>> &groups)
{
    if (order != Order::Alphabetical)
        return;
    SortKeys keys;
    keys.reserve(ads.count(), 0);
    for (int i = 0; i < ads.count(); ++i)
        keys.add(ads.rawField(i, AdList::Text));
    for (std::vector<int> &group : groups)
        keys.sortStable(group);
}

} // namespace AdOrder
