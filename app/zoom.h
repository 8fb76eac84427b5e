#pragma once
// View > Zoom: the window drawn at 100, 125, 150 or 200 %. The choice is
// remembered in the settings file and takes effect at the next start, as
// Qt's own scale factor (QT_SCALE_FACTOR), which must be set before the
// application object is made.

#include <array>

class QSettings;

namespace app {

inline constexpr std::array<int, 4> kZoomLevels{100, 125, 150, 200};
inline constexpr const char* kZoomSetting = "view/zoom";

// The remembered zoom in percent; 100 when none is remembered or it is not
// one of the levels.
int rememberedZoom(const QSettings& settings);
void rememberZoom(QSettings& settings, int percent);
// Before the application object: sets QT_SCALE_FACTOR from the remembered
// zoom, unless the environment already sets a scale factor (which wins).
void applyRememberedZoom();

}  // namespace app
