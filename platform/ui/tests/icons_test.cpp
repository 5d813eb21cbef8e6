#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "TestSupport.h"
#include "ui/Canvas.h"
#include "ui/Icon.h"
#include "ui/ImageList.h"
#include "ui/Picture.h"

using namespace ui;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// The fixture holds a 16-pixel red image with a transparent 4 x 4 corner and a 32-pixel blue one
// with a transparent 8 x 8 corner; the test program carries it as its icon resource too.
std::wstring Fixture() { return KSUI_TEST_FIXTURES L"/red16_blue32.ico"; }

std::wstring SelfPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring TempIco(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

ico::IconImage Solid(int w, int h, uint32_t color, int hole) {
  ico::IconImage image{w, h};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool clear = x < hole && y < hole;
      image.pixels.push_back(clear ? 0 : color);
      image.transparent.push_back(clear);
    }
  return image;
}

// The image that the fixture's pictures are made of, as the icon pixels read it back.
void ExpectFixtureImage(HICON icon, int size) {
  ASSERT_TRUE(icon);
  const ico::IconImage got = IconPixels(icon);
  const ico::IconImage want = Solid(size, size, size == 16 ? kRed : kBlue, size / 4);
  EXPECT_EQ(got.width, size);
  EXPECT_EQ(got.pixels, want.pixels);
  EXPECT_EQ(got.transparent, want.transparent);
}

}  // namespace

TEST(IcoEncode, WritesHeaderDirectoryBitmapHeaderAndBottomUpRows) {
  ico::IconImage image = Solid(2, 2, kRed, 0);
  image.pixels[0] = kBlue;  // top left
  image.pixels[1] = 0;      // top right, transparent
  image.transparent[1] = true;
  const std::vector<uint8_t> b = ico::Encode({image});
  const size_t imageBytes = 40 + 2 * 2 * 4 + 2 * 4;  // header, colours, two mask rows of 4 bytes
  ASSERT_EQ(b.size(), 6 + 16 + imageBytes);
  EXPECT_EQ(Le32(b, 0), 0x00010000u);      // reserved 0, type 1
  EXPECT_EQ(b[4] | (b[5] << 8), 1);        // one image
  EXPECT_EQ(b[6], 2);                      // width
  EXPECT_EQ(b[7], 2);                      // height
  EXPECT_EQ(Le32(b, 10), 32u << 16 | 1u);  // planes 1, 32 bits
  EXPECT_EQ(Le32(b, 14), imageBytes);
  EXPECT_EQ(Le32(b, 18), 22u);
  EXPECT_EQ(Le32(b, 22), 40u);
  EXPECT_EQ(Le32(b, 30), 4u);  // height doubled for the masks
  // Colour rows bottom-up: the bottom row (red, red), then the top row (blue, clear).
  EXPECT_EQ(Le32(b, 62), kRed);
  EXPECT_EQ(Le32(b, 70), kBlue);
  EXPECT_EQ(Le32(b, 74), 0u);
  // Mask rows bottom-up: bottom row opaque, top row with its second pixel set.
  EXPECT_EQ(Le32(b, 78), 0u);
  EXPECT_EQ(b[82], 0x40);
}

TEST(IcoEncode, SizesOfTheFormatAndItsLimits) {
  EXPECT_EQ(ico::Encode({Solid(256, 256, kRed, 0)})[6], 0);  // 256 is written as 0
  const std::vector<uint8_t> two = ico::Encode({Solid(16, 16, kRed, 4), Solid(48, 48, kBlue, 0)});
  EXPECT_EQ(Le32(two, 6 + 16 + 12), 6u + 32 + 40 + 16 * 16 * 4 + 4 * 16);  // second image follows the first
  ico::IconImage mismatch = Solid(4, 4, kRed, 0);
  mismatch.transparent.pop_back();
  for (const ico::IconImage& bad : {Solid(0, 4, kRed, 0), Solid(257, 1, kRed, 0), mismatch})
    EXPECT_THROW(ico::Encode({bad}), std::invalid_argument) << bad.width;
  EXPECT_THROW(ico::Encode({}), std::invalid_argument);
}

TEST(Icons, LoadPicksTheImageOfTheAskedSizeAndRefusesAMissingFile) {
  for (int size : {16, 32}) ExpectFixtureImage(LoadIconFile(Fixture(), size).get(), size);
  EXPECT_THROW(LoadIconFile(TempIco(L"不存在.ico"), 16), std::exception);
}

