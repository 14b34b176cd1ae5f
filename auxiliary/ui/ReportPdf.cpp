#include "auxiliary/ui/ReportPdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "weights/core/PolarGeometry.h"

namespace orvella {

namespace {

// The report's columns: a tab moves to the next multiple of this many
// characters, as in a text viewer.
constexpr int kTabColumns = 16;
// The report's font: this size where the widest line fits, smaller down to
// the least size, then a landscape page, then lines wrapped at a blank.
constexpr double kFontPoints = 8.5;
constexpr double kLeastFontPoints = 6.0;
// Blanks before the rest of a wrapped line.
constexpr int kWrapIndent = 4;

// A line with its tabs turned into blanks. The text is drawn as plain
// monospaced characters, so every character lands on the page where the
// text viewer puts it and reads back from the PDF as it was written.
QString ExpandTabs(const QString& line) {
  QString out;
  for (const QChar c : line) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % kTabColumns != 0);
    } else {
      out += c;
    }
  }
  return out;
}

QStringList ReportLines(const std::string& text) {
  QString all = QString::fromStdString(text);
  all.replace("\r\n", "\n");
  QStringList lines = all.split('\n');
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QString& line : lines) line = ExpandTabs(line);
  return lines;
}

qsizetype LongestLine(const QStringList& lines) {
  qsizetype longest = 1;
  for (const QString& line : lines) longest = std::max(longest, line.size());
  return longest;
}

// Lines longer than `columns` characters broken at their last blank before
// the limit (at the limit when there is none), the rest indented.
QStringList Wrapped(const QStringList& lines, qsizetype columns) {
  QStringList out;
  const QString indent(kWrapIndent, ' ');
  for (QString line : lines) {
    while (line.size() > columns) {
      qsizetype cut = line.lastIndexOf(' ', columns);
      if (cut <= kWrapIndent) cut = columns;
      out << line.left(cut);
      line = indent + line.mid(cut).trimmed();
    }
    out << line;
  }
  return out;
}

// The polar plot in `area` (a square): circles at 0.5 R and R, the axes,
// the frame labels and the correction arrows.
void DrawPolar(QPainter& p, const QRectF& area, const ReportPlot& plot) {
  const double scale = area.width() / (2 * kPlotRadius);
  const QPointF centre = area.center();
  auto at = [&](PlotPoint q) {
    return QPointF(centre.x() + q.x * scale, centre.y() - q.y * scale);
  };
  p.setPen(QPen(Qt::gray, 0.8));
  for (double r : {0.5, 1.0, kPlotRadius}) p.drawEllipse(centre, r * scale, r * scale);
  p.drawLine(at({-kPlotRadius, 0}), at({kPlotRadius, 0}));
  p.drawLine(at({0, -kPlotRadius}), at({0, kPlotRadius}));

  const QFontMetricsF metrics(p.font());
  auto label = [&](PlotPoint anchor, const std::string& text, LabelPlacement place) {
    const QString t = QString::fromStdString(text);
    const QPointF a = at(anchor);
    const double w = metrics.horizontalAdvance(t);
    const double x = place.right ? a.x() : a.x() - w;
    const double y = place.above ? a.y() - metrics.descent() : a.y() + metrics.ascent();
    p.drawText(QPointF(x, y), t);
  };
  const PolarFrame& frame = plot.frame;
  p.setPen(Qt::black);
  for (const PlotLabel& l : frame.labels) label(l.at, l.text, l.placement);
  for (std::size_t i = 1; i < frame.rotationArc.size(); ++i)
    p.drawLine(at(frame.rotationArc[i - 1]), at(frame.rotationArc[i]));
  p.drawLine(at(frame.arrowHead[0]), at(frame.arrowHead[1]));
  p.drawLine(at(frame.arrowHead[1]), at(frame.arrowHead[2]));

  p.setPen(QPen(QColor(0, 70, 160), 2));
  for (const PlotArrow& arrow : plot.arrows) {
    p.drawLine(centre, at(arrow.tip));
    label(arrow.tip, arrow.label, arrow.placement);
  }
}

}  // namespace

