#include "model/AtomicFileWriter.h"

#include "model/FileKind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
juce::Result failure (const juce::String& what, const juce::File& file, const juce::Result& cause = juce::Result::ok())
{
    auto message = what + ": " + file.getFullPathName();

    if (cause.failed() && cause.getErrorMessage().isNotEmpty())
        message << " (" << cause.getErrorMessage() << ")";

    return juce::Result::fail (message);
}

// Moves the finished temporary file over the target in one step. JUCE's own
// replacement falls back to deleting the target and copying when the rename
// fails, which could leave neither file whole; a plain rename cannot.
bool moveOver (const juce::File& temporary, const juce::File& target)
{
#if JUCE_WINDOWS
    return temporary.replaceFileIn (target);
#else
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
}

// Writes every byte straight to the file. A disk that fills takes part of a
// write without saying why; going on with the rest then meets the system's
// refusal, whose reason ("No space left on device") the message carries.
juce::Result writeAll (juce::FileOutputStream& out, const void* data, size_t numBytes, const juce::File& target)
{
    auto* next = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto before = out.getPosition();

        if (out.write (next, numBytes))
            return juce::Result::ok();

        const auto taken = out.getPosition() - before;

        if (out.getStatus().failed() || taken <= 0 || (size_t) taken >= numBytes)
            return failure ("Cannot write", target, out.getStatus());

        next += taken;
        numBytes -= (size_t) taken;
    }

    return juce::Result::ok();
}

// Runs the writer on a fresh temporary file beside the target, checks that the
// expected number of bytes reached the disk, then replaces the target.
template <typename WriteContent>
juce::Result writeThroughTemporary (const juce::File& target, WriteContent&& writeContent)
{
    if (target == juce::File() || target.isDirectory())
        return failure ("Cannot write over a folder", target);

    if (!target.getParentDirectory().isDirectory())
        return failure ("The folder does not exist", target.getParentDirectory());

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    juce::int64 bytesWritten = 0;

    {
        // Unbuffered: each write reaches the file at once, so writeAll sees what the disk took.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (out.failedToOpen())
            return failure ("Cannot create a file in", target.getParentDirectory(), out.getStatus());

        const auto written = writeContent (out, bytesWritten);

        if (written.failed())
            return written;

        // A write that does not fill the buffer only fails when the buffer is
        // flushed, and JUCE does not report that: the size check below does.
        out.flush();

        if (out.getStatus().failed())
            return failure ("Cannot write", target, out.getStatus());
    }

    if (temporary.getFile().getSize() != bytesWritten)
        return failure ("Not everything could be written (is the disk full?)", target);

    if (!moveOver (temporary.getFile(), target))
        return failure ("Cannot replace", target, juce::Result::fail (std::strerror (errno)));

    return juce::Result::ok();
}
} // namespace

juce::Result AtomicFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    return writeThroughTemporary (target,
                                  [&text, &target] (juce::FileOutputStream& out, juce::int64& bytesWritten)
                                  {
                                      const auto numBytes = text.getNumBytesAsUTF8();

                                      if (const auto written = writeAll (out, text.toRawUTF8(), numBytes, target);
                                          written.failed())
                                          return written;

                                      bytesWritten = (juce::int64) numBytes;
                                      return juce::Result::ok();
                                  });
}

juce::Result AtomicFileWriter::copyFile (const juce::File& source, const juce::File& target)
{
    if (target == source)
        return failure ("Cannot copy a file onto itself", target);

    juce::FileInputStream in (source);

    if (in.failedToOpen())
        return failure ("Cannot read", source, in.getStatus());

    return writeThroughTemporary (target,
                                  [&] (juce::FileOutputStream& out, juce::int64& bytesWritten)
                                  {
                                      juce::HeapBlock<char> buffer (65536);

                                      for (;;)
                                      {
                                          const auto numRead = in.read (buffer.get(), 65536);

                                          if (numRead < 0 || in.getStatus().failed())
                                              return failure ("Cannot read", source, in.getStatus());

                                          if (numRead == 0)
                                              break;

                                          if (const auto written = writeAll (out, buffer.get(), (size_t) numRead, target);
                                              written.failed())
                                              return written;

                                          bytesWritten += numRead;
                                      }

                                      if (bytesWritten != source.getSize())
                                          return failure ("The file changed while it was copied", source);

                                      return juce::Result::ok();
                                  });
}

//==============================================================================
namespace
{
constexpr const char* temporaryMark = "_temp";

bool isDecimalFrom2 (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text[0] != '0' && text != "1";
}

// A 32-bit number in lower-case hexadecimal without leading zeros.
bool isRandomNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 8 && text.containsOnly ("0123456789abcdef") && (text[0] != '0' || text == "0");
}

// The part after "_temp": the random number, maybe followed by the number a
// taken name gets: "_" and the number after a number that ends in a digit,
// the number alone after one that ends in a letter.
bool isTemporaryNumberPart (const juce::String& part)
{
    if (isRandomNumber (part))
        return true;

    if (const auto underscore = part.indexOfChar ('_'); underscore > 0)
    {
        const auto random = part.substring (0, underscore);
        return isRandomNumber (random) && juce::CharacterFunctions::isDigit (random.getLastCharacter())
               && isDecimalFrom2 (part.substring (underscore + 1));
    }

    auto lastLetter = part.length() - 1;

    while (lastLetter >= 0 && juce::CharacterFunctions::isDigit (part[lastLetter]))
        --lastLetter;

    const auto random = part.substring (0, lastLetter + 1);
    return lastLetter >= 0 && isRandomNumber (random) && !juce::CharacterFunctions::isDigit (random.getLastCharacter())
           && isDecimalFrom2 (part.substring (lastLetter + 1));
}
} // namespace

juce::String AtomicFileWriter::targetOfTemporaryFile (const juce::String& fileName)
{
    if (!fileName.startsWithChar ('.'))
        return {};

    // The extension is the target's: from the last dot on, unless that is the leading one.
    const auto lastDot = fileName.lastIndexOfChar ('.');
    const auto extension = lastDot > 0 ? fileName.substring (lastDot) : juce::String();
    const auto body = fileName.substring (1, fileName.length() - extension.length());
    const auto mark = body.lastIndexOf (temporaryMark);

    if (mark < 0 || !isTemporaryNumberPart (body.substring (mark + juce::String (temporaryMark).length())))
        return {};

    return body.substring (0, mark) + extension;
}

bool AtomicFileWriter::isTemporaryFileName (const juce::String& fileName, const juce::String& targetName)
{
    const auto target = targetOfTemporaryFile (fileName);
    return target.isNotEmpty() && (targetName.isEmpty() || target == targetName);
}

void AtomicFileWriter::removeLeftovers (const juce::File& folder,
                                        const std::function<bool (const juce::String& targetName)>& isOwnTarget)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto target = targetOfTemporaryFile (file.getFileName());

        if (target.isNotEmpty() && isOwnTarget (target) && !file.isSymbolicLink() && FileKind::isRegularFile (file))
            file.deleteFile();
    }
}
