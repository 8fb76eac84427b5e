// Where the full dump carries each value, written out byte by byte from the
// device's dump layout. The map, the decoder, the setting files and the
// virtual device all take their positions from the map, so a round trip
// cannot see a wrong offset; this table can.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/parameter_map.h"

namespace {

using namespace protocol;

// One expected row. The key is looked up first as a parameter-map key and, failing that, as a dump
// field name; index picks the band, record or character within it.
struct Position {
  std::string_view key;
  int index;   // place in the block (band, record, character)
  // Counting from the F0 at position 0 makes the offset an index straight into a dump vector,
  // which is how the codec test below uses it.
  int offset;  // dump byte, counted from the leading F0
  // A pair carries seven bits per byte: the codec test writes 1 * 128 + 72 = 200 and expects 1 at
  // the offset and 72 at offset + 1.
  int width;   // 2 for a pair, high byte first
};

// clang-format off
constexpr Position kLayout[] = {
    {"geq.trueResponse", 0, 11, 1},
    {"geq.left.band", 0, 13, 1},
    {"geq.left.band", 1, 15, 1},
    {"geq.left.band", 2, 17, 1},
    {"geq.left.band", 3, 19, 1},
    {"geq.left.band", 4, 21, 1},
    {"geq.left.band", 5, 23, 1},
    {"geq.left.band", 6, 25, 1},
    {"geq.left.band", 7, 27, 1},
    {"geq.left.band", 8, 29, 1},
    {"geq.left.band", 9, 31, 1},
    {"geq.left.band", 10, 33, 1},
    {"geq.left.band", 11, 35, 1},
    {"geq.left.band", 12, 37, 1},
    {"geq.left.band", 13, 39, 1},
    {"geq.left.band", 14, 41, 1},
    {"geq.left.band", 15, 43, 1},
    {"geq.left.band", 16, 45, 1},
    {"geq.left.band", 17, 47, 1},
    {"geq.left.band", 18, 49, 1},
    {"geq.left.band", 19, 51, 1},
    {"geq.left.band", 20, 53, 1},
    {"geq.left.band", 21, 55, 1},
    {"geq.left.band", 22, 57, 1},
    {"geq.left.band", 23, 59, 1},
    {"geq.left.band", 24, 61, 1},
    {"geq.left.band", 25, 63, 1},
    {"geq.left.band", 26, 65, 1},
    {"geq.left.band", 27, 67, 1},
    {"geq.left.band", 28, 69, 1},
    {"geq.left.band", 29, 71, 1},
    {"geq.left.band", 30, 73, 1},
    {"geq.right.band", 0, 14, 1},
    {"geq.right.band", 1, 16, 1},
    {"geq.right.band", 2, 18, 1},
    {"geq.right.band", 3, 20, 1},
    {"geq.right.band", 4, 22, 1},
    {"geq.right.band", 5, 24, 1},
    {"geq.right.band", 6, 26, 1},
    {"geq.right.band", 7, 28, 1},
    {"geq.right.band", 8, 30, 1},
    {"geq.right.band", 9, 32, 1},
    {"geq.right.band", 10, 34, 1},
    {"geq.right.band", 11, 36, 1},
    {"geq.right.band", 12, 38, 1},
    {"geq.right.band", 13, 40, 1},
    {"geq.right.band", 14, 42, 1},
    {"geq.right.band", 15, 44, 1},
    {"geq.right.band", 16, 46, 1},
    {"geq.right.band", 17, 48, 1},
    {"geq.right.band", 18, 50, 1},
    {"geq.right.band", 19, 52, 1},
    {"geq.right.band", 20, 54, 1},
    {"geq.right.band", 21, 56, 1},
    {"geq.right.band", 22, 58, 1},
    {"geq.right.band", 23, 60, 1},
    {"geq.right.band", 24, 62, 1},
    {"geq.right.band", 25, 64, 1},
    {"geq.right.band", 26, 66, 1},
    {"geq.right.band", 27, 68, 1},
    {"geq.right.band", 28, 70, 1},
    {"geq.right.band", 29, 72, 1},
    {"geq.right.band", 30, 74, 1},
    {"geq.left.gain", 0, 75, 1},
    {"geq.right.gain", 0, 76, 1},
    {"peq.left.bandwidth", 0, 82, 1},
    {"peq.left.frequency", 0, 83, 2},
    {"peq.left.gain", 0, 85, 1},
    {"peq.left.type", 0, 86, 1},
    {"peq.left.bandwidth", 1, 87, 1},
    {"peq.left.frequency", 1, 88, 2},
    {"peq.left.gain", 1, 90, 1},
    {"peq.left.type", 1, 91, 1},
    {"peq.left.bandwidth", 2, 92, 1},
    {"peq.left.frequency", 2, 93, 2},
    {"peq.left.gain", 2, 95, 1},
    {"peq.left.type", 2, 96, 1},
    {"peq.left.bandwidth", 3, 97, 1},
    {"peq.left.frequency", 3, 98, 2},
    {"peq.left.gain", 3, 100, 1},
    {"peq.left.type", 3, 101, 1},
    {"peq.left.bandwidth", 4, 102, 1},
    {"peq.left.frequency", 4, 103, 2},
    {"peq.left.gain", 4, 105, 1},
    {"peq.left.type", 4, 106, 1},
    {"peq.left.bandwidth", 5, 107, 1},
    {"peq.left.frequency", 5, 108, 2},
    {"peq.left.gain", 5, 110, 1},
    {"peq.left.type", 5, 111, 1},
    {"peq.left.bandwidth", 6, 112, 1},
    {"peq.left.frequency", 6, 113, 2},
    {"peq.left.gain", 6, 115, 1},
    {"peq.left.type", 6, 116, 1},
    {"peq.left.bandwidth", 7, 117, 1},
    {"peq.left.frequency", 7, 118, 2},
    {"peq.left.gain", 7, 120, 1},
    {"peq.left.type", 7, 121, 1},
    {"peq.left.bandwidth", 8, 122, 1},
    {"peq.left.frequency", 8, 123, 2},
    {"peq.left.gain", 8, 125, 1},
    {"peq.left.type", 8, 126, 1},
    {"peq.left.bandwidth", 9, 127, 1},
    {"peq.left.frequency", 9, 128, 2},
    {"peq.left.gain", 9, 130, 1},
    {"peq.left.type", 9, 131, 1},
    {"peq.right.bandwidth", 0, 132, 1},
    {"peq.right.frequency", 0, 133, 2},
    {"peq.right.gain", 0, 135, 1},
    {"peq.right.type", 0, 136, 1},
    {"peq.right.bandwidth", 1, 137, 1},
    {"peq.right.frequency", 1, 138, 2},
    {"peq.right.gain", 1, 140, 1},
    {"peq.right.type", 1, 141, 1},
    {"peq.right.bandwidth", 2, 142, 1},
    {"peq.right.frequency", 2, 143, 2},
    {"peq.right.gain", 2, 145, 1},
    {"peq.right.type", 2, 146, 1},
    {"peq.right.bandwidth", 3, 147, 1},
    {"peq.right.frequency", 3, 148, 2},
    {"peq.right.gain", 3, 150, 1},
    {"peq.right.type", 3, 151, 1},
    {"peq.right.bandwidth", 4, 152, 1},
    {"peq.right.frequency", 4, 153, 2},
    {"peq.right.gain", 4, 155, 1},
    {"peq.right.type", 4, 156, 1},
    {"peq.right.bandwidth", 5, 157, 1},
    {"peq.right.frequency", 5, 158, 2},
    {"peq.right.gain", 5, 160, 1},
    {"peq.right.type", 5, 161, 1},
    {"peq.right.bandwidth", 6, 162, 1},
    {"peq.right.frequency", 6, 163, 2},
    {"peq.right.gain", 6, 165, 1},
    {"peq.right.type", 6, 166, 1},
    {"peq.right.bandwidth", 7, 167, 1},
    {"peq.right.frequency", 7, 168, 2},
    {"peq.right.gain", 7, 170, 1},
    {"peq.right.type", 7, 171, 1},
    {"peq.right.bandwidth", 8, 172, 1},
    {"peq.right.frequency", 8, 173, 2},
    {"peq.right.gain", 8, 175, 1},
    {"peq.right.type", 8, 176, 1},
    {"peq.right.bandwidth", 9, 177, 1},
    {"peq.right.frequency", 9, 178, 2},
    {"peq.right.gain", 9, 180, 1},
    {"peq.right.type", 9, 181, 1},
    {"deq.selectedBand", 0, 188, 1},
    {"deq.band.gain", 0, 189, 1},
    {"deq.band.gain", 1, 200, 1},
    {"deq.band.gain", 2, 211, 1},
    {"deq.band.gain", 3, 222, 1},
    {"deq.band.gain", 4, 233, 1},
    {"deq.band.gain", 5, 244, 1},
    {"deq.threshold", 0, 190, 1},
    {"deq.threshold", 1, 201, 1},
    {"deq.threshold", 2, 212, 1},
    {"deq.threshold", 3, 223, 1},
    {"deq.threshold", 4, 234, 1},
    {"deq.threshold", 5, 245, 1},
    {"deq.ratio", 0, 191, 1},
    {"deq.ratio", 1, 202, 1},
    {"deq.ratio", 2, 213, 1},
    {"deq.ratio", 3, 224, 1},
    {"deq.ratio", 4, 235, 1},
    {"deq.ratio", 5, 246, 1},
    {"deq.attack", 0, 192, 2},
    {"deq.attack", 1, 203, 2},
    {"deq.attack", 2, 214, 2},
    {"deq.attack", 3, 225, 2},
    {"deq.attack", 4, 236, 2},
    {"deq.attack", 5, 247, 2},
    {"deq.release", 0, 194, 2},
    {"deq.release", 1, 205, 2},
    {"deq.release", 2, 216, 2},
    {"deq.release", 3, 227, 2},
    {"deq.release", 4, 238, 2},
    {"deq.release", 5, 249, 2},
    {"deq.mode", 0, 196, 1},
    {"deq.mode", 1, 207, 1},
    {"deq.mode", 2, 218, 1},
    {"deq.mode", 3, 229, 1},
    {"deq.mode", 4, 240, 1},
    {"deq.mode", 5, 251, 1},
    {"deq.frequency", 0, 197, 2},
    {"deq.frequency", 1, 208, 2},
    {"deq.frequency", 2, 219, 2},
    {"deq.frequency", 3, 230, 2},
    {"deq.frequency", 4, 241, 2},
    {"deq.frequency", 5, 252, 2},
    {"deq.bandwidth", 0, 199, 1},
    {"deq.bandwidth", 1, 210, 1},
    {"deq.bandwidth", 2, 221, 1},
    {"deq.bandwidth", 3, 232, 1},
    {"deq.bandwidth", 4, 243, 1},
    {"deq.bandwidth", 5, 254, 1},
    {"io.input", 0, 310, 1},
    {"io.digitalOutput", 0, 311, 1},
    {"io.rtaInput", 0, 312, 1},
    {"io.clockSource", 0, 313, 1},
    {"io.gainOffset", 0, 314, 1},
    {"io.digitalOutputType", 0, 315, 1},
    {"io.noiseShaper", 0, 316, 1},
    {"io.dither", 0, 317, 1},
    {"delay.path", 0, 318, 1},
    {"delay.units", 0, 319, 1},
    {"delay.left", 0, 320, 2},
    {"delay.right", 0, 322, 2},
    {"delay.temperature", 0, 324, 2},
    {"bypass.left", 0, 343, 1},
    {"bypass.left", 1, 345, 1},
    {"bypass.left", 2, 347, 1},
    {"bypass.left", 3, 349, 1},
    {"bypass.left", 4, 351, 1},
    {"bypass.left", 5, 353, 1},
    {"bypass.right", 0, 344, 1},
    {"bypass.right", 1, 346, 1},
    {"bypass.right", 2, 348, 1},
    {"bypass.right", 3, 350, 1},
    {"bypass.right", 4, 352, 1},
    {"bypass.right", 5, 354, 1},
    {"geq.stereoLink", 0, 359, 1},
    {"preset.name", 0, 360, 1},
    {"preset.name", 1, 361, 1},
    {"preset.name", 2, 362, 1},
    {"preset.name", 3, 363, 1},
    {"preset.name", 4, 364, 1},
    {"preset.name", 5, 365, 1},
    {"preset.name", 6, 366, 1},
    {"preset.name", 7, 367, 1},
    {"preset.name", 8, 368, 1},
    {"preset.name", 9, 369, 1},
    {"preset.name", 10, 370, 1},
    {"preset.name", 11, 371, 1},
    {"preset.name", 12, 372, 1},
    {"preset.name", 13, 373, 1},
    {"preset.name", 14, 374, 1},
    {"preset.name", 15, 375, 1},
};
// clang-format on

const DumpField* dumpFieldNamed(std::string_view name) {
  // Scans every dump field id in order. A name that no field has gives nullptr; the first test
  // reports that as a failure, and the codec test takes it as a map row to skip.
  for (int id = 0; id < static_cast<int>(DumpFieldId::Count); ++id) {
    const DumpField& f = dumpField(static_cast<DumpFieldId>(id));
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Checks each row against the code's own positions. A map row goes through ParamRef::dumpOffset
// and the entry's length; any other row goes through the dump field's start, step and pair flag. A
// row that is neither ends the test.
TEST(DumpLayout, EveryValueSitsWhereTheDeviceDumpsIt) {
  for (const Position& p : kLayout) {
    const std::string what = std::string(p.key) + " " + std::to_string(p.index);
    // A key that is a map row is checked only as one; the continue below keeps it from ever
    // reaching the dump field lookup.
    if (const ParamEntry* e = findByKey(p.key)) {
      // The index must be below the entry's count before a reference to that element is built.
      // ASSERT stops the whole test at the first row that fails this.
      ASSERT_LT(p.index, e->count) << what;
      EXPECT_EQ(ParamRef({e, p.index}).dumpOffset(), p.offset) << what;
      EXPECT_EQ(e->length(), p.width) << what;
      continue;
    }
    const DumpField* f = dumpFieldNamed(p.key);
    ASSERT_NE(f, nullptr) << what << ": neither a map row nor a dump field";
    ASSERT_LT(p.index, f->count) << what;
    // Field rows repeat every step bytes from dump. A field starting at 190 with step 11 puts
    // index 2 at 190 + 2 * 11 = 212, which is what the table lists for deq.threshold index 2.
    EXPECT_EQ(f->dump + p.index * f->step, p.offset) << what;
    // The pair flag is the only width information a field carries: set means two bytes, clear
    // means one.
    EXPECT_EQ(f->pair ? 2 : 1, p.width) << what;
  }
}

// Checks completeness the other way round. No (key, index) may be listed twice, and every index of
// every dumped map entry and of every dump field must appear in the table. Rows that match nothing
// are caught by the previous test.
TEST(DumpLayout, TheTableCoversEveryDumpPositionTheEditorKnows) {
  std::set<std::pair<std::string_view, int>> listed;
  // insert reports false in second when the pair is already in the set, which marks a duplicate
  // row.
  for (const Position& p : kLayout) EXPECT_TRUE(listed.insert({p.key, p.index}).second) << p.key << " twice";
  for (const ParamEntry& e : parameterMap()) {
    // A negative dump position marks an entry that the dump does not carry, so it needs no row.
    if (e.dump < 0) continue;
    for (int i = 0; i < e.count; ++i) EXPECT_TRUE(listed.count({e.key, i})) << e.key << " " << i << " unlisted";
  }
  // Dump fields have no dump < 0 filter, so every index of every field must be listed.
  for (int id = 0; id < static_cast<int>(DumpFieldId::Count); ++id) {
    const DumpField& f = dumpField(static_cast<DumpFieldId>(id));
    for (int i = 0; i < f.count; ++i) EXPECT_TRUE(listed.count({f.name, i})) << f.name << " " << i << " unlisted";
  }
}

// Only dump-field rows run here; map rows are left to the first test. Each row gets a fresh dump,
// so an earlier write cannot hide a misplaced one.
TEST(DumpLayout, ReadAndWrittenAtThosePositions) {
  // Each dump field through the codec that reads and writes it, on a dump
  // whose bytes are all different from the value.
  for (const Position& p : kLayout) {
    const DumpField* f = dumpFieldNamed(p.key);
    if (!f) continue;
    // The id is the field's distance from field 0. This holds only while dumpField returns
    // elements of one array in id order, the same order dumpFieldNamed walks.
    const auto id = static_cast<DumpFieldId>(f - &dumpField(static_cast<DumpFieldId>(0)));
    // 0x11 is neither 9, 1 nor 72, so every byte the write should leave alone still reads 0x11,
    // and any stray write shows in the comparison.
    std::vector<std::uint8_t> dump(kDumpLength, 0x11);
    // The closing F7 is set in both vectors, so it cannot be the difference.
    dump.back() = 0xF7;
    // Pairs get 200 so that both of their bytes are non-zero and distinct; single bytes get 9.
    writeDumpField(dump, id, p.index, p.width == 2 ? 1 * 128 + 72 : 9);
    std::vector<std::uint8_t> expected(kDumpLength, 0x11);
    expected.back() = 0xF7;
    if (p.width == 2) {
      expected[static_cast<std::size_t>(p.offset)] = 1;
      expected[static_cast<std::size_t>(p.offset) + 1] = 72;
    } else {
      expected[static_cast<std::size_t>(p.offset)] = 9;
    }
    // Comparing whole vectors also checks that nothing outside the expected one or two bytes
    // changed.
    EXPECT_EQ(dump, expected) << p.key << " " << p.index;
    // Reading back at the same id and index must give the value just written, which ties
    // readDumpField to the same offset and byte order.
    EXPECT_EQ(readDumpField(dump, id, p.index), p.width == 2 ? 1 * 128 + 72 : 9) << p.key << " " << p.index;
  }
}

}  // namespace
