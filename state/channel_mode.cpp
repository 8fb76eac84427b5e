/*
 * Holds the channel mode and shown side; both setters ignore unchanged values, while reportMode
 * signals on every call.
 */
#include "state/channel_mode.h"

namespace state {

void ChannelMode::setMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  emit modeChanged(mode);
}

void ChannelMode::setShownSide(int side) {
  if (side == shownSide_) return;
  shownSide_ = side;
  emit shownSideChanged(side);
}

void ChannelMode::reportMode(int mode) { emit modeReported(mode); }

}  // namespace state
