/*
 * Draws one-colour icons from SVG drawings compiled into the program. Both ways in, an icon that
 * paints itself on demand and a fixed pixmap, end in draw, which renders the shape through a
 * shared renderer and then recolours it. A symbol without a drawing falls back to the circle
 * there, so callers need not check first.
 */
#include "app/widgets/Icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace bc::app::Icons {

namespace {

QString resource(const std::string& symbol) {
  return QStringLiteral(":/icons/") + QString::fromStdString(symbol) + QStringLiteral(".svg");
}

// Parsed drawings are kept for the life of the program under their resource name, so unknown
// symbols all share the circle's one.
QSvgRenderer& renderer(const std::string& symbol) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  const QString name = has(symbol) ? resource(symbol) : resource("circle");
  auto& slot = cache[name];
  if (!slot) slot = std::make_shared<QSvgRenderer>(name);
  return *slot;
}

QImage draw(const std::string& symbol, const QColor& tint, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  renderer(symbol).render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  // The drawing is black lines: keep their coverage, take the tint's colour.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // The tint's alpha is multiplied by the coverage: a half covered edge pixel under a tint of
  // alpha 0.35 ends at about 0.175.
  p.fillRect(image.rect(), tint);
  return image;
}

class TintEngine : public QIconEngine {
public:
  TintEngine(std::string symbol, QColor tint, QColor selected)
      : symbol_(std::move(symbol)), tint_(tint), selected_(selected) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // Drawn in device pixels: a 16 by 16 rect at ratio 2 renders 32 by 32, and the ratio set on
    // the pixmap fits it back into the rect.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap pm = pixmap(rect.size() * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    painter->drawPixmap(rect, pm);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    // Without a valid second colour a selected row keeps the tint. Disabled replaces the colour's
    // own alpha.
    QColor c = mode == QIcon::Selected && selected_.isValid() ? selected_ : tint_;
    if (mode == QIcon::Disabled) c.setAlphaF(0.35f);
    return QPixmap::fromImage(draw(symbol_, c, size));
  }

  QIconEngine* clone() const override { return new TintEngine(symbol_, tint_, selected_); }
  QString key() const override { return QStringLiteral("bc-tint"); }

private:
  std::string symbol_;
  QColor tint_;
  QColor selected_;
};

} // namespace

bool has(const std::string& symbol) { return QFile::exists(resource(symbol)); }

QIcon icon(const std::string& symbol, const QColor& tint, const QColor& selected) {
  return QIcon(new TintEngine(symbol, tint, selected));
}

QPixmap pixmap(const std::string& symbol, const QColor& tint, int size, qreal devicePixelRatio) {
  // Rounds to the nearest device pixel: 15 at 1.5 is 22.5 and gives 23.
  const int device = int(size * devicePixelRatio + 0.5);
  QPixmap pm = QPixmap::fromImage(draw(symbol, tint, QSize(device, device)));
  pm.setDevicePixelRatio(devicePixelRatio);
  return pm;
}

} // namespace bc::app::Icons
