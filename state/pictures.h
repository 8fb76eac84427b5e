#pragma once
// The window's pictures, drawn in code: the two check-image pictures, the
// graphic EQ's band knob, the page background and the module pictures.

#include <QPixmap>
#include <QSize>

namespace state {

// Picture 0 (not checked) or 1 (checked) of the check-image list, 15 x 15.
QPixmap checkImagePicture(int index);
// The knob of a graphic EQ band fader, 14 x 15.
QPixmap bandKnobPicture();
// The background of the editor pages.
QPixmap pageBackground(QSize size);
// The picture of processing module 1..6 of a channel (graphic EQ,
// parametric EQ, dynamic EQ, dynamics, stereo imager, limiter), 126 x 80.
QPixmap modulePicture(int module);

}  // namespace state
