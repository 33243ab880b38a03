/*
 * Turns PNG bytes in memory into a JUCE image in three stages: the header is read and its size
 * checked, the rows are read into one RGBA buffer, and that buffer is copied pixel by pixel into
 * the image. One Decoding object carries the state between the stages and frees libpng's
 * structures on every way out. A libpng failure lands in onError, which stores the reason and
 * jumps to the setjmp of the running stage; that stage returns false and decode builds the refusal
 * from the stored text.
 */
#include "model/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Everything a decode keeps lives here, in the caller's frame: libpng leaves
// a failed read by jumping back over its own frames and the callbacks
// below, which hold nothing that needs destroying.
struct Decoding
{
    const png_byte* data = nullptr;
    size_t size = 0;
    // Never exceeds size, as readFromMemory advances it only after checking what is left.
    size_t position = 0;

    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    char message[256] = {};

    ~Decoding()
    {
        // The info struct may be missing when its creation failed after the read struct's
        // succeeded.
        if (png != nullptr)
            png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

void readFromMemory (png_structp png, png_bytep target, png_size_t length)
{
    auto& decoding = *static_cast<Decoding*> (png_get_io_ptr (png));

    // Comparing with the remainder avoids an overflowing sum: with 100 bytes, position 90 and
    // length 20, 20 > 10 fails the read.
    if (length > decoding.size - decoding.position)
        png_error (png, "the file ends inside the picture");

    std::memcpy (target, decoding.data + decoding.position, length);
    decoding.position += length;
}

// Keeps libpng's reason and jumps back to the step that failed.
void onError (png_structp png, png_const_charp message)
{
    auto& decoding = *static_cast<Decoding*> (png_get_error_ptr (png));
    // Copies at most 255 characters, so the last byte of the zeroed array still ends a longer
    // message.
    std::strncpy (decoding.message, message != nullptr ? message : "", sizeof (decoding.message) - 1);
    // libpng requires that an error handler does not return to it.
    png_longjmp (png, 1);
}

void onWarning (png_structp, png_const_charp) {}

// Reads the header and asks for 8-bit RGBA rows, however the picture is
// stored (palette, grey, 16 bits, interlaced, with or without transparency).
bool readHeader (Decoding& decoding, int maxSide)
{
    // Reached a second time, with a non-zero value, when a libpng call below fails.
    if (setjmp (png_jmpbuf (decoding.png)) != 0)
        return false;

    // Set before the header is read, so that a side above maxSide makes png_read_info fail.
    png_set_user_limits (decoding.png, (png_uint_32) maxSide, (png_uint_32) maxSide);
    png_set_read_fn (decoding.png, &decoding, readFromMemory);
    png_read_info (decoding.png, decoding.info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR (decoding.png, decoding.info, &decoding.width, &decoding.height, &bitDepth, &colourType, nullptr, nullptr,
                  nullptr);

    const bool transparentColour = png_get_valid (decoding.png, decoding.info, PNG_INFO_tRNS) != 0;
    decoding.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    png_set_strip_16 (decoding.png);
    png_set_packing (decoding.png);

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (decoding.png);

    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8 (decoding.png);

    if (transparentColour)
        png_set_tRNS_to_alpha (decoding.png);

    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb (decoding.png);

    // Adds an opaque fourth byte only where the pixels have no alpha by now, so every picture ends
    // up with four bytes a pixel.
    png_set_filler (decoding.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (decoding.png);
    // Has to follow the transformations above, since it makes the row size asked for next describe
    // the converted rows.
    png_read_update_info (decoding.png, decoding.info);

    // decode allocates exactly width x 4 bytes a row; a longer row would be written past its end.
    // The error jumps to the setjmp above.
    if (png_get_rowbytes (decoding.png, decoding.info) != (size_t) decoding.width * 4)
        png_error (decoding.png, "unexpected row layout");

    return true;
}

bool readRows (Decoding& decoding)
{
    // A new jump point is needed because the one set in readHeader became invalid when that
    // function returned.
    if (setjmp (png_jmpbuf (decoding.png)) != 0)
        return false;

    // The chunks after the last row are not needed: a picture whose pixels
    // are all there is shown, whatever follows them.
    png_read_image (decoding.png, decoding.rows.data());
    return true;
}
} // namespace

bool PngDecoder::hasSignature (const void* data, size_t size)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    return size >= sizeof (signature) && std::memcmp (data, signature, sizeof (signature)) == 0;
}

juce::Image PngDecoder::decode (const void* data, size_t size, int maxSide, juce::int64 maxPixels, juce::String& whyNot)
{
    if (!hasSignature (data, size))
    {
        whyNot = "it is not a PNG picture";
        return {};
    }

    Decoding decoding;
    decoding.data = static_cast<const png_byte*> (data);
    decoding.size = size;
    decoding.png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &decoding, onError, onWarning);
    decoding.info = decoding.png != nullptr ? png_create_info_struct (decoding.png) : nullptr;

    // Covers both failures, as info also stays null when the read struct could not be created.
    if (decoding.info == nullptr)
    {
        whyNot = "there is not enough memory to show it";
        return {};
    }

    // Reads the message when called, so it is of use only after a step has failed.
    const auto damaged = [&] { return "it is damaged (" + juce::String (decoding.message) + ")"; };

    if (!readHeader (decoding, maxSide))
    {
        whyNot = damaged();
        return {};
    }

    // Multiplied in 64 bits. Both sides can be within maxSide and the picture still be refused:
    // 8192 x 8192 is 67108864 pixels, above a limit of 40000000.
    if (decoding.width == 0 || decoding.height == 0 || (juce::int64) decoding.width * decoding.height > maxPixels)
    {
        whyNot = "it is too large (" + juce::String ((juce::int64) decoding.width) + " x "
                 + juce::String ((juce::int64) decoding.height) + " pixels)";
        return {};
    }

    const auto stride = (size_t) decoding.width * 4;

    try
    {
        decoding.pixels.resize (stride * decoding.height);
        decoding.rows.resize (decoding.height);
    }
    catch (const std::bad_alloc&)
    {
        whyNot = "there is not enough memory to show it";
        return {};
    }

    // The pointers are taken after the resize, which may move the buffer; it must not change size
    // again while they are in use.
    for (size_t y = 0; y < decoding.height; ++y)
        decoding.rows[y] = decoding.pixels.data() + stride * y;

    if (!readRows (decoding))
    {
        whyNot = damaged();
        return {};
    }

    const auto width = (int) decoding.width;
    const auto height = (int) decoding.height;
    // Left uncleared, because the loops below write every pixel.
    juce::Image result (decoding.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* source = decoding.rows[(size_t) y];
        auto* target = bitmap.getLinePointer (y);

        // The source always steps by 4 bytes, while the image's own step depends on its format.
        for (int x = 0; x < width; ++x, source += 4, target += bitmap.pixelStride)
        {
            if (decoding.hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (target);
                pixel->setARGB (source[3], source[0], source[1], source[2]);
                // libpng delivers plain colours but JUCE's ARGB images hold premultiplied ones:
                // red 255 at alpha 128 becomes about half.
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (target)->setARGB (0xff, source[0], source[1], source[2]);
            }
        }
    }

    return result;
}
