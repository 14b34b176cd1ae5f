// Build-time tool: renders the program icon from its SVG drawing and turns the
// user guide (Markdown with screenshots) into the PDF help document.
//   docgen icon  IN.svg OUT.png SIZE
//   docgen guide IN.md  OUT.pdf
//   docgen shrink IN.png OUT.png MAXWIDTH
// shrink keeps the guide's screenshots small: scaled to at most MAXWIDTH
// pixels and stored with a 256-colour palette.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdio>

namespace {

int RenderIcon(const QString& in, const QString& out, int size) {
  QSvgRenderer svg(in);
  if (!svg.isValid()) return 1;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  return image.save(out) ? 0 : 1;
}

int Shrink(const QString& in, const QString& out, int maxWidth) {
  QImage image(in);
  if (image.isNull() || maxWidth <= 0) return 1;
  if (image.width() > maxWidth) image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_RGB32)
              .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  return image.save(out, "PNG", 9) ? 0 : 1;
}

// Screenshots wider than the text column are scaled down to fit it.
void FitImages(QTextDocument& doc, double columnWidth) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QImage image =
          doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
      if (image.isNull()) continue;
      const double width = std::min<double>(image.width() * 0.75, columnWidth);
      format.setWidth(width);
      format.setHeight(image.height() * width / image.width());
      QTextCursor cursor(&doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

int RenderGuide(const QString& in, const QString& out) {
  QFile file(in);
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QTextDocument doc;
  doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in).absolutePath() + "/"));
  doc.setDefaultStyleSheet(
      "h1 { color: #173a5e; } h2 { color: #2b5d8c; } code { font-family: monospace; }");
  QFont font("DejaVu Sans", 10);
  doc.setDefaultFont(font);
  doc.setMarkdown(QString::fromUtf8(file.readAll()));

  QPdfWriter writer(out);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
  writer.setTitle("Orvella User Guide");
  writer.setCreator("Orvella");
  writer.setResolution(72);
  const QRectF page = writer.pageLayout().paintRectPoints();
  doc.setPageSize(page.size());
  FitImages(doc, page.width());
  doc.print(&writer);
  return QFileInfo(out).size() > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 5 && args[1] == "icon") return RenderIcon(args[2], args[3], args[4].toInt());
  if (args.size() == 4 && args[1] == "guide") return RenderGuide(args[2], args[3]);
  if (args.size() == 5 && args[1] == "shrink") return Shrink(args[2], args[3], args[4].toInt());
  std::fprintf(stderr,
               "usage: docgen icon IN.svg OUT.png SIZE | docgen guide IN.md OUT.pdf | "
               "docgen shrink IN.png OUT.png MAXWIDTH\n");
  return 2;
}
