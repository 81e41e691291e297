#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace tarv::render
{

/** A failure that ends the run with a message for the user: a missing file,
    a bad score line, an output that cannot be written. The text names the
    culprit and is printed as it is. */
class RenderError : public std::runtime_error
{
public:
    explicit RenderError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
};

/** A command line that cannot be understood; reported with a hint to --help. */
class UsageError : public RenderError
{
public:
    using RenderError::RenderError;
};

} // namespace tarv::render
