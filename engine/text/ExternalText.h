#pragma once

#include <cstddef>
#include <optional>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** Text from bytes the program did not write itself: a decoder's messages (which quote
    a file's tags), paths from the file system, a project or a preset, names inside a
    document.

    The framework's UTF-8 string constructors trust their input: for a lead byte followed
    by a byte that does not continue it they size the new string short and then copy the
    rest past the allocation. And juce::CharPointer_UTF8::isValidString lets overlong
    forms through (C0 80 reads as a zero character, which sizes a later copy short the
    same way). So bytes from outside are checked here, against the Unicode standard's
    definition, before any framework constructor sees them.

    Every function stops at the first zero byte and stops after numBytes. Any thread but
    the audio thread (they allocate). */

/** True when the bytes (up to numBytes or the first zero byte) are well-formed UTF-8: no
    stray continuation bytes, no lead byte without its continuation bytes, no overlong
    form, no surrogate, nothing above U+10FFFF. Does not allocate. */
bool isWellFormedUtf8 (const char* bytes, size_t numBytes) noexcept;

/** The bytes as text: read as UTF-8 when they are well-formed UTF-8, otherwise as
    Windows-1252 (Latin-1 with printable characters at 0x80-0x9F, the usual encoding of
    tags written by older software); the five bytes that code page leaves undefined
    become U+FFFD. For messages and names, where a readable guess is better than
    nothing. */
juce::String textFromExternalBytes (const char* bytes, size_t numBytes);

/** The same for a zero-terminated string (empty for nullptr). */
juce::String textFromExternalBytes (const char* zeroTerminated);

/** The bytes as text only when they are well-formed UTF-8, else nothing. For paths: a
    path read in another encoding would name a different file. */
std::optional<juce::String> utf8TextFromExternalBytes (const char* bytes, size_t numBytes);

/** True when a string already made holds well-formed UTF-8. A juce::String made
    elsewhere (by the framework from a file name or a dialog's answer) may not. */
bool isWellFormedText (const juce::String& text) noexcept;

} // namespace tarnwell
