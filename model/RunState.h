// What the program is doing right now, apart from the project: whether it
// acquires and whether paused, how far the running average has filled, the
// mode of the balance procedure and the state of closing windows. Nothing
// here is stored.
//
// One RunState is owned by whoever drives the acquisition (the main
// window's AcquisitionControl, a command of the command-line companion, a
// test). The acquisition cycle, the balance operations and the main window
// change it through the calls below, each named by what happened; every
// other reader gets a const view through Project::Run().
#pragma once

#include <algorithm>

#include "model/Types.h"

namespace orvella {

class RunState {
 public:
  // The acquisition switch is on: the cycle runs until it goes off.
  bool AcquisitionOn() const { return acquisitionOn_; }
  // Acquiring and not paused: blocks go into the current run.
  bool AcqContinue() const { return acqContinue_; }
  // A block's outputs are complete and not yet shown.
  bool NewDataReady() const { return newDataReady_; }
  // The next processed block becomes the run's waveform.
  bool FirstBlock() const { return firstBlock_; }
  // Child windows are being unloaded by the main window: each keeps its
  // open flag in the window layout and writes no file.
  bool SuppressSave() const { return suppressSave_; }
  // Stored slow-roll vectors are subtracted from the runs.
  bool RunoutCompOn() const { return runoutCompOn_; }
  // The solution is the trim solution (from the trim run).
  bool TrimMode() const { return trimMode_; }
  // Measurement only: no balance procedure.
  bool MeasureOnly() const { return measureOnly_; }
  // Ring entry of the newest block, 1..Averages (0 before the first).
  Long AvgIndex() const { return avgIndex_; }
  // Blocks in the running average, 0..Averages.
  Long AvgCount() const { return avgCount_; }
  // Mean speed of the blocks in the average, RPM.
  Single AvgRPM() const { return avgRpm_; }

  // The switch: on starts with acquisition continuing, off also un-pauses
  // the next start.
  void Switch(bool on) { acquisitionOn_ = acqContinue_ = on; }
  // The cycle is about to start (after the switch's delay).
  void AcquisitionStarting() { acquisitionOn_ = true; }
  // A start failed or the hardware stopped delivering: the cycle ends at
  // its next step; the pause state is left as it was.
  void AcquisitionStopped() { acquisitionOn_ = false; }
  // Pause / continue; continuing starts the average afresh only when
  // restart is set. Returns AcqContinue.
  bool TogglePause(bool restartAverage) {
    acqContinue_ = !acqContinue_;
    if (acqContinue_ && restartAverage) ResetAverage();
    return acqContinue_;
  }
  // A new run or a new acquisition: no block is in the average.
  void ResetAverage() { avgIndex_ = avgCount_ = 0; }
  // A new block enters the ring of `averages` entries. Averages may have
  // been lowered since the last block: entries past the new count leave
  // the average at once.
  void AdvanceAverage(Long averages) {
    avgCount_ = std::min(avgCount_, averages);
    avgIndex_ = std::min(avgIndex_, averages);
    avgIndex_ += 1;
    if (avgIndex_ > averages) avgIndex_ = 1;
    if (avgCount_ < averages) avgCount_ += 1;
  }
  void SpeedAveraged(Single rpm) { avgRpm_ = rpm; }
  // A cycle starts: the first block it processes is the run's waveform.
  void CycleStarted() {
    firstBlock_ = true;
    newDataReady_ = false;
    ResetAverage();
  }
  void BlockProcessed() { firstBlock_ = false; }
  void BlockTaken() { newDataReady_ = true; }
  // The display has shown the new data.
  void NewDataShown() { newDataReady_ = false; }
  // The display tick has redrawn: the next block becomes the run's waveform.
  void DisplayTicked() {
    newDataReady_ = false;
    firstBlock_ = true;
  }
  void SetSuppressSave(bool on) { suppressSave_ = on; }
  void SetRunoutComp(bool on) { runoutCompOn_ = on; }
  void SetTrimMode(bool on) { trimMode_ = on; }
  void SetMeasureOnly(bool on) { measureOnly_ = on; }

 private:
  bool acquisitionOn_ = false;
  bool acqContinue_ = false;
  bool newDataReady_ = false;
  bool firstBlock_ = false;
  bool suppressSave_ = false;
  bool runoutCompOn_ = false;
  bool trimMode_ = false;
  bool measureOnly_ = false;
  Long avgIndex_ = 0;
  Long avgCount_ = 0;
  Single avgRpm_ = 0;
};

}  // namespace orvella
