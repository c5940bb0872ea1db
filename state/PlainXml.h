#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

namespace tarnwell
{
/** An element as readPlainXmlElement reads it, with the reading calls of
    juce::ValueTree (so code written for trees reads it the same way) at a
    fraction of a tree's cost to build and to free. */
struct PlainElement
{
    /** A name points into its document's table of names. */
    struct Property
    {
        const juce::Identifier* name;
        juce::var value;
    };

    const juce::Identifier* type = nullptr;
    std::vector<Property> properties;
    std::vector<PlainElement> children;

    bool isValid() const noexcept { return type != nullptr; }
    bool hasType (const juce::Identifier& t) const noexcept { return type != nullptr && *type == t; }
    int getNumChildren() const noexcept { return (int) children.size(); }
    const PlainElement& getChild (int index) const noexcept { return children[(size_t) index]; }
    bool hasProperty (const juce::Identifier& name) const noexcept { return findProperty (name) != nullptr; }
    const juce::var* findProperty (const juce::Identifier& name) const noexcept;
    /** A void var when absent, as a tree gives. */
    const juce::var& getProperty (const juce::Identifier& name) const noexcept;
    juce::var getProperty (const juce::Identifier& name, const juce::var& defaultValue) const;
    /** The first child of that type; an invalid element when there is none. */
    const PlainElement& getChildWithName (const juce::Identifier& childType) const noexcept;

    /** The same element as a value tree, without those of its own children
        (with their subtrees) for which leaveOut returns true. */
    juce::ValueTree toValueTree (const std::function<bool (const PlainElement&)>& leaveOut = {}) const;
};

/** Reads XML text straight into a value tree, giving the tree that the
    framework's XML parser followed by its XML-to-tree conversion gives, in a
    small part of their time (a full host state is tens of thousands of
    elements). It takes only the plain form the framework writes: an optional
    `<?xml version="1.0" encoding="UTF-8"?>` declaration, elements whose names
    are letters, digits and '_', attributes as name="value" without entity
    references, and white space between elements. Attribute values that are
    plain decimal ints become int properties (they convert to text, numbers and
    booleans exactly as their text does); others stay text.

    Anything else (comments, processing instructions, document types, text
    content, CDATA, entities, single quotes, other name characters, a repeated
    attribute, a mismatched closing tag, anything after the root, invalid UTF-8,
    elements nested deeper than maxDepth) gives nothing: the caller then takes
    the general parser, which decides. Never throws except std::bad_alloc. */
std::optional<juce::ValueTree> readPlainXml (const char* text, size_t numBytes, int maxDepth);

/** The elements as readPlainXmlElements reads them, with the names they share. */
struct PlainDocument
{
    std::unique_ptr<std::deque<juce::Identifier>> names;
    PlainElement root;
};

/** readPlainXml giving the elements as read, before they become a tree. */
std::optional<PlainDocument> readPlainXmlElements (const char* text, size_t numBytes, int maxDepth);

/** True for a character that XML text holds as it is and that this system
    writes as UTF-8 rather than as a numeric character reference (which takes
    up to three times the bytes): everything from U+00A0 on except surrogates
    and U+FFFE, U+FFFF. */
bool isWrittenAsUtf8 (juce::juce_wchar c) noexcept;

/** Rewrites, in place, every decimal character reference ("&#8364;") in text
    the framework's XML writer made for a character isWrittenAsUtf8 takes into
    that character's UTF-8 bytes; returns the new length. The writer escapes
    every '&' of the values themselves, so only its own references match. */
size_t writeReferencesAsUtf8 (char* text, size_t numBytes) noexcept;

/** Writes the tree as the framework's tree-to-XML conversion followed by its
    single-line XML writing would (declaration, one blank, the root element),
    except that characters isWrittenAsUtf8 takes are written as UTF-8,
    without building the XML elements in between. Returns false, with part of
    the text written, for a tree the conversion treats specially (binary,
    array, object or method properties, or a repeated property name): the
    caller then takes the framework's conversion. */
bool writePlainXml (const juce::ValueTree& tree, juce::OutputStream& out);

/** Writes an element in place of the tree's own; returns false to leave the
    element to writePlainXml. */
using ElementWriter = std::function<bool (const juce::ValueTree& element, juce::OutputStream& out)>;

/** writePlainXml, offering every element to writeInstead first: an element with
    a text of its own (for one too large to build as a tree) is written by it. */
bool writePlainXml (const juce::ValueTree& tree, juce::OutputStream& out, const ElementWriter& writeInstead);

} // namespace tarnwell
