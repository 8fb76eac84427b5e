#include "state/tables/rew_filters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <numbers>

#include "state/tables/value_tables.h"

namespace state {
namespace {

constexpr double kButterworthQ = 0.70710678118654752;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

std::string fixed(double v, int decimals);

// A number at the start of `s` as written: sign, digits and the separators
// (comma or point) between them. `rest` gets what follows (a unit written
// without a space).
struct RawNumber {
  bool negative = false;
  std::string digits;                     // the digits alone
  std::vector<std::pair<std::size_t, char>> separators;  // after how many digits, which
};

std::optional<RawNumber> rawNumber(std::string_view s, std::string_view& rest) {
  RawNumber n;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) n.negative = s[i++] == '-';
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      n.digits += c;
    } else if ((c == ',' || c == '.') && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9' &&
               !n.digits.empty() && (n.separators.empty() || n.separators.back().first < n.digits.size())) {
      n.separators.emplace_back(n.digits.size(), c);
    } else {
      break;
    }
  }
  if (n.digits.empty() || n.digits.size() > 15) return std::nullopt;
  rest = s.substr(i);
  return n;
}

// Parsed by hand: std::strtod would follow the C locale. `pointAt` digits
// form the whole part.
double digitsValue(const RawNumber& n, std::size_t pointAt) {
  double value = 0.0, scale = 1.0;
  for (std::size_t k = 0; k < n.digits.size(); ++k) {
    const int d = n.digits[k] - '0';
    if (k < pointAt) {
      value = value * 10.0 + d;
    } else {
      scale /= 10.0;
      value += d * scale;
    }
  }
  return n.negative ? -value : value;
}

// A plain value: at most one separator, which is the decimal one.
std::optional<double> plainValue(const RawNumber& n) {
  if (n.separators.size() > 1) return std::nullopt;
  return digitsValue(n, n.separators.empty() ? n.digits.size() : n.separators[0].first);
}

std::optional<double> leadingNumber(std::string_view s, std::string_view& rest) {
  const auto n = rawNumber(s, rest);
  if (!n) return std::nullopt;
  return plainValue(*n);
}

std::optional<double> wholeNumber(std::string_view s) {
  std::string_view rest;
  const auto v = leadingNumber(s, rest);
  if (!v || !rest.empty()) return std::nullopt;
  return v;
}

// Which separators the file uses as decimal ones, seen in the gains, Qs and
// widths and in frequencies whose separator cannot be a thousands group.
struct DecimalEvidence {
  bool comma = false, point = false;
  bool decimal(char c) const { return c == ',' ? comma : point; }
  void see(char c) { (c == ',' ? comma : point) = true; }
};

enum class FrequencyRead { Value, Unreadable, Ambiguous };

// A frequency in Hz with an optional thousands grouping: "20.000" or
// "20,000" (three digits after one separator) is 20000 unless the file uses
// that separator as its decimal one (then it could be 20 Hz: ambiguous);
// "1.234,5" and "1,234.5" group with the first and end with the second.
FrequencyRead frequencyValue(const RawNumber& n, bool kiloHertz, const DecimalEvidence& evidence, double& value) {
  const auto& seps = n.separators;
  if (seps.empty() || kiloHertz) {
    const auto v = plainValue(n);
    if (!v) return FrequencyRead::Unreadable;
    value = *v;
    return FrequencyRead::Value;
  }
  // The groups: every separator but a final decimal one must be followed by
  // exactly three digits, the first group by one to three.
  const char last = seps.back().second;
  const bool mixed = std::any_of(seps.begin(), seps.end(), [&](const auto& p) { return p.second != last; });
  std::size_t groups = seps.size();
  std::size_t pointAt = n.digits.size();
  if (mixed) {
    groups = seps.size() - 1;
    pointAt = seps.back().first;
    for (std::size_t k = 0; k < groups; ++k)
      if (seps[k].second == last) return FrequencyRead::Unreadable;
  }
  const bool grouped = seps[0].first >= 1 && seps[0].first <= 3 && n.digits[0] != '0';
  for (std::size_t k = 0; k < groups; ++k) {
    const std::size_t end = k + 1 < seps.size() ? seps[k + 1].first : n.digits.size();
    if (!grouped || end - seps[k].first != 3) {
      if (seps.size() == 1) {  // one separator: a decimal one
        value = digitsValue(n, seps[0].first);
        return FrequencyRead::Value;
      }
      return FrequencyRead::Unreadable;
    }
  }
  if (seps.size() == 1 && evidence.decimal(last)) return FrequencyRead::Ambiguous;
  value = digitsValue(n, pointAt);
  return FrequencyRead::Value;
}

