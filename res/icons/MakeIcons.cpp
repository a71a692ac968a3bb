// Draws the program's icons (128: program icon, 131: internet shortcut) into PNG files. The
// program icon is the picture of docs/zarvendi.svg; at 16 pixels it keeps only the "Ä", large
// enough to read, without the arrow and the "ae".
// Not part of the normal build: `cmake --build <dir> --target zarvendi_makeicons`, then run
// it with the output folder as argument (QT_QPA_PLATFORM=offscreen works).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

void DrawProgramIcon(QPainter& p, int s) {
  const qreal u = s / 32.0;
  QLinearGradient bg(0, 0, 0, s);
  bg.setColorAt(0, QColor(58, 110, 200));
  bg.setColorAt(1, QColor(24, 62, 140));
  p.setPen(QPen(QColor(16, 40, 96), qMax(1.0, u)));
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, s - u, s - u), 5 * u, 5 * u);

  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  p.setPen(Qt::white);
  if (s < 24) {
    // The smallest size: one letter over the whole tile.
    f.setPixelSize(static_cast<int>(std::lround(s * 0.85)));
    p.setFont(f);
    p.drawText(QRectF(0, 0, s, s + 1), Qt::AlignCenter, QStringLiteral("Ä"));
    return;
  }
  f.setPixelSize(static_cast<int>(21 * u));
  p.setFont(f);
  p.drawText(QRectF(0, -1 * u, s * 0.62, s * 0.95), Qt::AlignCenter, QStringLiteral("Ä"));
  f.setPixelSize(static_cast<int>(11 * u));
  p.setFont(f);
  p.setPen(QColor(255, 196, 64));
  p.drawText(QRectF(s * 0.52, s * 0.50, s * 0.46, s * 0.44), Qt::AlignCenter, QStringLiteral("ae"));
  // The exchange arrow between the two forms.
  QPen arrow(QColor(255, 196, 64), qMax(1.2, 1.8 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(arrow);
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(22 * u, 6 * u);
  path.quadTo(28 * u, 7 * u, 27 * u, 15 * u);
  p.drawPath(path);
  p.drawLine(QPointF(27 * u, 15 * u), QPointF(24.5 * u, 12.5 * u));
  p.drawLine(QPointF(27 * u, 15 * u), QPointF(29 * u, 12 * u));
}

void DrawShortcutIcon(QPainter& p, int s) {
  const qreal u = s / 32.0;
  // A globe...
  QRadialGradient globe(QPointF(12 * u, 12 * u), 14 * u);
  globe.setColorAt(0, QColor(140, 200, 255));
  globe.setColorAt(1, QColor(30, 100, 190));
  p.setPen(QPen(QColor(20, 60, 120), qMax(1.0, u)));
  p.setBrush(globe);
  const QRectF g(2 * u, 2 * u, 20 * u, 20 * u);
  p.drawEllipse(g);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 240, 255), qMax(1.0, 0.8 * u)));
  p.drawEllipse(QRectF(7 * u, 2 * u, 10 * u, 20 * u));
  p.drawLine(QPointF(2 * u, 12 * u), QPointF(22 * u, 12 * u));
  p.drawLine(QPointF(12 * u, 2 * u), QPointF(12 * u, 22 * u));
  // ...behind a page of text.
  p.setPen(QPen(QColor(90, 90, 90), qMax(1.0, u)));
  p.setBrush(QColor(252, 252, 248));
  p.drawRect(QRectF(13 * u, 11 * u, 17 * u, 19.5 * u));
  p.setPen(QPen(QColor(110, 110, 130), qMax(1.0, 1.2 * u)));
  for (int i = 0; i < 5; ++i) {
    const qreal y = (14.5 + 3.2 * i) * u;
    p.drawLine(QPointF(15.5 * u, y), QPointF((i == 4 ? 23 : 27.5) * u, y));
  }
}

bool Save(const QString& dir, int id, int size, void (*draw)(QPainter&, int)) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  draw(p, size);
  p.end();
  return img.save(QStringLiteral("%1/%2-%3.png").arg(dir).arg(id).arg(size));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  bool ok = true;
  for (int size : {16, 32, 48, 64}) {
    ok = Save(dir, 128, size, DrawProgramIcon) && ok;
    ok = Save(dir, 131, size, DrawShortcutIcon) && ok;
  }
  // The large sizes of the program icon, for the desktop's icon theme.
  for (int size : {128, 256}) ok = Save(dir, 128, size, DrawProgramIcon) && ok;
  return ok ? 0 : 1;
}
