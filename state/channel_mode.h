#pragma once
// The channel mode the whole window follows: Stereo or Dual Mono, and the
// side that is shown ("show": Left or Right). Pages connect to its signals
// instead of calling each other; the controls that set it (the mode
// selector, the "show" selector) write it.

#include <QObject>

namespace state {

class ChannelMode final : public QObject {
  Q_OBJECT
 public:
  enum Mode : int { Stereo = 0, DualMono = 1 };
  enum Side : int { Left = 0, Right = 1 };

  using QObject::QObject;

  int mode() const { return mode_; }
  int shownSide() const { return shownSide_; }
  bool stereo() const { return mode_ == Stereo; }
  // An edit of a band changes the left side in Stereo or while Left is
  // shown, the right side in Stereo or while Right is shown.
  bool editsLeft() const { return stereo() || shownSide_ == Left; }
  bool editsRight() const { return stereo() || shownSide_ == Right; }

  // Each raises its signal only when the value changes.
  void setMode(int mode);
  void setShownSide(int side);
  // The device reported its mode (after the mode selector was set to it):
  // raises modeReported on every report, changed or not.
  void reportMode(int mode);

 signals:
  void modeChanged(int mode);
  void shownSideChanged(int side);
  void modeReported(int mode);

 private:
  int mode_ = Stereo;
  int shownSide_ = Left;
};

}  // namespace state
