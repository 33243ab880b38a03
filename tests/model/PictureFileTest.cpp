// Background pictures come from sessions from anywhere: a damaged PNG (cut
// short by a failed copy, a flipped byte, rows with a bad filter value) is
// refused with a reason, in the process that reads it, which goes on; a good
// picture comes out pixel for pixel.

#include "model/PictureFile.h"
#include "support/FileContents.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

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
// start with the given filter byte (0 to 4 are the valid ones).
juce::MemoryBlock pngWithRowFilter (juce::uint8 filter)
{
    constexpr int width = 8, height = 4;
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, sizeof (signature));

    juce::MemoryOutputStream header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    const juce::uint8 rest[] = { 8, 2, 0, 0, 0 }; // 8 bits, RGB, deflate, no interlace
    header.write (rest, sizeof (rest));
    appendChunk (out, "IHDR", header.getMemoryBlock());

    juce::MemoryBlock rows;
    for (int y = 0; y < height; ++y)
    {
        rows.append (&filter, 1);
        for (int x = 0; x < width * 3; ++x)
        {
            const auto value = (juce::uint8) (x * 10 + y);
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

    // A picture made by another writer (unfiltered rows, no alpha) comes
    // out as the bytes it holds.
    juce::String whyNot;
    const auto ramp = PictureFile::decode (pngWithRowFilter (0), whyNot);
    ASSERT_TRUE (ramp.isValid()) << whyNot;
    EXPECT_EQ (ramp.getPixelAt (2, 1), juce::Colour ((juce::uint8) 61, (juce::uint8) 71, (juce::uint8) 81));
}
