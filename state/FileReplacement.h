#pragma once

#include <cstddef>
#include <system_error>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** The system calls a file replacement makes. Tests put their own in place to
    give the failures a machine seldom shows on demand (a full disk, a refused
    folder); everything else uses system(). Each returns what the system call
    returns and leaves errno set on failure. */
struct FileCalls
{
    int (*openFile) (const char* path, int flags, unsigned mode) = nullptr;
    long (*writeFile) (int fd, const void* data, size_t numBytes) = nullptr;
    int (*syncFile) (int fd) = nullptr;
    int (*renameFile) (const char* from, const char* to) = nullptr;

    static const FileCalls& system() noexcept;
};

/** Why a file replacement failed: the step and the system's error code. */
struct FileReplaceError
{
    enum class Step
    {
        none,
        readOnlyTarget,  // the file to replace has no write permission at all
        protectedTarget, // the file to replace is not writable by this user
        createTemporary, // the hidden file beside it could not be made
        write,           // writing, flushing or closing it failed
        replace          // it could not take the target's place
    };

    Step step = Step::none;
    std::error_code error;

    bool failed() const noexcept { return step != Step::none; }
};

/** Replaces target's content with the bytes, all or nothing: they go to a
    hidden temporary file with a short name beside target (so that a target
    whose name is as long as the file system allows still saves), are flushed
    to the disk and then moved over target in one rename. The new file keeps a
    replaced file's permission bits (and its owner and group where this user
    may give them). A target file without write permission is reported, never
    replaced. Whatever fails, the temporary file does not remain and an
    existing target is untouched. target must not be a symbolic link or a
    folder (the caller resolves links). */
FileReplaceError replaceFileContent (const juce::File& target, const void* data, size_t numBytes,
                                     const FileCalls& calls = FileCalls::system());

/** The reason writing into folder (or creating it) failed, in words a user
    knows, as a sentence without its full stop ("The disk is full"). */
juce::String describeFileError (const std::error_code& error, const juce::File& folder);

/** describeFileError for a failed replacement of target. */
juce::String describeFileError (const FileReplaceError& failure, const juce::File& target);

} // namespace tarnwell