bool isKeyword(std::string_view w) {
  const std::string l = lower(w);
  return l == "fc" || l == "gain" || l == "q" || l == "bw" || l == "t60";
}

// "Filter  1:", "Filter 1 :" or "Filter:" at the start of a line; the filter
// number (0 when the line has none) and the index of the first word after
// the colon.
std::optional<std::pair<int, std::size_t>> filterHead(const std::vector<std::string_view>& w) {
  if (w.empty()) return std::nullopt;
  if (lower(w[0]) == "filter:") return std::make_pair(0, std::size_t{1});
  if (w.size() < 2 || lower(w[0]) != "filter") return std::nullopt;
  if (w[1] == ":") return std::make_pair(0, std::size_t{2});
  std::string_view number = w[1];
  std::size_t next = 2;
  if (!number.empty() && number.back() == ':') {
    number.remove_suffix(1);
  } else if (w.size() > 2 && w[2] == ":") {
    next = 3;
  } else {
    return std::nullopt;
  }
  if (number.empty() || number.size() > 4 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::make_pair(std::stoi(std::string(number)), next);
}

// The filter types the reader maps, as the first word of the type in upper
// case (a "Q" word after it joined on: "LP Q" is "LPQ").
bool knownType(const std::string& base) {
  static const char* const kTypes[] = {"PK",  "PEQ", "MODAL", "LS",   "LSC",  "LSQ", "LS6", "LS12", "HS",
                                       "HSC", "HSQ", "HS6",   "HS12", "HP",   "HPQ", "HP2", "LP",   "LPQ",
                                       "LP2", "LP1", "HP1",   "NONE"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return base == t; });
}

struct Parsed {
  bool on = false;
  std::string type;           // as written, words joined by one space
  std::string base;           // upper case, without the slope: "PK", "LS", "LSC", "HPQ", ...
  std::optional<double> slope;  // dB per octave written with the type
  std::optional<double> fc, gain, q, bw;
};

// The values' words of a filter line: after "Filter n: ON type".
std::size_t valuesStart(const std::vector<std::string_view>& w, std::size_t i) {
  ++i;  // ON or OFF
  while (i < w.size() && !isKeyword(w[i])) ++i;
  // "LP Q Fc ...": the Q belongs to the type.
  if (i < w.size() && lower(w[i]) == "q" && i + 1 < w.size() && isKeyword(w[i + 1])) ++i;
  return i;
}

// Notes the separators of the values that are decimal ones for sure.
void gatherEvidence(const std::vector<std::string_view>& w, std::size_t i, DecimalEvidence& evidence) {
  for (i = valuesStart(w, i); i + 1 < w.size(); ++i) {
    const std::string key = lower(w[i]);
    if (!isKeyword(w[i]) || key == "t60") continue;
    std::size_t at = i + 1;
    if (key == "bw" && lower(w[at]) == "oct" && at + 1 < w.size()) ++at;
    std::string_view rest;
    const auto n = rawNumber(w[at], rest);
    if (!n || n->separators.size() != 1) continue;
    const auto [digitsBefore, sep] = n->separators[0];
    if (key != "fc" || n->digits.size() - digitsBefore != 3 || lower(rest) == "khz" ||
        (at + 1 < w.size() && lower(w[at + 1]) == "khz"))
      evidence.see(sep);
  }
}

