#pragma once
// The window's pictures, drawn in code: the two check-image pictures, the
// graphic EQ's band knob, the page background and the module pictures.
//
// Each is drawn at a device pixel ratio (0 means the application's), so
// that it stays crisp on a scaled screen: the pixmap has size x ratio
// pixels and carries the ratio, its logical size stays the same.

#include <QPixmap>
#include <QSize>

namespace state {

// A transparent pixmap of `size` logical pixels at the device pixel ratio
// `dpr` (0: the application's), ready to be painted in logical coordinates.
QPixmap hiDpiPixmap(QSize size, qreal dpr = 0);

// Picture 0 (not checked) or 1 (checked) of the check-image list, 15 x 15.
QPixmap checkImagePicture(int index, qreal dpr = 0);
// The knob of a graphic EQ band fader, 14 x 15.
QPixmap bandKnobPicture(qreal dpr = 0);
// The background of the editor pages.
QPixmap pageBackground(QSize size, qreal dpr = 0);
// The picture of processing module 1..6 of a channel (graphic EQ,
// parametric EQ, dynamic EQ, dynamics, stereo imager, limiter), 126 x 80.
QPixmap modulePicture(int module, qreal dpr = 0);

}  // namespace state
