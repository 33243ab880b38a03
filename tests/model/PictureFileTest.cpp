// Background pictures come from sessions from anywhere: a damaged PNG (cut
// short by a failed copy, a flipped byte, rows with a bad filter value) is
// refused with a reason, in the process that reads it, which goes on; a good
// picture comes out pixel for pixel.

#include "model/PictureFile.h"
#include "support/FileContents.h"
#include "support/GifBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <vector>

namespace
{
juce::Image noisePicture (int width, int height, bool withAlpha)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Random random (17);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                            (juce::uint8) random.nextInt (256),
                                            withAlpha ? (juce::uint8) random.nextInt (256) : (juce::uint8) 255));

    return image;
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return out.getMemoryBlock();
}

void appendBigEndian32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.writeByte ((char) ((value >> shift) & 0xff));
}

void appendChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    appendBigEndian32 (out, (juce::uint32) body.getSize());
    juce::MemoryBlock typed (type, 4);
    typed.append (body.getData(), body.getSize());
    out.write (typed.getData(), typed.getSize());
    appendBigEndian32 (out, (juce::uint32) crc32 (0, static_cast<const Bytef*> (typed.getData()), (uInt) typed.getSize()));
}

// A well-formed 8 x 4 RGB PNG, every chunk and checksum right, whose rows
// start with the given filter byte (0 to 4 are the valid ones). The byte of
// channel c of pixel x in row y is 30x + 10c + y; with 16 bits, each sample
// holds that byte twice.
juce::MemoryBlock pngWithRowFilter (juce::uint8 filter, int bitsPerSample = 8)
{
    constexpr int width = 8, height = 4;
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, sizeof (signature));

    juce::MemoryOutputStream header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    const juce::uint8 rest[] = { (juce::uint8) bitsPerSample, 2, 0, 0, 0 }; // RGB, deflate, no interlace
    header.write (rest, sizeof (rest));
    appendChunk (out, "IHDR", header.getMemoryBlock());

    juce::MemoryBlock rows;
    for (int y = 0; y < height; ++y)
    {
        rows.append (&filter, 1);
        for (int x = 0; x < width * 3; ++x)
        {
            const auto value = (juce::uint8) (x * 10 + y);
            for (int copy = 0; copy < bitsPerSample / 8; ++copy)
                rows.append (&value, 1);
        }
    }

    uLongf packedSize = compressBound ((uLong) rows.getSize());
    juce::MemoryBlock packed (packedSize);
    EXPECT_EQ (compress (static_cast<Bytef*> (packed.getData()), &packedSize, static_cast<const Bytef*> (rows.getData()),
                         (uLong) rows.getSize()),
               Z_OK);
    packed.setSize (packedSize);
    appendChunk (out, "IDAT", packed);
    appendChunk (out, "IEND", {});
    return out.getMemoryBlock();
}