// The words after "Filter n:"; an error text when they cannot be read.
std::string parseFilter(const std::vector<std::string_view>& w, std::size_t i, const DecimalEvidence& evidence,
                        Parsed& p) {
  if (i >= w.size()) return "no ON or OFF";
  const std::string state = lower(w[i]);
  if (state != "on" && state != "off") return "ON or OFF expected, found \"" + std::string(w[i]) + "\"";
  p.on = state == "on";
  // The type: the words up to the first value, e.g. "PK", "LS 6dB",
  // "LSC 12 dB", "LP Q", "All pass", "None".
  const std::size_t valuesAt = valuesStart(w, i);
  std::vector<std::string_view> typeWords(w.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                          w.begin() + static_cast<std::ptrdiff_t>(valuesAt));
  i = valuesAt;
  for (std::size_t k = 0; k < typeWords.size(); ++k) {
    if (k) p.type += ' ';
    p.type += typeWords[k];
  }
  if (!p.on) return {};
  if (typeWords.empty()) return "no filter type";
  for (char c : typeWords[0]) p.base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (typeWords.size() > 1 && lower(typeWords.back()) == "q") {
    p.base += 'Q';
    typeWords.pop_back();
  }
  if (p.base == "NONE" || !knownType(p.base)) return {};  // unused, or no equivalent: said when mapped
  // A slope: "6dB", "12 dB", "12dB/oct"; anything else in the type is not read.
  for (std::size_t k = 1; k < typeWords.size(); ++k) {
    std::string_view rest;
    const auto v = leadingNumber(typeWords[k], rest);
    std::string unit = lower(rest);
    if (v && unit.empty() && k + 1 < typeWords.size()) unit = lower(typeWords[++k]);
    if (!v || p.slope || (unit != "db" && unit != "db/oct" && unit != "db/octave"))
      return "cannot read the type \"" + p.type + "\"";
    p.slope = v;
  }
  // The values: keyword, number, optional unit.
  while (i < w.size()) {
    const std::string key = lower(w[i++]);
    // "T60 target 300 ms" of a modal filter: the decay REW aimed at, which
    // the Q already carries.
    if (key == "t60") break;
    // "BW Oct 0.5": the unit before the value.
    if (key == "bw" && i < w.size() && lower(w[i]) == "oct") ++i;
    if (i >= w.size()) return "no value after " + key;
    std::string_view rest;
    const std::string_view token = w[i++];
    const auto raw = rawNumber(token, rest);
    const auto v = raw ? plainValue(*raw) : std::nullopt;
    double value = v.value_or(0.0);
    std::string unit = lower(rest);
    if (raw && unit.empty() && i < w.size() && !isKeyword(w[i]) && !wholeNumber(w[i])) unit = lower(w[i++]);
    std::optional<double>* slot = nullptr;
    if (key == "fc") {
      slot = &p.fc;
      double hz = 0.0;
      const FrequencyRead read = raw ? frequencyValue(*raw, unit == "khz", evidence, hz) : FrequencyRead::Unreadable;
      if (read == FrequencyRead::Unreadable) return "cannot read the value of fc";
      if (read == FrequencyRead::Ambiguous) {
        const std::size_t at = raw->separators[0].first;
        return "cannot tell whether \"" + std::string(token.substr(0, token.size() - rest.size())) + "\" is " +
               fixed(digitsValue(*raw, at), 3) + " Hz or " + fixed(digitsValue(*raw, raw->digits.size()), 0) +
               " Hz: the file uses \"" + raw->separators[0].second + "\" as its decimal separator";
      }
      value = unit == "khz" ? hz * 1000.0 : hz;
      if (!unit.empty() && unit != "hz" && unit != "khz") return "unknown frequency unit \"" + unit + "\"";
    } else if (!v) {
      return "cannot read the value of " + key;
    } else if (key == "gain") {
      slot = &p.gain;
      if (!unit.empty() && unit != "db") return "unknown gain unit \"" + unit + "\"";
    } else if (key == "q") {
      slot = &p.q;
      if (!unit.empty()) return "unknown Q unit \"" + unit + "\"";
    } else if (key == "bw") {
      slot = &p.bw;
      if (!unit.empty() && unit != "oct" && unit != "octave" && unit != "octaves")
        return "unknown bandwidth unit \"" + unit + "\"";
    } else {
      return "unknown value \"" + key + "\"";
    }
    if (slot->has_value()) return key + " given twice";
    *slot = value;
  }
  if (!p.fc) return "no frequency (Fc)";
  if (!(*p.fc > 0.0)) return "the frequency is not above 0 Hz";
  if (p.q && !(*p.q > 0.0)) return "Q is not above 0";
  if (p.bw && !(*p.bw > 0.0)) return "the bandwidth is not above 0";
  return {};
}

void addNote(std::string& note, const std::string& text) {
  if (!note.empty()) note += "; ";
  note += text;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s == "-0" || s.rfind("-0.", 0) == 0) {
    if (std::all_of(s.begin() + 1, s.end(), [](char c) { return c == '0' || c == '.'; })) s.erase(0, 1);
  }
  return s;
}