TEST(Icons, ExtractsFromAnExecutableBySize) {
  EXPECT_EQ(FileIconCount(SelfPath()), 1);
  for (int size : {16, 32}) ExpectFixtureImage(ExtractFileIcon(SelfPath(), 0, size).get(), size);
  EXPECT_FALSE(ExtractFileIcon(SelfPath(), 1, 32));
  EXPECT_EQ(FileIconCount(TempIco(L"不存在.exe")), 0);
  EXPECT_FALSE(ExtractFileIcon(TempIco(L"不存在.exe"), 0, 32));
}

TEST(Icons, SaveThenLoadGivesTheSamePixelsAndMask) {
  struct Case {
    const wchar_t* name;
    ico::IconImage image;
  } cases[] = {{L"往返24.ico", Solid(24, 24, kBlue, 5)}, {L"往返48.ico", Solid(48, 48, kRed, 0)}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = ico::Encode({c.image});
    const std::wstring source = TempIco(L"源.ico");
    HANDLE f = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    const UniqueIcon original = LoadIconFile(source, c.image.width);

    const std::wstring copy = TempIco(c.name);
    SaveIconFile(original.get(), copy);
    const ico::IconImage back = IconPixels(LoadIconFile(copy, c.image.width).get());
    EXPECT_EQ(back.width, c.image.width);
    EXPECT_EQ(back.height, c.image.height);
    EXPECT_EQ(back.pixels, c.image.pixels);
    EXPECT_EQ(back.transparent, c.image.transparent);
    DeleteFileW(copy.c_str());
    DeleteFileW(source.c_str());
  }
}

TEST(Icons, AMonochromeIconIsWrittenAsBlackAndWhitePixels) {
  // 8 x 8: the AND mask makes the left half transparent, the XOR bits make row 0 white.
  BYTE andBits[8 * 2] = {}, xorBits[8 * 2] = {};
  for (int y = 0; y < 8; ++y) andBits[y * 2] = 0xF0;
  xorBits[0] = 0x0F;
  UniqueIcon mono(CreateIcon(nullptr, 8, 8, 1, 1, andBits, xorBits));
  ASSERT_TRUE(mono);
  const ico::IconImage image = IconPixels(mono.get());
  ASSERT_EQ(image.width, 8);
  EXPECT_TRUE(image.transparent[0]);
  EXPECT_FALSE(image.transparent[4]);
  EXPECT_EQ(image.pixels[4], 0xFFFFFFFFu);      // row 0, right half: white
  EXPECT_EQ(image.pixels[8 + 4], 0xFF000000u);  // row 1: black
}

TEST(Icons, DrawnStretchedFillsTheRectangleAndKeepsTheTransparency) {
  Picture picture(64, 64, RGB(255, 255, 255));
  {
    PictureDC dc(picture);
    const UniqueIcon red = LoadIconFile(Fixture(), 16);
    DrawIconStretched(dc.dc(), red.get(), {8, 8, 56, 56});  // 16 pixels to 48: three times
  }
  EXPECT_EQ(picture.Pixel(32, 32), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(55, 55), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(4, 4), RGB(255, 255, 255));    // outside the rectangle
  EXPECT_EQ(picture.Pixel(10, 10), RGB(255, 255, 255));  // the transparent corner, scaled
  EXPECT_EQ(picture.Pixel(57, 57), RGB(255, 255, 255));
}

TEST(ImageListIcons, AddsIconsAtItsSizeAndDrawsThemStretched) {
  ImageList list(16, 16);
  const UniqueIcon blue = ExtractFileIcon(SelfPath(), 0, 32);
  EXPECT_EQ(list.AddIcon(blue.get()), 0);
  EXPECT_EQ(list.AddIcon(nullptr), -1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(IconPixels(list.Icon(0).get()).width, 16);
  EXPECT_FALSE(list.Icon(1));
  Picture picture(40, 40, RGB(255, 255, 255));
  {
    PictureDC dc(picture);
    list.DrawStretched(dc.dc(), 0, {0, 0, 40, 40});
  }
  EXPECT_EQ(picture.Pixel(30, 30), RGB(0, 0, 255));
  EXPECT_EQ(picture.Pixel(2, 2), RGB(255, 255, 255));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}