// An interlaced RGB picture written by libpng itself, as image editors write
// them: 16 bits a sample, the high byte of channel c of pixel (x, y) being
// 7x + 5y + 60c, the low byte 0x5a.
juce::MemoryBlock interlacedPng (int width, int height)
{
    juce::MemoryOutputStream out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_set_write_fn (
        png, &out,
        [] (png_structp p, png_bytep data, png_size_t length)
        { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
        [] (png_structp) {});
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    std::vector<png_byte> pixels ((size_t) (width * height * 6));
    std::vector<png_bytep> rows ((size_t) height);
    for (int y = 0; y < height; ++y)
    {
        rows[(size_t) y] = pixels.data() + y * width * 6;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                rows[(size_t) y][(x * 3 + c) * 2] = (png_byte) (7 * x + 5 * y + 60 * c);
                rows[(size_t) y][(x * 3 + c) * 2 + 1] = 0x5a;
            }
    }

    png_set_rows (png, info, rows.data());
    png_write_png (png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

// Where the first IDAT chunk's data begins.
size_t imageDataOffset (const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const char*> (png.getData());

    for (size_t i = 8; i + 4 <= png.getSize(); ++i)
        if (std::memcmp (bytes + i, "IDAT", 4) == 0)
            return i + 4;

    ADD_FAILURE() << "no IDAT chunk";
    return 0;
}

juce::MemoryBlock withByteFlipped (juce::MemoryBlock bytes, size_t offset)
{
    bytes[offset] = (char) (bytes[offset] ^ 0x5a);
    return bytes;
}

juce::MemoryBlock cutAt (const juce::MemoryBlock& bytes, size_t length) { return { bytes.getData(), length }; }
} // namespace

TEST (PictureFile, DamagedPngPicturesAreRefusedWithAReason)
{
    const auto good = pngOf (noisePicture (400, 300, false));
    const auto data = imageDataOffset (good);
    ASSERT_GT (good.getSize(), data + 1000);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {
        { "cut short in its pixels", cutAt (good, good.getSize() * 3 / 4) },
        { "cut short just after its header", cutAt (good, data + 2) },
        { "cut short in its last checksum", cutAt (good, good.getSize() - 14) },
        { "a flipped byte in its compressed pixels", withByteFlipped (good, data + 600) },
        { "a flipped byte in its compression header", withByteFlipped (good, data + 1) },
        { "a flipped byte in its header's checksum", withByteFlipped (good, 30) },
        { "rows with a bad filter value", pngWithRowFilter (9) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String whyNot;
        EXPECT_FALSE (PictureFile::decode (c.bytes, whyNot).isValid());
        EXPECT_TRUE (whyNot.contains ("damaged")) << whyNot;
    }

    // The same bytes in a file: a PNG named .jpg is judged by its content.
    TempFolder folder;
    const auto file = folder / "background.jpg";
    ASSERT_TRUE (file.replaceWithData (cases[0].bytes.getData(), cases[0].bytes.getSize()));
    juce::String whyNot;
    EXPECT_FALSE (PictureFile::load (file, whyNot).isValid());
    EXPECT_TRUE (whyNot.contains ("damaged")) << whyNot;

    // The well-made picture beside them decodes.
    whyNot.clear();
    EXPECT_TRUE (PictureFile::decode (pngWithRowFilter (1), whyNot).isValid()) << whyNot;
}

TEST (PictureFile, GoodPicturesComeOutPixelForPixel)
{
    struct Case
    {
        const char* what;
        juce::Image picture;
    };

    const Case cases[] = {
        { "opaque", noisePicture (37, 21, false) },
        { "with transparency", noisePicture (16, 9, true) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String whyNot;
        const auto decoded = PictureFile::decode (pngOf (c.picture), whyNot);
        ASSERT_TRUE (decoded.isValid()) << whyNot;
        ASSERT_EQ (decoded.getBounds(), c.picture.getBounds());
        EXPECT_EQ (decoded.hasAlphaChannel(), c.picture.hasAlphaChannel());

        int worst = 0;
        for (int y = 0; y < c.picture.getHeight(); ++y)
            for (int x = 0; x < c.picture.getWidth(); ++x)
            {
                const auto want = c.picture.getPixelAt (x, y);
                const auto got = decoded.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (want.getAlpha() - got.getAlpha()));

                // Colours under a half-clear pixel are stored premultiplied,
                // with less precision.
                if (want.getAlpha() >= 128)
                    for (const auto difference :
                         { want.getRed() - got.getRed(), want.getGreen() - got.getGreen(), want.getBlue() - got.getBlue() })
                        worst = juce::jmax (worst, std::abs (difference));
            }

        EXPECT_LE (worst, 2);
    }

    // Pictures made by another writer (unfiltered rows, no alpha) come out
    // as the bytes they hold, those of 16 bits a sample by their high bytes,
    // as colours stored for the screen, not brightened as light levels.
    for (const int bits : { 8, 16 })
    {
        SCOPED_TRACE (bits);
        juce::String whyNot;
        const auto ramp = PictureFile::decode (pngWithRowFilter (0, bits), whyNot);
        ASSERT_TRUE (ramp.isValid()) << whyNot;
        EXPECT_EQ (ramp.getPixelAt (2, 1), juce::Colour ((juce::uint8) 61, (juce::uint8) 71, (juce::uint8) 81));
    }

    // Interlaced rows are put back in their places.
    juce::String whyNot;
    const auto interlaced = PictureFile::decode (interlacedPng (23, 19), whyNot);
    ASSERT_TRUE (interlaced.isValid()) << whyNot;
    int misplaced = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x)
            if (interlaced.getPixelAt (x, y)
                != juce::Colour ((juce::uint8) (7 * x + 5 * y), (juce::uint8) (7 * x + 5 * y + 60),
                                 (juce::uint8) (7 * x + 5 * y + 120)))
                ++misplaced;
    EXPECT_EQ (misplaced, 0);
}

// A GIF's image may claim far more than the screen its header announces; the
// picture is judged by the larger, and refused before any pixel is made. A
// damaged GIF (cut short, a code size no GIF has) is refused with a reason.
TEST (PictureFile, GifPicturesAreJudgedByTheirImageAndRefusedWhenDamaged)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* reason; // nullptr: decodes, all white or all black
        juce::Colour colour;
    };

    auto badCodeSize = gifBytes (4, 3, 4, 3);
    badCodeSize[37] = 13; // the byte after the image's descriptor

    const Case cases[] = {
        { "an image larger than its screen", gifBytes (16, 16, 9000, 9000), "too large (9000 x 9000 pixels)", {} },
        { "the largest image a GIF can claim", gifBytes (16, 16, 65535, 65535, false), "too large (65535 x 65535 pixels)", {} },
        { "a screen larger than its image", gifBytes (20000, 10, 4, 3), "too large (20000 x 10 pixels)", {} },
        { "an image without pixels", gifBytes (16, 16, 0, 16), "damaged", {} },
        { "pixels cut short inside a block", gifBytes (40, 30, 40, 30, true, 400), "damaged", {} },
        { "pixels cut short between blocks", gifBytes (40, 30, 40, 30, true, 38 + 256), "damaged", {} },
        { "a code size of 13 bits", badCodeSize, "damaged", {} },
        { "an image that fits its screen", gifBytes (4, 3, 4, 3), nullptr, juce::Colours::white },
        { "an image smaller than its screen", gifBytes (40, 30, 4, 3, false), nullptr, juce::Colours::black },
    };

    TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String whyNot;
        const auto decoded = PictureFile::decode (c.bytes, whyNot);

        if (c.reason == nullptr)
        {
            ASSERT_TRUE (decoded.isValid()) << whyNot;
            EXPECT_EQ (decoded.getBounds(), juce::Rectangle<int> (4, 3));
            EXPECT_EQ (decoded.getPixelAt (0, 0), c.colour);
            EXPECT_EQ (decoded.getPixelAt (3, 2), c.colour);
            continue;
        }

        EXPECT_FALSE (decoded.isValid());
        EXPECT_TRUE (whyNot.contains (c.reason)) << whyNot;

        // Named .png, read from a file: judged by its content all the same.
        const auto file = folder / "background.png";
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        whyNot.clear();
        EXPECT_FALSE (PictureFile::load (file, whyNot).isValid());
        EXPECT_TRUE (whyNot.contains (c.reason)) << whyNot;
    }
}