// The frequency index, with a note when the frequency lies outside 20 Hz .. 20 kHz.
int mapFrequency(double hz, std::string& note) {
  if (hz < 20.0 * std::pow(2.0, -1.0 / 120)) addNote(note, "frequency held to 20 Hz");
  if (hz > 20000.0 * std::pow(2.0, 1.0 / 120)) addNote(note, "frequency held to 20 kHz");
  return nearestFrequencyIndex(hz);
}

int mapGain(double db, std::string& note) {
  if (db > 15.25) addNote(note, "gain held to +15 dB");
  if (db < -15.25) addNote(note, "gain held to -15 dB");
  return nearestGainCode(db);
}

enum class Outcome { Mapped, Skipped, NotUnderstood };

// Maps a filter that is on; `reason` says why not when it is not mapped.
Outcome mapFilter(const Parsed& p, RewMappedFilter& f, std::string& reason) {
  const std::string& b = p.base;
  const bool bell = b == "PK" || b == "PEQ" || b == "MODAL";
  const bool lowShelf = b == "LS" || b == "LSC" || b == "LSQ" || b == "LS6" || b == "LS12";
  const bool highShelf = b == "HS" || b == "HSC" || b == "HSQ" || b == "HS6" || b == "HS12";
  const bool highPass = b == "HP" || b == "HPQ" || b == "HP2";
  const bool lowPass = b == "LP" || b == "LPQ" || b == "LP2";
  if (b == "LP1" || b == "HP1") {
    reason = "first-order cut: the device's cuts fall 12 dB per octave";
    return Outcome::Skipped;
  }
  if (b == "NONE") {
    reason = "no filter set";
    return Outcome::Skipped;
  }
  if (!bell && !lowShelf && !highShelf && !highPass && !lowPass) {
    reason = "type " + p.type + " has no equivalent on the device";
    return Outcome::Skipped;
  }

  f.requested.freqHz = *p.fc;
  f.requestedQ = p.q;
  std::string& note = f.note;
  PeqBand& band = f.band;
  band.BandType = 1;

  if (bell) {
    if (!p.gain) {
      reason = "no gain";
      return Outcome::NotUnderstood;
    }
    if (!p.q && !p.bw) {
      reason = "no Q";
      return Outcome::NotUnderstood;
    }
    if (*p.gain == 0.0) {
      reason = "0 dB: changes nothing";
      return Outcome::Skipped;
    }
    band.setFrequencyIndex(mapFrequency(*p.fc, note));
    f.requested.kind = FilterKind::Bell;
    f.requested.gainDb = *p.gain;
    f.requested.octaves = p.bw ? *p.bw : octavesFromQ(*p.q);
    band.GainIndex = static_cast<std::uint8_t>(mapGain(*p.gain, note));
    if (f.requested.octaves < 0.099) addNote(note, "bandwidth held to 1/10 octave");
    if (f.requested.octaves > 10.1) addNote(note, "bandwidth held to 10 octaves");
    band.BwIndex = static_cast<std::uint8_t>(nearestBandwidthIndex(f.requested.octaves));
  } else if (lowShelf || highShelf) {
    if (!p.gain) {
      reason = "no gain";
      return Outcome::NotUnderstood;
    }
    if (*p.gain == 0.0) {
      reason = "0 dB: changes nothing";
      return Outcome::Skipped;
    }
    // The device has first-order ("6dB") and second-order ("12dB") shelves;
    // REW's plain shelves are second-order.
    double slope = p.slope.value_or(b.size() > 2 && std::isdigit(static_cast<unsigned char>(b[2])) ? std::stod(b.substr(2)) : 12.0);
    const bool first = slope < 9.0;
    if (slope != 6.0 && slope != 12.0) addNote(note, "slope " + fixed(slope, 0) + " dB/oct taken as " + (first ? "6" : "12") + " dB/oct");
    if (p.q && std::abs(*p.q - kButterworthQ) > 0.01) addNote(note, "Q not adjustable on a shelf");
    // REW's LS/HS (with or without a slope) give the corner; LSC/HSC and
    // the Q shelves the centre, which is what the device's shelf frequency is.
    const bool corner = b != "LSC" && b != "HSC" && b != "LSQ" && b != "HSQ";
    if (corner) {
      f.cornerHz = *p.fc;
      f.requested.freqHz = shelfCentreFromCorner(*p.fc, *p.gain, first ? 6.0 : 12.0, lowShelf);
      addNote(note, "corner " + fixed(*p.fc, 1) + " Hz is the centre " + fixed(f.requested.freqHz, 1) + " Hz");
    }
    band.setFrequencyIndex(mapFrequency(f.requested.freqHz, note));
    f.requested.kind = lowShelf ? (first ? FilterKind::LowShelf1 : FilterKind::LowShelf2)
                                : (first ? FilterKind::HighShelf1 : FilterKind::HighShelf2);
    f.requested.gainDb = *p.gain;
    f.requested.octaves = 0.0;
    band.GainIndex = static_cast<std::uint8_t>(mapGain(*p.gain, note));
    band.BwIndex = static_cast<std::uint8_t>(kBandwidthShapeFirst + (lowShelf ? 0 : 2) + (first ? 0 : 1));
  } else {
    if (p.slope && *p.slope != 12.0) {
      reason = "slope " + fixed(*p.slope, 0) + " dB/oct: the device's cuts fall 12 dB per octave";
      return Outcome::Skipped;
    }
    band.setFrequencyIndex(mapFrequency(*p.fc, note));
    if (p.q && std::abs(*p.q - kButterworthQ) > 0.01) addNote(note, "Q not adjustable: the device's cut has Q 0.71");
    f.requested.kind = highPass ? FilterKind::LowCut : FilterKind::HighCut;
    f.requested.gainDb = 0.0;
    f.requested.octaves = 0.0;
    band.GainIndex = 30;  // 0 dB: a cut has no gain
    band.BwIndex = static_cast<std::uint8_t>(highPass ? kBandwidthShapeFirst + 4 : kBandwidthShapeFirst + 5);
  }

  refreshDerived(band);
  f.achieved.kind = f.requested.kind;
  f.achieved.freqHz = band.FreqHz;
  f.achieved.gainDb = f.isCut() ? 0.0 : band.GainDb;
  f.achieved.octaves = f.isBell() ? static_cast<double>(BandwidthOctaves[band.BwIndex]) : 0.0;
  return Outcome::Mapped;
}

