/*
 * Appends an outline (bookmarks) to an existing PDF as an incremental update, without changing the
 * bytes already in it. The file is read as Latin-1 text. The last trailer supplies /Size, /Root,
 * /Info and the previous cross-reference offset, and the catalog and the page tree's /Kids are
 * found by scanning object dictionaries. Entry levels become parent, sibling and child links with
 * descendant counts. A rewritten catalog, an outline root and one item per entry are then
 * appended, with each offset recorded for the new cross-reference section and trailer. New objects
 * are numbered from the old /Size upward.
 */
#include "docs/tools/PdfOutline.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The dictionary text of object `number` ("<< ... >>"), or empty.
QString ObjectDictionary(const QString& pdf, int number) {
  // The last definition wins (an earlier incremental update may exist).
  const qsizetype at = pdf.lastIndexOf(QString("\n%1 0 obj").arg(number));
  if (at < 0) return {};
  const qsizetype from = pdf.indexOf("<<", at);
  // Another "obj" (an "endobj" or a later header) before the first "<<" means this object has no
  // dictionary of its own.
  if (from < 0 || pdf.mid(at, from - at).count("obj") != 1) return {};
  qsizetype depth = 0;
  // Tracks "<<"/">>" nesting: "<< /A << /B 1 >> >>" goes to depth 1, 2, 1, 0 and returns the whole
  // text.
  for (qsizetype i = from; i + 1 < pdf.size(); ++i) {
    if (pdf[i] == '<' && pdf[i + 1] == '<') {
      ++depth;
      ++i;
    } else if (pdf[i] == '>' && pdf[i + 1] == '>') {
      --depth;
      ++i;
      if (depth == 0) return pdf.mid(from, i + 1 - from);
    }
  }
  // Unbalanced to the end of the file: no dictionary.
  return {};
}

// Object number of a "/key N 0 R" reference (generation 0 only), or -1 when absent.
int Reference(const QString& dictionary, const QString& key) {
  const QRegularExpression re("/" + key + "\\s+(\\d+)\\s+0\\s+R");
  const auto m = re.match(dictionary);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A PDF text string in UTF-16BE with its byte-order mark, as hex.
QByteArray TextString(const QString& text) {
  QByteArray hex = "<FEFF";
  // Each UTF-16 code unit becomes 4 hex digits: "Ab" gives "<FEFF00410062>".
  for (const QChar c : text) hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
  return hex.toUpper() + ">";
}

}  // namespace

