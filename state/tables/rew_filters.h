#pragma once
// Filter settings as REW (Room EQ Wizard) writes them for a "Generic"
// equaliser, read into parametric bands of the device and written from
// them. Pure C++, no Qt.
//
// The text is a few header lines, then one line per filter:
//
//   Filter  1: ON  PK       Fc   63,5 Hz  Gain  -5,4 dB  Q  2,93
//   Filter  2: ON  LS 6dB   Fc   80.0 Hz  Gain   3.0 dB
//   Filter  3: ON  HP       Fc   25.0 Hz
//   Filter  4: OFF None
//   Filter  5: ON  Modal    Fc   41,0 Hz  Gain  -9,5 dB  Q  6,00 T60 target 300 ms
//   Filter: ON PK Fc 105 Hz Gain -4.2 dB Q 3.1        (no number, as Equalizer APO writes it)
//   Preamp: -6.0 dB
//
// with a decimal comma or a decimal point, frequencies in Hz or kHz, and a
// frequency may carry a thousands group ("20.000 Hz" beside "Gain -3,0 dB").
// The file may be UTF-8 or UTF-16 with a byte order mark, with CR LF, LF or
// CR line ends.
//
// The shelves "LS", "HS", "LS 6dB", "LS 12dB", "HS 6dB" and "HS 12dB" give
// their corner frequency; "LSC", "HSC", "LS Q" and "HS Q" their centre (the
// middle of the slope, where the device's shelf frequency lies). For a shelf
// of gain G and slope S (1 for 12 dB per octave, 0.5 for 6 dB per octave):
//   centre = corner x 10^(|G| / (80 S))  (low shelf; divided for a high shelf).
// A peaking filter (PK) becomes a band of type 1 with the nearest frequency
// index, gain code and bandwidth; the shelves and cuts become the nearest of
// the device's six filter shapes. Filters that are off or have no
// equivalent are skipped with a reason; lines that cannot be read are
// listed as such, never guessed at.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/tables/band_tables.h"
#include "state/tables/response.h"

namespace state {

// One filter of the file as the device will do it.
struct RewMappedFilter {
  int line = 0;            // 1-based line of the file
  int number = 0;          // REW's filter number
  std::string type;        // REW's type as written ("PK", "LS 6dB", "HPQ", ...)
  FilterSpec requested;    // what REW asks for (octaves from Q for a bell)
  std::optional<double> requestedQ;
  PeqBand band;            // type 1, frequency index, gain code, bandwidth index or shape
  FilterSpec achieved;     // what that band does (frequency as the device shows it)
  std::string note;        // what had to give way: held ranges, fixed slopes, ...
  // A shelf given by its corner: the corner as written (requested.freqHz is
  // the centre it converts to).
  std::optional<double> cornerHz;
  // The area of the filter's effect over 20 Hz .. 20 kHz, in dB x octaves:
  // what ranks the filters when a file has more than ten.
  double effectArea = 0.0;

  bool isBell() const { return requested.kind == FilterKind::Bell; }
  bool isCut() const { return requested.kind == FilterKind::LowCut || requested.kind == FilterKind::HighCut; }
  // Achieved minus requested.
  double frequencyErrorHz() const { return achieved.freqHz - requested.freqHz; }
  double gainErrorDb() const { return achieved.gainDb - requested.gainDb; }
  double bandwidthErrorOctaves() const { return achieved.octaves - requested.octaves; }
};

// A line that gives no band: skipped (off, no equivalent, no effect) or not
// understood.
struct RewLine {
  int line = 0;
  std::string text;    // the line as it stands in the file (without line end)
  std::string reason;
};

struct RewImport {
  // At most ten, in file order: with more, the ten of the largest effect.
  std::vector<RewMappedFilter> filters;
  std::vector<RewMappedFilter> beyondTen;  // the others, largest effect first
  std::vector<RewLine> skipped;
  std::vector<RewLine> notUnderstood;
  std::optional<double> preampDb;          // a "Preamp: -6 dB" line
  // The largest boost of the filters (as the device will do them), and a
  // warning when it goes above 0 dB without a preamp that leaves room.
  double peakBoostDb = 0.0;
  std::string headroomWarning;
  // Why nothing can be imported; empty when at least one filter maps.
  std::string error;

  bool ok() const { return !filters.empty(); }
};

// The most filters a side of the device takes.
inline constexpr int kRewMaxFilters = PeqSide::kBands;

// The text of a file as UTF-8 with '\n' line ends: a UTF-8 byte order mark
// dropped, UTF-16 (either byte order, with its mark) converted, CR LF and a
// lone CR made '\n'.
std::string plainText(std::string_view bytes);

// Reads REW's filter text (the bytes of the file). Never throws; the result
// says what it found. The curves behind the ranking and the headroom are
// computed at `sampleRate`.
RewImport readRewFilters(std::string_view text, double sampleRate = kResponseSampleRate);

// REW's corner frequency of a shelf and its centre, and back (see above).
// `slopeDbPerOctave` is 6 or 12; `lowShelf` false for a high shelf.
double shelfCentreFromCorner(double cornerHz, double gainDb, double slopeDbPerOctave, bool lowShelf);
double shelfCornerFromCentre(double centreHz, double gainDb, double slopeDbPerOctave, bool lowShelf);

// The ten bands of a side as REW's "Generic" filter text, so REW can import
// them as an equaliser: a bell as PK with its Q, the shelves as LS/HS 6dB
// or 12dB with their corner frequency, the cuts as HP/LP, a feedback-destroyer band as the notch (PK)
// it is now, "Off" and bands whose codes have no table entry as OFF.
// `decimal` is the decimal separator written ('.' or ',').
std::string writeRewFilters(const PeqSide& side, std::string_view title, char decimal = '.');

// Q of a bell of `octaves` between its half-gain points, and back:
// BW = 2/ln2 * asinh(1/(2Q)),  Q = sqrt(2^BW) / (2^BW - 1).
double octavesFromQ(double q);
double qFromOctaves(double octaves);

// The bandwidth index 5..24 whose width is nearest to `octaves` (on a
// logarithmic scale: 0.1 and 0.2 octave are as far apart as 5 and 10).
int nearestBandwidthIndex(double octaves);
// The gain code 0..60 nearest to `gainDb` (0.5 dB steps, held to +-15 dB).
int nearestGainCode(double gainDb);

// The combined response at the 601 frequency indexes of a set of filters
// (the sum of their dB).
ResponseCurve filtersResponse(const std::vector<FilterSpec>& filters, double sampleRate = kResponseSampleRate);

}  // namespace state