// "Preamp: -6.0 dB" (Equalizer APO, AutoEQ): the gain, or nothing when the
// line is no preamp line.
std::optional<std::optional<double>> preampLine(const std::vector<std::string_view>& w) {
  if (w.empty()) return std::nullopt;
  const std::string head = lower(w[0]);
  std::size_t i = 1;
  if (head == "preamp" && w.size() > 1 && w[1] == ":") i = 2;
  else if (head != "preamp:") return std::nullopt;
  if (i >= w.size()) return std::optional<double>{};
  std::string_view rest;
  const auto v = leadingNumber(w[i], rest);
  std::string unit = lower(rest);
  if (unit.empty() && i + 1 < w.size()) unit = lower(w[i + 1]);
  if (!v || (unit != "db" && !unit.empty())) return std::optional<double>{};
  return std::optional<double>{*v};
}

std::string trimmedEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

double octavesFromQ(double q) { return 2.0 / std::numbers::ln2 * std::asinh(1.0 / (2.0 * q)); }

double qFromOctaves(double octaves) {
  const double p = std::pow(2.0, octaves);
  return std::sqrt(p) / (p - 1.0);
}

int nearestBandwidthIndex(double octaves) {
  int best = 5;
  double bestDistance = 1e300;
  const double target = std::log(std::max(octaves, 1e-9));
  for (int i = 5; i <= kBandwidthWidthMax; ++i) {
    const double d = std::abs(std::log(static_cast<double>(BandwidthOctaves[static_cast<std::size_t>(i)])) - target);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int nearestGainCode(double gainDb) {
  if (std::isnan(gainDb)) return 30;
  return static_cast<int>(std::clamp(std::round(30.0 - 2.0 * gainDb), 0.0, 60.0));
}

std::string plainText(std::string_view bytes) {
  std::string text;
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    // UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
    auto unit = [&](std::size_t at) {
      const auto lo = static_cast<unsigned char>(bytes[at + (le ? 0 : 1)]);
      const auto hi = static_cast<unsigned char>(bytes[at + (le ? 1 : 0)]);
      return static_cast<std::uint32_t>(hi << 8 | lo);
    };
    auto put = [&](std::uint32_t c) {
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    };
    text.reserve(bytes.size() / 2);
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
      const std::uint32_t c = unit(at);
      if (c >= 0xD800 && c < 0xDC00 && at + 3 < bytes.size()) {
        const std::uint32_t next = unit(at + 2);
        if (next >= 0xDC00 && next < 0xE000) {
          put(0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
          at += 2;
          continue;
        }
      }
      put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
  } else {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    text.assign(bytes);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') out += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
  }
  return out;
}

double shelfCentreFromCorner(double cornerHz, double gainDb, double slopeDbPerOctave, bool lowShelf) {
  const double factor = std::pow(10.0, std::abs(gainDb) / (80.0 * (slopeDbPerOctave / 12.0)));
  return lowShelf ? cornerHz * factor : cornerHz / factor;
}

double shelfCornerFromCentre(double centreHz, double gainDb, double slopeDbPerOctave, bool lowShelf) {
  const double factor = std::pow(10.0, std::abs(gainDb) / (80.0 * (slopeDbPerOctave / 12.0)));
  return lowShelf ? centreHz / factor : centreHz * factor;
}

RewImport readRewFilters(std::string_view bytes, double sampleRate) {
  RewImport out;
  const std::string text = plainText(bytes);
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(trimmedEnd(std::string_view(text).substr(pos, end - pos)));
    pos = end + 1;
  }
  // First the separators the values use, so a frequency's thousands group
  // can be told from a decimal separator.
  DecimalEvidence evidence;
  for (const std::string& line : lines) {
    const auto w = words(line);
    if (const auto head = filterHead(w)) gatherEvidence(w, head->second, evidence);
  }
  std::vector<RewMappedFilter> mapped;
  int filterLines = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    const std::string& line = lines[index];
    const auto w = words(line);
    if (w.empty()) continue;
    if (const auto preamp = preampLine(w)) {
      if (*preamp) out.preampDb = **preamp;
      else out.notUnderstood.push_back({lineNumber, line, "cannot read the preamp gain"});
      continue;
    }
    const auto head = filterHead(w);
    if (!head) {
      // Header lines come before the first filter; anything else after it
      // is listed.
      if (filterLines > 0) out.notUnderstood.push_back({lineNumber, line, "not a filter line"});
      continue;
    }
    ++filterLines;
    Parsed p;
    const std::string problem = parseFilter(w, head->second, evidence, p);
    if (!problem.empty()) {
      out.notUnderstood.push_back({lineNumber, line, problem});
    } else if (!p.on) {
      out.skipped.push_back({lineNumber, line, "off in the file"});
    } else {
      RewMappedFilter f;
      f.line = lineNumber;
      f.number = head->first > 0 ? head->first : filterLines;  // "Filter:" lines count in file order
      f.type = p.type;
      std::string reason;
      switch (mapFilter(p, f, reason)) {
        case Outcome::Mapped: mapped.push_back(std::move(f)); break;
        case Outcome::Skipped: out.skipped.push_back({lineNumber, line, reason}); break;
        case Outcome::NotUnderstood: out.notUnderstood.push_back({lineNumber, line, reason}); break;
      }
    }
  }
  // The effect of each filter as the device will do it: the area between
  // its curve and 0 dB over the 601 points, 1/60 octave apart.
  for (RewMappedFilter& f : mapped) {
    double area = 0.0;
    for (float db : bandResponse(f.band, sampleRate)) area += std::min(std::abs(static_cast<double>(db)), 60.0);
    f.effectArea = area / 60.0;
  }
  if (mapped.size() > static_cast<std::size_t>(kRewMaxFilters)) {
    std::vector<std::size_t> order(mapped.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return mapped[x].effectArea > mapped[y].effectArea; });
    std::vector<bool> kept(mapped.size(), false);
    for (int k = 0; k < kRewMaxFilters; ++k) kept[order[static_cast<std::size_t>(k)]] = true;
    for (std::size_t k = kRewMaxFilters; k < order.size(); ++k) out.beyondTen.push_back(mapped[order[k]]);
    for (std::size_t k = 0; k < mapped.size(); ++k)
      if (kept[k]) out.filters.push_back(std::move(mapped[k]));
  } else {
    out.filters = std::move(mapped);
  }
  // Headroom: the device clips what the filters lift above 0 dB unless the
  // level is taken down first.
  PeqSide side;
  for (std::size_t k = 0; k < out.filters.size(); ++k) *side.band(static_cast<int>(k) + 1) = out.filters[k].band;
  const ResponseCurve curve = sideResponse(side, sampleRate);
  out.peakBoostDb = std::max(0.0, static_cast<double>(*std::max_element(curve.begin(), curve.end())));
  const double preamp = out.preampDb.value_or(0.0);
  if (out.peakBoostDb > 0.05 && out.peakBoostDb + preamp > 0.05) {
    out.headroomWarning = "the filters boost up to " + fixed(out.peakBoostDb, 1) + " dB and " +
                          (out.preampDb ? "the preamp of " + fixed(preamp, 1) + " dB leaves too little headroom"
                                        : std::string("the file has no preamp to give headroom")) +
                          ": lower the level by " + fixed(out.peakBoostDb + preamp, 1) + " dB to avoid clipping";
  }
  if (filterLines == 0) {
    out.error = "it holds no REW filter line (such as \"Filter  1: ON  PK  Fc 63.5 Hz  Gain -5.4 dB  Q 2.93\").";
  } else if (out.filters.empty()) {
    out.error = "none of its " + std::to_string(filterLines) + " filter line(s) gives a filter the device can do.";
  }
  return out;
}