bool AppendOutline(const QString& pdfPath, const std::vector<OutlineEntry>& entries,
                   double pageHeight) {
  QFile file(pdfPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  file.close();
  const QString pdf = QString::fromLatin1(bytes);

  // Both searches run from the end, so the newest trailer wins; the trailer must lie before the
  // last "startxref".
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  const qsizetype trailerAt = pdf.lastIndexOf("trailer", startxref);
  if (startxref < 0 || trailerAt < 0) return false;
  const QString trailer = pdf.mid(trailerAt, startxref - trailerAt);
  // Skips the 9-character keyword and takes the first whitespace-separated token as the offset of
  // the previous section.
  const long prevXref =
      pdf.mid(startxref + 9, 24).trimmed().section(QRegularExpression("\\s"), 0, 0).toLong();
  const auto sizeMatch = QRegularExpression("/Size\\s+(\\d+)").match(trailer);
  const int root = Reference(trailer, "Root"), info = Reference(trailer, "Info");
  if (!sizeMatch.hasMatch() || root < 0 || prevXref <= 0) return false;
  const int size = sizeMatch.captured(1).toInt();

  QString catalog = ObjectDictionary(pdf, root);
  const QString pagesDictionary = ObjectDictionary(pdf, Reference(catalog, "Pages"));
  // Only the root page node's /Kids are read, so pageIndex counts its direct children.
  const auto kidsMatch = QRegularExpression("/Kids\\s*\\[([^\\]]*)\\]").match(pagesDictionary);
  if (catalog.isEmpty() || !kidsMatch.hasMatch()) return false;
  std::vector<int> pages;
  auto kids = QRegularExpression("(\\d+)\\s+0\\s+R").globalMatch(kidsMatch.captured(1));
  while (kids.hasNext()) pages.push_back(kids.next().captured(1).toInt());
  for (const auto& e : entries)
    if (e.pageIndex < 0 || e.pageIndex >= static_cast<int>(pages.size())) return false;

  // Object numbers: the outline's root, then one per entry.
  const int outlineRoot = size;
  const int n = static_cast<int>(entries.size());
  std::vector<int> parent(n, -1), prev(n, -1), next(n, -1), first(n, -1), last(n, -1), count(n, 0);
  int rootFirst = -1, rootLast = -1, rootCount = 0;
  {
    std::vector<int> open;  // the chain of open entries, one per level
    for (int i = 0; i < n; ++i) {
      // Levels below 1 count as 1. A jump from level 1 to 3 makes the new entry a child of the
      // level-1 entry, because open holds only existing entries.
      const int level = std::max(1, entries[i].level);
      while (static_cast<int>(open.size()) >= level) open.pop_back();
      const int p = open.empty() ? -1 : open.back();
      parent[i] = p;
      // Parent -1 stands for the outline root, whose first and last links are kept separately.
      int& lastOfParent = p < 0 ? rootLast : last[p];
      int& firstOfParent = p < 0 ? rootFirst : first[p];
      if (lastOfParent >= 0) {
        next[lastOfParent] = i;
        prev[i] = lastOfParent;
      } else {
        firstOfParent = i;
      }
      lastOfParent = i;
      // Each ancestor's /Count includes all of its descendants, not just its children; rootCount
      // counts every entry.
      for (int a = p; a >= 0; a = parent[a]) ++count[a];
      ++rootCount;
      open.push_back(i);
    }
  }
  const auto ref = [&](int i) {
    return QByteArray::number(i < 0 ? outlineRoot : outlineRoot + 1 + i) + " 0 R";
  };

  // Ensures the first appended object starts on a new line.
  QByteArray update = bytes.endsWith('\n') ? QByteArray() : QByteArray("\n");
  std::vector<std::pair<int, qint64>> offsets;  // object number, offset
  const auto object = [&](int number, const QByteArray& body) {
    // The offset is the original length plus what has been appended so far.
    offsets.emplace_back(number, bytes.size() + update.size());
    update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  };

  catalog.remove(QRegularExpression("/Outlines\\s+\\d+\\s+0\\s+R"));
  catalog.remove(QRegularExpression("/PageMode\\s*/\\w+"));
  // ObjectDictionary's text always ends in ">>", so the new keys go inside the dictionary.
  catalog.chop(2);  // the closing ">>"
  // The catalog keeps its object number, and the later definition overrides the old one.
  object(root, catalog.toLatin1() + "/Outlines " + ref(-1) + "\n/PageMode /UseOutlines\n>>");

  QByteArray outlines = "<<\n/Type /Outlines\n";
  if (rootFirst >= 0)
    outlines += "/First " + ref(rootFirst) + "\n/Last " + ref(rootLast) + "\n/Count " +
                QByteArray::number(rootCount) + "\n";
  object(outlineRoot, outlines + ">>");
  for (int i = 0; i < n; ++i) {
    const auto& e = entries[i];
    QByteArray item = "<<\n/Title " + TextString(e.title) + "\n/Parent " + ref(parent[i]) + "\n";
    if (prev[i] >= 0) item += "/Prev " + ref(prev[i]) + "\n";
    if (next[i] >= 0) item += "/Next " + ref(next[i]) + "\n";
    if (first[i] >= 0)
      item += "/First " + ref(first[i]) + "\n/Last " + ref(last[i]) + "\n/Count " +
              QByteArray::number(count[i]) + "\n";
    // PDF y counts up from the bottom: with a page height of 842 and fromTop 100, top is 742.00.
    item += "/Dest [" + QByteArray::number(pages[e.pageIndex]) + " 0 R /XYZ 0 " +
            QByteArray::number(pageHeight - e.fromTop, 'f', 2) + " null]\n>>";
    object(outlineRoot + 1 + i, item);
  }

  // Cross-reference sections: the catalog, then the new objects in a run.
  const qint64 xrefAt = bytes.size() + update.size();
  const auto entry = [](qint64 offset) {
    // Each cross-reference entry is exactly 20 bytes: 10-digit offset, generation, "n", then space
    // and newline.
    return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  };
  // Example: root 1, size 20, 3 entries gives subsections "1 1" and "20 4", and /Size 24.
  // offsets[1..] are in number order, so they fill the second run.
  update += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(root) + " 1\n" +
            entry(offsets[0].second) + QByteArray::number(outlineRoot) + " " +
            QByteArray::number(n + 1) + "\n";
  for (std::size_t k = 1; k < offsets.size(); ++k) update += entry(offsets[k].second);
  update += "trailer\n<<\n/Size " + QByteArray::number(outlineRoot + n + 1) + "\n/Root " +
            QByteArray::number(root) + " 0 R\n";
  if (info >= 0) update += "/Info " + QByteArray::number(info) + " 0 R\n";
  // /Prev links back to the old section, so readers find every unchanged object there.
  update += "/Prev " + QByteArray::number(prevXref) + "\n>>\nstartxref\n" +
            QByteArray::number(xrefAt) + "\n%%EOF\n";

  // The file is only reopened for appending after all parsing succeeded; a short write or failed
  // flush returns false.
  if (!file.open(QIODevice::Append)) return false;
  return file.write(update) == update.size() && file.flush();
}
