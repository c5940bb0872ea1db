/*
 * Checks how a preset save fails and what it leaves on disk. The fixture saves from one processor,
 * and its helpers build the expected message from the target path and a reason. The first group of
 * tests uses real conditions: a small tmpfs that fills up, a read-only mount, a locked folder, a
 * file where a folder should be, and a read-only preset. Tests that need a mount skip when mount
 * is refused. The second group passes replaceFileContent a FileCalls whose open, write, sync or
 * rename fails with a chosen errno. The shared globals injected and callsSoFar decide which call
 * fails, and each case sets them before its call.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "processor/TarnwellAudioProcessor.h"
#include "state/FileReplacement.h"
#include "support/TempFolder.h"

using namespace tarnwell;

namespace
{
using SaveFolder = tarnwell::test::TempFolder;

/** A small file system of its own mounted on a folder. Only the administrator
    may mount one; elsewhere mounted() is false and the caller skips. */
struct SmallDisk
{
    // The mount point is created first, since mount needs an existing folder; whether the mount
    // worked is recorded rather than asserted, so callers can skip.
    SmallDisk (const juce::File& where, unsigned long flags, const char* options) : at (where)
    {
        at.createDirectory();
        mountedOk = ::mount ("tmpfs", at.getFullPathName().toRawUTF8(), "tmpfs", flags, options) == 0;
    }