std::string writeRewFilters(const PeqSide& side, std::string_view title, char decimal) {
  auto number = [decimal](double v, int decimals) {
    std::string s = fixed(v, decimals);
    if (decimal != '.') std::replace(s.begin(), s.end(), '.', decimal);
    return s;
  };
  std::string out = "Filter Settings file\n\n";
  out += std::string(title) + "\n\nNotes:\n\nEqualiser: Generic\n";
  for (int n = 1; n <= PeqSide::kBands; ++n) {
    const PeqBand& band = *side.band(n);
    const std::optional<FilterSpec> found = bandFilter(band);
    char head[32];
    std::snprintf(head, sizeof head, "Filter %2d: ", n);
    out += head;
    if (!found) {
      // Off, or a bell of 0 dB, or codes without a table entry: nothing acts.
      out += "OFF None\n";
      continue;
    }
    const FilterSpec spec = *found;
    std::string type;
    switch (spec.kind) {
      case FilterKind::Bell: type = "PK"; break;
      case FilterKind::LowShelf1: type = "LS 6dB"; break;
      case FilterKind::LowShelf2: type = "LS 12dB"; break;
      case FilterKind::HighShelf1: type = "HS 6dB"; break;
      case FilterKind::HighShelf2: type = "HS 12dB"; break;
      case FilterKind::LowCut: type = "HP"; break;
      case FilterKind::HighCut: type = "LP"; break;
    }
    // REW's LS/HS 6dB and 12dB take the corner frequency.
    const bool shelf = spec.kind != FilterKind::Bell && spec.kind != FilterKind::LowCut && spec.kind != FilterKind::HighCut;
    const bool low = spec.kind == FilterKind::LowShelf1 || spec.kind == FilterKind::LowShelf2;
    const bool firstOrder = spec.kind == FilterKind::LowShelf1 || spec.kind == FilterKind::HighShelf1;
    const double hz = shelf ? shelfCornerFromCentre(spec.freqHz, spec.gainDb, firstOrder ? 6.0 : 12.0, low) : spec.freqHz;
    char buf[160];
    std::snprintf(buf, sizeof buf, "ON  %-8s Fc %8s Hz", type.c_str(), number(hz, shelf ? 2 : 1).c_str());
    out += buf;
    const bool cut = spec.kind == FilterKind::LowCut || spec.kind == FilterKind::HighCut;
    if (!cut) {
      std::snprintf(buf, sizeof buf, "  Gain %5s dB", number(spec.gainDb, 1).c_str());
      out += buf;
    }
    if (spec.kind == FilterKind::Bell) {
      std::snprintf(buf, sizeof buf, "  Q %6s", number(qFromOctaves(spec.octaves), 3).c_str());
      out += buf;
    }
    out += '\n';
  }
  return out;
}

ResponseCurve filtersResponse(const std::vector<FilterSpec>& filters, double sampleRate) {
  ResponseCurve curve{};
  for (const FilterSpec& spec : filters) {
    const Biquad f = designBiquad(spec, sampleRate);
    for (int i = 0; i < kResponsePoints; ++i)
      curve[static_cast<std::size_t>(i)] += static_cast<float>(magnitudeDb(f, indexFrequencyHz(i), sampleRate));
  }
  return curve;
}

}  // namespace state
