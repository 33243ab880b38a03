/*
 * Decodes the first image of a GIF held in memory, or returns a null image with a reason. decode
 * moves one shared Bytes position through the data in file order: screen header, global colours,
 * blocks before the image, image header, its own colours, compressed data. CodeReader continues
 * from that same position and hands out LZW codes of growing width; the code table turns each into
 * a run of palette indices, and PixelCursor says where each pixel lands. Since every step starts
 * where the last one stopped, the steps cannot be reordered.
 */
#include "model/GifDecoder.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
constexpr int maxCodeBits = 12;
constexpr int tableSize = 1 << maxCodeBits;

// The file's bytes with a read position; reads past the end fail.
struct Bytes
{
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;

    // Subtracts instead of adding count to pos, so that a huge count cannot wrap around and pass.
    bool has (size_t count) const { return pos <= size && size - pos >= count; }
    int byte() { return has (1) ? data[pos++] : -1; }
    int littleEndian16()
    {
        if (!has (2))
            return -1;
        const auto value = data[pos] | (data[pos + 1] << 8);
        pos += 2;
        return value;
    }
    bool skip (size_t count)
    {
        if (!has (count))
            return false;
        pos += count;
        return true;
    }
    // Sub-blocks up to the zero length that ends them.
    bool skipSubBlocks()
    {
        for (;;)
        {
            const auto length = byte();
            if (length < 0)
                return false;
            if (length == 0)
                return true;
            if (!skip ((size_t) length))
                return false;
        }
    }
};

// The codes of the compressed data, read least significant bit first from
// its sub-blocks.
class CodeReader
{
public:
    explicit CodeReader (Bytes& bytesToRead)
        : bytes (bytesToRead)
    {
    }

    // The next code, or -1 when the data ends.
    int read (int bits)
    {
        // New bytes are stacked above the bits left over. With 9-bit codes, the bytes 0x01 and
        // 0x03 give a buffer of 0x0301: the code is its low 9 bits, 0x101, and 7 bits stay for the
        // next one. Codes have at most 12 bits here, so the buffer holds no more than 19.
        while (bitCount < bits)
        {
            if (blockLeft == 0)
            {
                if (ended)
                    return -1;

                const auto length = bytes.byte();
                if (length <= 0)
                {
                    // Remembered, so that a later call does not read past the end of the data into
                    // the blocks behind it.
                    ended = true;
                    return -1;
                }
                blockLeft = length;
            }

            const auto next = bytes.byte();
            if (next < 0)
            {
                ended = true;
                return -1;
            }

            --blockLeft;
            buffer |= (juce::uint32) next << bitCount;
            bitCount += 8;
        }

        const auto code = (int) (buffer & ((1u << bits) - 1));
        buffer >>= bits;
        bitCount -= bits;
        return code;
    }

private:
    Bytes& bytes;
    juce::uint32 buffer = 0;
    int bitCount = 0;
    int blockLeft = 0;
    bool ended = false;
};

// Where each pixel goes, row by row, or in the four passes of an interlaced image.
class PixelCursor
{
public:
    PixelCursor (int widthToUse, int heightToUse, bool isInterlaced)
        : width (widthToUse)
        , height (heightToUse)
        , interlaced (isInterlaced)
    {
    }

    bool isDone() const { return y >= height; }
    int getX() const { return x; }
    int getY() const { return y; }

    void advance()
    {
        if (++x < width)
            return;

        x = 0;

        if (!interlaced)
        {
            ++y;
            return;
        }

        static constexpr int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
        y += steps[pass];

        // A pass may have no rows in a low image, hence the loop. With a height of 10 the rows
        // come as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9; after that pass is 4 and y stays
        // beyond the height, which makes isDone true.
        while (y >= height && ++pass < 4)
            y = starts[pass];
    }

private:
    int width, height;
    bool interlaced;
    int x = 0, y = 0, pass = 0;
};

juce::Image fail (juce::String& whyNot, const char* why)
{
    whyNot = why;
    return {};
}
} // namespace

bool GifDecoder::hasSignature (const void* data, size_t size)
{
    return size >= 6 && (std::memcmp (data, "GIF87a", 6) == 0 || std::memcmp (data, "GIF89a", 6) == 0);
}

