/*
 * Numbers each request, loads it on one background thread and posts the result to the message
 * thread. The job and the posted callback each compare their number with the shared counter, so a
 * request that has been overtaken ends without reporting.
 */
#include "canvas/CanvasImageLoader.h"

#include "model/PictureFile.h"

CanvasImageLoader::CanvasImageLoader() = default;

CanvasImageLoader::~CanvasImageLoader()
{
    // Request numbers start at 1, so -1 silences callbacks already posted. They share ownership of
    // the counter and can read it after the loader is gone.
    latestRequest->store (-1);
    pool.removeAllJobs (true, 10000);
}

void CanvasImageLoader::request (const juce::String& path, Callback onLoaded)
{
    const auto number = latestRequest->fetch_add (1) + 1;
    auto latest = latestRequest;

    pool.addJob (
        [path, number, latest, onLoaded = std::move (onLoaded)]
        {
            // A newer request makes this one pointless.
            if (latest->load() != number)
                return;

            juce::String whyNot;
            juce::Image image;

            if (path.isEmpty() || !juce::File::isAbsolutePath (path))
                whyNot = "the file does not exist";
            else
                image = PictureFile::load (juce::File (path), whyNot);

            juce::MessageManager::callAsync (
                [path, number, latest, onLoaded, image, whyNot]
                {
                    if (latest->load() == number)
                        onLoaded (path, image, whyNot);
                });
        });
}
