/*
 * Checks the SysEx text templates, the identify-reply parser, the graphic-EQ controller numbering
 * and the classification planIncoming gives incoming messages. Each template returns hex text, and
 * most cases also run it through HexToStream, so both the text and the bytes it stands for are
 * pinned down. The planIncoming cases run as one parameterised test with one instance per
 * PlanCase, each comparing the guard flag, the device byte and the chosen decoder.
 */
#include <gtest/gtest.h>

#include "midi/hex.h"
#include "protocol/incoming.h"
#include "protocol/sysex.h"

namespace {

using midi::Bytes;
using midi::HexToStream;
using protocol::ParamChangeRecord;
using protocol::Side;

TEST(Templates, IdentifyRequestIsFixedText) {
  // The identify request takes no device argument, so its device byte is fixed in the text; the
  // lower-case "7f" shows the text is compared exactly, while HexToStream still reads it as 0x7F.
  EXPECT_EQ(protocol::identifyRequestText(), "F00020327f1201F7");
  EXPECT_EQ(HexToStream(protocol::identifyRequestText()), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x7F, 0x12, 0x01, 0xF7}));
}

TEST(Templates, DataAndScreenDumpRequestsCarryTheDeviceByte) {
  // Byte 4 of each request is the first argument; in a data request the second argument becomes
  // the byte before F7, so 0x41 ends the second text as "41F7".
  EXPECT_EQ(protocol::dataRequestText(0x13, 0x00), "F000203213126000F7");
  EXPECT_EQ(protocol::dataRequestText(0x0A, 0x41), "F00020320A126041F7");
  EXPECT_EQ(protocol::screenDumpRequestText(0x7E), "F00020327E1276F7");
}

TEST(Templates, ParamChangeOneValue) {
  ParamChangeRecord c{.module = 0x05, .side = Side::DualMono, .offset = 0x11, .length = 1, .value = 0x2A, .value2 = 0x7F};
  const std::string text = protocol::paramChangeText(0x00, c);
  EXPECT_EQ(text, "F0002032001222050011012AF7");  // a second value is not sent with length 1
  // The 13 bytes are the 7 header bytes, then module, side, offset, length and one value, then F7.
  EXPECT_EQ(HexToStream(text).size(), 13u);
}

TEST(Templates, ParamChangeTwoValues) {
  // With length 2 the message grows to 14 bytes, with value2 following value; 117 is decimal and
  // goes out as 0x75.
  ParamChangeRecord c{.module = 0x05, .side = Side::Stereo, .offset = 0x0B, .length = 2, .value = 117, .value2 = 0x7F};
  const Bytes bytes = HexToStream(protocol::paramChangeText(0x42, c));
  EXPECT_EQ(bytes, (Bytes{0xF0, 0x00, 0x20, 0x32, 0x42, 0x12, 0x22, 0x05, 0x01, 0x0B, 0x02, 117, 0x7F, 0xF7}));
}

TEST(Templates, AnySideButStereoIsSentAsZero) {
  // Byte 8 is the side byte, after the 7 header bytes and the module; Side{5}, outside the named
  // values, is sent as 0 just as DualMono is.
  ParamChangeRecord c{.module = 0, .side = Side{5}, .offset = 3, .length = 1, .value = 30};
  EXPECT_EQ(HexToStream(protocol::paramChangeText(0, c))[8], 0x00);
  c.side = Side::DualMono;
  EXPECT_EQ(HexToStream(protocol::paramChangeText(0, c))[8], 0x00);
  c.side = Side::Stereo;
  EXPECT_EQ(HexToStream(protocol::paramChangeText(0, c))[8], 0x01);
}

TEST(Templates, ValuesAreSentUnchanged) {
  // Module, offset and value are written as given, with no masking to seven bits, so 0xFF, 0x80
  // and 0xC8 appear unchanged in the text.
  ParamChangeRecord c{.module = 0xFF, .side = Side::DualMono, .offset = 0x80, .length = 1, .value = 0xC8};
  EXPECT_EQ(protocol::paramChangeText(0, c), "F0002032001222FF008001C8F7");
}

TEST(IdentifyReply, NameChannelAndDeviceByte) {
  // The expected deviceId is byte 4, 0x13, and the expected channel 3 equals its low four bits;
  // the expected name is the seven bytes after function byte 0x02.
  const Bytes reply{0xF0, 0x00, 0x20, 0x32, 0x13, 0x12, 0x02, 'D', 'E', 'Q', '2', '4', '9', '6', 0x05, 0xF7};
  const auto parsed = protocol::parseIdentifyReply(reply);
  EXPECT_EQ(parsed.name, "DEQ2496");
  EXPECT_EQ(parsed.deviceId, 0x13);
  EXPECT_EQ(parsed.channel, 3);
}

