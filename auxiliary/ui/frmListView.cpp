#include "auxiliary/ui/frmListView.h"

#include <QCloseEvent>
#include <QHeaderView>

#include "auxiliary/core/AuxiliaryWindows.h"
#include "auxiliary/ui/WindowPlacement.h"
#include "model/ProjectFiles.h"

namespace orvella {

using namespace auxiliary;

frmListView::frmListView(Project& m, QWidget* mainWindow, std::unique_ptr<FolderReader> reader)
    : QWidget(mainWindow, Qt::Window),
      m_(m),
      mainWindow_(mainWindow),
      reader_(reader ? std::move(reader) : std::make_unique<DiskFolderReader>()),
      LView_(new QTreeWidget(this)) {
  setObjectName("frmListView");
  setWindowTitle("Orvella Projects");
  LView_->setObjectName("LView");
  LView_->setColumnCount(4);
  LView_->setHeaderLabels({"Project", "Directory", "Size (KB)", "Last Modified"});
  LView_->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  // Designed widths in twips; a column is never narrower than its caption,
  // nor the size and time columns than the texts they show.
  const Long widths[] = {1440, 2880, 720, 1440};
  const QString widest[] = {"", "", "999,999", "30-Dec-1899 00:00:00"};
  const QFontMetrics metrics(LView_->header()->font());
  const QFontMetrics rowMetrics(LView_->font());
  int columnsWidth = 0;
  for (int c = 0; c < 4; ++c) {
    LView_->setColumnWidth(
        c, std::max({PixelsOfTwips(widths[c]),
                     metrics.horizontalAdvance(LView_->headerItem()->text(c)) +
                         2 * metrics.averageCharWidth(),
                     rowMetrics.horizontalAdvance(widest[c]) + 2 * rowMetrics.averageCharWidth()}));
    columnsWidth += LView_->columnWidth(c);
  }
  // A long folder shows its end, the part that tells folders apart.
  LView_->setTextElideMode(Qt::ElideLeft);
  LView_->setRootIsDecorated(false);
  LView_->setSelectionMode(QAbstractItemView::SingleSelection);
  LView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LView_->setSortingEnabled(false);  // rows come sorted by folder
  connect(LView_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { LView_DblClick(LView_->indexOfTopLevelItem(item)); });
  // The designed size: the four columns and a margin.
  resize(std::max(PixelsOfTwips(6900), columnsWidth + 2 * LView_->frameWidth() + 24),
         PixelsOfTwips(3000));
  if (mainWindow_ != nullptr) move(mainWindow_->pos() + QPoint(40, 60));
  Form_Load();
}

void frmListView::Form_Load() {
  loading_ = true;
  ApplyFrameColour(m_.DisplayPrefs.FrameColor);
  m_.WindowLayout.ProjectsOpen = kTrue;
  Refresh_LView();
  loading_ = false;
  LView_->setGeometry(0, 0, width(), height());
}

void frmListView::ApplyFrameColour(Long stored) {
  SetBackground(*this, stored);
}

void frmListView::Refresh_LView() {
  LView_->clear();
  for (const auto& row : ListProjects(*reader_, m_.ProjectPath)) {
    auto* item = new QTreeWidgetItem(LView_);
    item->setText(0, QString::fromStdString(row.project));
    item->setText(1, QString::fromStdString(row.directory));
    item->setToolTip(1, item->text(1));
    item->setText(2, QString::fromStdString(row.size));
    item->setText(3, QString::fromStdString(row.modified));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void frmListView::LView_DblClick(int row) {
  if (m_.Run().AcquisitionOn()) return;
  const QTreeWidgetItem* item = LView_->topLevelItem(row);
  if (item == nullptr) return;
  const std::string path = item->text(1).toStdString() + item->text(0).toStdString();
  if (!IsOpenableProjectPath(path)) {
    m_.ui().ShowMessage(NotOpenableMessage(path), MessageIcon::Exclamation);
    return;
  }
  emit projectAboutToOpen(QString::fromStdString(path));
  const BrowserOpen opened = OpenBrowserProject(m_, path);
  if (opened != BrowserOpen::Opened && opened != BrowserOpen::Refused) return;
  // A refused file leaves the open project: it is shown again all the same,
  // its child windows having been closed.
  emit projectOpened();
  Refresh_LView();
}

void frmListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (loading_) return;
  // The list fills the inner area (the window less its 120 x 360-twip
  // borders); a window made smaller than nothing leaves an empty list.
  LView_->setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}

void frmListView::Form_Unload() {
  m_.WindowLayout.ProjectsOpen = kFalse;
  SaveWindowLayoutOnClose(m_);
  emit windowMenuCheckChanged(8, false);
}

void frmListView::closeEvent(QCloseEvent* event) {
  Form_Unload();
  event->accept();
}

}  // namespace orvella
