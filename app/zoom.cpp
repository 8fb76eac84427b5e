/*
 * Keeps the zoom percent in QSettings under kZoomSetting; applyRememberedZoom reads it back at
 * start-up and passes it to Qt through the environment.
 */
#include "app/zoom.h"

#include <algorithm>

#include <QSettings>

namespace app {

int rememberedZoom(const QSettings& settings) {
  const int percent = settings.value(kZoomSetting, 100).toInt();
  // A stored value that is not one of kZoomLevels, such as 110, falls back to 100.
  return std::find(kZoomLevels.begin(), kZoomLevels.end(), percent) != kZoomLevels.end() ? percent : 100;
}

void rememberZoom(QSettings& settings, int percent) { settings.setValue(kZoomSetting, percent); }

void applyRememberedZoom() {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") || qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) return;
  const QSettings settings("Quorvane", "quorvane");
  const int percent = rememberedZoom(settings);
  // 125 becomes "1.25". At 100 nothing is set, so Qt keeps its default scale.
  if (percent != 100) qputenv("QT_SCALE_FACTOR", QByteArray::number(percent / 100.0));
}

}  // namespace app
