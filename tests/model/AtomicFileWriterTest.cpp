/*
 * Checks that replacing a file's text or copying a file either finishes completely or fails
 * without leaving debris. Each test works in its own temporary folder and compares file contents
 * and directory listings after a call. Failures are provoked by a scoped file size limit, by a
 * folder standing at the target path, by a missing parent folder or by a missing source. The limit
 * lives in an inner block, so the checks on folder contents run after it has been lifted.
 */
#include "model/AtomicFileWriter.h"
#include "support/FileContents.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
// Every entry of the folder, hidden temporary files included.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // The search does not descend, so a subfolder shows up by its own name and not by its
    // contents.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // Directory order is up to the file system; sorting lets two listings be compared directly.
    names.sort (false);
    return names;
}
} // namespace

TEST (AtomicFileWriter, ReplacesTheWholeFileWithExactlyTheTextAndLeavesNothingElse)
{
    TempFolder temp;
    const auto target = temp / "session.json";
    // The old text takes 12000 bytes, far more than the new one, so writing over it without
    // cutting the file would leave an old tail.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old content ", 1000)));

    // The a-umlaut takes two bytes in UTF-8: 17 characters become 18 bytes, so a character count
    // cannot pass for the byte count below.
    const juce::String text = juce::CharPointer_UTF8 ("{\"name\": \"Kl\xc3\xa4ng\"}");
    const auto result = AtomicFileWriter::replaceWithText (target, text);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    const auto bytes = bytesOf (target);
    EXPECT_EQ (bytes.toString(), text);
    EXPECT_EQ (bytes.getSize(), text.getNumBytesAsUTF8()); // no byte-order mark, no final line break
    EXPECT_EQ (namesIn (temp.getFile()), juce::StringArray ("session.json"));
}

// A failed write must keep the previous file byte for byte and leave no
// half-written temporary file behind.
TEST (AtomicFileWriter, AFailedWriteKeepsThePreviousFile)
{
    struct Case
    {
        const char* name;
        int textBytes;  // written text size
        int limitBytes; // 0: no size limit
        bool targetIsFolder;
        bool parentMissing;
    };

    // Text that fits a write buffer reaches the disk only on a flush, so its error surfaces later
    // than that of text overflowing the buffer. Both moments need a case.
    const Case cases[] = {
        { "disk full, text larger than the write buffer", 100000, 5000, false, false },
        { "disk full, text smaller than the write buffer", 1000, 100, false, false },
        { "target is a folder", 100, 0, true, false },
        { "folder missing", 100, 0, false, true },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        auto target = temp / "session.json";
        const juce::String previous = "{\"previous\": true}";

        if (c.targetIsFolder)
            ASSERT_TRUE (target.createDirectory().wasOk());
        else if (c.parentMissing)
            target = temp / "gone/session.json";
        else
            ASSERT_TRUE (target.replaceWithText (previous));

        // Taken after the setup: it is empty when the parent is missing, so the comparison below
        // also shows that the failed write did not create "gone".
        const auto before = namesIn (temp.getFile());
        juce::Result result = juce::Result::ok();

        {
            // A pointer makes the limit optional, and the end of this block lifts it before the
            // files are read back.
            std::unique_ptr<ScopedFileSizeLimit> limit;

            if (c.limitBytes > 0)
            {
                limit = std::make_unique<ScopedFileSizeLimit> ((rlim_t) c.limitBytes);
                ASSERT_TRUE (limit->isActive());
            }

            result = AtomicFileWriter::replaceWithText (target, juce::String::repeatedString ("x", c.textBytes));
        }

        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << c.name;

        // A full disk is named as the system names it, whichever write met it.
        if (c.limitBytes > 0)
        {
            // EFBIG is the error a write gets beyond the process's file size limit, which stands
            // in for a full disk here.
            EXPECT_TRUE (result.getErrorMessage().contains (std::strerror (EFBIG))) << c.name << ": " << result.getErrorMessage();
        }
        EXPECT_EQ (namesIn (temp.getFile()), before) << c.name;

        if (c.targetIsFolder)
        {
            EXPECT_TRUE (target.isDirectory()) << c.name;
        }
        else if (!c.parentMissing)
        {
            EXPECT_EQ (target.loadFileAsString(), previous) << c.name;
        }
    }
}

TEST (AtomicFileWriter, CopiesEveryByteAndAFailedCopyLeavesNoTarget)
{
    TempFolder temp;
    const auto source = temp / "take.wav";

    juce::MemoryBlock content (300000);
    // The fixed seed gives the same bytes on each run.
    juce::Random (7).fillBitsRandomly (content.getData(), content.getSize());

    ASSERT_TRUE (source.replaceWithData (content.getData(), content.getSize()));

    const auto copy = temp / "audio/take.wav";
    ASSERT_TRUE (copy.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (AtomicFileWriter::copyFile (source, copy).wasOk());
    EXPECT_EQ (bytesOf (copy), content);

    const auto failedCopy = temp / "audio/take_1.wav";
    {
        // The limit is a third of the source size, so the copy can start and then fail partway.
        ScopedFileSizeLimit limit (100000);
        ASSERT_TRUE (limit.isActive());
        const auto failed = AtomicFileWriter::copyFile (source, failedCopy);
        EXPECT_TRUE (failed.failed());
        EXPECT_TRUE (failed.getErrorMessage().contains (std::strerror (EFBIG))) << failed.getErrorMessage();
    }

    EXPECT_EQ (namesIn (copy.getParentDirectory()), juce::StringArray ("take.wav"));
    EXPECT_TRUE (AtomicFileWriter::copyFile (temp / "missing.wav", failedCopy).failed());
    // Both failed copies aimed at this path, so one check covers the size limit and the missing
    // source.
    EXPECT_FALSE (failedCopy.exists());
}
