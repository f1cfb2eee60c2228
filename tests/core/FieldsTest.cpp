// SPDX-License-Identifier: MIT
#include "image/Fields.h"

#include <gtest/gtest.h>

#include "Builders.h"

namespace zarn {
namespace {

using test::Bytes;

// An image buffer with a setup block at kBlock, and descriptors for fields of every shape.
class Fields : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kBlock = 0x1000;

  void SetUp() override {
    test::PutSetupBlock(bytes_, kBlock, 0x42, 0x200);
    std::memcpy(image_.Bytes().data(), bytes_.data(), bytes_.size());
    ASSERT_TRUE(image_.CheckSetupBlock(kBlock));
    ASSERT_TRUE(image_.FindSetupBlock());
    number_ = Ref(0x40, 4);
    text_ = Ref(0x50, 8);
    oneByte_ = Ref(0x60, 1);
    empty_ = Ref(0x61, 0);
    lastByte_ = Ref(kImageBufferSize - kBlock - 1, 1);
    // Starts two bytes before the buffer's end and asks for four, so only its tail is outside.
    pastEnd_ = Ref(kImageBufferSize - kBlock - 2, 4);
    // In 32 bits 0x1000 + 0xFFFFFFFF wraps to 0xFFF, inside the buffer, so a wrapped sum would
    // accept this offset. hugeSize_ does the same to the field's end.
    hugeOffset_ = Ref(0xFFFFFFFF, 2);
    hugeSize_ = Ref(0, 0xFFFFFFFF);
    settings_.resize(settings_.size() + 3);  // a reference to these 3 bytes is cut short
    // Set after the last Ref call: another one would append behind these 3 bytes and complete the
    // descriptor, which needs 8.
    shortRef_ = static_cast<std::uint32_t>(settings_.size() - 3);
  }

  // Appends a descriptor and returns where it starts: 6 for the first, then 14, 22 and so on.
  std::uint32_t Ref(std::uint32_t offset, std::uint32_t size) {
    const auto at = static_cast<std::uint32_t>(settings_.size());
    test::Append32(settings_, offset);
    test::Append32(settings_, size);
    return at;
  }
  ByteView Settings() const { return ByteView(settings_.data(), settings_.size()); }
  std::uint8_t* At(std::uint32_t blockOffset) {
    return image_.Bytes().data() + kBlock + blockOffset;
  }

  Bytes bytes_ = Bytes(0x2000, 0);
  Bytes settings_ = Bytes(6, 0xEE);  // descriptors at odd, unaligned offsets
  ImageBuffer image_;
  std::uint32_t number_, text_, oneByte_, empty_, lastByte_, pastEnd_, hugeOffset_, hugeSize_,
      shortRef_;
};

TEST_F(Fields, NumbersAndTextsReadThroughTheirDescriptors) {
  PutU32(At(0x40), 0xFFFFFFFF);
  std::memcpy(At(0x50), "Boot\0xyz", 8);
  EXPECT_EQ(GetNumber(image_, Settings(), number_), 0xFFFFFFFFu);
  EXPECT_EQ(GetText(image_, Settings(), text_), "Boot");
  // The size decides the kind, so asking for the wrong kind gives no value rather than a
  // conversion.
  EXPECT_FALSE(GetText(image_, Settings(), number_));
  EXPECT_FALSE(GetNumber(image_, Settings(), text_));
  // A text without a NUL inside its field shows size - 1 characters.
  std::memcpy(At(0x50), "ABCDEFGH", 8);
  EXPECT_EQ(GetText(image_, Settings(), text_), "ABCDEFG");
  EXPECT_EQ(GetText(image_, Settings(), oneByte_), "");
  EXPECT_EQ(GetText(image_, Settings(), empty_), "");
  EXPECT_EQ(GetText(image_, Settings(), lastByte_), "");
}

TEST_F(Fields, UnusableReferencesReadNothingHaveSizeZeroAndDropWrites) {
  // SetField's result is not checked here, so comparing the whole buffer is what proves its write
  // was dropped.
  const Bytes before(image_.Data(), image_.Data() + kImageBufferSize);
  for (std::uint32_t ref : {pastEnd_, hugeOffset_, hugeSize_, shortRef_,
                            static_cast<std::uint32_t>(settings_.size()), 0xFFFFFFFFu}) {
    SCOPED_TRACE(ref);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetField(image_, Settings(), ref)));
    EXPECT_EQ(FieldSize(image_, Settings(), ref), 0u);
    SetField(image_, Settings(), ref, 0x01020304);
    EXPECT_FALSE(StoreText(image_, Settings(), ref, "text"));
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), image_.Data()));
}

TEST_F(Fields, WithoutASetupBlockEverythingReadsNothing) {
  // The bytes copied in include a valid block, but FindSetupBlock is not called on this buffer, so
  // its fields stay unresolved.
  ImageBuffer none;  // no block has been taken
  std::memcpy(none.Bytes().data(), image_.Data(), 0x2000);
  for (std::uint32_t ref : {number_, text_}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetField(none, Settings(), ref)));
    EXPECT_EQ(FieldSize(none, Settings(), ref), 0u);
    SetField(none, Settings(), ref, 7);
    EXPECT_FALSE(StoreText(none, Settings(), ref, "x"));
  }
  EXPECT_TRUE(std::equal(none.Data(), none.Data() + 0x2000, image_.Data()));
}

TEST_F(Fields, SetFieldStoresNumbersOnly) {
  std::memcpy(At(0x50), "Name\0\0\0\0", 8);
  SetField(image_, Settings(), number_, 0x11223344);
  SetField(image_, Settings(), text_, 0x11223344);
  EXPECT_EQ(Bytes(At(0x40), At(0x44)), (Bytes{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(GetText(image_, Settings(), text_), "Name");
  EXPECT_EQ(FieldSize(image_, Settings(), number_), 4u);
  EXPECT_EQ(FieldSize(image_, Settings(), text_), 8u);
}

TEST_F(Fields, StoreTextClearsTheWholeFieldAndKeepsANul) {
  struct Case {
    std::string text;
    Bytes field;
  } cases[] = {
      {"Hi", {'H', 'i', 0, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"1234567", {'1', '2', '3', '4', '5', '6', '7', 0}},
      {"123456789", {'1', '2', '3', '4', '5', '6', '7', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Nine bytes: eight for the field, so that stale ones show up, and one guard behind it.
    std::memset(At(0x50), 0x77, 9);
    EXPECT_TRUE(StoreText(image_, Settings(), text_, c.text));
    EXPECT_EQ(Bytes(At(0x50), At(0x58)), c.field);
    EXPECT_EQ(*At(0x58), 0x77);  // the byte after the field is not touched
  }
  *At(0x60) = 0x55;
  // One byte has room for the NUL alone: the store succeeds yet keeps no character.
  EXPECT_TRUE(StoreText(image_, Settings(), oneByte_, "dropped"));
  EXPECT_EQ(*At(0x60), 0);
  PutU32(At(0x40), 5);
  EXPECT_FALSE(StoreText(image_, Settings(), number_, "abc"));
  EXPECT_EQ(GetNumber(image_, Settings(), number_), 5u);
}

}  // namespace
}  // namespace zarn
