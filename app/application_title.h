#pragma once
// The application title: the name the program goes by (at first "Quorvane",
// then the preset name the device reports), apart from any window caption.
// It is kept here and not as Qt's application display name, which the X11
// and Windows platforms append to every window title: the main window's
// caption stands alone.

#include <QString>

namespace app {

inline QString& applicationTitleStore() {
  static QString title;
  return title;
}

inline QString applicationTitle() { return applicationTitleStore(); }
inline void setApplicationTitle(const QString& title) { applicationTitleStore() = title; }

}  // namespace app
