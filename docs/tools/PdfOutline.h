// Adds bookmarks (a document outline) to a PDF that has none, as an
// incremental update appended to the file: a new catalog that names the
// outline, the outline's items, a cross-reference section for them and a
// trailer pointing back at the old one. The bytes already in the file stay
// as they are. Qt's PDF writer has no outline of its own; this reads just
// enough of its output (classic cross-reference table, one page tree).
#pragma once

#include <QString>
#include <vector>

struct OutlineEntry {
  QString title;
  int level = 1;       // 1 top level; 2 under the level-1 entry before it, ...
  int pageIndex = 0;   // counted from 0
  double fromTop = 0;  // points from the top edge of the page
};

// False when the file cannot be read or written or is not laid out as
// expected (then it is left unchanged).
bool AppendOutline(const QString& pdfPath, const std::vector<OutlineEntry>& entries,
                   double pageHeight);
