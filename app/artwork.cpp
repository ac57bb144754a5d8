/*
 * Paints the program's picture at any requested height: a paper sheet with a folded corner, timing
 * marks down its left edge, six rows of four answer bubbles with one filled per row, and a red
 * title strip. Every measure is a fraction of the height, and the width is 0.78 of it, so the same
 * drawing serves both the 64-pixel and the 150-pixel uses.
 */
#include "app/artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace exam::gui {

QPixmap answerSheetPicture(int height)
{
    const qreal h = height;
    const qreal w = h * 0.78;
    // The width is rounded up: height 64 gives w = 49.92 and a 50-pixel-wide pixmap. The
    // transparent fill leaves everything outside the sheet see-through.
    QPixmap picture(QSize(qCeil(w), height));
    picture.fill(Qt::transparent);

    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen grows with the picture but never drops below one pixel: height 64 gives 1, and
    // height 150 gives about 2.34. The sheet is inset by one pen width so that its outline stays
    // inside the pixmap.
    const qreal pen = qMax<qreal>(1.0, h / 64);
    const QRectF sheet(pen, pen, w - 2 * pen, h - 2 * pen);

    QPainterPath outline;
    // The top-right corner is cut diagonally by 22% of the width. The timing marks start below
    // this cut.
    const qreal fold = w * 0.22;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    p.setPen(QPen(QColor(0x2f, 0x4f, 0x7f), pen));
    p.setBrush(QColor(0xfd, 0xfb, 0xf2));
    p.drawPath(outline);

    // The timing marks along the edge that the reader aligns on.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const int rows = 6;
    // The rows begin 4% of the height below the fold and leave 5% free at the bottom. The span
    // between is split into six equal steps, one per row of marks and bubbles.
    const qreal top = sheet.top() + fold + h * 0.04;
    const qreal step = (sheet.bottom() - top - h * 0.05) / rows;
    for (int r = 0; r < rows; ++r)
        p.drawRect(
            QRectF(sheet.left() + w * 0.06, top + r * step + step * 0.35, w * 0.07, step * 0.3));

    // Four answer bubbles per row, one of them marked in pencil.
    const int marked[rows] = {1, 3, 0, 2, 2, 1};
    // Each bubble is 0.6 of a step wide and 0.48 high, centred vertically in its step. Column c
    // sits at 0.27 + 0.17·c of the width, so the fourth column is centred at 0.78 of it.
    const qreal radius = step * 0.3;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QPointF centre(sheet.left() + w * 0.27 + c * (w * 0.17),
                                 top + r * step + step / 2);
            // marked[r] is the filled column of row r, so row 0 fills its second bubble. Pen and
            // brush are set for every bubble because the previous one may have left the other
            // style.
            if (c == marked[r]) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x33, 0x33, 0x33));
            } else {
                p.setPen(QPen(QColor(0xc0, 0x30, 0x30), pen));
                p.setBrush(Qt::NoBrush);
            }
            p.drawEllipse(centre, radius, radius * 0.8);
        }
    }

    // The title strip of the sheet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc0, 0x30, 0x30));
    p.drawRect(QRectF(sheet.left() + w * 0.06, sheet.top() + h * 0.06, w * 0.5, h * 0.035));
    p.drawRect(QRectF(sheet.left() + w * 0.06, sheet.top() + h * 0.12, w * 0.35, h * 0.025));
    return picture;
}

} // namespace exam::gui
