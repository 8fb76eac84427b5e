#include "protocol/parameter_map.h"

#include <array>

namespace protocol {
namespace {

using E = Encoding;
using R = Received;

// module, offset, count, step, control, encoding, pair, sent, dump, dumpStep, received
constexpr std::array kMap{
    // Module 0: graphic EQ.
    ParamEntry{0, 0, 1, 1, "linksrechts", E::ItemIndex, false, true, -1, 0, R::Ignored},
    ParamEntry{0, 1, 1, 1, "trueresponce", E::Flag, false, true, 11, 0, R::CheckImage},
    ParamEntry{0, 3, 31, 1, "geql", E::GainCode, false, true, 13, 2, R::GeqBand},
    ParamEntry{0, 34, 31, 1, "geqr", E::GainCode, false, true, 14, 2, R::GeqBand},
    ParamEntry{0, 65, 1, 1, "MyShape1", E::GainCode, false, true, 75, 0, R::GeqGain},
    ParamEntry{0, 66, 1, 1, "MyShape2", E::GainCode, false, true, 76, 0, R::GeqGain},
    // Module 1: parametric EQ, ten bands per side, five dump bytes per band.
    ParamEntry{1, 3, 10, 1, "peqbandwidth", E::PeqBandwidth, false, true, 82, 5, R::PeqField},
    ParamEntry{1, 13, 10, 1, "peqbandwidth", E::PeqBandwidth, false, true, 132, 5, R::PeqField},
    ParamEntry{1, 24, 10, 2, "scale", E::Pair, true, true, 83, 5, R::PeqField},
    ParamEntry{1, 44, 10, 2, "scale", E::Pair, true, true, 133, 5, R::PeqField},
    ParamEntry{1, 63, 10, 1, "scale", E::GainCode, false, true, 85, 5, R::PeqField},
    ParamEntry{1, 73, 10, 1, "scale", E::GainCode, false, true, 135, 5, R::PeqField},
    ParamEntry{1, 83, 10, 1, "Peqmode", E::PeqType, false, true, 86, 5, R::PeqField},
    ParamEntry{1, 93, 10, 1, "Peqmode", E::PeqType, false, true, 136, 5, R::PeqField},
    // Module 2: dynamic EQ band gains.
    ParamEntry{2, 3, 6, 1, "Deq_gain", E::InvertedPosition, false, true, 189, 11, R::Ignored},
    // Module 5: input/output, utility and delay; the dump holds offset o at 309 + o.
    ParamEntry{5, 1, 1, 1, "input", E::ItemIndex, false, true, 310, 0, R::ItemIndex},
    ParamEntry{5, 2, 1, 1, "digout", E::ItemIndex, false, true, 311, 0, R::ItemIndex},
    ParamEntry{5, 3, 1, 1, "rtainput", E::ItemIndex, false, true, 312, 0, R::ItemIndex},
    ParamEntry{5, 4, 1, 1, "clksource", E::ItemIndex, false, true, 313, 0, R::ItemIndex},
    ParamEntry{5, 5, 1, 1, "gain", E::InvertedPosition, false, true, 314, 0, R::InvertedPosition},
    ParamEntry{5, 6, 1, 1, "digitype", E::ItemIndex, false, true, 315, 0, R::ItemIndex},
    ParamEntry{5, 7, 1, 1, "Noiseshaper", E::Flag, false, false, 316, 0, R::Checked},
    ParamEntry{5, 8, 1, 1, "Dither", E::ItemIndex, false, true, 317, 0, R::ItemIndex},
    ParamEntry{5, 9, 1, 1, "Delaypath", E::ItemIndex, false, true, 318, 0, R::ItemIndex},
    ParamEntry{5, 10, 1, 1, "DelayUnits", E::ItemIndex, false, true, 319, 0, R::ItemIndex},
    ParamEntry{5, 11, 1, 1, "delayl", E::Pair, true, true, 320, 0, R::Position},
    ParamEntry{5, 13, 1, 1, "delayr", E::Pair, true, true, 322, 0, R::Position},
    ParamEntry{5, 15, 1, 1, "temp", E::Pair, true, true, 324, 0, R::Position},
    ParamEntry{5, 17, 1, 1, "noisegain", E::InvertedPosition, false, true, -1, 0, R::InvertedPosition},
    // Module 6: feedback destroyer sliders.
    ParamEntry{6, 2, 1, 1, "fbdmaxdepth", E::Position, false, true, -1, 0, R::Ignored},
    ParamEntry{6, 3, 1, 1, "fbdsensitivity", E::Position, false, true, -1, 0, R::Ignored},
    ParamEntry{6, 4, 1, 1, "fbdtreshhold", E::Position, false, true, -1, 0, R::Ignored},
    // Module 7: bypass; left and right flags interleave in the dump.
    ParamEntry{7, 1, 6, 1, "Image3", E::Flag, false, true, 343, 2, R::Bypass},
    ParamEntry{7, 7, 6, 1, "Image9", E::Flag, false, true, 344, 2, R::Bypass},
    ParamEntry{7, 17, 1, 1, "allbypassedl", E::Flag, false, true, -1, 0, R::AllBypassed},
    ParamEntry{7, 18, 1, 1, "allbypassedr", E::Flag, false, true, -1, 0, R::AllBypassed},
    // Module 9: analyser.
    ParamEntry{9, 0, 1, 1, "rtapage", E::ItemIndexPlusOne, false, true, -1, 0, R::ItemIndexMinusOne},
    ParamEntry{9, 1, 1, 1, "rtachannels", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 2, 1, 1, "levelmax", E::Position, false, true, -1, 0, R::Position},
    ParamEntry{9, 3, 1, 1, "rtamax", E::Position, false, false, -1, 0, R::Position},
    ParamEntry{9, 4, 1, 1, "RTArange", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 6, 1, 1, "Noisecorrect", E::Flag, false, false, -1, 0, R::Checked},
    ParamEntry{9, 7, 1, 1, "Micinput", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 8, 1, 1, "autolevel", E::Flag, false, true, -1, 0, R::Checked},
    ParamEntry{9, 9, 1, 1, "rtaRate", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 10, 1, 1, "Peakrate", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{9, 11, 1, 1, "linesensi", E::Position, false, true, -1, 0, R::Position},
    ParamEntry{9, 12, 1, 1, "micsensi", E::Position, false, true, -1, 0, R::Position},
    ParamEntry{9, 13, 1, 1, "phantom", E::Flag, false, true, -1, 0, R::Checked},
    // Module 11: memory module settings (the last two are never sent or set).
    ParamEntry{11, 1, 1, 1, "sourcechannel", E::ItemIndex, false, true, -1, 0, R::ChannelMode},
    ParamEntry{11, 2, 1, 1, "presetmemory", E::Position, false, true, -1, 0, R::Ignored},
    ParamEntry{11, 3, 1, 1, "MEMMODULE", E::ItemIndex, false, true, -1, 0, R::Ignored},
    ParamEntry{11, 4, 1, 1, "CompareModule", E::Flag, false, false, -1, 0, R::Ignored},
    ParamEntry{11, 5, 1, 1, "CompareAll", E::Flag, false, false, -1, 0, R::Ignored},
    ParamEntry{11, 6, 1, 1, "GEQRecallMode", E::ItemIndex, false, true, -1, 0, R::Ignored},
    // Module 12: meters.
    ParamEntry{12, 0, 1, 1, "meterpage", E::ItemIndexPlusOne, false, true, -1, 0, R::ItemIndexMinusOne},
    ParamEntry{12, 1, 1, 1, "meterinput", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{12, 2, 1, 1, "Meterweight", E::ItemIndex, false, true, -1, 0, R::ItemIndex},
    ParamEntry{12, 127, 1, 1, "sendmetervalues", E::Flag, false, true, -1, 0, R::Ignored},
    // The device's menu screen, and the page of the screen shown (sent with
    // the screen's item index as its module byte).
    ParamEntry{kModuleMenuScreen, 0, 1, 1, "Menuscreensel", E::MenuScreen, false, true, -1, 0, R::MenuScreen},
    ParamEntry{kModuleScreenPage, 0, 1, 1, "pageselector", E::ScreenPage, false, true, -1, 0, R::Ignored},
};

}  // namespace

std::optional<int> ParamRef::dumpOffset() const {
  if (entry->dump < 0) return std::nullopt;
  return entry->dump + index * entry->dumpStep;
}

std::span<const ParamEntry> parameterMap() { return kMap; }

std::optional<ParamRef> findParameter(std::uint8_t module, std::uint8_t offset) {
  for (const ParamEntry& e : kMap) {
    if (e.module != module) continue;
    // The menu screen takes its value from any offset.
    if (e.received == R::MenuScreen) return ParamRef{&e, 0};
    if (offset < e.offset) continue;
    const int distance = offset - e.offset;
    if (distance % e.offsetStep != 0) continue;
    const int index = distance / e.offsetStep;
    if (index < e.count) return ParamRef{&e, index};
  }
  return std::nullopt;
}

const ParamEntry* findControl(std::string_view control) {
  for (const ParamEntry& e : kMap) {
    if (e.control == control) return &e;
  }
  return nullptr;
}

}  // namespace protocol
