#pragma once

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#else
#include <juce_audio_basics/juce_audio_basics.h>
#endif

namespace tarnwell
{
/** juce::ScopedNoDenormals, inline, and writing the control register only
    when its flush-to-zero and denormals-are-zero bits are not set already (as
    most hosts run their audio threads): writing it costs more than a short
    block's rendering would suggest. Sets the bits for the scope of one block
    and gives the caller its own register back. Audio thread. */
class FlushDenormals
{
public:
#if defined(__SSE__) || defined(_M_X64)
    FlushDenormals() noexcept : saved (_mm_getcsr())
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr (saved | flushBits);
    }

    ~FlushDenormals()
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr (saved);
    }

    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    static constexpr unsigned int flushBits = 0x8040; // FTZ and DAZ
    const unsigned int saved;
#else
private:
    juce::ScopedNoDenormals noDenormals;
#endif
};
} // namespace tarnwell
