#pragma once
// What the virtual DEQ2496's display shows, drawn in a 5 x 7 pixel font of
// our own: a title bar with the menu screen and its page, the preset name
// in double size below it.

#include <string>
#include <string_view>

#include "protocol/screen_dump.h"

namespace device {

struct DisplayContent {
  std::string menuScreen = "GEQ";
  int page = 1;
  std::string presetName;
};

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;

// The menu screen's name for the value the device takes for it (0 "GEQ" ..
// 9 "RTA", 10 and 11 "MEM", 12 "METER"); empty for any other value.
std::string_view menuScreenName(int value);

// Width in pixels that drawText takes for `text`.
int textWidth(std::string_view text, int scale = 1);

// Draws `text` with its top left at (x, y), every font pixel scale x scale,
// lit or (on a lit background) dark. Lower-case letters are drawn as
// capitals, characters the font lacks as '?'. What falls outside the
// picture is left out.
void drawText(protocol::ScreenPicture& picture, int x, int y, std::string_view text, int scale = 1,
              bool lit = true);

protocol::ScreenPicture renderDisplay(const DisplayContent& content);

}  // namespace device
