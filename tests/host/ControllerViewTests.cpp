#include "TarvBundle.h"

#include <pluginterfaces/gui/iplugview.h>

using namespace Steinberg;

TEST_F (TarvBundle, OffersNoViewBesideTheEditor)
{
    // Only the view type "editor" (ViewType::kEditor) gets a view. Opening
    // the editor itself needs a display and lives with the editor tests.
    const auto instance = host.createInstance();

    for (const char* viewType : { "", "Editor", "editor2", "preview" })
    {
        IPlugView* view = instance->controller().createView (viewType);
        EXPECT_EQ (view, nullptr) << '"' << viewType << '"';

        if (view != nullptr)
            view->release();
    }

    EXPECT_EQ (instance->controller().createView (nullptr), nullptr);
}
