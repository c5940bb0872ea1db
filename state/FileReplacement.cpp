#include "state/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell
{
namespace
{
    using Step = FileReplaceError::Step;

    /** Attempts at a free temporary name before giving up (names are random). */
    constexpr int maxNameAttempts = 16;

    /** Bytes handed to one write call. */
    constexpr size_t maxWriteBytes = 1u << 20;

    int systemOpen (const char* path, int flags, unsigned mode) { return ::open (path, flags, (mode_t) mode); }
    long systemWrite (int fd, const void* data, size_t numBytes) { return (long) ::write (fd, data, numBytes); }
    int systemSync (int fd) { return ::fsync (fd); }
    int systemRename (const char* from, const char* to) { return ::rename (from, to); }

    FileReplaceError failure (Step step, int code) { return { step, std::error_code (code, std::generic_category()) }; }

    /** Short, so that it fits beside a target whose name is at the length limit. */
    juce::File temporaryBeside (const juce::File& target)
    {
        const auto tag =
            juce::String::toHexString ((juce::int64) (juce::Random::getSystemRandom().nextInt64() & 0xFFFFFFFFFFll))
                .paddedLeft ('0', 10);
        return target.getSiblingFile (".kelstron-" + tag + ".tmp");
    }

    /** The temporary file while it is being written: closed and deleted unless
        it has taken the target's place. */
    struct Temporary
    {
        ~Temporary()
        {
            if (fd >= 0)
                ::close (fd);
            if (path.isNotEmpty())
                ::unlink (path.toRawUTF8());
        }

        juce::String path;
        int fd = -1;
    };

    FileReplaceError createTemporary (const juce::File& target, const FileCalls& calls, Temporary& temporary)
    {
        for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
        {
            const auto path = temporaryBeside (target).getFullPathName();
            const int fd = calls.openFile (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
            {
                temporary.fd = fd;
                temporary.path = path;
                return {};
            }
            if (errno != EEXIST)
                return failure (Step::createTemporary, errno);
        }
        return failure (Step::createTemporary, EEXIST);
    }

    /** The replaced file's permission bits, owner and group; best effort, since
        some file systems keep none and only some users may give a file away. */
    void takeOverAttributes (int fd, const struct stat& replaced)
    {
        [[maybe_unused]] const int modeResult = ::fchmod (fd, replaced.st_mode & 07777);
        if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid())
        {
            [[maybe_unused]] const int ownerResult = ::fchown (fd, replaced.st_uid, replaced.st_gid);
        }
    }

    FileReplaceError writeAll (int fd, const char* data, size_t numBytes, const FileCalls& calls)
    {
        for (size_t done = 0; done < numBytes;)
        {
            const auto written = calls.writeFile (fd, data + done, std::min (numBytes - done, maxWriteBytes));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return failure (Step::write, written < 0 ? errno : EIO);
            done += (size_t) written;
        }

        // Some file systems report a full disk only when the data reach it.
        if (calls.syncFile (fd) != 0)
            return failure (Step::write, errno);
        return {};
    }

    /** The rename is durable only once the folder's entry is on the disk too. */
    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            [[maybe_unused]] const int result = ::fsync (fd);
            ::close (fd);
        }
    }

    /** The first thing at or above folder that exists and is not a folder. */
    juce::File firstNonFolder (juce::File folder)
    {
        for (;;)
        {
            std::error_code ec;
            const auto status = std::filesystem::status (folder.getFullPathName().toStdString(), ec);
            if (std::filesystem::exists (status))
                return std::filesystem::is_directory (status) ? juce::File() : folder;

            const auto parent = folder.getParentDirectory();
            if (parent == folder)
                return {};
            folder = parent;
        }
    }
} // namespace

const FileCalls& FileCalls::system() noexcept
{
    static const FileCalls calls{ systemOpen, systemWrite, systemSync, systemRename };
    return calls;
}

FileReplaceError replaceFileContent (const juce::File& target, const void* data, size_t numBytes,
                                     const FileCalls& calls)
{
    const auto targetPath = target.getFullPathName();
    struct stat replaced
    {
    };
    const bool replacing = ::stat (targetPath.toRawUTF8(), &replaced) == 0 && S_ISREG (replaced.st_mode);

    // The rename would replace it all the same: a file its owner made read-only
    // (which even the administrator would replace) is left alone.
    if (replacing && (replaced.st_mode & 0222) == 0)
        return failure (Step::readOnlyTarget, EACCES);
    if (replacing && ::access (targetPath.toRawUTF8(), W_OK) != 0)
        return failure (Step::protectedTarget, errno);

    Temporary temporary;
    if (const auto created = createTemporary (target, calls, temporary); created.failed())
        return created;

    if (replacing)
        takeOverAttributes (temporary.fd, replaced);

    if (const auto written = writeAll (temporary.fd, static_cast<const char*> (data), numBytes, calls);
        written.failed())
        return written;

    const int fd = std::exchange (temporary.fd, -1);
    if (::close (fd) != 0)
        return failure (Step::write, errno);

    if (calls.renameFile (temporary.path.toRawUTF8(), targetPath.toRawUTF8()) != 0)
        return failure (Step::replace, errno);

    temporary.path = {};
    syncFolder (target.getParentDirectory());
    return {};
}

juce::String describeFileError (const std::error_code& error, const juce::File& folder)
{
    switch (error.value())
    {
        case ENOSPC:
        case EDQUOT:
            return "The disk is full";
        case EACCES:
        case EPERM:
            return "You do not have permission to write to this folder";
        case EROFS:
            return "The file system is read-only";
        case ENOTDIR:
        case EEXIST:
            if (const auto blocker = firstNonFolder (folder); blocker != juce::File())
                return "A file is in the way: " + blocker.getFullPathName() + " is not a folder";
            break;
        case ENAMETOOLONG:
            return "The file name is too long";
        case EFBIG:
            return "The file would be larger than this system allows";
        case EIO:
            return "The disk reported an error";
        case ENOENT:
            return "The folder does not exist";
        case ELOOP:
            return "Its symbolic links lead round in a loop";
        case EMFILE:
        case ENFILE:
            return "Too many files are open";
        default:
            break;
    }

    const auto text = juce::String (error.message());
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String describeFileError (const FileReplaceError& failure, const juce::File& target)
{
    if (failure.step == Step::readOnlyTarget)
        return "The file is read-only";
    if (failure.step == Step::protectedTarget)
        return "You do not have permission to change this file";
    return describeFileError (failure.error, target.getParentDirectory());
}

} // namespace tarnwell
