#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stands in for the host's window around a component: every repaint that
    the component or its children request ends here and is noted, and
    `paintRequested` then paints just those areas, as a window does on its
    next frame. No display is needed. */
class RepaintRecorder : public juce::Component
{
public:
    explicit RepaintRecorder (juce::Component& contentToWatch) : content (contentToWatch)
    {
        setCachedComponentImage (areas = new NotedAreas (*this));
        setBounds (content.getLocalBounds());
        content.setTopLeftPosition (0, 0);
        addAndMakeVisible (content);
        setVisible (true);
    }

    ~RepaintRecorder() override { removeChildComponent (&content); }

    /** Everything requested since the last `forget` or `paintRequested`. */
    const juce::RectangleList<int>& requested() const { return areas->noted; }

    void forget() { areas->noted.clear(); }

    /** Paints the requested areas of the content into `window`, which holds
        the window's last frame; returns false when nothing was requested. */
    bool paintRequested (juce::Image& window)
    {
        if (areas->noted.isEmpty())
            return false;

        juce::Graphics g (window);
        g.reduceClipRegion (areas->noted);
        content.paintEntireComponent (g, true);
        forget();
        return true;
    }

private:
    struct NotedAreas : public juce::CachedComponentImage
    {
        explicit NotedAreas (juce::Component& ownerToNote) : owner (ownerToNote) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            noted.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            noted.add (area);
            return false; // this is the top: the request goes no further
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> noted;
    };

    juce::Component& content;
    NotedAreas* areas; // owned by the component
};
