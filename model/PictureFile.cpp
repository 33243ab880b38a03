#include "model/PictureFile.h"

#include "model/FileKind.h"
#include "model/GifDecoder.h"
#include "model/PngDecoder.h"

#include <cstring>
#include <limits>

namespace
{
int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }

juce::int64 bigEndian32 (const juce::uint8* p) { return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

bool readPngDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    if (size < 24 || !PngDecoder::hasSignature (p, size) || memcmp (p + 12, "IHDR", 4) != 0)
        return false;

    const auto w = bigEndian32 (p + 16);
    const auto h = bigEndian32 (p + 20);

    if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return false;

    width = (int) w;
    height = (int) h;
    return true;
}

bool isGif (const juce::uint8* p, size_t size)
{
    return size >= 10 && (memcmp (p, "GIF87a", 6) == 0 || memcmp (p, "GIF89a", 6) == 0);
}

int littleEndian16 (const juce::uint8* p) { return p[0] | (p[1] << 8); }

// The decoder sizes its picture from the first image descriptor, not from the
// screen the header announces, and a descriptor may claim far more than the
// screen (a 16 x 16 screen holding a 65535 x 65535 image). Both are read, the
// blocks before the descriptor skipped the way the decoder skips them, and the
// larger of each side is the size.
bool readGifDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    if (!isGif (p, size))
        return false;

    width = littleEndian16 (p + 6);
    height = littleEndian16 (p + 8);

    constexpr size_t screenDescriptorEnd = 13;
    if (size < screenDescriptorEnd)
        return true;

    size_t pos = screenDescriptorEnd;

    if ((p[10] & 0x80) != 0) // a global colour table
        pos += 3 * ((size_t) 2 << (p[10] & 7));

    // Sub-blocks, each a length byte and that many bytes, up to a zero length.
    const auto skipSubBlocks = [&]
    {
        while (pos < size && p[pos] != 0)
            pos += 1 + (size_t) p[pos];
        ++pos;
    };

    while (pos < size)
    {
        const auto introducer = p[pos++];

        if (introducer == ';') // the end of the file: no image
            break;

        if (introducer == '!') // an extension: its label, then its sub-blocks
        {
            ++pos;
            skipSubBlocks();
            continue;
        }

        if (introducer != ',') // anything else is passed over a byte at a time
            continue;

        if (pos + 9 <= size)
        {
            const auto imageWidth = littleEndian16 (p + pos + 4);
            const auto imageHeight = littleEndian16 (p + pos + 6);

            // An image with no pixels would be written to as if it had some.
            if (imageWidth == 0 || imageHeight == 0)
                width = height = 0;
            else
            {
                width = juce::jmax (width, imageWidth);
                height = juce::jmax (height, imageHeight);
            }
        }

        break;
    }

    return true;
}

bool readJpegDimensions (const juce::uint8* p, size_t size, int& width, int& height)
{
    if (size < 4 || p[0] != 0xff || p[1] != 0xd8)
        return false;

    size_t pos = 2;

    while (pos + 4 <= size)
    {
        if (p[pos] != 0xff)
            return false;

        const auto marker = p[pos + 1];

        if (marker == 0xff) // fill byte
        {
            ++pos;
            continue;
        }

        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) // markers without a length
        {
            pos += 2;
            continue;
        }

        const auto length = (size_t) bigEndian16 (p + pos + 2);
        if (length < 2)
            return false;

        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (startOfFrame)
        {
            if (pos + 9 > size)
                return false;

            height = bigEndian16 (p + pos + 5);
            width = bigEndian16 (p + pos + 7);
            return true;
        }

        pos += 2 + length;
    }

    return false;
}
} // namespace

juce::Image PictureFile::load (const juce::File& file, juce::String& whyNot)
{
    if (!file.exists() && !file.isSymbolicLink())
    {
        whyNot = "the file does not exist";
        return {};
    }

    // Pipes and devices would block the reader or never end.
    if (!FileKind::isRegularFile (file))
    {
        whyNot = "it is not an ordinary file";
        return {};
    }

    const auto size = file.getSize();

    if (size <= 0 || size > maxFileBytes)
    {
        whyNot = size <= 0 ? "it is empty" : "it is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB";
        return {};
    }

    juce::FileInputStream stream (file);
    juce::MemoryBlock data;

    if (!stream.openedOk() || stream.readIntoMemoryBlock (data, (ssize_t) maxFileBytes) <= 0
        || (juce::int64) data.getSize() > maxFileBytes)
    {
        whyNot = "it could not be read";
        return {};
    }

    return decode (data, whyNot);
}

juce::Image PictureFile::decode (const juce::MemoryBlock& data, juce::String& whyNot)
{
    int width = 0, height = 0;

    if (!readDimensions (data, width, height))
    {
        whyNot = "it is not a PNG, JPEG or GIF picture";
        return {};
    }

    if (width <= 0 || height <= 0)
    {
        whyNot = "it is damaged (it has no pixels)";
        return {};
    }

    if (width > maxSide || height > maxSide || (juce::int64) width * height > maxPixels)
    {
        whyNot = "it is too large (" + juce::String (width) + " x " + juce::String (height) + " pixels)";
        return {};
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    if (PngDecoder::hasSignature (bytes, data.getSize()))
        return PngDecoder::decode (bytes, data.getSize(), maxSide, maxPixels, whyNot);

    if (GifDecoder::hasSignature (bytes, data.getSize()))
        return GifDecoder::decode (bytes, data.getSize(), maxSide, maxPixels, whyNot);

    juce::MemoryInputStream in (data, false);
    auto image = juce::JPEGImageFormat().decodeImage (in);

    if (!image.isValid())
        whyNot = "it is damaged";

    return image;
}

bool PictureFile::readDimensions (const juce::MemoryBlock& data, int& width, int& height)
{
    const auto* p = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    return readPngDimensions (p, size, width, height) || readJpegDimensions (p, size, width, height)
           || readGifDimensions (p, size, width, height);
}
