#pragma once

#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace tarnwell::test
{
/** A fresh folder under the system's temporary directory, deleted with its contents. CTest runs test
    processes side by side: the process id and a random suffix keep their folders apart. A test that takes
    the folder's write bits away gets them back before the folder is deleted. */
struct TempFolder
{
    explicit TempFolder (const juce::String& prefix = "kelstron-test") :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile (prefix + "-" + juce::String ((int) ::getpid()) + "-"
                                                  + juce::String::toHexString (juce::Random().nextInt64()),
                                              "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder()
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Names of everything in the folder, hidden files included. */
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
            names.insert (entry.path().filename().string());
        return names;
    }

    juce::File folder;
};
} // namespace tarnwell::test
