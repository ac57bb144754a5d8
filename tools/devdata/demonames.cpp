/*
 * Draws names, identity numbers and passwords from a caller's QRandomGenerator, so one seed gives
 * one set of people, and spells numbers and class names in Chinese characters.
 */
#include "tools/devdata/demonames.h"

#include <QStringList>

namespace exam::devdata {

namespace {

// Roughly in order of frequency, so that drawing from the front more often looks natural.
const QString surnames =
    QStringLiteral("陳林黃張李王吳劉蔡楊許鄭謝郭洪邱曾廖賴徐周葉蘇莊呂江何蕭羅"
                   "高潘簡朱鍾彭游詹胡施沈余盧梁趙顏柯翁魏孫戴范方宋鄧杜傅侯曹");
const QString givenCharacters =
    QStringLiteral("志明俊傑家豪宇軒冠廷承恩怡君雅婷欣佳慧淑芬美玲宗翰柏宏建偉文彥郁涵詩庭思妤心瑜"
                   "子晴品岑育誠信安哲維宜蓁筱柔嘉琪信宏凱翔詠昱辰宥均睿芷若瑄鈞皓庭妍");
const char32_t rareCharacters[] = {U'堃', U'喆', U'犇', U'淼', U'焜', U'堉', U'玥'};

// Picks one character uniformly; from must not be empty.
QChar pick(QRandomGenerator &rng, const QString &from)
{
    return from.at(rng.bounded(int(from.size())));
}

} // namespace

QString personName(QRandomGenerator &rng)
{
    // Half of the draws come from the ten most common surnames.
    const int surname = rng.bounded(2) == 0 ? rng.bounded(10) : rng.bounded(int(surnames.size()));
    // The first branch draws an index below ten and the second any index, so the top ten can come
    // from either branch.
    QString name(surnames.at(surname));
    name += pick(rng, givenCharacters);
    // Nine draws in ten add a second given character, so about one name in ten has a single given
    // character.
    if (rng.bounded(10) != 0)
        name += pick(rng, givenCharacters);
    return name;
}

QString rareCharacterReference(QRandomGenerator &rng)
{
    const int count = int(std::size(rareCharacters));
    // The code point is written in decimal between &# and the semicolon.
    return QStringLiteral("&#%1;").arg(uint(rareCharacters[rng.bounded(count)]));
}

QString chineseNumber(int n)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    // Numbers below ten are one digit. From 10 to 99 the tens digit is written only from 20, and a
    // zero unit is dropped, so 15 → 十五 and 30 → 三十.
    if (n < 10)
        return QString(digits.at(n));
    QString text;
    if (n >= 20)
        text += digits.at(n / 10);
    text += QStringLiteral("十");
    if (n % 10 != 0)
        text += digits.at(n % 10);
    return text;
}

QString className(int grade, int classNo)
{
    return chineseNumber(grade) + QStringLiteral("年") + chineseNumber(classNo) +
           QStringLiteral("班");
}

QString identityNumber(QRandomGenerator &rng)
{
    // Area letters with their two-digit values, for the check digit.
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVXYWZIO";
    // Only the first eight letters, A to H, are drawn, so a letter's two-digit value is 10 plus
    // its index.
    const int letterIndex = rng.bounded(8); // mostly the big cities
    const int letterValue = 10 + letterIndex;
    int digits[9];
    digits[0] = 1 + rng.bounded(2); // 1 male, 2 female
    for (int i = 1; i < 8; ++i)
        digits[i] = rng.bounded(10);
    // The sum takes the letter value's tens plus nine times its units, then the digits weighted 8
    // down to 1, and the check digit makes it a multiple of 10. For A12345678 that is 1 + 0 + 120
    // = 121, so the check digit is 9.
    int sum = letterValue / 10 + (letterValue % 10) * 9;
    for (int i = 0; i < 8; ++i)
        sum += digits[i] * (8 - i);
    digits[8] = (10 - sum % 10) % 10;
    QString id{QLatin1Char(letters[letterIndex])};
    for (int d : digits)
        id += QLatin1Char(char('0' + d));
    return id;
}

QString randomPassword(QRandomGenerator &rng, int count)
{
    // The alphabet leaves out l, o, 0 and 1.
    static const QString characters = QStringLiteral("abcdefghijkmnpqrstuvwxyz23456789");
    QString text;
    for (int i = 0; i < count; ++i)
        text += pick(rng, characters);
    return text;
}

} // namespace exam::devdata