ReportPlot ReportPlotOf(const Project& m, const BalanceSolution& s) {
  ReportPlot plot;
  plot.title = m.Run().TrimMode() != 0 ? "Trim Balance Solution" : "Trial Balance Solution";
  plot.frame = BuildPolarFrame(m);
  plot.arrows = CorrectionArrows(m, s);
  return plot;
}

bool WriteReportPdf(FileStore& files, const std::string& file, const std::string& reportText,
                    const Project* m, const BalanceSolution* s, std::string* error) {
  if (m == nullptr || s == nullptr) return WriteReportPdf(files, file, reportText, nullptr, error);
  const ReportPlot plot = ReportPlotOf(*m, *s);
  return WriteReportPdf(files, file, reportText, &plot, error);
}

std::optional<std::vector<std::uint8_t>> ReportPdfBytes(const std::string& reportText,
                                                        const ReportPlot* plot) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setTitle("Balance Report");
    writer.setCreator("Orvella");
    QFont font("Monospace");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(kFontPoints);

    // The largest size, up to kFontPoints, at which the widest line fits
    // the page's width; landscape when portrait would need less than the
    // least size.
    QStringList lines = ReportLines(reportText);
    const double longest = static_cast<double>(LongestLine(lines));
    const auto columnsAt = [&](double points) {
      QFont f = font;
      f.setPointSizeF(points);
      const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
      return page.width() / QFontMetricsF(f, &writer).horizontalAdvance(QString(100, 'x')) * 100;
    };
    double points = kFontPoints;
    for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
      writer.setPageOrientation(orientation);
      points = std::min(kFontPoints,
                        std::floor(kFontPoints * columnsAt(kFontPoints) / longest * 10) / 10);
      if (points >= kLeastFontPoints) break;
    }
    points = std::max(points, kLeastFontPoints);
    font.setPointSizeF(points);
    lines = Wrapped(lines, static_cast<qsizetype>(std::floor(columnsAt(points))));

    QPainter p;
    if (!p.begin(&writer)) return std::nullopt;
    p.setFont(font);
    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    const QRectF area(0, 0, page.width(), page.height());
    const QFontMetricsF metrics(font, &writer);
    const double lineHeight = metrics.lineSpacing();
    double y = 0;
    for (const QString& line : lines) {
      if (y + lineHeight > area.height()) {
        writer.newPage();
        y = 0;
      }
      p.drawText(QPointF(0, y + metrics.ascent()), line);
      y += lineHeight;
    }
    if (plot != nullptr) {
      writer.newPage();
      QFont heading = font;
      heading.setPointSizeF(12);
      heading.setBold(true);
      p.setFont(heading);
      p.drawText(QPointF(0, QFontMetricsF(heading, &writer).ascent()),
                 QString::fromStdString(plot->title));
      p.setFont(font);
      const double side = std::min(area.width(), area.height() - 3 * lineHeight);
      DrawPolar(p, QRectF((area.width() - side) / 2, 3 * lineHeight, side, side), *plot);
    }
    if (!p.end()) return std::nullopt;
  }
  const QByteArray& data = buffer.data();
  if (data.isEmpty()) return std::nullopt;
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

bool WriteReportPdf(FileStore& files, const std::string& file, const std::string& reportText,
                    const ReportPlot* plot, std::string* error) {
  // Made whole in memory first, then written as every file of ours: to a
  // temporary file synced and renamed over the target, so a full disk or
  // any failed write leaves an older PDF whole.
  const auto bytes = ReportPdfBytes(reportText, plot);
  files.SetWriteError(0);
  if (bytes && files.WriteAll(file, *bytes)) return true;
  if (error != nullptr)
    *error = "cannot write " + file +
             (files.WriteError() != 0 ? ": " + FileErrorText(files.WriteError()) : std::string());
  return false;
}

bool WriteReportPdf(const std::string& file, const std::string& reportText, const ReportPlot* plot,
                    std::string* error) {
  DiskFileStore files;
  return WriteReportPdf(files, file, reportText, plot, error);
}

}  // namespace orvella
