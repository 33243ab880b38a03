#pragma once

#include <juce_core/juce_core.h>

// A small GIF file: a screen of one size holding one image of another. An
// image of up to 4096 pixels has them all, in colour 1 (white when the file
// has its colour table); a larger one has only a clear code and an end code,
// so however large it claims to be, the file stays a few dozen bytes. With
// blocksBeforeImage, a global colour table (black, white) and a graphic
// control extension come before the image, as in most real files. cutAfter
// ends the file after that many bytes (0: whole).
inline juce::MemoryBlock gifBytes (int screenWidth, int screenHeight, int imageWidth, int imageHeight,
                                   bool blocksBeforeImage = true, size_t cutAfter = 0)
{
    juce::MemoryOutputStream out;
    const auto write16 = [&] (int value)
    {
        out.writeByte ((char) (value & 0xff));
        out.writeByte ((char) ((value >> 8) & 0xff));
    };

    out.write ("GIF89a", 6);
    write16 (screenWidth);
    write16 (screenHeight);
    out.writeByte ((char) (blocksBeforeImage ? 0x80 : 0x00)); // a table of 2 colours, or none
    out.writeByte (0);                                        // background colour
    out.writeByte (0);                                        // aspect ratio

    if (blocksBeforeImage)
    {
        const juce::uint8 colours[] = { 0, 0, 0, 0xff, 0xff, 0xff };
        out.write (colours, sizeof (colours));
        const juce::uint8 graphicControl[] = { '!', 0xf9, 4, 0, 0, 0, 0, 0 };
        out.write (graphicControl, sizeof (graphicControl));
    }

    out.writeByte (',');
    write16 (0);
    write16 (0);
    write16 (imageWidth);
    write16 (imageHeight);
    out.writeByte (0); // no colour table of its own, not interlaced

    // Codes of 3 bits: a clear code (4) before each pixel keeps them at 3
    // bits; an end code (5) after the last.
    const auto area = (juce::int64) imageWidth * imageHeight;
    const int pixels = area <= 4096 ? (int) area : 0;
    juce::MemoryOutputStream data;
    juce::uint32 bits = 0;
    int bitCount = 0;
    const auto code = [&] (juce::uint32 value)
    {
        bits |= value << bitCount;
        bitCount += 3;
        for (; bitCount >= 8; bitCount -= 8, bits >>= 8)
            data.writeByte ((char) (bits & 0xff));
    };
    for (int i = 0; i < pixels; ++i)
    {
        code (4);
        code (1);
    }
    code (4);
    code (5);
    if (bitCount > 0)
        data.writeByte ((char) (bits & 0xff));

    out.writeByte (2); // the smallest code size
    const auto* compressed = static_cast<const char*> (data.getData());
    for (size_t done = 0; done < data.getDataSize(); done += 255)
    {
        const auto length = juce::jmin ((size_t) 255, data.getDataSize() - done);
        out.writeByte ((char) length);
        out.write (compressed + done, length);
    }
    out.writeByte (0);
    out.writeByte (';');

    auto bytes = out.getMemoryBlock();
    if (cutAfter > 0 && cutAfter < bytes.getSize())
        bytes.setSize (cutAfter);
    return bytes;
}
