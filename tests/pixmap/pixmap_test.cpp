// Pixmap memory layout, pixel access, format conversion, windows, mirrors,
// the colour-key mask and the bilinear resize.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/pixmap.h"

namespace {

// Copies the raw bytes of one pixel, with the length taken from the pixmap's own format, so stored
// layouts can be compared byte by byte.
std::vector<uint8_t> Bytes(const std::shared_ptr<TPixmap>& p, int x, int y) {
  const int n = PixelFormatBytes(p->format);
  const uint8_t* a = p->PixelPtr(x, y);
  return std::vector<uint8_t>(a, a + n);
}

// Builds a w by h pixmap with rows aligned to 4 bytes and writes argb in row-major order (index y
// * w + x), so argb must hold at least w * h values.
std::shared_ptr<TPixmap> Filled(int w, int h, int format, const std::vector<uint32_t>& argb) {
  auto p = NewPixmap(w, h, format, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->WritePixel(x, y, static_cast<int>(argb[y * w + x]));
  return p;
}

}  // namespace

// Pitch is width times bytes per pixel, rounded up to the alignment: 3 * 3 = 9 rounds to 12 at
// alignment 4. Capacity is pitch times height, 12 * 2 = 24.
TEST(Pixmap, CreateRoundsPitchToAlignAndRefusesBadSizes) {
  auto p = NewPixmap(3, 2, PIXFMT_RGB888, 4);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pitch, 12);
  EXPECT_EQ(p->capacity, 24);
  // Five one-byte pixels round up to 8 at alignment 4 but stay at 5 at alignment 1.
  EXPECT_EQ(NewPixmap(5, 1, PIXFMT_A8, 4)->pitch, 8);
  EXPECT_EQ(NewPixmap(5, 1, PIXFMT_A8, 1)->pitch, 5);
  // A 0 by 0 pixmap is accepted. A refused request gives a null pointer: a negative side, format
  // 7, or a byte count that no int can hold.
  EXPECT_TRUE(NewPixmap(0, 0, PIXFMT_RGBA8888, 4));
  EXPECT_FALSE(NewPixmap(-1, 4, PIXFMT_RGBA8888, 4));
  EXPECT_FALSE(NewPixmap(4, 4, 7, 4));
  EXPECT_FALSE(NewPixmap(1 << 16, 1 << 16, PIXFMT_RGBA8888, 4));  // 16 GiB: no int capacity

  uint8_t memory[16] = {};
  // The caller's memory is used with the given pitch of 8, which is two RGBA pixels with no
  // padding. Capacity reads -1 here, as it does for windows below.
  auto wrapped = WrapPixmap(memory, 2, 2, 8, PIXFMT_RGBA8888);
  EXPECT_EQ(wrapped->capacity, -1);
  // Pixel (1,1) starts at 1 * 8 + 1 * 4 = 12, and ARGB 0x11223344 stores its red byte 0x22 there.
  wrapped->WritePixel(1, 1, 0x11223344);
  EXPECT_EQ(memory[12], 0x22);  // red first
}

// Limits apply per side, so 16385 fails even for a single one-byte row, and to the total byte
// count. Unlike NewPixmap, a zero side or format 0 is refused here.
TEST(Pixmap, SizeLimitsOfLoadedPictures) {
  EXPECT_TRUE(PixmapSizeAllowed(16384, 4096, PIXFMT_RGBA8888));   // exactly 256 MiB
  EXPECT_FALSE(PixmapSizeAllowed(16384, 4097, PIXFMT_RGBA8888));  // one row more
  EXPECT_FALSE(PixmapSizeAllowed(16385, 1, PIXFMT_I8));
  EXPECT_TRUE(PixmapSizeAllowed(16384, 16384, PIXFMT_I8));
  EXPECT_FALSE(PixmapSizeAllowed(0, 5, PIXFMT_I8));
  EXPECT_FALSE(PixmapSizeAllowed(5, 5, 0));
}

