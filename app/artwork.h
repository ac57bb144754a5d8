#pragma once
// The program's picture: an answer sheet with a few marked bubbles, drawn rather than shipped.
#include <QPixmap>

namespace exam::gui {

QPixmap answerSheetPicture(int height);

} // namespace exam::gui
