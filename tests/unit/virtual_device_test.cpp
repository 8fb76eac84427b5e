/*
 * Drives a simulated device through its SysEx interface: receive() takes one message and returns
 * the replies it produces, fullDump() and parameter() expose the stored state, and edit() returns
 * the parameter-change report of a change made on the device itself. Requests are built with the
 * same text templates the host uses, and replies are checked byte by byte, so a change in a
 * template or in the dump layout shows up here.
 */
#include <gtest/gtest.h>

#include "device/virtual_deq2496.h"
#include "midi/hex.h"
#include "protocol/parameter_map.h"
#include "protocol/sysex.h"

namespace {

using device::Bytes;
using device::VirtualDeq2496;
using midi::HexToStream;

Bytes paramChange(std::uint8_t id, std::uint8_t module, std::uint8_t offset, std::uint8_t len, std::uint8_t v,
                  std::uint8_t v2 = 0) {
  // Always marks the change Stereo; v2 is passed through but only sent when len is 2.
  protocol::ParamChangeRecord c{.module = module, .side = protocol::Side::Stereo, .offset = offset, .length = len, .value = v, .value2 = v2};
  return HexToStream(protocol::paramChangeText(id, c));
}

TEST(VirtualDevice, AnswersTheIdentifyRequestWithNameAndDeviceByte) {
  VirtualDeq2496 device(0x13);
  // The identify request's device byte is fixed, yet a device set to 0x13 answers it, so identify
  // is not filtered by device byte.
  const auto replies = device.receive(HexToStream(protocol::identifyRequestText()));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& r = replies[0];
  // The reply carries the device's own byte 0x13 at index 4, followed by function 0x02.
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 7), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x13, 0x12, 0x02}));
  EXPECT_EQ(r.back(), 0xF7);
  const auto parsed = protocol::parseIdentifyReply(r);
  EXPECT_EQ(parsed.name, "DEQ2496");
  EXPECT_EQ(parsed.channel, 3);
}

TEST(VirtualDevice, DataRequestForMemoryZeroGivesTheFullDump) {
  VirtualDeq2496 device(0x02);
  const auto replies = device.receive(HexToStream(protocol::dataRequestText(0x02, 0x00)));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& dump = replies[0];
  ASSERT_EQ(dump.size(), static_cast<std::size_t>(protocol::kDumpLength));
  EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 7), (Bytes{0xF0, 0x00, 0x20, 0x32, 0x02, 0x12, 0x20}));
  EXPECT_EQ(dump.back(), 0xF7);
  // Every byte between the header and F7 is a MIDI data byte.
  for (std::size_t k = 1; k + 1 < dump.size(); ++k) EXPECT_LT(dump[k], 0x80) << k;
  EXPECT_EQ(dump[13], 30);                         // flat graphic EQ
  EXPECT_EQ(protocol::readDumpField(dump, protocol::DumpFieldId::StereoLink), 1);  // stereo
  // The preset name fills bytes 360 to 375: sixteen characters, padded with spaces.
  EXPECT_EQ(std::string(dump.begin() + 360, dump.begin() + 376), "Virtual Setup   ");
}

TEST(VirtualDevice, IgnoresMessagesForOtherDevicesAndOtherRequests) {
  VirtualDeq2496 device(0x02);
  // Only the request's device byte differs here: 0x03 instead of the device's 0x02.
  EXPECT_TRUE(device.receive(HexToStream(protocol::dataRequestText(0x03, 0x00))).empty());
  EXPECT_TRUE(device.receive(HexToStream("F0002033021260 00F7")).empty());  // another maker
  EXPECT_TRUE(device.receive(HexToStream("F000203202126000")).empty());     // cut short: no F7 needed to refuse
  EXPECT_TRUE(device.receive(Bytes{0xF0, 0x00, 0x20}).empty());
  EXPECT_TRUE(device.receive(Bytes{}).empty());
}

TEST(VirtualDevice, StoresParameterChangesWhereTheDumpCarriesThem) {
  VirtualDeq2496 device(0x00);
  EXPECT_TRUE(device.receive(paramChange(0, 0, 40, 1, 0)).empty());       // right band 7 to +15 dB
  EXPECT_TRUE(device.receive(paramChange(0, 5, 11, 2, 117, 24)).empty()); // left delay 15000
  EXPECT_TRUE(device.receive(paramChange(0, 7, 2, 1, 1)).empty());        // left PEQ bypassed
  EXPECT_TRUE(device.receive(paramChange(0, 9, 13, 1, 1)).empty());       // phantom, not in the dump
  const Bytes dump = device.fullDump();
  // Left and right bands interleave from byte 13: left band 5 (offset 7) sits at 13 + 2·4 = 21 in
  // the edit test below, and right band 7 (offset 40) sits at 14 + 2·6 = 26.
  EXPECT_EQ(dump[26], 0);
  // The two delay bytes are stored in the order sent; read as 117·128 + 24 they give the 15000
  // named above.
  EXPECT_EQ(dump[320], 117);
  EXPECT_EQ(dump[321], 24);
  EXPECT_EQ(dump[345], 1);
  // A change the dump has no place for is still kept and returned by parameter().
  EXPECT_EQ(device.parameter(9, 13), Bytes{1});
  EXPECT_EQ(device.parameter(5, 11), (Bytes{117, 24}));
  EXPECT_EQ(device.parameter(0, 40), Bytes{0});
}

TEST(VirtualDevice, RefusesParameterChangesThatEndEarly) {
  VirtualDeq2496 device(0x00);
  const Bytes before = device.fullDump();
  Bytes cut = paramChange(0, 5, 11, 2, 117, 24);
  cut.resize(12);  // length byte says two values, only one is there
  EXPECT_TRUE(device.receive(cut).empty());
  Bytes badLength = paramChange(0, 0, 3, 1, 0);
  // Index 10 is the length byte; 5 asks for more values than the message holds before its F7.
  badLength[10] = 5;
  EXPECT_TRUE(device.receive(badLength).empty());
  // Neither refused change may touch the stored state.
  EXPECT_EQ(device.fullDump(), before);
}

TEST(VirtualDevice, OwnEditsAreReportedAsParameterChanges) {
  VirtualDeq2496 device(0x21);
  const std::uint8_t value[] = {10};
  // edit(0, 7, ...) yields a report with module 0, side 0 and offset 7, with the device's byte
  // 0x21 at index 4.
  const Bytes report = device.edit(0, 7, value);
  EXPECT_EQ(report, (Bytes{0xF0, 0x00, 0x20, 0x32, 0x21, 0x12, 0x22, 0x00, 0x00, 0x07, 0x01, 10, 0xF7}));
  EXPECT_EQ(device.fullDump()[13 + 2 * 4], 10);  // left band 5
}

}  // namespace
