#include "StateReader.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tarv
{
namespace
{
/** Builds the value tree in expat's element callbacks and stops the parser
    at anything that a state may not hold. */
class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, openElement, closeElement);

        // The framework writes no document type. Refusing every one keeps
        // out attribute defaults, external subsets and entity declarations,
        // whose expansion can grow without bound; the entity handler
        // refuses those on its own too. Expat itself loads nothing: that
        // would take an external entity handler.
        XML_SetStartDoctypeDeclHandler (parser, refuseDoctype);
        XML_SetEntityDeclHandler (parser, refuseEntity);
    }

    /** The root element, once the whole text has parsed without a stop. */
    const juce::ValueTree& tree() const noexcept { return root; }

private:
    static void XMLCALL openElement (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (self)->open (name, attributes);
    }

    static void XMLCALL closeElement (void* self, const XML_Char*) { static_cast<TreeBuilder*> (self)->close(); }

    static void XMLCALL refuseDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (self)->stop();
    }

    static void XMLCALL refuseEntity (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                      const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->stop();
    }

    void open (const char* name, const char** attributes)
    {
        if (stopped)
            return;

        if (openElements.size() == static_cast<std::size_t> (maxStateXmlDepth))
        {
            stop();
            return;
        }

        juce::ValueTree element { juce::Identifier (juce::String::fromUTF8 (name)) };

        // Expat has already refused an attribute given twice.
        for (; *attributes != nullptr; attributes += 2)
            element.setProperty (juce::String::fromUTF8 (attributes[0]), juce::String::fromUTF8 (attributes[1]),
                                 nullptr);

        if (openElements.empty())
            root = element;
        else
            openElements.back().appendChild (element, nullptr);

        openElements.push_back (element);
    }

    void close()
    {
        // Expat may still report the end of an element whose start stopped it.
        if (! stopped)
            openElements.pop_back();
    }

    void stop()
    {
        stopped = true;
        XML_StopParser (parser, XML_FALSE);
    }

    XML_Parser parser;
    juce::ValueTree root;
    std::vector<juce::ValueTree> openElements;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (TreeBuilder)
};
} // namespace

juce::ValueTree readStateTree (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBlobHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlobMagic)
        return {};

    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return {};

    // Cut as getXmlFromBinary cuts it: to the data that is there, then at
    // the first zero, where its string ends.
    const char* const text = bytes + stateBlobHeaderBytes;
    auto length = static_cast<std::size_t> (juce::jmin (sizeInBytes - stateBlobHeaderBytes, declaredLength));
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = static_cast<std::size_t> (zero - text);

    if (length > maxStateTextBytes)
        return {};

    // The encoding given here overrides the text's declaration: the
    // framework always reads the text as UTF-8.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                &XML_ParserFree);
    if (parser == nullptr)
        return {};

    // A stop in a handler makes the parse fail too.
    TreeBuilder builder (parser.get());
    if (XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.tree();
}

} // namespace tarv
