#pragma once
// The "BYPASS" page: each of the six processing modules of each channel in
// or out of the signal path, and all modules of a channel at once. A module
// is a picture with its name under it; a bypassed module shows its picture
// faded and its name greyed. In Stereo, or with "Stereo Link" on, a click
// bypasses the same module of the other channel too.

#include <array>

#include <QObject>

#include "pages/page_context.h"

class QLabel;
class QPushButton;

namespace pages {

class BypassPage final : public QObject, public EditorPage {
  Q_OBJECT
 public:
  BypassPage(QWidget* page, PageContext& context);

  static constexpr int kModules = 12;  // 1..6 left, 7..12 right
  static constexpr int partner(int k) { return k <= 6 ? k + 6 : k - 6; }

  // A click on the picture of module k (1..12).
  void bypassModule(int k);
  // "Bypass All" of the left / right channel, from its button or its box.
  void bypassAllLeftClick(QObject* sender);
  void bypassAllRightClick(QObject* sender);
  void byplinkClick();

  // Module k's state as the device reports it (an incoming change or a
  // dump): its name greyed when bypassed, its picture faded. Sends nothing.
  void setBypassed(int k, bool bypassed);
  // The module's own state, kept by its name label.
  bool bypassed(int k) const;
  // A click on one channel reaches the other one too.
  bool linked() const;

  state::PictureBox* image(int k) const { return images_.at(static_cast<std::size_t>(k - 1)); }
  QLabel* label(int k) const { return labels_.at(static_cast<std::size_t>(k - 1)); }

  state::PictureBox* backdrop;  // background
  QPushButton* bypassAllLeft;
  QPushButton* bypassAllRight;
  state::BoundCheckBox* allbypassedl;
  state::BoundCheckBox* allbypassedr;
  state::CheckPicture* byplink;
  QLabel* byplinkLabel;

 private:
  struct Channel {
    QPushButton* button;
    state::BoundCheckBox* box;
    int first;  // its first module
  };
  void allBypass(int channel, QObject* sender);
  // The picture of module k shows bypassed while the module is, or while
  // its whole channel is.
  void showModule(int k);
  void applyLayout(int mode);
  void send(const char* block, int index, bool value);

  PageContext& context_;
  std::array<state::PictureBox*, kModules> images_{};
  std::array<QLabel*, kModules> labels_{};
  std::array<Channel, 2> channels_{};
  bool mirroring_ = false;  // a "Bypass All" is being mirrored to the other channel
};

}  // namespace pages
