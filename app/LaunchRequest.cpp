#include "app/LaunchRequest.h"

namespace
{
const juce::Identifier workingFolderKey{ "workingFolder" };
const juce::Identifier parametersKey{ "parameters" };
} // namespace

juce::File LaunchRequest::sessionFolder() const
{
    for (const auto& parameter : parameters)
    {
        if (parameter.isEmpty() || parameter.startsWithChar ('-'))
            continue;

        // An absolute path stays as it is; a relative one is taken from where the launch started.
        return workingFolder.getChildFile (parameter);
    }

    return {};
}

juce::String LaunchRequest::toMessage() const
{
    juce::Array<juce::var> list;
    for (const auto& parameter : parameters)
        list.add (parameter);

    auto* request = new juce::DynamicObject();
    request->setProperty (workingFolderKey, workingFolder.getFullPathName());
    request->setProperty (parametersKey, list);
    return juce::JSON::toString (juce::var (request), true);
}

LaunchRequest LaunchRequest::fromMessage (const juce::String& message)
{
    LaunchRequest request;
    const auto parsed = juce::JSON::parse (message);
    const auto folder = parsed.getProperty (workingFolderKey, {}).toString();

    // Only an absolute folder says where relative paths start from.
    if (!parsed.isObject() || !juce::File::isAbsolutePath (folder))
        return request;

    request.workingFolder = juce::File (folder);

    if (const auto* list = parsed.getProperty (parametersKey, {}).getArray())
        for (const auto& parameter : *list)
            request.parameters.add (parameter.toString());

    return request;
}