    ~SmallDisk()
    {
        // Only a folder this object mounted is unmounted; MNT_DETACH lets the unmount go ahead
        // even if something still holds the mount busy.
        if (mountedOk)
            ::umount2 (at.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool mounted() const noexcept { return mountedOk; }

    juce::File at;
    bool mountedOk = false;
};

juce::String fileText (const juce::File& file) { return file.loadFileAsString(); }

mode_t modeOf (const juce::File& file)
{
    struct stat s
    {
    };
    // Keeps only the permission and special bits of st_mode, and gives 0 if stat fails, so a
    // missing file never matches an expected mode.
    return ::stat (file.getFullPathName().toRawUTF8(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

// The processor is shared by every save in a test, so repeated saves in a loop all write the same
// state.
class PresetSaveErrors : public ::testing::Test
{
protected:
    SaveFolder temp;
    TarnwellAudioProcessor source;

    /** The save's error text; the test fails if the save succeeds. */
    juce::String failedSave (const juce::File& target)
    {
        juce::String error;
        // EXPECT rather than ASSERT, so the error text is still returned and compared even when
        // the save wrongly succeeds.
        EXPECT_FALSE (source.presetManager.savePresetFile (target, error)) << target.getFullPathName();
        return error;
    }

    static juce::String writeError (const juce::File& target, const char* reason)
    {
        // Expected messages have the form "Could not write preset: <full path>", a newline, then
        // the reason and a closing period.
        return "Could not write preset: " + target.getFullPathName() + "\n" + reason + ".";
    }
};
} // namespace

TEST_F (PresetSaveErrors, AFullDiskSaysSoAndKeepsThePreviousFile)
{
    const SmallDisk disk (temp.file ("small"), 0, "size=64k");
    if (! disk.mounted())
        GTEST_SKIP() << "no permission to mount a small disk here; the injected failures cover this";

    const auto target = disk.at.getChildFile ("bass.tarnwell");
    ASSERT_TRUE (target.replaceWithText ("previous"));

    // The full disk must fail the save without touching the existing file's content.
    EXPECT_EQ (failedSave (target), writeError (target, "The disk is full"));
    EXPECT_EQ (fileText (target), "previous");
    std::set<std::string> names;
    // directory_iterator lists every entry, hidden names included, so any temporary file left by
    // the save would show up here.
    for (const auto& entry : std::filesystem::directory_iterator (disk.at.getFullPathName().toStdString()))
        names.insert (entry.path().filename().string());
    EXPECT_EQ (names, (std::set<std::string>{ "bass.tarnwell" })) << "no temporary file remains, hidden or not";
}

TEST_F (PresetSaveErrors, AReadOnlyFileSystemSaysSo)
{
    // The target does not exist on this read-only mount, so the failure comes from creating the
    // file, not from replacing one.
    const SmallDisk disk (temp.file ("ro"), MS_RDONLY, "size=64k");
    if (! disk.mounted())
        GTEST_SKIP() << "no permission to mount a read-only file system here";

    const auto target = disk.at.getChildFile ("bass.tarnwell");
    EXPECT_EQ (failedSave (target), writeError (target, "The file system is read-only"));
}

TEST_F (PresetSaveErrors, AFolderThisUserMayNotWriteSaysSo)
{
    const auto locked = temp.file ("locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    const auto target = locked.getChildFile ("bass.tarnwell");

    // The tests may run as root, whom no permission bits stop: this thread then
    // saves under the identity of an ordinary user for its file accesses.
    const auto previous = ::geteuid() == 0 ? setfsuid (65534) : -1;
    // Opened with the same identity the save will use. If this probe gets EACCES, the permission
    // bits really apply, and the save's failure is then meaningful.
    const int probe = ::open (locked.getChildFile ("probe").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
    const int probeError = errno;
    juce::String error;
    // Short-circuit: when the probe succeeded, the save is never attempted and saved stays false.
    // The asserts below then report the probe.
    const bool saved = probe < 0 && source.presetManager.savePresetFile (target, error);
    // setfsuid returned the previous identity; it is restored before any ASSERT can return early,
    // so later tests on this thread keep their own identity. previous is -1 when no switch
    // happened.
    if (previous >= 0)
        setfsuid ((uid_t) previous);
    if (probe >= 0)
        ::close (probe);

    ASSERT_LT (probe, 0) << "the folder could be written after all";
    ASSERT_EQ (probeError, EACCES);
    EXPECT_FALSE (saved);
    EXPECT_EQ (error, writeError (target, "You do not have permission to write to this folder"));
    EXPECT_FALSE (target.exists());
}

TEST_F (PresetSaveErrors, AFileInTheWayIsNamed)
{
    const auto plain = temp.file ("plain");
    ASSERT_TRUE (plain.replaceWithText ("x"));

    // The immediate parent is a regular file, so the message names it as the file in the way.
    const auto besideFile = plain.getChildFile ("bass.tarnwell");
    EXPECT_EQ (failedSave (besideFile), "Could not write preset: " + besideFile.getFullPathName()
                                            + "\nA file is in the way: " + plain.getFullPathName()
                                            + " is not a folder.")
        << "the parent itself is a file";

    // Found wherever it stands above the target, even when the folder is missing.
    const auto deeper = plain.getChildFile ("sub").getChildFile ("deeper").getChildFile ("bass.tarnwell");
    // Here the missing folders lie below the regular file. The error comes from creating the
    // folder and names the target's parent, while still naming the blocking file.
    EXPECT_EQ (failedSave (deeper), "Could not create preset folder: " + deeper.getParentDirectory().getFullPathName()
                                        + "\nA file is in the way: " + plain.getFullPathName() + " is not a folder.");
    // Neither failed save may alter the file that stood in the way.
    EXPECT_EQ (fileText (plain), "x");
}

TEST_F (PresetSaveErrors, AReadOnlyPresetIsNotReplaced)
{
    const auto target = temp.file ("kept.tarnwell");
    ASSERT_TRUE (target.replaceWithText ("previous"));
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0444), 0);

    // The file must keep its content, its 0444 mode, and be alone in the folder.
    EXPECT_EQ (failedSave (target), writeError (target, "The file is read-only"));
    EXPECT_EQ (fileText (target), "previous");
    EXPECT_EQ (modeOf (target), 0444u);
    EXPECT_EQ (temp.listing(), (std::set<std::string>{ "kept.tarnwell" }));
}

TEST_F (PresetSaveErrors, ASaveKeepsTheReplacedFilesPermissions)
{
    // Whatever the process's mask would give a new file.
    const auto oldMask = ::umask (022);
    // With umask 022, a freshly created file would get 0644; none of these modes is 0644, so a
    // save that lost the old mode would show up. For example, 0664 would become 0644.
    for (const mode_t mode : { 0600u, 0640u, 0664u, 0660u, 0604u })
    {
        // Turns the mode into three octal digits for the file name, e.g. 0640 gives "640".
        const auto octal =
            std::to_string ((mode >> 6) & 7) + std::to_string ((mode >> 3) & 7) + std::to_string (mode & 7);
        const auto target = temp.file ("mode" + octal + ".tarnwell");
        ASSERT_TRUE (target.replaceWithText ("previous"));
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        juce::String error;
        ASSERT_TRUE (source.presetManager.savePresetFile (target, error)) << error;
        EXPECT_EQ (modeOf (target), mode) << octal;
        // The checked marker shows that the new preset replaced "previous", not that the old file
        // merely survived.
        EXPECT_TRUE (fileText (target).contains ("ORX58TarnwellPreset")) << "the new preset is in place";
    }
    ::umask (oldMask);
}

TEST_F (PresetSaveErrors, ANameAsLongAsTheFileSystemAllowsSaves)
{
    // 255 bytes is the limit of a name on the usual Linux file systems.
    const juce::String names[] = {
        juce::String::repeatedString ("n", 241) + ".tarnwell",
        juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 120) + "x.tarnwell",
        juce::String::repeatedString ("n", 246) + ".tarnwell",
    };

    // The first name is 241 + 9 = 250 bytes and the third 246 + 9 = 255 bytes, the limit itself.
    for (const auto& name : names)
    {
        ASSERT_GE (name.getNumBytesAsUTF8(), 250u);
        const auto target = temp.file (name);
        juce::String error;
        ASSERT_TRUE (source.presetManager.savePresetFile (target, error)) << error;

        TarnwellAudioProcessor loaded;
        EXPECT_TRUE (loaded.presetManager.loadPresetFile (target, error)) << error;
        EXPECT_TRUE (target.deleteFile());
        // Once the saved file is deleted, the folder must be empty.
        EXPECT_TRUE (temp.listing().empty()) << "no temporary file remains";
    }
}

namespace
{
/** Calls of the file replacement that fail as a machine in trouble would:
    the chosen call fails with the chosen error once the earlier calls to it
    went through. */
struct Injected
{
    // Name of the call to fail, the errno it sets, and how many calls to it succeed before
    // failures begin.
    const char* call = "";
    int error = 0;
    int okCallsFirst = 0;
};
Injected injected;
int callsSoFar = 0;

bool failsNow (const char* call)
{
    // callsSoFar counts only calls of the chosen name, because strcmp short-circuits first. With
    // okCallsFirst 3, the first three writes pass and every later write fails.
    if (std::strcmp (call, injected.call) != 0 || callsSoFar++ < injected.okCallsFirst)
        return false;
    errno = injected.error;
    return true;
}

FileCalls injectingCalls()
{
    FileCalls calls;
    calls.openFile = [] (const char* path, int flags, unsigned mode)
    { return failsNow ("open") ? -1 : FileCalls::system().openFile (path, flags, mode); };
    // The 4096-byte cap splits the 100000-byte content into many writes. The case { "write",
    // ENOSPC, 3 } fails after 3 × 4096 = 12288 bytes are written.
    calls.writeFile = [] (int fd, const void* data, size_t numBytes)
    {
        // Small writes, so that a failure can come part way through.
        return failsNow ("write") ? -1L : FileCalls::system().writeFile (fd, data, std::min<size_t> (numBytes, 4096));
    };
    calls.syncFile = [] (int fd) { return failsNow ("sync") ? -1 : FileCalls::system().syncFile (fd); };
    calls.renameFile = [] (const char* from, const char* to)
    { return failsNow ("rename") ? -1 : FileCalls::system().renameFile (from, to); };
    return calls;
}
} // namespace

TEST (FileReplacement, EachFailureSaysWhyAndLeavesThePreviousFile)
{
    struct Case
    {
        Injected failure;
        const char* reason;
    };
    const Case cases[] = {
        { { "write", ENOSPC, 3 }, "The disk is full" },
        { { "write", EDQUOT, 0 }, "The disk is full" },
        { { "open", ENOSPC, 0 }, "The disk is full" },
        { { "open", EACCES, 0 }, "You do not have permission to write to this folder" },
        { { "open", EROFS, 0 }, "The file system is read-only" },
        { { "open", ENAMETOOLONG, 0 }, "The file name is too long" },
        { { "sync", EIO, 0 }, "The disk reported an error" },
        { { "rename", EPERM, 0 }, "You do not have permission to write to this folder" },
    };

    // One target is reused across all cases, so each case must leave it exactly as "previous" for
    // the next one to be a fair test.
    SaveFolder temp;
    const auto target = temp.file ("bass.tarnwell");
    ASSERT_TRUE (target.replaceWithText ("previous"));
    const std::string content (100000, 'z');

    for (const auto& c : cases)
    {
        injected = c.failure;
        // Reset per case, so okCallsFirst counts from the start of this replacement.
        callsSoFar = 0;
        const auto result = replaceFileContent (target, content.data(), content.size(), injectingCalls());
        // Cleared straight after the call, so the checks below and the final replacement run with
        // no failure pending.
        injected = {};

        const auto what = std::string (c.failure.call) + " " + std::to_string (c.failure.error);
        EXPECT_TRUE (result.failed()) << what;
        EXPECT_EQ (describeFileError (result, target), c.reason) << what;
        EXPECT_EQ (fileText (target), "previous") << what;
        EXPECT_EQ (temp.listing(), (std::set<std::string>{ "bass.tarnwell" })) << what << ": no temporary file remains";
    }

    // With nothing injected the same calls replace the file.
    ASSERT_FALSE (replaceFileContent (target, content.data(), content.size(), injectingCalls()).failed());
    // The successful replacement must write every byte, across all the capped writes.
    EXPECT_EQ (fileText (target).toStdString(), content);
}