TEST(IdentifyReply, ShortMessageHasAnEmptyName) {
  // Each n from 0 to 9 cuts the 10-byte message before its F7, and every such prefix is expected
  // to give an empty name rather than a partial one.
  for (std::size_t n = 0; n < 10; ++n) {
    Bytes m{0xF0, 0x00, 0x20, 0x32, 0x1F, 0x12, 0x02, 'A', 0x00, 0xF7};
    m.resize(n);
    const auto parsed = protocol::parseIdentifyReply(m);
    EXPECT_EQ(parsed.name, n == 10 ? "A" : "") << n;
  }
  // Name bytes at or above 0x80 are kept as raw chars, and the name ends before the 0x00.
  const Bytes highBytes{0xF0, 0x00, 0x20, 0x32, 0x00, 0x12, 0x02, 0xE9, 0xFF, 0x00, 0xF7};
  EXPECT_EQ(protocol::parseIdentifyReply(highBytes).name, std::string("\xE9\xFF"));
}

TEST(ControllerNumbers, LeftBandsFromOneRightBandsFrom33) {
  // The four pairs fit left bands 3 to 33 mapping to 1 to 31 (number minus 2) and right bands 34
  // to 64 mapping to 33 to 63 (number minus 1).
  EXPECT_EQ(protocol::geqControllerNumber(3), 1);
  EXPECT_EQ(protocol::geqControllerNumber(33), 31);
  EXPECT_EQ(protocol::geqControllerNumber(34), 33);
  EXPECT_EQ(protocol::geqControllerNumber(64), 63);
}

// One row of the planIncoming table: name becomes the instance name, and the other fields are the
// expected startGuards, deviceId and decoder.
struct PlanCase {
  const char* name;
  Bytes message;
  bool guards;
  std::optional<std::uint8_t> deviceId;
  std::optional<protocol::Function> decoder;
};

class IncomingPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(IncomingPlanTest, Plan) {
  const PlanCase& c = GetParam();
  const auto plan = protocol::planIncoming(c.message);
  EXPECT_EQ(plan.startGuards, c.guards);
  EXPECT_EQ(plan.deviceId, c.deviceId);
  EXPECT_EQ(plan.decoder, c.decoder);
}

// Byte 4 is reported as deviceId whenever the maker and model bytes match, even for the unknown
// function 0x7E. A message too short to reach the function byte, or one from another maker or
// model, gives neither a device nor a decoder and still starts the guards, so only a matching
// meters message leaves them off.
INSTANTIATE_TEST_SUITE_P(
    Messages, IncomingPlanTest,
    ::testing::Values(
        PlanCase{"identify", {0xF0, 0x00, 0x20, 0x32, 0x13, 0x12, 0x02, 0x00, 0xF7}, true, 0x13, protocol::kIdentifyReply},
        PlanCase{"dump", {0xF0, 0x00, 0x20, 0x32, 0x01, 0x12, 0x20, 0xF7}, true, 0x01, protocol::kFullDump},
        PlanCase{"change", {0xF0, 0x00, 0x20, 0x32, 0x01, 0x12, 0x22, 0xF7}, true, 0x01, protocol::kParamChange},
        PlanCase{"screen", {0xF0, 0x00, 0x20, 0x32, 0x01, 0x12, 0x36, 0xF7}, true, 0x01, protocol::kScreenDump},
        PlanCase{"meters", {0xF0, 0x00, 0x20, 0x32, 0x02, 0x12, 0x26, 0xF7}, false, 0x02, protocol::kMeters},
        PlanCase{"unknown", {0xF0, 0x00, 0x20, 0x32, 0x05, 0x12, 0x7E, 0xF7}, true, 0x05, std::nullopt},
        PlanCase{"short", {0xF0, 0x00, 0x20, 0x32, 0xF7}, true, std::nullopt, std::nullopt},
        PlanCase{"other maker", {0xF0, 0x00, 0x20, 0x33, 0x05, 0x12, 0x22, 0xF7}, true, std::nullopt, std::nullopt},
        PlanCase{"other model", {0xF0, 0x00, 0x20, 0x32, 0x05, 0x11, 0x22, 0xF7}, true, std::nullopt, std::nullopt},
        PlanCase{"other maker meters", {0xF0, 0x43, 0x20, 0x32, 0x05, 0x12, 0x26, 0xF7}, true, std::nullopt,
                 std::nullopt}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in instance names, so spaces in
      // names such as "other maker" become underscores.
      std::string n = info.param.name;
      for (char& ch : n) if (ch == ' ') ch = '_';
      return n;
    });

}  // namespace
