// Build-time tool: renders the program icon from its SVG drawing and turns the
// user guide (Markdown with screenshots) into the PDF help document.
//   docgen icon  IN.svg OUT.png SIZE
//   docgen guide IN.md  OUT.pdf
//   docgen shrink IN.png OUT.png MAXWIDTH
// shrink keeps the guide's screenshots small: scaled to at most MAXWIDTH
// pixels and stored with a 256-colour palette.
// The guide's PDF opens with a table of contents (its level-2 and level-3
// headings with their pages), numbers every page at the foot and carries
// the same headings as bookmarks.
#include <QAbstractTextDocumentLayout>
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
#include <QTextLayout>
#include <QUrl>
#include <cstdio>
#include <vector>

#include "docs/tools/PdfOutline.h"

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

// A heading of the guide (Markdown levels 2 and 3) and where it lies once
// laid out.
struct Heading {
  QString title;
  int level = 2;
  int blockNumber = 0;  // in the final document
  int page = 1;         // counted from 1
  double top = 0;       // points below the top of its page's text area
};

std::vector<Heading> FindHeadings(const QTextDocument& doc) {
  std::vector<Heading> headings;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    if (level == 2 || level == 3) headings.push_back({b.text(), level, b.blockNumber()});
  }
  return headings;
}

// Where a block's line lies in the laid-out document (points from the top of
// page 1's text area).
double LineTop(const QTextDocument& doc, const QTextBlock& block, int line) {
  const double blockTop = doc.documentLayout()->blockBoundingRect(block).top();
  const QTextLayout* layout = block.layout();
  if (!layout || layout->lineCount() == 0) return blockTop;
  return blockTop + layout->lineAt(std::min(line, layout->lineCount() - 1)).y();
}

void LocateHeadings(QTextDocument& doc, std::vector<Heading>& headings) {
  const double pageHeight = doc.pageSize().height();
  for (auto& h : headings) {
    const double y = LineTop(doc, doc.findBlockByNumber(h.blockNumber), 0);
    h.page = static_cast<int>(y / pageHeight) + 1;
    h.top = y - (h.page - 1) * pageHeight;
  }
}

// Qt's layout breaks a paragraph between pages line by line, but drawing a
// page also draws the line just above it, so the text layer of the PDF
// would hold that line twice. A paragraph that would run over a page break
// starts on the next page instead (one taller than a page is left alone).
void KeepParagraphsOnOnePage(QTextDocument& doc) {
  const double pageHeight = doc.pageSize().height();
  const auto pageOf = [pageHeight](double y) { return static_cast<int>(y / pageHeight); };
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (!layout || layout->lineCount() < 2) continue;
    const double first = LineTop(doc, b, 0), last = LineTop(doc, b, layout->lineCount() - 1);
    if (pageOf(first) == pageOf(last) || last - first > 0.9 * pageHeight) continue;
    QTextBlockFormat format = b.blockFormat();
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(b).setBlockFormat(format);  // lays out again from here
  }
}

// Inserts "Contents" and one line per heading (title, a right-aligned page
// number) before the first heading, which starts a new page. Returns the
// block numbers of the page-number lines, in heading order.
std::vector<int> InsertContents(QTextDocument& doc, std::vector<Heading>& headings,
                                double columnWidth) {
  std::vector<int> lines;
  if (headings.empty()) return lines;
  QTextBlock first = doc.findBlockByNumber(headings.front().blockNumber);
  QTextBlockFormat firstFormat = first.blockFormat();
  const QTextCharFormat headingChars = first.charFormat();
  QTextCursor cursor(first);
  cursor.insertBlock(firstFormat, headingChars);
  cursor.movePosition(QTextCursor::PreviousBlock);
  cursor.insertText("Contents");
  QTextBlockFormat contentsTitle = firstFormat;
  contentsTitle.setHeadingLevel(0);  // not a heading of its own in the outline
  cursor.setBlockFormat(contentsTitle);

  QTextBlockFormat entry;
  entry.setBottomMargin(2);
  QTextCharFormat entryChars;
  for (const auto& h : headings) {
    QTextBlockFormat f = entry;
    f.setIndent(h.level - 2);
    // The tab stop counts from the indented edge: every number ends at the
    // same right edge.
    f.setTabPositions({QTextOption::Tab(columnWidth - 8 - f.indent() * doc.indentWidth(),
                                        QTextOption::RightTab)});
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertBlock(f, entryChars);
    cursor.insertText(h.title + "\t000");
    lines.push_back(cursor.block().blockNumber());
  }
  QTextBlockFormat spacer = entry;
  spacer.setBottomMargin(0);
  cursor.insertBlock(spacer, entryChars);

  // The guide proper starts on a page of its own.
  const int shift = static_cast<int>(headings.size()) + 2;
  for (auto& h : headings) h.blockNumber += shift;
  QTextCursor firstHeading(doc.findBlockByNumber(headings.front().blockNumber));
  firstFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  firstHeading.setBlockFormat(firstFormat);
  return lines;
}

// Writes each heading's page into its contents line; laying out again may
// move a heading, so it repeats until the numbers hold.
void NumberContents(QTextDocument& doc, std::vector<Heading>& headings,
                    const std::vector<int>& lines) {
  for (int pass = 0; pass < 5; ++pass) {
    KeepParagraphsOnOnePage(doc);
    LocateHeadings(doc, headings);
    bool changed = false;
    for (std::size_t i = 0; i < headings.size(); ++i) {
      QTextBlock line = doc.findBlockByNumber(lines[i]);
      const QString want = headings[i].title + "\t" + QString::number(headings[i].page);
      if (line.text() == want) continue;
      QTextCursor c(line);
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      c.insertText(want);
      changed = true;
    }
    if (!changed) return;
  }
}

// The document drawn page by page, clipped to the page, with the page number
// at the foot.
void PrintPages(QTextDocument& doc, QPdfWriter& writer, double footer) {
  const QSizeF body = doc.pageSize();
  const int pages = doc.pageCount();
  QPainter painter(&writer);
  QFont numberFont = doc.defaultFont();
  numberFont.setPointSizeF(9);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) writer.newPage();
    const double top = page * body.height();
    painter.save();
    painter.translate(0, -top);
    painter.setClipRect(QRectF(0, top, body.width(), body.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, body.width(), body.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(numberFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, body.height(), body.width(), footer), Qt::AlignCenter,
                     QString::number(page + 1));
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
  const QMarginsF margins(18, 18, 18, 18);  // millimetres
  writer.setPageMargins(margins, QPageLayout::Millimeter);
  writer.setTitle("Orvella User Guide");
  writer.setCreator("Orvella");
  writer.setResolution(72);
  const QRectF paint = writer.pageLayout().paintRectPoints();
  constexpr double kFooter = 24;  // points below the text for the page number
  doc.setPageSize(QSizeF(paint.width(), paint.height() - kFooter));
  FitImages(doc, paint.width());

  std::vector<Heading> headings = FindHeadings(doc);
  const std::vector<int> lines = InsertContents(doc, headings, doc.textWidth());
  NumberContents(doc, headings, lines);
  PrintPages(doc, writer, kFooter);

  std::vector<OutlineEntry> outline;
  for (const auto& h : headings)
    outline.push_back({h.title, h.level - 1, h.page - 1, paint.top() + h.top});
  if (!AppendOutline(out, outline, writer.pageLayout().fullRectPoints().height())) return 1;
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
