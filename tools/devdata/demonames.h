#pragma once
// Names, numbers and codes that look like those of a Taiwanese school.
#include <QRandomGenerator>
#include <QString>

namespace exam::devdata {

// A person's name: a common surname and one or two given-name characters.
QString personName(QRandomGenerator &rng);
// A given-name character that older code pages lack, written as a numeric character reference
// ("&#22531;"), as the school database keeps such characters.
QString rareCharacterReference(QRandomGenerator &rng);

// 1 → 一, 10 → 十, 21 → 二十一 (1 to 99).
QString chineseNumber(int n);
// Grade 1, class 3 → 一年三班.
QString className(int grade, int classNo);

// A national identity number with a valid check digit, such as A123456789.
QString identityNumber(QRandomGenerator &rng);

// `count` characters drawn from digits and letters.
QString randomPassword(QRandomGenerator &rng, int count);

} // namespace exam::devdata