// Bytes go to pixel (1,0), so reading them back depends on the format's pixel size. I8 grey 77
// (0x4D) fills red, green and blue with opaque alpha, A8 reads as white with that alpha, and
// three-byte formats read as opaque.
TEST(Pixmap, ReadPixelGivesArgbForEveryFormat) {
  struct Case {
    int format;
    std::vector<uint8_t> bytes;
    uint32_t argb;
  };
  const Case cases[] = {
      {PIXFMT_I8, {77}, 0xFF4D4D4D},
      {PIXFMT_A8, {77}, 0x4DFFFFFF},
      {PIXFMT_BGR888, {10, 20, 30}, 0xFF1E140A},
      {PIXFMT_RGB888, {10, 20, 30}, 0xFF0A141E},
      {PIXFMT_BGRA8888, {10, 20, 30, 40}, 0x281E140A},
      {PIXFMT_RGBA8888, {10, 20, 30, 40}, 0x280A141E},
  };
  for (const auto& c : cases) {
    auto p = NewPixmap(2, 1, c.format, 4);
    std::memcpy(p->PixelPtr(1, 0), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(static_cast<uint32_t>(p->ReadPixel(1, 0)), c.argb) << "format " << c.format;
  }
}

TEST(Pixmap, WritePixelStoresInTheFormat) {
  struct Case {
    int format;
    std::vector<uint8_t> bytes;
  };
  const int colour = static_cast<int>(0x80102030u);  // a 0x80, r 0x10, g 0x20, b 0x30
  const Case cases[] = {
      {PIXFMT_I8, {0x20}},  // (0x10 + 0x20 + 0x30) / 3
      {PIXFMT_A8, {0x80}},
      {PIXFMT_BGR888, {0x30, 0x20, 0x10}},
      {PIXFMT_RGB888, {0x10, 0x20, 0x30}},
      {PIXFMT_BGRA8888, {0x30, 0x20, 0x10, 0x80}},
      {PIXFMT_RGBA8888, {0x10, 0x20, 0x30, 0x80}},
  };
  // Writing drops what the format cannot hold: I8 keeps the integer mean of red, green and blue,
  // A8 keeps only alpha, and three-byte formats drop alpha.
  for (const auto& c : cases) {
    auto p = NewPixmap(1, 1, c.format, 4);
    p->WritePixel(0, 0, colour);
    EXPECT_EQ(Bytes(p, 0, 0), c.bytes) << "format " << c.format;
  }
  // Outside the pixmap nothing is read or written.
  auto p = NewPixmap(1, 1, PIXFMT_RGBA8888, 4);
  p->ClearPixels(0x01020304);
  // A write at x equal to the width or at a negative y is dropped, leaving the cleared value, and
  // a read outside the pixmap gives 0.
  p->WritePixel(1, 0, -1);
  p->WritePixel(0, -1, -1);
  EXPECT_EQ(p->ReadPixel(0, 0), 0x01020304);
  EXPECT_EQ(p->ReadPixel(5, 5), 0);
}

TEST(Pixmap, ConversionGoesThroughRgba8888) {
  struct Case {
    int from;
    std::vector<uint8_t> in;
    int to;
    std::vector<uint8_t> out;
  };
  // Every pair goes through RGBA, so I8 becomes fully opaque A8 and A8 becomes white I8. For RGBA
  // {1,1,2} to I8 the grey is 4 / 3 = 1.
  const Case cases[] = {
      {PIXFMT_I8, {90}, PIXFMT_RGBA8888, {90, 90, 90, 255}},
      {PIXFMT_A8, {90}, PIXFMT_RGBA8888, {255, 255, 255, 90}},
      {PIXFMT_BGR888, {1, 2, 3}, PIXFMT_RGBA8888, {3, 2, 1, 255}},
      {PIXFMT_RGB888, {1, 2, 3}, PIXFMT_RGBA8888, {1, 2, 3, 255}},
      {PIXFMT_BGRA8888, {1, 2, 3, 4}, PIXFMT_RGBA8888, {3, 2, 1, 4}},
      {PIXFMT_RGBA8888, {1, 1, 2, 9}, PIXFMT_I8, {1}},  // integer division
      {PIXFMT_RGBA8888, {1, 2, 3, 9}, PIXFMT_A8, {9}},
      {PIXFMT_RGBA8888, {1, 2, 3, 9}, PIXFMT_BGR888, {3, 2, 1}},
      {PIXFMT_RGBA8888, {1, 2, 3, 9}, PIXFMT_BGRA8888, {3, 2, 1, 9}},
      {PIXFMT_I8, {90}, PIXFMT_A8, {255}},   // grey is opaque
      {PIXFMT_A8, {90}, PIXFMT_I8, {255}},   // alpha carries white
      {PIXFMT_BGR888, {1, 2, 3}, PIXFMT_RGB888, {3, 2, 1}},
      {PIXFMT_BGRA8888, {1, 2, 3, 4}, PIXFMT_BGR888, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    auto src = NewPixmap(1, 1, c.from, 4);
    // In a 1 by 1 pixmap the first bytes of pixels are pixel (0,0).
    std::memcpy(src->pixels, c.in.data(), c.in.size());
    auto dst = src->Convert(c.to);
    ASSERT_TRUE(dst);
    EXPECT_EQ(dst->format, c.to);
    EXPECT_EQ(Bytes(dst, 0, 0), c.out) << c.from << " -> " << c.to;
  }
}

TEST(Pixmap, WindowSharesMemoryAndKeepsItsParentAlive) {
  auto parent = NewPixmap(4, 4, PIXFMT_RGBA8888, 4);
  parent->ClearPixels(0);
  // The window keeps the parent's pitch, so each of its rows steps over a full parent row, and its
  // first pixel is the parent's (1,1).
  auto window = parent->Window(1, 1, 2, 2);
  EXPECT_EQ(window->width, 2);
  EXPECT_EQ(window->pitch, parent->pitch);
  EXPECT_EQ(window->capacity, -1);
  EXPECT_EQ(window->pixels, parent->PixelPtr(1, 1));
  // Window pixel (1,1) is parent pixel (1 + 1, 1 + 1) = (2,2).
  window->WritePixel(1, 1, 0x7F010203);
  EXPECT_EQ(parent->ReadPixel(2, 2), 0x7F010203);

  window->ClearPixels(static_cast<int>(0xFFFFFFFF));  // rows with gaps: only the window changes
  EXPECT_EQ(parent->ReadPixel(0, 0), 0);
  EXPECT_EQ(parent->ReadPixel(3, 1), 0);
  EXPECT_EQ(parent->ReadPixel(1, 3), 0);
  // 0xFFFFFFFF reads back as the int -1.
  EXPECT_EQ(parent->ReadPixel(1, 1), -1);

  // Clipped to the parent.
  auto edge = parent->Window(3, 2, 5, 5);
  // From (3,2) only one column and two rows of the 4 by 4 parent remain, so 5 by 5 clips to 1 by
  // 2. A start wholly outside gives width 0, not null.
  EXPECT_EQ(edge->width, 1);
  EXPECT_EQ(edge->height, 2);
  EXPECT_EQ(parent->Window(9, 9, 2, 2)->width, 0);

  // The window's own reference keeps the memory after the parent's reference goes, so the value
  // cleared above can still be read.
  parent.reset();
  EXPECT_EQ(window->ReadPixel(0, 0), -1);  // still valid memory (ASan checks)
}

TEST(Pixmap, CopyPasteAndClear) {
  // BGR888 has no alpha, so each value reads back opaque, for example 0x010203 as 0xFF010203.
  auto src = Filled(2, 2, PIXFMT_BGR888, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
  auto copy = src->Copy();
  EXPECT_NE(copy->pixels, src->pixels);
  EXPECT_EQ(copy->format, PIXFMT_BGR888);
  EXPECT_EQ(copy->ReadPixel(1, 1), src->ReadPixel(1, 1));

  auto dst = NewPixmap(3, 3, PIXFMT_RGBA8888, 4);
  dst->ClearPixels(0);
  // Each pixel is converted into the destination's RGBA8888, and src (0,0) lands on dst (1,1).
  dst->Paste(src, 1, 1);
  EXPECT_EQ(dst->ReadPixel(1, 1), static_cast<int>(0xFF010203));
  EXPECT_EQ(dst->ReadPixel(2, 2), static_cast<int>(0xFF0A0B0C));
  EXPECT_EQ(dst->ReadPixel(0, 0), 0);

  // Partly outside: only the overlap is written.
  dst->ClearPixels(0);
  // At (-1,2) only src column 1 of row 0 lands, on dst (0,2). Src row 1 would fall on row 3, which
  // is past the 3-row destination.
  dst->Paste(src, -1, 2);
  EXPECT_EQ(dst->ReadPixel(0, 2), static_cast<int>(0xFF040506));
  EXPECT_EQ(dst->ReadPixel(1, 2), 0);
  // Wholly outside, there is no overlap; nothing is asserted, so the call only has to return.
  dst->Paste(src, 100, -100);

  // On I8, ClearPixels stores the grey mean in every pixel: 0x120 / 3 = 0x60.
  auto grey = NewPixmap(3, 1, PIXFMT_I8, 4);
  grey->ClearPixels(0x00306090);  // (0x30 + 0x60 + 0x90) / 3
  EXPECT_EQ(grey->pixels[2], 0x60);
  grey->ClearPixels(0);
  EXPECT_EQ(grey->pixels[1], 0);
}

TEST(Pixmap, Mirrors) {
  // The values 1 to 6 are the blue channel of an opaque 3 by 2 grid. MirrorPixmapX reverses each
  // row and MirrorPixmapY swaps the rows; & 0xFFFFFF drops the alpha that ReadPixel adds.
  auto p = Filled(3, 2, PIXFMT_RGB888, {1, 2, 3, 4, 5, 6});
  auto x = MirrorPixmapX(p);
  auto y = MirrorPixmapY(p);
  const int wantX[] = {3, 2, 1, 6, 5, 4};
  const int wantY[] = {4, 5, 6, 1, 2, 3};
  // i % 3 is the column and i / 3 the row, matching the row-major want arrays.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(x->ReadPixel(i % 3, i / 3) & 0xFFFFFF, wantX[i]);
    EXPECT_EQ(y->ReadPixel(i % 3, i / 3) & 0xFFFFFF, wantY[i]);
  }
  EXPECT_EQ(x->format, PIXFMT_RGB888);
}

TEST(Pixmap, ScaleAveragesWhenHalvingAndRepeatsEdgesWhenEnlarging) {
  // 2 x 2 to 1 x 1: the mean of the four, truncated.
  auto four = Filled(2, 2, PIXFMT_RGBA8888, {0x00000000, 0x01010101, 0x01010101, 0x01010101});
  EXPECT_EQ(ScalePixmap(four, 1, 1)->ReadPixel(0, 0), 0);  // 0.75 truncates to 0
  // Each channel is averaged and truncated: alpha (10 + 20 + 30 + 40) / 4 = 25 = 0x19, and blue
  // (40 + 80 + 120 + 150) / 4 = 97 = 0x61.
  auto mean = Filled(2, 2, PIXFMT_RGBA8888, {0x0A141E28, 0x14283C50, 0x1E3C5A78, 0x28507896});
  EXPECT_EQ(static_cast<uint32_t>(ScalePixmap(mean, 1, 1)->ReadPixel(0, 0)), 0x19324B61u);  // blue 97.5

  // 4 x 4 to 2 x 2: each 2 x 2 block averaged.
  std::vector<uint32_t> grid(16);
  // Pixel i holds blue i * 10 (0 to 150) with opaque alpha.
  for (uint32_t i = 0; i < 16; ++i) grid[i] = 0xFF000000u | (i * 10);
  auto half = ScalePixmap(Filled(4, 4, PIXFMT_RGBA8888, grid), 2, 2);
  // Output (0,0) covers grid pixels 0, 1, 4 and 5, whose blue values are 0, 10, 40 and 50.
  EXPECT_EQ(half->ReadPixel(0, 0) & 0xFF, (0 + 10 + 40 + 50) / 4);
  EXPECT_EQ(half->ReadPixel(1, 1) & 0xFF, (100 + 110 + 140 + 150) / 4);

  // 2 x 1 to 4 x 1: edges repeat, inner samples a quarter and three quarters across.
  auto row = Filled(2, 1, PIXFMT_BGR888, {0xFF000000, 0xFF000064});
  auto wide = ScalePixmap(row, 4, 1);
  // The result keeps the source format, BGR888 here, rather than becoming RGBA.
  EXPECT_EQ(wide->format, PIXFMT_BGR888);
  const int blue[] = {0, 25, 75, 100};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(wide->ReadPixel(x, 0) & 0xFF, blue[x]) << x;

  // An A8 source stays A8 and reads as white with alpha 0x42 everywhere. A zero side or a null
  // source gives null.
  auto one = Filled(1, 1, PIXFMT_A8, {0x42000000});
  auto big = ScalePixmap(one, 3, 3);
  EXPECT_EQ(big->ReadPixel(2, 2), 0x42FFFFFF);
  EXPECT_FALSE(ScalePixmap(one, 0, 3));
  EXPECT_FALSE(ScalePixmap(nullptr, 3, 3));
}

TEST(Pixmap, MaskMakesKeyPixelsTransparentWithNeighbourColour) {
  const uint32_t k = 0xFF000000;  // black: the key
  auto p = Filled(3, 3, PIXFMT_RGB888,
                  {0x0A0000, 0x140000, k,  //
                   k, k, k,                //
                   0x1E0000, k, 0x010000});
  // The result is RGBA8888 whatever the source format. Key pixels get alpha 0 and the truncated
  // mean colour of their non-key neighbours, diagonals included as the centre case shows. Other
  // pixels keep their colour, opaque.
  auto m = MaskPixmapColor(p, 0, 0, 0);
  ASSERT_EQ(m->format, PIXFMT_RGBA8888);
  EXPECT_EQ(static_cast<uint32_t>(m->ReadPixel(0, 0)), 0xFF0A0000u);
  // Centre: neighbours 0x0A, 0x14, 0x1E, 0x01 are not keys: (10 + 20 + 30 + 1) / 4 = 15.
  EXPECT_EQ(m->ReadPixel(1, 1), 0x000F0000);
  // Near-black is not black: it stays opaque.
  EXPECT_EQ(static_cast<uint32_t>(m->ReadPixel(2, 2)), 0xFF010000u);

  // With no non-key neighbour at all, a key pixel becomes 0, transparent black.
  auto allKey = MaskPixmapColor(Filled(2, 1, PIXFMT_I8, {0, 0}), 0, 0, 0);
  EXPECT_EQ(allKey->ReadPixel(0, 0), 0);
  EXPECT_EQ(allKey->ReadPixel(1, 0), 0);
}

TEST(Pixmap, PadRepeatsTheLastColumnAndRowOnceAndZeroesTheRest) {
  auto p = Filled(3, 2, PIXFMT_RGB888, {1, 2, 3, 4, 5, 6});
  // Column 3 repeats column 2 and row 2 repeats row 1, so corner (3,2) holds 6. Column 4 and row
  // 3, beyond that single repeat, are 0.
  auto padded = PadPixmapEdges(p, 5, 4);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->format, PIXFMT_RGBA8888);
  const uint32_t o = 0xFF000000;
  const uint32_t want[4][5] = {{o | 1, o | 2, o | 3, o | 3, 0},
                               {o | 4, o | 5, o | 6, o | 6, 0},
                               {o | 4, o | 5, o | 6, o | 6, 0},
                               {0, 0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(static_cast<uint32_t>(padded->ReadPixel(x, y)), want[y][x]) << x << "," << y;
  // The same size gives a copy, a smaller size crops from the top left, and a zero side gives
  // null.
  auto same = PadPixmapEdges(p, 3, 2);
  EXPECT_EQ(same->ReadPixel(2, 1), static_cast<int>(o | 6));
  auto cropped = PadPixmapEdges(p, 2, 1);
  EXPECT_EQ(cropped->ReadPixel(1, 0), static_cast<int>(o | 2));
  EXPECT_FALSE(PadPixmapEdges(p, 0, 4));
}

TEST(PixmapObjects, WrittenAndReadBackInEveryFormatWithoutTheRowPadding) {
  for (int format = PIXFMT_I8; format <= PIXFMT_RGBA8888; ++format) {
    SCOPED_TRACE(format);
    // A window: its pitch is its parent's, wider than its rows.
    auto parent = NewPixmap(5, 3, format, 8);
    // Every byte, padding included, gets a varied value, so reading from a wrong offset would not
    // match.
    for (int i = 0; i < parent->pitch * parent->height; ++i)
      parent->pixels[i] = static_cast<uint8_t>(i * 7 + format);
    auto pixmap = PixmapRegion(parent, 1, 1, 3, 2);
    auto mem = std::make_shared<TMemoryStream>();
    mem->WriteObject(pixmap);
    const int bpp = PixelFormatBytes(format);
    // The header takes 4 + 7 + 12 bytes and each row then takes only width * bpp bytes: for
    // RGBA8888 that is 23 + 3 * 2 * 4 = 47 bytes.
    EXPECT_EQ(mem->Size(), 4 + 7 + 12 + 3 * 2 * bpp);

    mem->Seek(0);
    // ReadObject returns a base pointer; the cast gives null if the record did not yield a
    // TPixmap.
    auto back = std::dynamic_pointer_cast<TPixmap>(mem->ReadObject());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->format, format);
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(0, std::memcmp(back->PixelPtr(0, y), pixmap->PixelPtr(0, y), 3 * bpp));
  }
}

TEST(PixmapObjects, SizesNoPictureMayHaveAreNull) {
  // Builds a record by hand in the layout WriteObject used above: an int 7, the type name, width,
  // height and format, then a 64-character string in place of pixel bytes.
  auto record = [](int32_t w, int32_t h, int32_t format) {
    auto mem = std::make_shared<TMemoryStream>();
    mem->WriteInt(7);
    mem->WriteString(u"TPixmap");
    mem->WriteInt(w);
    mem->WriteInt(h);
    mem->WriteInt(format);
    mem->WriteString(std::u16string(64, u'x'));
    mem->Seek(0);
    return mem->ReadObject();
  };
  // The same filler reads back for 4 by 4 RGBA8888, so only the header fields decide the null
  // results below.
  EXPECT_NE(record(4, 4, PIXFMT_RGBA8888), nullptr);
  EXPECT_EQ(record(0, 4, PIXFMT_RGBA8888), nullptr);
  EXPECT_EQ(record(4, -1, PIXFMT_RGBA8888), nullptr);
  EXPECT_EQ(record(4, 4, 99), nullptr);
  EXPECT_EQ(record(PIXMAP_MAX_SIDE + 1, 1, PIXFMT_I8), nullptr);
  // Allowed sizes whose rows the record does not hold.
  EXPECT_EQ(record(16384, 16384, PIXFMT_I8), nullptr);
  // 5 by 4 RGBA8888 passes PixmapSizeAllowed but gives null where 4 by 4 was read, because the
  // record ends before its rows do.
  EXPECT_EQ(record(5, 4, PIXFMT_RGBA8888), nullptr);
}
