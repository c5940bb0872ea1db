/*
 * Saves one sequencer lane's generator settings (root key, scale, style) and every pattern
 * memory's steps in two ways: as a ValueTree, or streamed as XML text. The streamed form follows
 * the tree's element and attribute names, order and number forms. It builds each element in a
 * fixed buffer and writes it out before starting the next, so that buffer holds only one element
 * at a time.
 */
#include "state/LaneState.h"

#include <charconv>

namespace tarnwell
{
// Every memory and every step is written, even empty ones, each in index order and each carrying
// its own index property.
juce::ValueTree saveLaneState (const PatternStore& store)
{
    using namespace stateSchema;

    juce::ValueTree lane (sequencerType);
    lane.setProperty (rootProperty, store.getRootKey(), nullptr);
    lane.setProperty (scaleProperty, store.getScale(), nullptr);
    lane.setProperty (styleProperty, store.getStyle(), nullptr);

    for (int m = 0; m < PatternStore::numMemories; ++m)
    {
        juce::ValueTree pattern (patternType);
        pattern.setProperty (indexProperty, m, nullptr);

        for (int s = 0; s < PatternStore::numSteps; ++s)
        {
            // Fields as stored, unclamped.
            const auto step = store.getStep (m, s);
            juce::ValueTree node (stepType);
            node.setProperty (indexProperty, s, nullptr);
            node.setProperty (noteProperty, step.note, nullptr);
            node.setProperty (octaveProperty, step.octave, nullptr);
            node.setProperty (activeProperty, step.active, nullptr);
            node.setProperty (accentProperty, step.accent, nullptr);
            node.setProperty (slideProperty, step.slide, nullptr);
            node.setProperty (tieProperty, step.tie, nullptr);
            node.setProperty (gateProperty, step.gate, nullptr);
            node.setProperty (probabilityProperty, step.probability, nullptr);
            node.setProperty (ratchetProperty, step.ratchet, nullptr);
            pattern.appendChild (node, nullptr);
        }
        lane.appendChild (pattern, nullptr);
    }
    return lane;
}

namespace
{
    /** Text built in a fixed buffer, so a lane's 4096 steps cost no allocation. */
    class LineBuffer
    {
    public:
        LineBuffer& operator<< (const char* text) noexcept
        {
            // Copies up to the terminator, stopping early if the 512 bytes are full.
            while (*text != 0 && length < sizeof (data))
                data[length++] = *text++;
            return *this;
        }

        LineBuffer& operator<< (int value) noexcept
        {
            // to_chars writes the digits at the current end and returns the position just past
            // them, which becomes the new length: at length 10, value -42 adds three characters,
            // giving 13.
            length = (size_t) (std::to_chars (data + length, data + sizeof (data), value).ptr - data);
            return *this;
        }

        /** ` name="value"`, as the XML writer writes an int attribute. */
        LineBuffer& attribute (const char* name, int value) noexcept
        {
            // attribute ("note", 7) appends ` note="7"`.
            return *this << " " << name << "=\"" << value << "\"";
        }

        void writeTo (juce::OutputStream& out)
        {
            out.write (data, length);
            // Emptying the buffer after each write lets the same buffer be reused for the next
            // element.
            length = 0;
        }

    private:
        char data[512];
        size_t length = 0;
    };

    void writeStep (LineBuffer& line, int index, const SequencerStep& step)
    {
        // Booleans as 1 or 0, as a tree's bool properties are written.
        using namespace stateSchema::text;
        line << "<" << stateSchema::text::step;
        line.attribute (stateSchema::text::index, index).attribute (note, step.note).attribute (octave, step.octave);
        // A bool cast to int gives 1 or 0.
        line.attribute (active, (int) step.active).attribute (accent, (int) step.accent);
        line.attribute (slide, (int) step.slide).attribute (tie, (int) step.tie).attribute (gate, step.gate);
        line.attribute (probability, step.probability).attribute (ratchet, step.ratchet) << "/>";
    }
} // namespace

void writeLaneStateXml (const PatternStore& store, juce::OutputStream& out, int oscillatorIndex)
{
    // Names, order and number forms as saveLaneState builds them: ints in
    // decimal, none of which the XML writer escapes.
    using namespace stateSchema::text;
    LineBuffer line;
    line << "<" << sequencer;
    line.attribute (generatorRoot, store.getRootKey()).attribute (generatorScale, store.getScale());
    // The oscillator index is an extra attribute passed in by the caller; saveLaneState's tree has
    // no such property.
    line.attribute (generatorStyle, store.getStyle()).attribute (oscillator, oscillatorIndex) << ">";
    line.writeTo (out);

    // Each memory is written as a pattern opening tag, then its numSteps step elements, then the
    // closing tag, matching the tree's nesting.
    for (int m = 0; m < PatternStore::numMemories; ++m)
    {
        line << "<" << pattern;
        line.attribute (stateSchema::text::index, m) << ">";
        line.writeTo (out);
        for (int s = 0; s < PatternStore::numSteps; ++s)
        {
            writeStep (line, s, store.getStep (m, s));
            line.writeTo (out);
        }
        line << "</" << pattern << ">";
        line.writeTo (out);
    }
    line << "</" << sequencer << ">";
    line.writeTo (out);
}

} // namespace tarnwell
