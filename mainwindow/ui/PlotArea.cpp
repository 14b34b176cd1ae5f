/*
 * Wraps one plots::LivePlots that fills the whole area with no margins, and passes the main
 * window's display calls and widget lookups straight to it. The only state of its own is whether
 * the scale has been set, so every call except SetupDisplay is a plain forward.
 */
#include "mainwindow/ui/PlotArea.h"

#include <QVBoxLayout>

#include "plots/ui/GraphView.h"
#include "plots/ui/LivePlots.h"

namespace orvella {

PlotArea::PlotArea(Project& m, QWidget* parent) : QWidget(parent) {
  live_ = new plots::LivePlots(m, this);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(live_);
}

void PlotArea::SetupDisplay() {
  live_->SetupDisplay();
  // InitialiseScale runs only on the first SetupDisplay; scaleInitialised_ makes every later
  // rebuild skip it and keep whatever scale the plots hold by then.
  if (!scaleInitialised_) {
    live_->InitialiseScale();
    scaleInitialised_ = true;
  }
}

void PlotArea::PlotTheData() {
  live_->PlotTheData();
}

void PlotArea::Refresh_DPrefs() {
  live_->Refresh_DPrefs();
}

void PlotArea::ApplyDisplayColours() {
  live_->ApplyDisplayColours();
}

QGroupBox* PlotArea::framePolar() const {
  return live_->framePolar();
}

QPushButton* PlotArea::cmdApplyRunOut() const {
  return live_->cmdApplyRunOut();
}

QLabel* PlotArea::lblPRun() const {
  return live_->lblPRun();
}

QWidget* PlotArea::cwgPolar() const {
  return live_->cwgPolar();
}

QWidget* PlotArea::cwgTime() const {
  return live_->cwgTime();
}

QWidget* PlotArea::cwgSpec() const {
  return live_->cwgSpec();
}

}  // namespace orvella
