#include "state/tables/rew_filters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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

// A number at the start of `s`: optional sign, digits, at most one decimal
// separator (comma or point). `rest` gets what follows (a unit written
// without a space). Nothing when there is no digit or the number carries
// both separators or two of them (a thousands separator cannot be told
// from a decimal one).
std::optional<double> leadingNumber(std::string_view s, std::string_view& rest) {
  std::size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) text += s[i++];
  int digits = 0, separators = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      text += c;
      ++digits;
    } else if (c == ',' || c == '.') {
      if (++separators > 1) return std::nullopt;
      text += '.';
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 12) return std::nullopt;
  rest = s.substr(i);
  // Parsed by hand: std::strtod would follow the C locale.
  double value = 0.0, scale = 1.0;
  bool fraction = false;
  for (const char c : text) {
    if (c == '.') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      if (fraction) {
        scale /= 10.0;
        value += (c - '0') * scale;
      } else {
        value = value * 10.0 + (c - '0');
      }
    }
  }
  return text[0] == '-' ? -value : value;
}

std::optional<double> wholeNumber(std::string_view s) {
  std::string_view rest;
  const auto v = leadingNumber(s, rest);
  if (!v || !rest.empty()) return std::nullopt;
  return v;
}

bool isKeyword(std::string_view w) {
  const std::string l = lower(w);
  return l == "fc" || l == "gain" || l == "q" || l == "bw";
}

// "Filter  1:" or "Filter 1 :" at the start of a line; the filter number
// and the index of the first word after the colon.
std::optional<std::pair<int, std::size_t>> filterHead(const std::vector<std::string_view>& w) {
  if (w.size() < 2 || lower(w[0]) != "filter") return std::nullopt;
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

struct Parsed {
  bool on = false;
  std::string type;           // as written, words joined by one space
  std::string base;           // upper case, without the slope: "PK", "LS", "LSC", "HPQ", ...
  std::optional<double> slope;  // dB per octave written with the type
  std::optional<double> fc, gain, q, bw;
};

// The words after "Filter n:"; an error text when they cannot be read.
std::string parseFilter(const std::vector<std::string_view>& w, std::size_t i, Parsed& p) {
  if (i >= w.size()) return "no ON or OFF";
  const std::string state = lower(w[i]);
  if (state != "on" && state != "off") return "ON or OFF expected, found \"" + std::string(w[i]) + "\"";
  p.on = state == "on";
  ++i;
  // The type: the words up to the first keyword, e.g. "PK", "LS 6dB",
  // "LSC 12 dB", "None".
  std::vector<std::string_view> typeWords;
  for (; i < w.size() && !isKeyword(w[i]); ++i) typeWords.push_back(w[i]);
  for (std::size_t k = 0; k < typeWords.size(); ++k) {
    if (k) p.type += ' ';
    p.type += typeWords[k];
  }
  if (!p.on) return {};
  if (typeWords.empty()) return "no filter type";
  for (char c : typeWords[0]) p.base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (p.base == "NONE") return {};  // a filter slot that is not used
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
    // "BW Oct 0.5": the unit before the value.
    if (key == "bw" && i < w.size() && lower(w[i]) == "oct") ++i;
    if (i >= w.size()) return "no value after " + key;
    std::string_view rest;
    const std::string_view token = w[i++];
    const auto v = leadingNumber(token, rest);
    if (!v) return "cannot read the value of " + key;
    std::string unit = lower(rest);
    if (unit.empty() && i < w.size() && !isKeyword(w[i]) && !wholeNumber(w[i])) unit = lower(w[i++]);
    std::optional<double>* slot = nullptr;
    double value = *v;
    if (key == "fc") {
      slot = &p.fc;
      // "1,000" or "12.500": a thousands separator or three decimals of a
      // frequency below 20 Hz; REW writes neither, so it is not guessed.
      const std::size_t sep = token.find_first_of(",.");
      if (sep != std::string_view::npos && value < 20.0 && unit != "khz" &&
          token.size() - sep - 1 - rest.size() == 3)
        return "cannot tell whether \"" + std::string(token) + "\" is a frequency below 20 Hz or above 1 kHz";
      if (unit == "khz") value *= 1000.0;
      else if (!unit.empty() && unit != "hz") return "unknown frequency unit \"" + unit + "\"";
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
  const bool bell = b == "PK" || b == "PEQ";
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
  band.setFrequencyIndex(mapFrequency(*p.fc, note));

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
    if (b == "LSC" || b == "HSC") addNote(note, "corner frequency taken as the shelf's middle");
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

RewImport readRewFilters(std::string_view text) {
  RewImport out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  int lineNumber = 0;
  int filterLines = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = trimmedEnd(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    const auto w = words(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const auto head = filterHead(w);
    if (!head) {
      // Header lines come before the first filter; anything else after it
      // is listed.
      if (filterLines > 0) out.notUnderstood.push_back({lineNumber, line, "not a filter line"});
      if (end == text.size()) break;
      continue;
    }
    ++filterLines;
    Parsed p;
    const std::string problem = parseFilter(w, head->second, p);
    if (!problem.empty()) {
      out.notUnderstood.push_back({lineNumber, line, problem});
    } else if (!p.on) {
      out.skipped.push_back({lineNumber, line, "off in the file"});
    } else {
      RewMappedFilter f;
      f.line = lineNumber;
      f.number = head->first;
      f.type = p.type;
      std::string reason;
      switch (mapFilter(p, f, reason)) {
        case Outcome::Mapped: out.filters.push_back(std::move(f)); break;
        case Outcome::Skipped: out.skipped.push_back({lineNumber, line, reason}); break;
        case Outcome::NotUnderstood: out.notUnderstood.push_back({lineNumber, line, reason}); break;
      }
    }
    if (end == text.size()) break;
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
    char buf[160];
    std::snprintf(buf, sizeof buf, "ON  %-8s Fc %8s Hz", type.c_str(), number(spec.freqHz, 1).c_str());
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

ResponseCurve filtersResponse(const std::vector<FilterSpec>& filters) {
  ResponseCurve curve{};
  for (const FilterSpec& spec : filters) {
    const Biquad f = designBiquad(spec);
    for (int i = 0; i < kResponsePoints; ++i)
      curve[static_cast<std::size_t>(i)] += static_cast<float>(magnitudeDb(f, indexFrequencyHz(i)));
  }
  return curve;
}

}  // namespace state