juce::Image GifDecoder::decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot)
{
    if (!hasSignature (data, size))
        return fail (whyNot, "it is not a GIF picture");

    Bytes bytes{ static_cast<const juce::uint8*> (data), size, 6 };
    std::array<juce::PixelARGB, 256> palette{};

    const auto readPalette = [&] (int flags)
    {
        if ((flags & 0x80) == 0)
            return true;

        // The low three bits give 2 to 256 colours, so the count cannot exceed the palette array.
        const auto colours = 2 << (flags & 7);
        if (!bytes.has ((size_t) colours * 3))
            return false;

        for (int i = 0; i < colours; ++i, bytes.pos += 3)
            palette[(size_t) i].setARGB (0xff, bytes.data[bytes.pos], bytes.data[bytes.pos + 1], bytes.data[bytes.pos + 2]);

        return true;
    };

    // The logical screen: its size, then its flags and the global colours.
    if (!bytes.skip (4))
        return fail (whyNot, "it is damaged (cut short in its header)");

    const auto screenFlags = bytes.byte();
    if (screenFlags < 0 || !bytes.skip (2) || !readPalette (screenFlags))
        return fail (whyNot, "it is damaged (cut short in its header)");

    // Blocks up to the first image; a graphic control block may name a transparent colour.
    int transparent = -1;

    for (;;)
    {
        const auto introducer = bytes.byte();

        if (introducer < 0 || introducer == ';')
            return fail (whyNot, "it is damaged (it holds no image)");

        if (introducer == ',')
            break;

        if (introducer != '!')
            continue; // stray bytes between blocks are passed over

        const auto label = bytes.byte();

        // Peeks without moving the position, so that skipSubBlocks below still starts at the
        // length byte. From there the flags are one byte on and the transparent index four.
        if (label == 0xf9 && bytes.has (5) && bytes.data[bytes.pos] >= 4)
            if ((bytes.data[bytes.pos + 1] & 1) != 0)
                transparent = bytes.data[bytes.pos + 4];

        if (label < 0 || !bytes.skipSubBlocks())
            return fail (whyNot, "it is damaged (cut short in a block)");
    }

    // The image: its place (not used), size and flags, its own colours.
    if (!bytes.skip (4))
        return fail (whyNot, "it is damaged (cut short in its image)");

    const auto width = bytes.littleEndian16();
    const auto height = bytes.littleEndian16();
    const auto imageFlags = bytes.byte();

    if (imageFlags < 0 || width <= 0 || height <= 0)
        return fail (whyNot, "it is damaged (its image has no pixels)");

    // Checked before the image is allocated. The product needs 64 bits: 65535 x 65535 is above
    // what an int holds.
    if (width > maxSide || height > maxSide || (juce::int64) width * height > maxPixels)
    {
        whyNot = "it is too large (" + juce::String (width) + " x " + juce::String (height) + " pixels)";
        return {};
    }

    if (!readPalette (imageFlags))
        return fail (whyNot, "it is damaged (cut short in its colours)");

    const auto minimumCodeBits = bytes.byte();
    // The first code width is one more than this, so 11 is the highest value that stays within 12
    // bits.
    if (minimumCodeBits < 1 || minimumCodeBits >= maxCodeBits)
        return fail (whyNot, "it is damaged (a bad code size)");

    // Done after the image's own palette is read, which could otherwise make the entry opaque
    // again.
    if (transparent >= 0)
        palette[(size_t) transparent].setARGB (0, 0, 0, 0);

    juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        PixelCursor cursor (width, height, (imageFlags & 0x40) != 0);

        const auto put = [&] (int index)
        {
            if (cursor.isDone())
                return;

            auto* p = pixels.getPixelPointer (cursor.getX(), cursor.getY());
            if (transparent >= 0)
                reinterpret_cast<juce::PixelARGB*> (p)->set (palette[(size_t) index]);
            else
                reinterpret_cast<juce::PixelRGB*> (p)->set (palette[(size_t) index]);
            cursor.advance();
        };

        // The code table: each entry is an earlier entry (its prefix) and
        // one more colour, so following prefixes always ends.
        std::vector<juce::uint16> prefix (tableSize);
        std::vector<juce::uint8> suffix (tableSize), firstOf (tableSize);
        // One string, last colour first.
        std::vector<juce::uint8> string (tableSize);

        // With 8 minimum bits, colours are 0 to 255, clear is 256, end is 257, the first free
        // entry is 258 and codes start 9 bits wide.
        const auto clearCode = 1 << minimumCodeBits;
        const auto endCode = clearCode + 1;
        auto codeBits = minimumCodeBits + 1;
        auto nextCode = endCode + 1;
        auto previous = -1;

        for (int i = 0; i < clearCode; ++i)
            suffix[(size_t) i] = firstOf[(size_t) i] = (juce::uint8) i;

        // Following prefixes yields the colours from last to first, so they are collected and then
        // put in reverse.
        const auto output = [&] (int code)
        {
            int length = 0;
            auto c = code;
            for (; c >= clearCode; c = prefix[(size_t) c])
                string[(size_t) length++] = suffix[(size_t) c];
            string[(size_t) length++] = (juce::uint8) c;

            while (length > 0)
                put (string[(size_t) --length]);
        };

        CodeReader codes (bytes);

        while (!cursor.isDone())
        {
            const auto code = codes.read (codeBits);

            if (code < 0 || code == endCode)
                break;

            if (code == clearCode)
            {
                // The old entries need no wiping, because each is rewritten before nextCode lets a
                // code refer to it again.
                codeBits = minimumCodeBits + 1;
                nextCode = endCode + 1;
                previous = -1;
                continue;
            }

            // The first code after a clear has no previous string to extend, so it adds no entry
            // and must be a plain colour.
            if (previous < 0)
            {
                if (code >= clearCode)
                    return fail (whyNot, "it is damaged (a code before its table)");

                put (code);
                previous = code;
                continue;
            }

            if (code > nextCode || (code == nextCode && nextCode >= tableSize))
                return fail (whyNot, "it is damaged (a code beyond its table)");

            // A code not yet in the table stands for the previous string and its own first colour.
            const auto first = code < nextCode ? firstOf[(size_t) code] : firstOf[(size_t) previous];

            // Must come before output, since code may be this very entry: with a previous string
            // of 5 7, a code equal to nextCode gives 5 7 5. A full table stays as it is until the
            // next clear code.
            if (nextCode < tableSize)
            {
                prefix[(size_t) nextCode] = (juce::uint16) previous;
                suffix[(size_t) nextCode] = first;
                firstOf[(size_t) nextCode] = firstOf[(size_t) previous];
                ++nextCode;

                // Adding entry 511 makes nextCode 512, so the next code is read with 10 bits. The
                // width stays at 12 even when the table is full.
                if (nextCode == (1 << codeBits) && codeBits < maxCodeBits)
                    ++codeBits;
            }

            output (code);
            previous = code;
        }

        // An end code that comes too early is refused as well, so a part-filled picture is not
        // returned.
        if (!cursor.isDone())
            return fail (whyNot, "it is damaged (its pixels end early)");
    }

    return image;
}
